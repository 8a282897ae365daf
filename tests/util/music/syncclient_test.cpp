#include "util/music/syncclient.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <thread>

#include "music_fixture.h"
#include "platform/stop_signals.h"
#include "support/fake_sync_editor.h"
#include "util/music/music.h"
#include "util/music/sync.h"

namespace {

using music_test::MusicTest;
using test_support::FakeSyncEditor;

// Waits until what the editor sent has reached the client's socket, so that
// the next poll sees it.
void wait_for_delivery(int socket) {
    if (socket < 0) return;
    pollfd p{socket, POLLIN, 0};
    ::poll(&p, 1, 2000);
}

// A client-mode device connected to the editor, with the tracks "a" and "b"
// requested.
std::unique_ptr<SyncDevice> connected_device(FakeSyncEditor& editor) {
    auto device = SyncDevice::create("data/sync_tracker/", 1);
    editor.start_accept();
    EXPECT_EQ(device->connect("127.0.0.1", editor.port()), 0);
    EXPECT_TRUE(editor.finish_accept());
    for (const char* name : {"a", "b"}) {
        EXPECT_NE(device->open_track(name, 7.0f), nullptr);
        EXPECT_EQ(editor.expect_request(), std::optional<std::string>(name));
    }
    return device;
}

TEST(SyncClientGreeting, AcceptedAndRefused) {
    struct Case {
        const char* reply;
        bool split;
        bool hang_up;
        bool accepted;
    } cases[] = {
        {"hello, demo!", false, false, true},
        {"hello, demo!", true, false, true},  // arrives in two pieces
        {"hello, demo?", false, false, false},
        {"HELLO, DEMO!", false, false, false},
        {"hello", false, true, false},  // too short, then the editor leaves
        {"", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reply '" << c.reply << "' split " << c.split);
        FakeSyncEditor editor;
        editor.start_accept(c.reply, c.split, c.hang_up);
        int socket = sync_server_connect("127.0.0.1", editor.port());
        bool greeted = editor.finish_accept();
        EXPECT_TRUE(greeted || c.hang_up);  // the client's greeting was right whenever it was read
        EXPECT_EQ(socket >= 0, c.accepted);
        if (socket >= 0) ::close(socket);
        if (!c.accepted && !c.hang_up) {
            EXPECT_TRUE(editor.client_closed());
        }
    }
    EXPECT_EQ(sync_server_connect("127.0.0.1", FakeSyncEditor::unused_port()), -1);
    EXPECT_EQ(sync_server_connect("no-such-host.invalid", 1338), -1);
}

TEST(SyncClientDevice, PlayerModeDoesNotConnect) {
    auto device = SyncDevice::create("data/sync_tracker/", 0);
    EXPECT_EQ(device->connect("127.0.0.1", FakeSyncEditor::unused_port()), 0);
    EXPECT_EQ(device->poll(0, nullptr, nullptr), 0);
    EXPECT_EQ(device->socket, -1);
}

TEST(SyncClientDevice, KeysArriveAndAreRemoved) {
    FakeSyncEditor editor;
    auto device = connected_device(editor);
    SyncTrack& a = *device->tracks[0];
    SyncTrack& b = *device->tracks[1];
    EXPECT_TRUE(a.keys.empty());
    EXPECT_EQ(a.value_at(0.0), 7.0f);  // the default until the editor sends

    // PutKey track 0, row 16, 3.0, linear, byte for byte; then a second key
    // in the same write: both are applied by one poll.
    std::vector<uint8_t> both = {0x00, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x40, 0x40, 0, 0, 0x01};
    std::vector<uint8_t> second = FakeSyncEditor::message(0, {1, 8, 0x3F800000}, {2});
    both.insert(both.end(), second.begin(), second.end());
    editor.send_raw(both);
    wait_for_delivery(device->socket);
    EXPECT_EQ(device->poll(0, nullptr, nullptr), 0);
    ASSERT_EQ(a.keys.size(), 1u);
    EXPECT_EQ(a.keys[0].row, 16);
    EXPECT_EQ(a.keys[0].value, 3.0f);
    EXPECT_EQ(a.keys[0].type, SyncKeyType::Linear);
    ASSERT_EQ(b.keys.size(), 1u);
    EXPECT_EQ(b.keys[0].type, SyncKeyType::Smoothstep);

    // Removal, and removal of a row that has no key.
    editor.remove_key(0, 16);
    editor.remove_key(1, 99);
    wait_for_delivery(device->socket);
    EXPECT_EQ(device->poll(0, nullptr, nullptr), 0);
    EXPECT_TRUE(a.keys.empty());
    EXPECT_EQ(a.value_at(20.0), 7.0f);
    EXPECT_EQ(b.keys.size(), 1u);
    EXPECT_GE(device->socket, 0);
}

TEST(SyncClientDevice, SendingToAVanishedEditorDoesNotKill) {
    FakeSyncEditor editor;
    auto device = connected_device(editor);
    editor.drop_client();
    // The first sends may still be accepted by the system; once the reset
    // has come back, a send fails (without a signal) and the device is
    // disconnected.
    int result = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (result == 0 && std::chrono::steady_clock::now() < deadline) {
        result = device->fetch_track(*device->tracks[0]);
        ::usleep(1000);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(device->socket, -1);
}

// Editor messages that break the protocol: each drops the connection and
// leaves every track as it was.
TEST(SyncClientDevice, MalformedMessagesDropTheConnection) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool hang_up;  // the editor leaves after sending
        const char* stderr_line;
    } cases[] = {
        {"request from the editor", FakeSyncEditor::message(2, {1}, {'a'}), false, "unknown cmd: 02\n"},
        {"code 6", {6}, false, "unknown cmd: 06\n"},
        {"code 9", {9, 0, 0, 0, 0}, false, "unknown cmd: 09\n"},
        {"code ff", {0xFF}, false, "unknown cmd: ff\n"},
        {"key for track 2", FakeSyncEditor::message(0, {2, 0, 0}, {0}), false, "key for unknown track 2\n"},
        {"key for track -1", FakeSyncEditor::message(0, {0xFFFFFFFF, 0, 0}, {0}), false,
         "key for unknown track 4294967295\n"},
        {"key for track 2^31", FakeSyncEditor::message(0, {0x80000000, 4, 0}, {1}), false,
         "key for unknown track 2147483648\n"},
        {"removal on track 2", FakeSyncEditor::message(1, {2, 0}), false, "key removal for unknown track 2\n"},
        {"removal on track -1", FakeSyncEditor::message(1, {0xFFFFFFFF, 0}), false,
         "key removal for unknown track 4294967295\n"},
        {"key cut after the row", FakeSyncEditor::message(0, {0, 32}), true, ""},
        {"key without its type", FakeSyncEditor::message(0, {0, 32, 0x40000000}), true, ""},
        {"removal cut short", {1, 0, 0, 0, 0, 0, 0}, true, ""},
        {"row cut short", {3, 0, 0}, true, ""},
        {"pause without flag", {4}, true, ""},
        {"nothing but a code", {0}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSyncEditor editor;
        auto device = connected_device(editor);
        editor.put_key(0, 8, 2.0f, SyncKeyType::Linear);
        wait_for_delivery(device->socket);
        ASSERT_EQ(device->poll(0, nullptr, nullptr), 0);

        // A good key behind the bad message is never reached.
        std::vector<uint8_t> bytes = c.bytes;
        if (!c.hang_up) {
            std::vector<uint8_t> after = FakeSyncEditor::message(0, {1, 3, 0}, {0});
            bytes.insert(bytes.end(), after.begin(), after.end());
        }
        editor.send_raw(bytes);
        if (c.hang_up) editor.drop_client();
        wait_for_delivery(device->socket);
        testing::internal::CaptureStderr();
        int result = device->poll(0, nullptr, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_line);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(device->socket, -1);
        if (!c.hang_up) {
            EXPECT_TRUE(editor.client_closed());
        }

        ASSERT_EQ(device->tracks.size(), 2u);
        const SyncTrack& a = *device->tracks[0];
        const SyncTrack& b = *device->tracks[1];
        ASSERT_EQ(a.keys.size(), 1u);
        EXPECT_EQ(a.keys[0].row, 8);
        EXPECT_EQ(a.keys[0].value, 2.0f);
        EXPECT_TRUE(b.keys.empty());
        EXPECT_EQ(b.value_at(0.0), 7.0f);
    }
}

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Waits until at least `bytes` have arrived on the socket, unread; false
// when they have not within the deadline.
bool wait_for_bytes(int socket, size_t bytes, double deadline_ms = 20000) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        int queued = 0;
        if (::ioctl(socket, FIONREAD, &queued) != 0) return false;
        if (queued >= 0 && static_cast<size_t>(queued) >= bytes) return true;
        if (ms_since(start) > deadline_ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A stall limit that no editor taking part reaches, however busy the
// machine: for the phases of a test in which the editor is not the one
// stalling.
constexpr int kPatientMs = 600000;

// What the device did between two readings of its counts.
SyncWork work_between(const SyncWork& before, const SyncWork& after) {
    return {after.bytes_received - before.bytes_received, after.commands - before.commands,
            after.key_edits - before.key_edits, after.wait_ms - before.wait_ms};
}

// Runs `poll`, which must not wait for the editor: the editor of these tests
// sends nothing more until it has returned, so a poll that waited would wait
// for ever. A watchdog shuts the socket down once the deadline has passed,
// which ends any wait on it; true when the poll returned before that.
bool returns_on_its_own(int socket, const std::function<void()>& poll) {
    std::promise<void> returned;
    std::atomic<bool> shut{false};
    std::thread watchdog([socket, &shut, done = returned.get_future()] {
        if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return;
        shut = true;
        ::shutdown(socket, SHUT_RDWR);
    });
    poll();
    returned.set_value();
    watchdog.join();
    return !shut;
}

// Polls as a frame loop would, about every 2 ms, until `done` or the
// deadline; keeps the most that any frame's sync update did.
struct FrameLoop {
    SyncWork most_polled;  // the most one poll took, applied and waited, each on its own
    int64_t most_update_wait_ms = 0;  // a frame's poll and reconnection together
    int polls = 0;
    // When set, a failed poll reconnects to this port of 127.0.0.1 in the
    // same frame, as the music object does.
    int reconnect_port = 0;
    // When set, the music plays: every frame reports a new row.
    bool playing = false;

    void frame(SyncDevice& device) {
        static const SyncCallbacks kPlaying{nullptr, nullptr, [](void*) -> int32_t { return 1; }};
        const SyncWork before = device.work;
        const int polled = device.poll(playing ? polls : 0, playing ? &kPlaying : nullptr, nullptr);
        const SyncWork poll = work_between(before, device.work);
        most_polled.bytes_received = std::max(most_polled.bytes_received, poll.bytes_received);
        most_polled.commands = std::max(most_polled.commands, poll.commands);
        most_polled.key_edits = std::max(most_polled.key_edits, poll.key_edits);
        most_polled.wait_ms = std::max(most_polled.wait_ms, poll.wait_ms);
        if (polled != 0 && reconnect_port != 0) device.connect("127.0.0.1", reconnect_port, kSyncReconnectWaitMs);
        most_update_wait_ms = std::max(most_update_wait_ms, device.work.wait_ms - before.wait_ms);
        ++polls;
    }

    bool run_until(SyncDevice& device, const std::function<bool()>& done, double deadline_ms) {
        const Clock::time_point start = Clock::now();
        while (!done()) {
            if (ms_since(start) > deadline_ms) return false;
            frame(device);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // No frame did more than the design lets one frame do: a poll takes the
    // budget at most and never waits on the socket; a reconnection waits
    // the reconnect wait at most.
    void expect_within_budget() const {
        EXPECT_LE(most_polled.bytes_received, kSyncPollBudgetBytes);
        EXPECT_LE(most_polled.key_edits, kSyncPollBudgetKeys);
        EXPECT_EQ(most_polled.wait_ms, 0) << "a poll waited on the socket";
        EXPECT_LE(most_update_wait_ms, kSyncReconnectWaitMs);
    }
};

// A poll takes what has arrived and never waits for more: before the editor
// writes anything a poll returns having read nothing; then the editor sends
// its commands a byte at a time, each byte only once the poll before has
// returned, and every poll comes back with that byte, each key applying with
// its last byte. Half a command followed by silence is dropped once the
// command is overdue, and the half key never applies.
TEST(SyncClientDevice, ATricklingEditorNeverHoldsAPoll) {
    constexpr int kStallLimitMs = 1000;
    FakeSyncEditor editor;
    auto device = connected_device(editor);
    device->stall_limit_ms = kPatientMs;
    auto poll_once = [&](SyncWork& polled) {
        const SyncWork before = device->work;
        int result = -2;
        ASSERT_TRUE(returns_on_its_own(device->socket, [&] { result = device->poll(0, nullptr, nullptr); }));
        ASSERT_EQ(result, 0);
        polled = work_between(before, device->work);
        EXPECT_EQ(polled.wait_ms, 0);
    };

    for (int frame = 0; frame < 3; ++frame) {
        SyncWork polled;
        ASSERT_NO_FATAL_FAILURE(poll_once(polled));
        EXPECT_EQ(polled.bytes_received, 0u);
        EXPECT_EQ(polled.commands, 0u);
    }

    std::vector<uint8_t> bytes = FakeSyncEditor::message(0, {0, 16, 0x40400000}, {1});
    std::vector<uint8_t> second = FakeSyncEditor::message(0, {1, 8, 0x3F800000}, {2});
    bytes.insert(bytes.end(), second.begin(), second.end());
    for (size_t i = 0; i < bytes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "byte " << i);
        editor.send_raw({bytes[i]});
        ASSERT_TRUE(wait_for_bytes(device->socket, 1));
        SyncWork polled;
        ASSERT_NO_FATAL_FAILURE(poll_once(polled));
        EXPECT_EQ(polled.bytes_received, 1u);
        const bool last_of_a_key = (i + 1) % SyncCmdSize::PutKey == 0;
        EXPECT_EQ(polled.key_edits, last_of_a_key ? 1u : 0u);
    }
    ASSERT_GE(device->socket, 0);
    ASSERT_EQ(device->tracks[0]->keys.size(), 1u);
    EXPECT_EQ(device->tracks[0]->keys[0].row, 16);
    EXPECT_EQ(device->tracks[0]->keys[0].value, 3.0f);
    EXPECT_EQ(device->tracks[0]->keys[0].type, SyncKeyType::Linear);
    ASSERT_EQ(device->tracks[1]->keys.size(), 1u);
    EXPECT_EQ(device->tracks[1]->keys[0].type, SyncKeyType::Smoothstep);

    // Half a key, then silence.
    device->stall_limit_ms = kStallLimitMs;
    editor.send_raw(FakeSyncEditor::message(0, {0, 32}));
    const Clock::time_point sent = Clock::now();
    FrameLoop stalled;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(stalled.run_until(*device, [&] { return device->socket < 0; }, 20 * kStallLimitMs));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sync editor stalled in the middle of a command\n");
    EXPECT_GE(ms_since(sent), kStallLimitMs);
    stalled.expect_within_budget();
    EXPECT_EQ(stalled.most_polled.commands, 0u);
    EXPECT_TRUE(editor.client_closed());
    EXPECT_EQ(device->tracks[0]->keys.size(), 1u);  // the half key never applied
}

// Editors that stop taking part: no frame's sync update (the poll, and the
// reconnection when it fails) waits on the editor beyond the reconnect wait,
// whichever way the editor stalls; each is dropped once overdue, and an
// editor that behaves is served afterwards: every track requested again,
// its keys applied.
TEST(SyncClientDevice, AStalledEditorNeverHoldsAFrame) {
    constexpr int kStallLimitMs = 1000;
    struct Case {
        const char* what;
        const char* reply;  // the editor's answer to the greeting
        bool reads;         // false: it never reads, and long track requests fill its window
        const char* stderr_line;
    } cases[] = {
        {"never answers the greeting", "", true, "sync editor did not answer the greeting in time\n"},
        {"answers half the greeting", "hello,", true, "sync editor did not answer the greeting in time\n"},
        {"never reads", "hello, demo!", false, "sync editor stopped reading\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSyncEditor stalled;
        FakeSyncEditor good;
        auto device = SyncDevice::create("data/sync_tracker/", 1);
        device->stall_limit_ms = kStallLimitMs;
        FrameLoop loop;
        loop.reconnect_port = stalled.port();
        loop.playing = true;

        // The frame loop connects; tracks opened meanwhile wait for the
        // connection.
        stalled.start_accept(c.reply);
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(loop.run_until(*device, [&] { return stalled.accept_done(); }, 10000));
        ASSERT_TRUE(stalled.finish_accept());
        std::vector<std::string> names = {"a", "b"};
        for (const std::string& name : names) ASSERT_NE(device->open_track(name, 7.0f), nullptr);
        Clock::time_point stall_from = start;
        if (!c.reads) {
            ASSERT_TRUE(loop.run_until(*device, [&] { return device->socket >= 0; }, 10000));
            stall_from = Clock::now();
            // Until a whole request waits: the system's buffers are full.
            // Requests go out as far as the editor takes them, without
            // waiting.
            const size_t kNameSize = 256 * 1024;
            const int64_t waited_ms = device->work.wait_ms;
            while (device->outbox.size() < kNameSize) {
                ASSERT_LT(names.size(), 200u) << "the editor's window never filled";
                names.push_back(std::to_string(names.size()) + std::string(kNameSize, 't'));
                ASSERT_NE(device->open_track(names.back(), 0.0f), nullptr);
            }
            EXPECT_EQ(device->work.wait_ms, waited_ms);
        }

        testing::internal::CaptureStderr();
        EXPECT_TRUE(loop.run_until(
            *device, [&] { return c.reads ? stalled.client_closed(0) : device->socket < 0; }, 20 * kStallLimitMs));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_line);
        EXPECT_GE(ms_since(stall_from), kStallLimitMs);

        // An editor that behaves gets every track and sends keys.
        device->stall_limit_ms = kPatientMs;
        good.start_accept();
        loop.reconnect_port = good.port();
        ASSERT_TRUE(loop.run_until(*device, [&] { return device->socket >= 0; }, 10000));
        ASSERT_TRUE(good.finish_accept());
        auto requests = std::async(std::launch::async, [&good, count = names.size()] {
            std::vector<std::string> got;
            // (Each read waits as long as the editor waits: one that came to
            // nothing ends the reading, so that a failing test is not held
            // for every name left.)
            while (got.size() < count) {
                got.push_back(good.expect_request().value_or("(none)"));
                if (got.back() == "(none)") break;
            }
            return got;
        });
        ASSERT_TRUE(loop.run_until(
            *device, [&] { return requests.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            20000));
        EXPECT_TRUE(requests.get() == names);
        good.put_key(1, 16, 3.0f, SyncKeyType::Linear);
        ASSERT_TRUE(loop.run_until(*device, [&] { return !device->tracks[1]->keys.empty(); }, 10000));
        EXPECT_EQ(device->tracks[1]->keys[0].value, 3.0f);
        EXPECT_EQ(device->tracks[0]->keys.size(), 0u);  // every key comes from the editor again
        EXPECT_GE(device->socket, 0);
        loop.expect_within_budget();
    }
}

// 100,000 keys in descending rows (each one lands before all the others),
// then a replacement, a removal and a key on the other track, arriving
// faster than the client takes them: every poll takes the budget, no more
// though more is waiting, applies every command it completed, in the
// editor's order, and waits for nothing; the flood takes as many polls as it
// holds budgets.
TEST(SyncClientDevice, AKeyFloodIsSpreadOverPollsOfTheBudget) {
    constexpr int kKeys = 100000;
    FakeSyncEditor editor;
    std::future<void> sending;
    auto device = connected_device(editor);
    device->stall_limit_ms = kPatientMs;  // a command cut at the budget waits for the next poll
    std::vector<uint8_t> bytes = FakeSyncEditor::key_flood(kKeys);
    std::vector<size_t> command_ends;  // where each command ends in `bytes`
    for (size_t end = SyncCmdSize::PutKey; end <= bytes.size(); end += SyncCmdSize::PutKey) command_ends.push_back(end);
    auto add = [&](const std::vector<uint8_t>& m) {
        bytes.insert(bytes.end(), m.begin(), m.end());
        command_ends.push_back(bytes.size());
    };
    add(FakeSyncEditor::message(0, {0, 5, 0xBF800000}, {0}));  // row 5 again: -1.0, step
    add(FakeSyncEditor::message(1, {0, 7}));                   // row 7 removed
    add(FakeSyncEditor::message(0, {1, 1, 0x3F800000}, {0}));  // the last command
    // Room in the client's receive buffer for more than a poll takes, as
    // the system gives a reader that falls behind.
    const int room = 4 * static_cast<int>(kSyncPollBudgetBytes);
    ASSERT_EQ(::setsockopt(device->socket, SOL_SOCKET, SO_RCVBUF, &room, sizeof room), 0);
    sending = std::async(std::launch::async, [&editor, &bytes] { editor.send_raw(bytes); });

    const SyncWork start = device->work;
    size_t taken = 0;
    size_t polls = 0;
    const std::vector<SyncKey>& keys = device->tracks[0]->keys;
    while (taken < bytes.size()) {
        SCOPED_TRACE(testing::Message() << "poll " << polls << " from byte " << taken);
        const size_t left = bytes.size() - taken;
        ASSERT_TRUE(wait_for_bytes(device->socket, std::min(kSyncPollBudgetBytes + 1, left)));
        const SyncWork before = device->work;
        ASSERT_EQ(device->poll(0, nullptr, nullptr), 0);
        ++polls;
        const SyncWork polled = work_between(before, device->work);
        ASSERT_EQ(polled.bytes_received, std::min(kSyncPollBudgetBytes, left));
        taken += polled.bytes_received;
        EXPECT_LE(polled.key_edits, kSyncPollBudgetKeys);
        EXPECT_EQ(polled.wait_ms, 0);
        // Every whole command so far applied, in order: the track holds the
        // first keys sent, the last of them in the lowest row.
        const size_t whole = static_cast<size_t>(
            std::upper_bound(command_ends.begin(), command_ends.end(), taken) - command_ends.begin());
        ASSERT_EQ(device->work.commands - start.commands, whole);
        if (whole <= static_cast<size_t>(kKeys)) {
            ASSERT_EQ(keys.size(), whole);
            if (whole > 0) {
                ASSERT_EQ(keys.front().row, kKeys - static_cast<int32_t>(whole) + 1);
            }
        }
    }
    sending.get();
    EXPECT_EQ(polls, (bytes.size() + kSyncPollBudgetBytes - 1) / kSyncPollBudgetBytes);
    EXPECT_EQ(device->work.key_edits - start.key_edits, static_cast<uint64_t>(kKeys) + 3);
    EXPECT_TRUE(device->inbox.empty());
    ASSERT_GE(device->socket, 0);

    ASSERT_EQ(keys.size(), static_cast<size_t>(kKeys - 1));  // rows 1 to kKeys, less row 7
    for (size_t k = 0; k < keys.size(); ++k) {
        const int32_t row = static_cast<int32_t>(k < 6 ? k + 1 : k + 2);
        ASSERT_EQ(keys[k].row, row);
        const float value = row == 5 ? -1.0f : static_cast<float>(kKeys - row);
        ASSERT_EQ(keys[k].value, value) << "row " << row;
    }
    ASSERT_EQ(device->tracks[1]->keys.size(), 1u);
    EXPECT_EQ(device->tracks[1]->keys[0].value, 1.0f);
}

// The music object as a client of the editor.
class MusicClientTest : public MusicTest {
protected:
    void SetUp() override {
        MusicTest::SetUp();
        saved_port_ = Music::sync_port;
        Music::sync_port = editor.port();
        ZemblaSystem::sync_client = 1;
        std::strcpy(saved_host_, ZemblaSystem::sync_host);
        std::strcpy(ZemblaSystem::sync_host, "127.0.0.1");
    }
    void TearDown() override {
        Music::sync_port = saved_port_;
        std::strcpy(ZemblaSystem::sync_host, saved_host_);
        MusicTest::TearDown();
    }

    // A started music object connected to the editor, with the tracks "a"
    // (default 3) and "b" (default 5) registered.
    std::unique_ptr<Music> connected_music() {
        editor.start_accept();
        auto music = std::make_unique<Music>();
        EXPECT_TRUE(editor.finish_accept());
        music->add_sync_track("a", 3.0f, true);
        music->add_sync_track("b", 5.0f, true);
        EXPECT_EQ(editor.expect_request(), std::optional<std::string>("a"));
        EXPECT_EQ(editor.expect_request(), std::optional<std::string>("b"));
        music->start();
        return music;
    }

    // One frame; after the editor sent something, once it has arrived.
    static void frame(Music& music, bool editor_sent = true) {
        if (editor_sent) wait_for_delivery(music.sync_device->socket);
        music.update();
    }

    FakeSyncEditor editor;

private:
    int saved_port_ = 0;
    char saved_host_[256] = {};
};

TEST_F(MusicClientTest, FirstConnectionMustSucceed) {
    Music::sync_port = FakeSyncEditor::unused_port();
    EXPECT_FATAL(Music(), "Sync tracker failed to connect to host 127.0.0.1:" + std::to_string(Music::sync_port));
    editor.start_accept("hello, world");
    Music::sync_port = editor.port();
    EXPECT_FATAL(Music(), "Sync tracker failed to connect to host 127.0.0.1:" + std::to_string(editor.port()));
    editor.finish_accept();
}

TEST_F(MusicClientTest, KeysAreSeenInTheSameFrame) {
    auto music = connected_music();
    EXPECT_EQ(music->get_sync_value("a"), 3.0f);
    now += 250;  // row 4
    editor.put_key(0, 0, 1.0f, SyncKeyType::Linear);
    editor.put_key(0, 8, 3.0f, SyncKeyType::Step);
    editor.put_key(1, 0, 6.0f, SyncKeyType::Step);
    frame(*music);
    EXPECT_FLOAT_EQ(music->get_sync_value("a"), 2.0f);
    EXPECT_EQ(music->get_sync_value("b"), 6.0f);
    editor.remove_key(0, 8);
    frame(*music);
    EXPECT_EQ(music->get_sync_value("a"), 1.0f);
}

TEST_F(MusicClientTest, RowAndPauseReachTheClock) {
    auto music = connected_music();
    frame(*music, false);  // reports row 0
    EXPECT_EQ(editor.expect_row(), std::optional<int32_t>(0));

    editor.send_row(64);  // 4 s at 120 bpm, plus 4 ms
    frame(*music);
    EXPECT_EQ(music->dummy_ms, 4004);
    frame(*music, false);
    EXPECT_EQ(editor.expect_row(), std::optional<int32_t>(64));

    editor.send_pause(1);
    frame(*music);
    EXPECT_TRUE(music->paused);
    now += 1000;
    frame(*music, false);
    EXPECT_EQ(music->dummy_ms, 4004);
    editor.send_row(32);  // moving while paused
    frame(*music);
    EXPECT_EQ(music->dummy_ms, 2004);
    EXPECT_TRUE(editor.nothing_sent());  // no rows while paused

    editor.send_pause(0);
    frame(*music);
    EXPECT_FALSE(music->paused);
    frame(*music, false);
    EXPECT_EQ(editor.expect_row(), std::optional<int32_t>(32));  // once after resuming
    frame(*music, false);
    EXPECT_TRUE(editor.nothing_sent());  // unchanged row: nothing
    now += 125;  // two rows on
    frame(*music, false);
    EXPECT_EQ(editor.expect_row(), std::optional<int32_t>(34));
}

// A NaN tempo (a "bpm" key of NaN from the editor or a track file) makes the
// row NaN: the client reports row 0 and keeps running, and rows come back
// once the tempo is a number again.
TEST_F(MusicClientTest, NanTempoReportsRowZero) {
    auto music = connected_music();
    now += 1000;
    music->set_bpm(std::numeric_limits<float>::quiet_NaN());
    frame(*music, false);
    EXPECT_EQ(editor.expect_row(), std::optional<int32_t>(0));
    EXPECT_EQ(music->sync_device->socket >= 0, true);
    music->set_bpm(120.0f);
    frame(*music, false);
    EXPECT_EQ(editor.expect_row(), std::optional<int32_t>(16));
}

TEST_F(MusicClientTest, SaveCommandAndShutDownWriteTrackFiles) {
    std::filesystem::remove_all("data");  // the save makes the folders
    auto music = connected_music();
    editor.put_key(0, 0, 120.0f, SyncKeyType::Step);
    editor.put_key(0, 64, 140.0f, SyncKeyType::Linear);
    editor.send_save_all();
    frame(*music);
    music->sync_device->wait_for_editor_saves(SyncDevice::WaitingSave::Made);
    const std::vector<uint8_t> expected_a = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x42, 0,
                                             0x40, 0, 0, 0, 0, 0, 0x0C, 0x43, 1};
    EXPECT_EQ(read_file(track_file("a")), expected_a);
    EXPECT_EQ(read_file(track_file("b")), SyncTrackFile::encode({}));  // the editor holds no key

    editor.remove_key(0, 64);
    frame(*music);
    music.reset();  // shut-down saves again
    EXPECT_EQ(read_file(track_file("a")), SyncTrackFile::encode({{0, 120.0f, SyncKeyType::Step}}));
    EXPECT_TRUE(test_support::recorded_boxes().empty());
}

// A disk whose flushes the test holds, for one test: each track file's flush
// waits until the test lets them go, and they are counted. A flush that the
// test cannot let go (one held on the test's own thread) gives up after
// kLimit and says so, and all flushes pass from then on: such a test fails
// rather than hangs.
class HeldFlushes {
public:
    static constexpr std::chrono::seconds kLimit{10};

    HeldFlushes() {
        held() = {};
        SyncDevice::set_file_calls({nullptr, flush});
    }
    ~HeldFlushes() {
        let_go();
        SyncDevice::set_file_calls({});
    }

    // Whether `n` flushes have begun within a minute.
    bool begun(int n) {
        std::unique_lock<std::mutex> lock(mutex());
        return changed().wait_for(lock, std::chrono::seconds(60), [n] { return held().begun >= n; });
    }
    void let_go() {
        const std::lock_guard<std::mutex> lock(mutex());
        held().let_go = true;
        changed().notify_all();
    }
    int ended() {
        const std::lock_guard<std::mutex> lock(mutex());
        return held().ended;
    }
    bool ran_out() {
        const std::lock_guard<std::mutex> lock(mutex());
        return held().ran_out;
    }

private:
    struct Held {
        int begun = 0, ended = 0;
        bool let_go = false, ran_out = false;
    };
    static Held& held() {
        static Held h;
        return h;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::condition_variable& changed() {
        static std::condition_variable c;
        return c;
    }
    static int flush(int fd) {
        {
            std::unique_lock<std::mutex> lock(mutex());
            ++held().begun;
            changed().notify_all();
            if (!changed().wait_for(lock, kLimit, [] { return held().let_go; })) held().ran_out = held().let_go = true;
            ++held().ended;
        }
        return ::fsync(fd);
    }
};

// The editor's save is made beside the show: the frame that takes the
// command returns while the save's first flush is held, and the frames
// after it go on taking keys. Saves asked for meanwhile wait behind it, the
// newest in place of the others: once the flushes go, the save under way
// ends and the newest is made, and no other.
TEST_F(MusicClientTest, AFrameTakingTheSaveCommandReturnsWhileTheSaveIsFlushed) {
    HeldFlushes disk;
    auto music = connected_music();
    const auto keyed = [](float value) { return SyncTrackFile::encode({{0, value, SyncKeyType::Step}}); };
    editor.put_key(0, 0, 1.0f, SyncKeyType::Step);
    editor.send_save_all();
    frame(*music);
    ASSERT_TRUE(disk.begun(1));
    EXPECT_FALSE(disk.ran_out()) << "the frame waited for the save's flush";

    for (float value : {2.0f, 3.0f}) {
        editor.put_key(0, 0, value, SyncKeyType::Step);
        editor.send_save_all();
        frame(*music);
        EXPECT_EQ(music->get_sync_value("a"), value);
    }
    editor.put_key(0, 0, 4.0f, SyncKeyType::Step);  // not saved by the editor
    frame(*music);
    EXPECT_EQ(music->get_sync_value("a"), 4.0f);
    EXPECT_EQ(disk.ended(), 0);
    EXPECT_NE(read_file(track_file("a")), keyed(1.0f));

    disk.let_go();
    music->sync_device->wait_for_editor_saves(SyncDevice::WaitingSave::Made);
    EXPECT_FALSE(disk.ran_out());
    EXPECT_EQ(disk.ended(), 6);  // two saves of two tracks, and of their folder once each
    EXPECT_EQ(read_file(track_file("a")), keyed(3.0f));
    EXPECT_EQ(read_file(track_file("b")), SyncTrackFile::encode({}));
}

// The shut-down's save comes after the editor's save under way, which it
// waits for, and drops the one waiting behind it: it writes newer keys.
// A device that goes (no shut-down's save) makes both the editor's saves.
TEST_F(MusicClientTest, TheShutDownWaitsForTheEditorsSaveUnderWayAndThenSavesTheNewestKeys) {
    const auto keyed = [](float value) { return SyncTrackFile::encode({{0, value, SyncKeyType::Step}}); };
    const struct {
        const char* what;
        bool shut_down;  // the music object goes, else its device alone
        int flushes;
        float saved;
    } cases[] = {
        // Two saves of two tracks, and of their folder once each.
        {"the shut-down", true, 6, 3.0f},
        {"the device destroyed", false, 6, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeldFlushes disk;
        std::atomic<bool> waits{false};
        platform::stop_signals::set_pause_hook([&waits](const char* where) {
            if (std::string(where) == "editor's save wait") waits = true;
        });
        auto music = connected_music();
        for (float value : {1.0f, 2.0f}) {  // the second save waits behind the first
            editor.put_key(0, 0, value, SyncKeyType::Step);
            editor.send_save_all();
            frame(*music);
            ASSERT_TRUE(disk.begun(1));
        }
        editor.put_key(0, 0, 3.0f, SyncKeyType::Step);
        frame(*music);

        std::future<void> going = std::async(std::launch::async, [&] {
            if (c.shut_down)
                music.reset();
            else
                music->sync_device.reset();
        });
        if (c.shut_down) {
            const Clock::time_point start = Clock::now();
            while (!waits && ms_since(start) < 60000) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_TRUE(waits) << "the shut-down did not wait for the editor's save";
        }
        EXPECT_EQ(disk.ended(), 0);
        disk.let_go();
        going.get();
        platform::stop_signals::set_pause_hook(nullptr);
        EXPECT_FALSE(disk.ran_out());
        EXPECT_EQ(disk.ended(), c.flushes);
        EXPECT_EQ(read_file(track_file("a")), keyed(c.saved));
        EXPECT_TRUE(test_support::recorded_boxes().empty());
        music.reset();
    }
}

TEST_F(MusicClientTest, FailedSaveAtShutDownShowsABox) {
    auto music = connected_music();
    std::filesystem::remove_all("data");
    write_file("data", {1});  // a file where the folder should be
    music.reset();
    ASSERT_EQ(test_support::recorded_boxes().size(), 1u);
    EXPECT_EQ(test_support::recorded_boxes()[0].caption, "Failed to save sync tracks!");
    EXPECT_EQ(test_support::recorded_boxes()[0].text, "Failed to save sync tracks, check your directory structure!");
}

// The shut-down's save on a full disk, or on a mount gone bad: the box as
// for any failed save, and every track file as the last save left it.
TEST_F(MusicClientTest, AFailedWriteAtShutDownShowsTheBoxAndLeavesEveryTrackFileAsItWas) {
    struct Disk {
        static ssize_t full(int, const void*, size_t) {
            errno = ENOSPC;
            return -1;
        }
        static ssize_t gone_bad(int, const void*, size_t) {
            errno = EIO;
            return -1;
        }
    };
    for (auto write : {Disk::full, Disk::gone_bad}) {
        SCOPED_TRACE(write == Disk::full ? "ENOSPC" : "EIO");
        test_support::clear_boxes();
        write_track("a", {{0, 1.0f, SyncKeyType::Step}});
        write_track("b", {{8, 2.0f, SyncKeyType::Linear}});
        auto music = connected_music();
        editor.put_key(0, 0, 120.0f, SyncKeyType::Step);
        frame(*music);
        SyncDevice::set_file_calls({write, nullptr});
        music.reset();
        SyncDevice::set_file_calls({});
        ASSERT_EQ(test_support::recorded_boxes().size(), 1u);
        EXPECT_EQ(test_support::recorded_boxes()[0].caption, "Failed to save sync tracks!");
        EXPECT_EQ(test_support::recorded_boxes()[0].text,
                  "Failed to save sync tracks, check your directory structure!");
        EXPECT_EQ(read_file(track_file("a")), SyncTrackFile::encode({{0, 1.0f, SyncKeyType::Step}}));
        EXPECT_EQ(read_file(track_file("b")), SyncTrackFile::encode({{8, 2.0f, SyncKeyType::Linear}}));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("data/sync_tracker"),
                                std::filesystem::directory_iterator()),
                  2);
    }
}

TEST_F(MusicClientTest, ReconnectsAfterTheEditorVanishesMidMessage) {
    auto music = connected_music();
    editor.put_key(0, 0, 1.0f, SyncKeyType::Step);
    frame(*music);
    EXPECT_EQ(editor.expect_row(), std::optional<int32_t>(0));

    editor.send_raw({0, 0, 0, 0, 0, 0, 0});  // a key cut short
    editor.drop_client();
    editor.start_accept();  // the editor comes back
    frame(*music);          // loses the connection and reconnects at once
    ASSERT_TRUE(editor.finish_accept());
    EXPECT_EQ(editor.expect_request(), std::optional<std::string>("a"));
    EXPECT_EQ(editor.expect_request(), std::optional<std::string>("b"));
    EXPECT_EQ(music->get_sync_value("a"), 3.0f);  // the defaults until the editor sends keys
    EXPECT_EQ(music->get_sync_value("b"), 5.0f);

    editor.put_key(1, 0, 9.0f, SyncKeyType::Step);
    now += 125;
    frame(*music);
    EXPECT_EQ(music->get_sync_value("b"), 9.0f);
    EXPECT_EQ(editor.expect_row(), std::optional<int32_t>(2));
}

// A track reads what the editor holds for it, whatever happened before:
// one without keys reads the default its scene registered, at the first
// connection, after a reconnection, once its last key is deleted and from
// the files the client writes; one with keys reads them alike in all those
// cases, its first key's value before that key.
TEST_F(MusicClientTest, TracksReadTheSameAfterEveryConnectionEditAndExport) {
    using Values = std::pair<float, float>;
    auto music = connected_music();
    auto values = [&] { return Values(music->get_sync_value("a"), music->get_sync_value("b")); };
    auto exported = [](const char* name, float default_value) {
        auto player = SyncDevice::create("data/sync_tracker/", 0);
        return player->open_track(name, default_value)->value_at(4.0);
    };
    EXPECT_EQ(values(), Values(3.0f, 5.0f));  // nothing sent yet

    now += 250;  // row 4
    editor.put_key(0, 8, 1.0f, SyncKeyType::Step);  // "a": one key, after row 4
    frame(*music);
    EXPECT_EQ(values(), Values(1.0f, 5.0f));
    editor.send_save_all();
    frame(*music);
    music->sync_device->wait_for_editor_saves(SyncDevice::WaitingSave::Made);
    EXPECT_EQ(exported("a", 3.0f), 1.0f);
    EXPECT_EQ(exported("b", 5.0f), 5.0f);

    // The editor goes and comes back: until its keys arrive again, the
    // defaults; then the same values as before.
    editor.drop_client();
    editor.start_accept();
    frame(*music);
    ASSERT_TRUE(editor.finish_accept());
    EXPECT_EQ(editor.expect_request(), std::optional<std::string>("a"));
    EXPECT_EQ(editor.expect_request(), std::optional<std::string>("b"));
    EXPECT_EQ(values(), Values(3.0f, 5.0f));
    editor.put_key(0, 8, 1.0f, SyncKeyType::Step);
    frame(*music);
    EXPECT_EQ(values(), Values(1.0f, 5.0f));

    // Its only key deleted, "a" reads its default again, live and exported.
    editor.remove_key(0, 8);
    editor.send_save_all();
    frame(*music);
    music->sync_device->wait_for_editor_saves(SyncDevice::WaitingSave::Made);
    EXPECT_EQ(values(), Values(3.0f, 5.0f));
    EXPECT_EQ(exported("a", 3.0f), 3.0f);
    EXPECT_EQ(exported("b", 5.0f), 5.0f);
}

TEST_F(MusicClientTest, UnknownCommandReconnectsInTheSameUpdate) {
    auto music = connected_music();
    editor.send_raw({2});
    editor.start_accept();
    testing::internal::CaptureStderr();
    frame(*music);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "unknown cmd: 02\n");
    ASSERT_TRUE(editor.finish_accept());
    EXPECT_EQ(editor.expect_request(), std::optional<std::string>("a"));
    EXPECT_EQ(editor.expect_request(), std::optional<std::string>("b"));
}

// An editor that accepts the reconnection but never answers the greeting:
// the show goes on, frame after frame, and once that editor is given up the
// one that answers gets every track.
TEST_F(MusicClientTest, ASilentEditorDoesNotHoldTheShow) {
    auto music = connected_music();
    music->sync_device->stall_limit_ms = 1000;
    editor.drop_client();
    editor.start_accept("");
    // The longest a frame's update let the socket hold it.
    int64_t most_wait_ms = 0;
    auto frames_until = [&](const std::function<bool()>& done) {
        const Clock::time_point start = Clock::now();
        while (!done() && ms_since(start) < 10000) {
            now += 16;
            const int64_t before = music->sync_device->work.wait_ms;
            music->update();
            most_wait_ms = std::max(most_wait_ms, music->sync_device->work.wait_ms - before);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    ASSERT_TRUE(frames_until([&] { return editor.accept_done(); }));
    ASSERT_TRUE(editor.finish_accept());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(frames_until([&] { return editor.client_closed(0); }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sync editor did not answer the greeting in time\n");

    music->sync_device->stall_limit_ms = kPatientMs;
    editor.start_accept();
    ASSERT_TRUE(frames_until([&] { return music->sync_device->socket >= 0; }));
    ASSERT_TRUE(editor.finish_accept());
    EXPECT_EQ(editor.expect_request(), std::optional<std::string>("a"));
    EXPECT_EQ(editor.expect_request(), std::optional<std::string>("b"));
    EXPECT_LE(most_wait_ms, kSyncReconnectWaitMs);
}

TEST_F(MusicClientTest, NoEditorRetriesEveryFrame) {
    auto music = connected_music();
    editor.drop_client();
    Music::sync_port = FakeSyncEditor::unused_port();
    for (int i = 0; i < 3; ++i) {
        now += 100;
        frame(*music);  // the reconnection fails: no hang, no end
    }
    EXPECT_EQ(music->sync_device->socket, -1);
    EXPECT_EQ(music->dummy_ms, 300);
}

}  // namespace
