#include "platform/message_box.h"

#include <SDL.h>
#include <langinfo.h>
#include <locale.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/box_focus.h"
#include "platform/box_text.h"
#include "platform/log.h"
#include "platform/pending_text.h"
#include "platform/stop_signals.h"

namespace platform {
namespace {

MessageBoxHandler& handler() {
    static MessageBoxHandler h;
    return h;
}

// SDL shows a box on X in a process of its own, forked from the thread that
// asks for it (twice at once, should the first process end without an
// answer). While it does, the fork hooks below know that thread and what
// waits for the box's process: the watch that gives the box the keyboard
// focus, which may only start once the fork is done.
struct BoxFork {
    pthread_t asking_thread{};
    pid_t program = 0;
    bool takes_utf8 = false;  // the box's process takes C.UTF-8 (below)
    std::atomic<FocusBoxWhenShown*> focus{nullptr};  // not null while a box is being shown
    sigset_t mask_before_the_fork{};
};
BoxFork box_fork;
volatile sig_atomic_t in_box_process = 0;

bool forking_a_box() { return box_fork.focus && pthread_equal(pthread_self(), box_fork.asking_thread); }

// Until its hook below has given them their default action, a box's new
// process is a copy of the run, with the run's handler and state: a stop
// request that reached it then (a Ctrl+C reaches the whole process group)
// would end the run a second time there. So the stop signals wait across
// the fork, in both processes.
void before_fork() {
    if (!forking_a_box()) return;
    const sigset_t stop = stop_signals::stop_signal_set();
    pthread_sigmask(SIG_BLOCK, &stop, &box_fork.mask_before_the_fork);
}

void after_fork_in_program() {
    if (!forking_a_box()) return;
    pthread_sigmask(SIG_SETMASK, &box_fork.mask_before_the_fork, nullptr);
    box_fork.focus.load()->start();
}

// Little more than is safe in the child of a process with several threads:
// the locale's variable allocates, as the box SDL then draws does (glibc's
// fork leaves the allocator usable in the child).
void after_fork_in_box() {
    if (!forking_a_box()) return;
    in_box_process = 1;
    stop_signals::box_process_started();
    // A box whose program has ended answers nobody: it goes with the
    // program.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != box_fork.program) _exit(1);
    if (box_fork.takes_utf8) setenv("LC_ALL", "C.UTF-8", 1);
    // A stop request that came since the fork ends the process now, by its
    // default action.
    pthread_sigmask(SIG_SETMASK, &box_fork.mask_before_the_fork, nullptr);
}

// SDL's box takes the locale the environment names, in its own process,
// and draws its text in that locale's charset: in the C locale (no LANG, as
// under a service or CI) or one that is not installed, a line shows nothing
// from its first character outside Latin-1 on (a folder named in Chinese).
// There the box's process takes C.UTF-8, which glibc always has.
bool environment_locale_draws_utf8() {
    const locale_t named = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (!named) return false;
    const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, named), "UTF-8") == 0;
    freelocale(named);
    return utf8;
}

// Shows the box through SDL with the fork hooks armed for it.
class ShowingBox {
public:
    explicit ShowingBox(FocusBoxWhenShown* focus) {
        static std::once_flag hooks_installed;
        std::call_once(hooks_installed, [] { pthread_atfork(before_fork, after_fork_in_program, after_fork_in_box); });
        box_fork.asking_thread = pthread_self();
        box_fork.program = getpid();
        box_fork.takes_utf8 = !environment_locale_draws_utf8();
        box_fork.focus = focus;
    }
    ~ShowingBox() { box_fork.focus = nullptr; }
    ShowingBox(const ShowingBox&) = delete;
    ShowingBox& operator=(const ShowingBox&) = delete;
};

// False when SDL could not show the box (no video driver or display, no X
// core fonts for its text).
bool show_sdl_box(const std::string& caption, const std::string& text, MessageBoxKind kind,
                  MessageBoxAnswer* answer) {
    *answer = MessageBoxAnswer::Ok;
    if (kind != MessageBoxKind::OkCancelQuestion) {
        Uint32 flags = kind == MessageBoxKind::Warning ? SDL_MESSAGEBOX_WARNING
                       : kind == MessageBoxKind::Error ? SDL_MESSAGEBOX_ERROR
                                                       : SDL_MESSAGEBOX_INFORMATION;
        return SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr) == 0;
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
    };
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = 2;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
    // Closing the box by its frame (-1) is a Cancel.
    *answer = pressed == 1 ? MessageBoxAnswer::Ok : MessageBoxAnswer::Cancel;
    return true;
}

}  // namespace

