// The test command's note of the tests that passed only at their retry
// (tools/passed-at-retry.sh), read from what ctest itself printed: a small
// CMake project whose tests fail, crash or time out at their first try only,
// beside one that always fails, one that passes and one that skips, run as
// the test command runs its tests (side by side, a retry each). And the test
// command itself (tools/test.sh) gives the note however its run ends.
#include <filesystem>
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

// A project for the test command's own steps (tools/test.sh --inside, run
// from a copy beside it): its normal tree has a test that passes only at its
// retry; its sanitizer tree (ZEMBLA_SANITIZE) cannot be configured, or
// cannot be built, as the file `fails` says, or builds the unit tests'
// program, which passes.
const char* const kTestedProject = R"(cmake_minimum_required(VERSION 3.20)
project(tested NONE)
enable_testing()
file(STRINGS ${CMAKE_SOURCE_DIR}/fails fails)
if(NOT ZEMBLA_SANITIZE)
  add_test(NAME Suite.Passes COMMAND sh -c "exit 0")
  add_test(NAME Suite.FailsOnce COMMAND sh -c
    "if [ -e ${CMAKE_BINARY_DIR}/once ]; then exit 0; fi; touch ${CMAKE_BINARY_DIR}/once; exit 1")
elseif(fails STREQUAL "configure")
  message(FATAL_ERROR "the sanitizer tree cannot be configured")
elseif(fails STREQUAL "build")
  add_custom_target(unit_label_programs COMMAND false)
  add_custom_target(production_programs)
else()
  file(COPY ${CMAKE_SOURCE_DIR}/unit_tests DESTINATION ${CMAKE_BINARY_DIR}/tests)
  add_custom_target(unit_label_programs)
  add_custom_target(production_programs)
endif()
)";

// The test command names the tests that passed only at their retry at the
// end of its run, once, whether the run passed or a step after the tests
// (the sanitizer tree's configuration or build) ended it with a failure;
// and it leaves no file of its own behind. (Such a failure ended the run
// before the note, and removed the output the note is read from.)
TEST(PassedAtRetry, TheTestCommandNamesThemWhateverEndsItsRun) {
    const struct {
        const char* what;
        const char* fails;  // where the sanitizer tree fails
        bool passes;        // the run
    } cases[] = {
        {"the run passes", "nothing", true},
        {"the sanitizer tree cannot be configured", "configure", false},
        {"the sanitizer tree cannot be built", "build", false},
    };
    const std::string note =
        "Tests that passed only at the retry (their first try failed; its output is above):\n"
        "  Suite.FailsOnce\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir project, temp;
        std::ofstream(project.file("CMakeLists.txt")) << kTestedProject;
        std::ofstream(project.file("fails")) << c.fails << "\n";
        std::ofstream(project.file("unit_tests")) << "#!/bin/sh\nexit 0\n";
        std::filesystem::create_directory(project.file("tools"));
        for (const char* script : {"tools/test.sh", "tools/passed-at-retry.sh"})
            std::filesystem::copy_file(source_path(script), project.file(script));
        std::filesystem::permissions(project.file("unit_tests"), std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);

        const CommandResult run = run_command("TMPDIR=" + shell_quoted(temp.path()) + " " +
                                                  shell_quoted(project.file("tools/test.sh")) + " --inside 2>&1",
                                              240);
        EXPECT_EQ(run.status == 0, c.passes) << run.output;
        const size_t at = run.output.find(note);
        EXPECT_NE(at, std::string::npos) << "the retried test is not named:\n" << run.output;
        EXPECT_EQ(run.output.find(note, at + 1), std::string::npos) << "named twice:\n" << run.output;
        EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "the run left its ctest output";
    }
}

}  // namespace
