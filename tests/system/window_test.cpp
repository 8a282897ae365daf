/*
 * Tests the window procedure's message loop by driving it with a scripted event source and a
 * client that logs every hook call, then checks the missing-extension dialog text, sample clamping
 * and key mapping. Each loop test queues events from the client's `on_frame` hook, so those events
 * are read after that frame, in queue order. `post_quit` appends to the same queue, which lets a
 * test place a quit in front of or behind other events. Sizes given to `handle` before a loop are
 * stored and told to the client only once a loop starts, and the client is dropped when the loop
 * ends.
 */
#include "system/window.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "system/settings_guard.h"
#include "system/zemblasystem.h"

namespace {

// A queue of events that the test fills, with the posted quit queued behind
// whatever is pending, as on the real window.
class ScriptedEvents : public EventSource {
public:
    // Hands out events front first, one per call; false on an empty queue means nothing is
    // pending.
    bool poll(WindowEvent& event) override {
        if (queue.empty()) return false;
        event = queue.front();
        queue.pop_front();
        return true;
    }
    // Queued at the back, so events pushed before it are still read and events pushed after it
    // stay in the queue, as EventsBehindAPostedQuitStayUnread checks.
    void post_quit() override { queue.push_back(make(WindowEvent::QuitPosted)); }
    // Only records the target, so a test can check where re-centring sent the pointer.
    void warp_mouse(int x, int y) override { warps.push_back({x, y}); }

    // Fields not set here keep WindowEvent's defaults; tests set button, down and delta by hand
    // afterwards.
    static WindowEvent make(WindowEvent::Type type, int key = 0, int x = 0, int y = 0) {
        WindowEvent event;
        event.type = type;
        event.key = key;
        event.x = x;
        event.y = y;
        return event;
    }
    static WindowEvent key_down(int key) { return make(WindowEvent::KeyDown, key); }

    std::deque<WindowEvent> queue;
    std::vector<std::pair<int, int>> warps;
};

// Records what reaches it; `on_frame` lets a test act during frame n.
class RecordingClient : public WindowClient {
public:
    // Counts before calling the hook, so the hook sees 1 on the first frame.
    void frame() override {
        ++frames;
        if (on_frame) on_frame(frames);
    }
    // Each hook appends one line in a fixed format, so a test compares the whole order of calls as
    // one vector.
    void set_fullscreen(bool on) override { log.push_back(on ? "fullscreen on" : "fullscreen off"); }
    void resize(int w, int h) override { log.push_back("resize " + std::to_string(w) + "x" + std::to_string(h)); }
    void on_key_down(int key) override { log.push_back("down " + std::to_string(key)); }
    void on_key_up(int key) override { log.push_back("up " + std::to_string(key)); }
    void on_f12() override { log.push_back("f12"); }
    void on_mouse_move(int x, int y) override {
        log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    }
    void on_mouse_button(int button, bool down) override {
        log.push_back("button " + std::to_string(button) + (down ? " down" : " up"));
    }
    void on_mouse_wheel(int delta) override { log.push_back("wheel " + std::to_string(delta)); }
    // Tests set this to make the procedure report mouse moves relative to the window's centre.
    bool is_mouse_captured() const override { return captured; }

    int frames = 0;
    bool captured = false;
    std::function<void(int)> on_frame;
    std::vector<std::string> log;
};

class MessageLoopTest : public ::testing::Test {
protected:
    // `fullscreen` is static and one test sets it to 1; the loop reports it to the client first,
    // which is why most logs begin with "fullscreen off".
    void SetUp() override { ZemblaSystem::fullscreen = 0; }

