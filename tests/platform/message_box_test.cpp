// The real message boxes where none can be shown: a run without a display
// (or without the fonts a box needs) must not lose what the box said, nor
// stop, nor wait for an answer nobody can give.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gmock/gmock.h>

#include "platform/message_box.h"
#include "platform/stop_signals.h"
#include "support/test_support.h"

namespace {

using platform::MessageBoxAnswer;
using platform::MessageBoxKind;

// No display for the length of a test, and the real boxes in place of the
// test recorder.
class WithoutADisplay : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
            if (const char* value = std::getenv(name)) saved_.push_back({name, value});
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        platform::set_message_box_handler(nullptr);
    }
    void TearDown() override {
        for (const auto& variable : saved_) setenv(variable.first.c_str(), variable.second.c_str(), 1);
        platform::set_message_box_handler(test_support::record_box);  // as every other test expects
    }

    std::vector<std::pair<std::string, std::string>> saved_;
};

struct BoxCase {
    const char* name;
    MessageBoxKind kind;
    bool says_its_answer;
};

const BoxCase kBoxes[] = {
    {"plain", MessageBoxKind::Plain, false},
    {"warning", MessageBoxKind::Warning, false},
    {"error", MessageBoxKind::Error, false},
    {"question", MessageBoxKind::OkCancelQuestion, true},
};

TEST_F(WithoutADisplay, ABoxGoesToTheConsoleAndGivesItsDefaultAnswer) {
    for (bool unattended : {false, true}) {
        if (unattended) platform::set_message_boxes_unattended();
        for (const BoxCase& box : kBoxes) {
            SCOPED_TRACE(std::string(box.name) + (unattended ? ", unattended" : ""));
            testing::internal::CaptureStdout();
            MessageBoxAnswer answer = platform::show_message_box("Error in file src\\main:12",
                                                                 "Error in file src\\main:12\n\nNo data", box.kind);
            std::string console = testing::internal::GetCapturedStdout();
            EXPECT_EQ(answer, MessageBoxAnswer::Ok);
            EXPECT_NE(console.find("Message box \"Error in file src\\main:12\" could not be shown ("),
                      std::string::npos)
                << console;
            EXPECT_NE(console.find("its text:\nError in file src\\main:12\n\nNo data\n"), std::string::npos)
                << console;
            EXPECT_EQ(console.find("Answered OK, the box's default") != std::string::npos, box.says_its_answer)
                << console;
            if (unattended) {
                EXPECT_NE(console.find("nobody is there to answer it"), std::string::npos) << console;
            }
        }
    }
}

// A box and a stop signal. A signal noted before the box keeps it from
// being shown (nobody would answer it as the run ends), whenever it comes
// before the box goes up (a test's hold at the box's pause point stands for
// any instant there); one that comes while it waits ends it. Either way its
// text goes to the console, for it may say why the run failed, and then the
// run ends by the signal; or, once the run ends by itself (its shut-down),
// it goes on with the box's default answer, and says so. Should the box
// never go (SDL shows it inside the program when no process can be forked
// for it), the backstop writes the text as it ends the run, and so does a
// second stop request in the shut-down.
enum class SignalComes { BeforeTheBox, AsTheBoxIsAboutToShow, WhileItWaits, WhileItWaitsForever };
enum class Run { Loading, EndsByItself };

struct SignalCase {
    const char* name;
    SignalComes when;
    Run run;
    const char* said;  // what the console says of the box
};

const SignalCase kSignalCases[] = {
    {"noted before the box, while loading", SignalComes::BeforeTheBox, Run::Loading,
     "was not shown (SIGTERM ends the run)"},
    {"noted before the box, in the shut-down", SignalComes::BeforeTheBox, Run::EndsByItself,
     "was not shown (SIGTERM came as the run shut down, which goes on as after OK)"},
    {"as the box is about to show, while loading", SignalComes::AsTheBoxIsAboutToShow, Run::Loading,
     "was not shown (SIGTERM ends the run)"},
    {"while the box waits, while loading", SignalComes::WhileItWaits, Run::Loading,
     "went unanswered: the run ended while it waited"},
    {"while the box waits, in the shut-down", SignalComes::WhileItWaits, Run::EndsByItself,
     "went unanswered: SIGTERM closed it as the run shut down, which goes on as after OK"},
    {"while a box that never goes waits", SignalComes::WhileItWaitsForever, Run::Loading,
     "went unanswered: the run ended while it waited"},
    {"while a box that never goes waits, in the shut-down, twice", SignalComes::WhileItWaitsForever,
     Run::EndsByItself, "went unanswered: the run ended while it waited"},
};

const SignalCase* current_case = nullptr;

platform::MessageBoxAnswer box_that_the_signal_meets(const std::string&, const std::string&, MessageBoxKind) {
    std::fputs("[box shown]\n", stderr);
    if (current_case->when == SignalComes::WhileItWaits || current_case->when == SignalComes::WhileItWaitsForever)
        raise(SIGTERM);
    if (current_case->when == SignalComes::WhileItWaitsForever) {
        // In the shut-down the first request lets the box wait on (nothing
        // can close one shown inside the program); the second ends the run.
        if (current_case->run == Run::EndsByItself) raise(SIGINT);
        for (;;) pause();
    }
    return MessageBoxAnswer::Cancel;
}

