#include "platform/leak_check.h"

// Set by the build with AddressSanitizer, whichever compiler builds it.
#if defined(ZEMBLA_ADDRESS_SANITIZER)

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

namespace platform {

bool keep_loaded_libraries_for_leak_check() {
    dl_iterate_phdr(
        [](dl_phdr_info* library, size_t, void*) {
            // The program itself has no name here; the kernel's vDSO is no
            // file. RTLD_NOLOAD only finds a library already in, and with
            // RTLD_NODELETE it stays in; the handle is left open on purpose.
            const char* name = library->dlpi_name;
            if (name && *name && std::strncmp(name, "linux-vdso", 10) != 0)
                dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
    return true;
}

void plant_leak_when_asked() {
    if (!std::getenv("ZEMBLA_PLANT_LEAK")) return;
    // Written through a volatile pointer and then forgotten: nothing of the
    // process points to the block any more.
    char* volatile block = static_cast<char*>(std::malloc(kPlantedLeakBytes));
    std::memset(block, 0x5a, kPlantedLeakBytes);
    block = nullptr;
}

}  // namespace platform

#else

namespace platform {

bool keep_loaded_libraries_for_leak_check() { return false; }
void plant_leak_when_asked() {}

}  // namespace platform

#endif