    test_support::SettingsGuard guard;
    ScriptedEvents events;
    // Declared after `events`, which it refers to, because members are built in declaration order.
    WindowProcedure procedure{events};
    RecordingClient client;
};

// Escape is key 27; on frame 3 it is queued before 'A' (65), and both are read before the loop
// stops, leaving the queue empty.
TEST_F(MessageLoopTest, EscapeEndsTheLoopAfterThatFramesEvents) {
    client.on_frame = [&](int frame) {
        if (frame == 3) {
            events.queue.push_back(ScriptedEvents::key_down(27));
            events.queue.push_back(ScriptedEvents::key_down('A'));
        }
    };
    procedure.run_message_loop(&client);
    EXPECT_EQ(client.frames, 3);
    // The key queued before the quit is still handled; Escape itself reaches
    // no hook.
    EXPECT_EQ(client.log, (std::vector<std::string>{"fullscreen off", "down 65"}));
    EXPECT_TRUE(events.queue.empty());
}

TEST_F(MessageLoopTest, EventsBehindAPostedQuitStayUnread) {
    // With fullscreen set, the first line logged becomes "fullscreen on".
    ZemblaSystem::fullscreen = 1;
    client.on_frame = [&](int) {
        events.post_quit();
        events.queue.push_back(ScriptedEvents::key_down('B'));
    };
    procedure.run_message_loop(&client);
    // The quit is read and the loop ends after the first frame, so 'B', queued behind the quit, is
    // never polled.
    EXPECT_EQ(client.frames, 1);
    EXPECT_EQ(client.log, (std::vector<std::string>{"fullscreen on"}));
    ASSERT_EQ(events.queue.size(), 1u);
    EXPECT_EQ(events.queue.front().key, 'B');
}

TEST_F(MessageLoopTest, ClosingTheWindowEndsTheLoop) {
    client.on_frame = [&](int frame) {
        // Close is queued on frame 2, so exactly two frames run.
        if (frame == 2) events.queue.push_back(ScriptedEvents::make(WindowEvent::Close));
    };
    procedure.run_message_loop(&client);
    EXPECT_EQ(client.frames, 2);
}

// Frames 2 and 3 get no events, and the loop still runs until the Escape queued on frame 4.
TEST_F(MessageLoopTest, OtherEventsKeepTheLoopGoing) {
    client.on_frame = [&](int frame) {
        if (frame == 1) {
            // Per the expected log, key 123 reaches the client as "f12" and key 0x141 arrives as
            // "down 65".
            events.queue.push_back(ScriptedEvents::key_down(123));
            events.queue.push_back(ScriptedEvents::key_down(0x141));
            events.queue.push_back(ScriptedEvents::make(WindowEvent::KeyUp, 'C'));
            events.queue.push_back(ScriptedEvents::make(WindowEvent::MouseMove, 0, 10, 20));
            WindowEvent button = ScriptedEvents::make(WindowEvent::MouseButton);
            button.button = 2;
            button.down = true;
            events.queue.push_back(button);
            WindowEvent wheel = ScriptedEvents::make(WindowEvent::MouseWheel);
            wheel.delta = -120;
            events.queue.push_back(wheel);
        }
        if (frame == 4) events.queue.push_back(ScriptedEvents::key_down(27));
    };
    procedure.run_message_loop(&client);
    EXPECT_EQ(client.frames, 4);
    EXPECT_EQ(client.log, (std::vector<std::string>{"fullscreen off", "f12", "down 65", "up 67",
                                                    "move 10,20", "button 2 down", "wheel -120"}));
}

// A size that came while the show loaded (a window manager sizing the
// window as it maps it) reaches the client as the loop starts: the client
// was made for the size asked for, and drew into a corner of the window, or
// past it, until the next resize.
TEST_F(MessageLoopTest, SizesReachTheClientWhileTheLoopRunsAndAsItStartsAndNeverEmpty) {
    // Before the loop (window creation, loading): stored, not forwarded.
    procedure.handle(ScriptedEvents::make(WindowEvent::Resize, 0, 1024, 576));
    // The later size replaces the earlier one, so only 800x600 is told when the loop starts; the
    // 'A' handled before the loop reaches no client.
    procedure.handle(ScriptedEvents::make(WindowEvent::Resize, 0, 800, 600));
    procedure.handle(ScriptedEvents::key_down('A'));
    EXPECT_EQ(procedure.client_width(), 800);
    EXPECT_EQ(procedure.client_height(), 600);

    client.on_frame = [&](int frame) {
        if (frame == 1) {
            // 640x360 is forwarded at once; the 0x0 that follows is stored, since client_width
            // becomes 0, but it is not forwarded.
            events.queue.push_back(ScriptedEvents::make(WindowEvent::Resize, 0, 640, 360));
            // Minimised: nothing to draw into, so the scenes keep their size.
            events.queue.push_back(ScriptedEvents::make(WindowEvent::Resize, 0, 0, 0));
        }
        if (frame == 2) events.post_quit();
    };
    procedure.run_message_loop(&client);
    EXPECT_EQ(client.frames, 2);
    EXPECT_EQ(client.log, (std::vector<std::string>{"fullscreen off", "resize 800x600", "resize 640x360"}));
    EXPECT_EQ(procedure.client_width(), 0);

    // A size told once is not told again to the next loop's client; one
    // minimised while no loop ran is not told at all.
    RecordingClient next;
    // The 640x360 was already told, so this client logs no resize.
    next.on_frame = [&](int) { events.post_quit(); };
    procedure.run_message_loop(&next);
    // A minimised size stored between loops is not told to the next client either.
    procedure.handle(ScriptedEvents::make(WindowEvent::Resize, 0, 0, 0));
    RecordingClient last;
    last.on_frame = [&](int) { events.post_quit(); };
    procedure.run_message_loop(&last);
    EXPECT_EQ(next.log, (std::vector<std::string>{"fullscreen off"}));
    EXPECT_EQ(last.log, (std::vector<std::string>{"fullscreen off"}));
}

// The client is borrowed for the loop: once it ends, by a quit or by a
// fatal error in a frame, events (a later drain, a next loop's window)
// reach no client, which may be gone by then.
TEST_F(MessageLoopTest, TheClientIsForgottenWhenTheLoopEnds) {
    // Copies the client's log, then feeds one event of each kind; an unchanged log shows none
    // reached the ended client, while the width shows the 320x180 size was still stored.
    const auto after_the_loop = [&](RecordingClient& ended) {
        const std::vector<std::string> log = ended.log;
        procedure.handle(ScriptedEvents::make(WindowEvent::Resize, 0, 320, 180));
        procedure.handle(ScriptedEvents::key_down('A'));
        procedure.handle(ScriptedEvents::key_down(123));
        procedure.handle(ScriptedEvents::make(WindowEvent::KeyUp, 'A'));
        procedure.handle(ScriptedEvents::make(WindowEvent::MouseMove, 0, 5, 5));
        procedure.handle(ScriptedEvents::make(WindowEvent::MouseButton));
        procedure.handle(ScriptedEvents::make(WindowEvent::MouseWheel));
        EXPECT_EQ(ended.log, log);
        EXPECT_EQ(procedure.client_width(), 320);
    };

    client.on_frame = [&](int) { events.post_quit(); };
    procedure.run_message_loop(&client);
    after_the_loop(client);

    RecordingClient failing;
    // The fatal error is raised inside a frame; the client must be forgotten even on that exit.
    failing.on_frame = [](int) { FATAL_ERROR("Failed assert success"); };
    EXPECT_FATAL(procedure.run_message_loop(&failing), "Failed assert success");
    after_the_loop(failing);
}

TEST_F(MessageLoopTest, CapturedMouseMovesAreRelativeToTheCentre) {
    // 200x100 puts the centre at 100,50, which is the reference point for relative moves.
    procedure.handle(ScriptedEvents::make(WindowEvent::Resize, 0, 200, 100));
    client.captured = true;
    client.on_frame = [&](int frame) {
        if (frame == 1) {
            // 130,40 minus the centre 100,50 gives "move 30,-10", and 90,55 gives "move -10,5"; a
            // warp to the centre follows each user move.
            events.queue.push_back(ScriptedEvents::make(WindowEvent::MouseMove, 0, 130, 40));
            // The move the re-centring causes is not the user's.
            events.queue.push_back(ScriptedEvents::make(WindowEvent::MouseMove, 0, 100, 50));
            events.queue.push_back(ScriptedEvents::make(WindowEvent::MouseMove, 0, 90, 55));
            events.post_quit();
        }
    };
    procedure.run_message_loop(&client);
    EXPECT_EQ(client.log,
              (std::vector<std::string>{"fullscreen off", "resize 200x100", "move 30,-10", "move -10,5"}));
    EXPECT_EQ(events.warps, (std::vector<std::pair<int, int>>{{100, 50}, {100, 50}}));
}

// One name takes "Extension"; several names take "Extensions" and are joined with ", ".
TEST(MissingExtensions, TextNamesWhatIsMissing) {
    const std::string tail =
        " not supported, which means this demo probably won't run very well or at all. If you "
        "still want to risk it, press OK. \n\n(Side effects may include bubonic plague, outbreaks "
        "of cholera, Spontaneous Massive Existence Failures and other conditions too horrible for "
        "mere words. The author of this application does not take responsibility for any damages, "
        "injuries or death resulting from the erroneous use of this product.)";
    EXPECT_EQ(missing_extensions_text({"GLEW_ARB_multisample"}),
              "Extension GLEW_ARB_multisample" + tail);
    EXPECT_EQ(missing_extensions_text({"GLEW_ARB_point_sprite", "GLEW_ARB_depth_texture"}),
              "Extensions GLEW_ARB_point_sprite, GLEW_ARB_depth_texture" + tail);
    // Only the first 19 characters are compared, which covers the list of names and the space
    // after it.
    EXPECT_EQ(missing_extensions_text({"A", "B", "C"}).substr(0, 19), "Extensions A, B, C ");
}

TEST(MissingExtensions, QuestionOnlyWhenSomethingIsMissing) {
    test_support::clear_boxes();
    // An empty list is accepted without showing a box.
    EXPECT_TRUE(accept_missing_extensions({}));
    EXPECT_TRUE(test_support::recorded_boxes().empty());

    // Answers are used in order: Ok accepts the first call and Cancel refuses the second.
    test_support::scripted_answers() = {platform::MessageBoxAnswer::Ok,
                                        platform::MessageBoxAnswer::Cancel};
    EXPECT_TRUE(accept_missing_extensions({"GLEW_ARB_texture_float"}));
    EXPECT_FALSE(accept_missing_extensions({"GLEW_ARB_texture_float"}));
    ASSERT_EQ(test_support::recorded_boxes().size(), 2u);
    const auto& box = test_support::recorded_boxes()[0];
    EXPECT_EQ(box.caption, "Missing extension(s)");
    EXPECT_EQ(box.kind, platform::MessageBoxKind::OkCancelQuestion);
    EXPECT_EQ(box.text, missing_extensions_text({"GLEW_ARB_texture_float"}));
    test_support::clear_boxes();
}

// A request above the driver's maximum falls to that maximum, and a maximum of 0 gives 1, as in
// {4, 0, 1}.
TEST(Samples, ClampedToWhatTheDriverOffers) {
    struct Case {
        int requested, max, expected;
    } cases[] = {{16, 4, 4}, {8, 4, 4}, {4, 4, 4}, {2, 4, 2}, {1, 4, 1}, {4, 0, 1}, {8, 8, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(clamp_samples(c.requested, c.max), c.expected) << c.requested << " of " << c.max;
}

// Lower-case letters map to their upper-case codes, and a key with no mapping, such as caps lock,
// gives 0.
TEST(VirtualKeys, SdlKeysMapToWindowsCodes) {
    struct Case {
        int sdl, vk;
    } cases[] = {{27, 27}, {'a', 'A'}, {'z', 'Z'}, {'0', '0'}, {'9', '9'},
                 {0x4000003A /* F1 */, 0x70}, {0x40000045 /* F12 */, 123}, {'\r', 13},
                 {0x40000050 /* left */, 0x25}, {0x40000039 /* caps lock */, 0}};
    for (const Case& c : cases) EXPECT_EQ(virtual_key_code(c.sdl), c.vk) << c.sdl;
}

}  // namespace