void a_box_and_a_signal(const SignalCase& c) {
    dup2(STDERR_FILENO, STDOUT_FILENO);  // the console, where the death test reads
    current_case = &c;
    platform::stop_signals::take(1);
    if (c.run == Run::EndsByItself) platform::stop_signals::run_ends_by_itself();
    if (c.when == SignalComes::BeforeTheBox) raise(SIGTERM);
    if (c.when == SignalComes::AsTheBoxIsAboutToShow)
        platform::stop_signals::set_pause_hook([](const char* where) {
            if (std::string(where) == "message box") raise(SIGTERM);
        });
    platform::set_message_box_handler(box_that_the_signal_meets);
    const MessageBoxAnswer answer = platform::show_message_box(
        "Shader linking failed", "--- link failed: data/x.frag", MessageBoxKind::OkCancelQuestion);
    std::fputs(answer == MessageBoxAnswer::Ok ? "[went on, OK]\n" : "[went on, Cancel]\n", stderr);
    _exit(0);
}

TEST(MessageBoxDeathTest, ABoxThatAStopSignalKeepsFromItsAnswerSaysOnTheConsoleWhatItSaid) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using ::testing::AllOf;
    using ::testing::HasSubstr;
    using ::testing::Not;
    for (const SignalCase& c : kSignalCases) {
        SCOPED_TRACE(c.name);
        const std::string said = std::string("Message box \"Shader linking failed\" ") + c.said +
                                 "; its text:\n--- link failed: data/x.frag\n";
        const bool shown = c.when == SignalComes::WhileItWaits || c.when == SignalComes::WhileItWaitsForever;
        const bool twice = c.when == SignalComes::WhileItWaitsForever && c.run == Run::EndsByItself;
        if (c.run == Run::EndsByItself && !twice) {
            // The run goes on with the box's default answer, not the one
            // it would have given.
            EXPECT_EXIT(a_box_and_a_signal(c), ::testing::ExitedWithCode(0),
                        AllOf(testing::StartsWith(shown ? "[box shown]\n" : ""), HasSubstr(said),
                              testing::EndsWith("[went on, OK]\n")));
        } else {
            EXPECT_EXIT(a_box_and_a_signal(c), ::testing::KilledBySignal(twice ? SIGINT : SIGTERM),
                        AllOf(testing::StartsWith(shown ? "[box shown]\n" : ""), HasSubstr(said),
                              Not(HasSubstr("[went on"))));
        }
    }
}

// A box in the shut-down that nothing can close (one shown inside the
// program) keeps the run from its end: the first stop request says so and
// what ends it.
TEST(MessageBoxDeathTest, ABoxThatKeepsTheShutDownFromItsEndSaysWhatAnotherStopRequestDoes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static const SignalCase twice{"in the shut-down, twice", SignalComes::WhileItWaitsForever, Run::EndsByItself,
                                  ""};
    EXPECT_EXIT(a_box_and_a_signal(twice), ::testing::KilledBySignal(SIGINT),
                testing::HasSubstr("SIGTERM: the run ends once it has finished with the box \"Shader linking "
                                   "failed\"; another stop request ends it at once (its text goes to the console)\n"));
}

// What the console is to get of a box in the shut-down is held before it is
// written: a second stop request that ends the run at once meanwhile (the
// box inside the tracks' save, a step that may not end) writes it, once,
// as it stands. (It was dropped first, then written: an ending in between
// lost it.)
void a_box_said_as_a_second_request_comes(SignalComes when) {
    dup2(STDERR_FILENO, STDOUT_FILENO);  // the console, where the death test reads
    static SignalCase c{"", when, Run::EndsByItself, ""};
    current_case = &c;
    platform::stop_signals::take(60);
    platform::stop_signals::run_ends_by_itself();
    const platform::stop_signals::Finishing save("saving the sync tracks", "");
    if (when == SignalComes::BeforeTheBox) raise(SIGTERM);
    platform::stop_signals::set_pause_hook([](const char* where) {
        if (std::string(where) == "message box said") raise(SIGINT);
    });
    platform::set_message_box_handler(box_that_the_signal_meets);
    platform::show_message_box("Failed to save sync tracks!", "Check your directory structure!",
                               MessageBoxKind::Plain);
    _exit(0);
}

TEST(MessageBoxDeathTest, ABoxsTextIsHeldWhileItIsSaid) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        SignalComes when;
        const char* said;
    } cases[] = {
        {SignalComes::BeforeTheBox, "was not shown (SIGTERM came as the run shut down, which goes on as after OK)"},
        {SignalComes::WhileItWaits, "went unanswered: SIGTERM closed it as the run shut down, which goes on as after OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string said = std::string("Message box \"Failed to save sync tracks!\" ") + c.said +
                                 "; its text:\nCheck your directory structure!\n";
        const auto once = [&said](const std::string& console) {
            const size_t at = console.find(said);
            return at != std::string::npos && console.find(said, at + 1) == std::string::npos;
        };
        EXPECT_EXIT(a_box_said_as_a_second_request_comes(c.when), ::testing::KilledBySignal(SIGINT),
                    ::testing::Truly(once));
    }
}

}  // namespace
