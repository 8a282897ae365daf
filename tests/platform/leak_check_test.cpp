// The leak check's hold on the loaded libraries is in exactly the builds
// whose code carries AddressSanitizer, whichever compiler made them: without
// it the sanitizer build reports the GL driver's blocks as leaks, and with it
// a build without the checker would keep its libraries for nothing.
#include "platform/leak_check.h"

#include <gtest/gtest.h>

namespace {

// What the compiler says of this file: g++ defines __SANITIZE_ADDRESS__
// under -fsanitize=address, clang (14 at least) only answers __has_feature.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(LeakCheck, KeepsTheLoadedLibrariesExactlyInABuildWithAddressSanitizer) {
    EXPECT_EQ(platform::keep_loaded_libraries_for_leak_check(), kAddressSanitizer);
}

}  // namespace
