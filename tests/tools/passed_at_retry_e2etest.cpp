// The test command's note of the tests that passed only at their retry
// (tools/passed-at-retry.sh), read from what ctest itself printed: a small
// CMake project whose tests fail, crash or time out at their first try only,
// beside one that always fails, one that passes and one that skips, run as
// the test command runs its tests (side by side, a retry each).
#include <fstream>
#include <string>

#include "support/e2e_display.h"
#include "support/test_support.h"

namespace {

using namespace test_support;

// Each test of the first kind passes once a file named after it is there,
// and makes it as its first try fails.
const char* const kProject = R"(cmake_minimum_required(VERSION 3.20)
project(flakes NONE)
enable_testing()
set(once "if [ -e ${CMAKE_BINARY_DIR}/$0 ]; then exit 0; fi; touch ${CMAKE_BINARY_DIR}/$0")
add_test(NAME Suite.Passes COMMAND sh -c "exit 0")
add_test(NAME Suite.FailsOnce COMMAND sh -c "${once}; echo the first try fails; exit 1" fails)
add_test(NAME Prefix/Suite.CrashesOnce/param COMMAND sh -c "${once}; kill -SEGV $$" crashes)
add_test(NAME Suite.TimesOutOnce COMMAND sh -c "${once}; exec sleep 600" times-out)
set_tests_properties(Suite.TimesOutOnce PROPERTIES TIMEOUT 5)
add_test(NAME Suite.AlwaysFails COMMAND sh -c "echo always; exit 1")
add_test(NAME Suite.Skips COMMAND sh -c "echo skipping; exit 0")
set_tests_properties(Suite.Skips PROPERTIES SKIP_REGULAR_EXPRESSION skipping)
)";

TEST(PassedAtRetry, NamesEveryTestThatPassedOnlyAtItsRetry) {
    const struct {
        const char* what;
        const char* tests;  // ctest -R
        const char* named;  // what the note says
    } cases[] = {
        {"tests that failed, crashed and timed out once", ".",
         "Tests that passed only at the retry (their first try failed; its output is above):\n"
         "  Prefix/Suite.CrashesOnce/param\n"
         "  Suite.FailsOnce\n"
         "  Suite.TimesOutOnce\n"},
        {"none passed at the retry: a pass, a skip, a failure twice", "Passes|Skips|AlwaysFails", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir project;
        std::ofstream(project.file("CMakeLists.txt")) << kProject;
        const std::string build = project.file("build");
        const CommandResult configured =
            run_command("cmake -S " + shell_quoted(project.path()) + " -B " + shell_quoted(build) + " 2>&1", 120);
        ASSERT_EQ(configured.status, 0) << configured.output;
        const CommandResult tested =
            run_command("cd " + shell_quoted(build) + " && ctest -j3 --output-on-failure --repeat until-pass:2 -R '" +
                            c.tests + "' >ctest.txt 2>&1",
                        120);
        const std::string printed = read_file(build + "/ctest.txt");
        EXPECT_NE(tested.status, 0) << "Suite.AlwaysFails fails the run\n" << printed;

        const CommandResult named = run_command(source_path("tools/passed-at-retry.sh") + " " +
                                                shell_quoted(build + "/ctest.txt") + " 2>&1");
        EXPECT_EQ(named.status, 0) << named.output;
        EXPECT_EQ(named.output, c.named) << "from\n" << printed;
    }
}

}  // namespace