namespace {

// What the console gets of a box that nobody saw or answered: what befell
// it, and its text, or where the console has it already (a text too long
// for the box, written whole as the box went up).
enum class TextOnTheConsole { NotYet, Above };

std::string console_text(const std::string& caption, const std::string& text, const std::string& what,
                         TextOnTheConsole console = TextOnTheConsole::NotYet) {
    if (console == TextOnTheConsole::Above) return "Message box \"" + caption + "\" " + what + "; its whole text is above\n";
    return "Message box \"" + caption + "\" " + what + "; its text:\n" + text + "\n";
}

// The console's account of the box that waits (`console_text`), held from
// before the box may go up until it is answered, when it is dropped. It is
// written once, by whichever comes first: an ending by a signal (one of its
// steps, `write_text_of_the_waiting_box`), an ending at once (from a
// handler, never waiting for the console: `write_text_of_the_waiting_box_at_once`),
// or the run's own path once a stop signal kept the box from its answer
// (`unanswered`).
PendingText account_of_the_waiting_box;

void hold_account(const std::string& account) { account_of_the_waiting_box.hold(log_line(account)); }

void write_text_of_the_waiting_box_at_once() { account_of_the_waiting_box.write(ConsoleWait::Never); }

// A box that a stop signal kept from its answer, or from being shown: the
// console gets the account held, then the run ends by the signal (at the
// checkpoint `where`), or, in the shut-down, goes on as after OK.
MessageBoxAnswer unanswered(const char* where) {
    // A test may end the run here, as a second stop request may.
    stop_signals::pause_point("message box said");
    account_of_the_waiting_box.write();
    if (!stop_signals::run_ending_by_itself()) stop_signals::checkpoint(where);
    return MessageBoxAnswer::Ok;
}

// What befell a box that a stop signal kept from being shown.
std::string not_shown(int signal_number) {
    const std::string signal = stop_signals::name_of(signal_number);
    if (stop_signals::run_ending_by_itself())
        return "was not shown (" + signal + " came as the run shut down, which goes on as after OK)";
    return "was not shown (" + signal + " ends the run)";
}

// Shows the box through SDL, its text broken to fit the screen.
bool show_on_the_display(const std::string& caption, const BoxText& shown, MessageBoxKind kind,
                         MessageBoxAnswer* answer) {
    // So that Return and Escape answer it even where no window manager
    // moves the focus to a new window.
    FocusBoxWhenShown focus(caption);
    ShowingBox showing(&focus);
    stop_signals::BoxWait waiting;
    return show_sdl_box(caption, shown.shown, kind, answer);
}

}  // namespace

void write_text_of_the_waiting_box() { account_of_the_waiting_box.write(); }

// A box that waits for an answer is a phase of its own: a stop signal before
// or while it waits ends the run by that signal (the box's process is ended
// then, so the wait returns), not the box's answer; once the run ends by
// itself (its shut-down) the run goes on without the answer, and only a
// second stop request ends it (at once). Either way the box's text reaches
// the console: it may say why the run failed.
MessageBoxAnswer show_message_box(const std::string& caption, const std::string& text,
                                  MessageBoxKind kind) {
    // A test may hold the run here. From here on a signal may come at any
    // instant: whoever ends the run writes the text held for the console
    // (the steps that write it are there before it is held), or the signal
    // is seen below, before the box goes up or once it is gone.
    stop_signals::pause_point("message box");
    stop_signals::add_ending_step(write_text_of_the_waiting_box);
    stop_signals::add_ending_step(write_text_of_the_waiting_box_at_once, stop_signals::AtOnce::Only);
    if (const int signal_number = stop_signals::noted()) {
        hold_account(console_text(caption, text, not_shown(signal_number)));
        return unanswered("message box");
    }
    const bool in_shut_down = stop_signals::run_ending_by_itself();
    const std::string ended_while_it_waited = "went unanswered: the run ended while it waited";
    hold_account(console_text(caption, text, ended_while_it_waited));
    if (const int signal_number = stop_signals::noted()) {
        hold_account(console_text(caption, text, not_shown(signal_number)));
        return unanswered("message box");
    }
    // In the shut-down, what keeps the run from its end while the box waits.
    std::optional<stop_signals::Finishing> finishing;
    if (in_shut_down) finishing.emplace("with the box \"" + caption + "\"", "its text goes to the console");

    // A text too long for the box goes to the console whole as the box goes
    // up, where the box says it is; what the console gets later says so.
    TextOnTheConsole console = TextOnTheConsole::NotYet;
    MessageBoxAnswer answer = MessageBoxAnswer::Ok;
    bool shown = true;
    if (handler()) {
        answer = handler()(caption, text, kind);
    } else {
        const BoxText box = box_text(text);
        if (box.cut) {
            log_info(console_text(caption, text, "shows the first lines of its text"));
            console = TextOnTheConsole::Above;
            hold_account(console_text(caption, text, ended_while_it_waited, console));
        }
        shown = show_on_the_display(caption, box, kind, &answer);
    }
    // A signal while it waited ended the box's process: no answer was given.
    if (const int signal_number = stop_signals::noted()) {
        if (in_shut_down)
            hold_account(console_text(caption, text,
                                      std::string("went unanswered: ") + stop_signals::name_of(signal_number) +
                                          " closed it as the run shut down, which goes on as after OK",
                                      console));
        return unanswered("message box answered");
    }
    account_of_the_waiting_box.drop();
    stop_signals::checkpoint("message box answered");
    if (shown) return answer;
    return log_message_box(caption, text, kind, SDL_GetError());
}

MessageBoxAnswer log_message_box(const std::string& caption, const std::string& text,
                                 MessageBoxKind kind, const std::string& why) {
    log_info(console_text(caption, text, "could not be shown (" + why + ")"));
    if (kind == MessageBoxKind::OkCancelQuestion)
        LOG_INFO("Answered OK, the box's default, for \"" << caption << "\"\n");
    return MessageBoxAnswer::Ok;
}

bool is_box_process() { return in_box_process != 0; }

void set_message_box_handler(MessageBoxHandler h) { handler() = std::move(h); }

void set_message_boxes_unattended() {
    set_message_box_handler([](const std::string& caption, const std::string& text, MessageBoxKind kind) {
        return log_message_box(caption, text, kind, "nobody is there to answer it");
    });
}

}  // namespace platform
