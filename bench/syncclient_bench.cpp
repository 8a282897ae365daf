// What the sync-tracker editor's commands cost the frames: a flood of keys
// (BM_SyncKeyFlood) and a save (BM_EditorSave, below).
//
// A flood: the editor (the tests' own, tests/support/fake_sync_editor.h)
// sends 100,000 keys in descending rows, each landing before all the keys
// already there, the dearest order for a track; a frame loop polls once a
// frame, as the music object does, until every key has applied. Each frame
// draws one frame of the renderer's floor (render_floor.h) at 1280 x 720
// with 4x multisampling and then polls, so both see the same machine load,
// and the editor fills the socket meanwhile as it would while a frame draws.
// An iteration is a whole flood over a new connection.
//
// Reports the floor's median frame in milliseconds ("floor_ms"), the worst
// poll and the median of the polls that took something as multiples of it
// ("worst_poll_x", "median_poll_x"), both also in milliseconds, and the
// polls a flood took ("polls"). Needs a display.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_sync_editor.h"
#include "tidewell_show.h"
#include "util/music/sync.h"

namespace {

using test_support::FakeSyncEditor;
using tidewell_show::Clock;
using tidewell_show::ms_since;

const int kKeys = bench_smoke::work(100000, 1000);
// However slow the machine, a flood that has not applied by then is stuck.
constexpr double kFloodDeadlineMs = 600000;

void BM_SyncKeyFlood(benchmark::State& state) {
    tidewell_show::open_window(1280, 720, 4);
    render_floor::Floor& floor = tidewell_show::floor();
    floor.frame();  // first-use work out of the figures
    const std::vector<uint8_t> flood = FakeSyncEditor::key_flood(kKeys);

    std::vector<double> floor_ms, poll_ms;
    double worst_ms = 0.0;
    size_t polls = 0;
    for (auto _ : state) {
        FakeSyncEditor editor;
        std::future<void> sending;
        auto device = SyncDevice::create("data/sync_tracker/", 1);
        editor.start_accept();
        if (device->connect("127.0.0.1", editor.port()) != 0 || !editor.finish_accept() ||
            !device->open_track("flood", 0.0f) || editor.expect_request() != std::optional<std::string>("flood")) {
            state.SkipWithError("the editor did not connect");
            return;
        }
        sending = std::async(std::launch::async, [&editor, &flood] { editor.send_raw(flood); });
        const Clock::time_point started = Clock::now();
        while (device->work.key_edits < static_cast<uint64_t>(kKeys)) {
            if (device->socket < 0 || ms_since(started) > kFloodDeadlineMs) {
                state.SkipWithError("the flood did not apply");
                return;
            }
            Clock::time_point start = Clock::now();
            floor.frame();
            floor_ms.push_back(ms_since(start));
            const uint64_t had = device->work.bytes_received;
            start = Clock::now();
            device->poll(0, nullptr, nullptr);
            const double took = ms_since(start);
            worst_ms = std::max(worst_ms, took);
            if (device->work.bytes_received > had) {
                poll_ms.push_back(took);
                ++polls;
            }
        }
        sending.get();
    }
    const double floor_median = render_floor::median(floor_ms);
    const double poll_median = render_floor::median(poll_ms);
    state.counters["floor_ms"] = floor_median;
    state.counters["worst_poll_ms"] = worst_ms;
    state.counters["median_poll_ms"] = poll_median;
    state.counters["polls"] = static_cast<double>(polls) / static_cast<double>(state.iterations());
    if (floor_median > 0.0) {
        state.counters["worst_poll_x"] = worst_ms / floor_median;
        state.counters["median_poll_x"] = poll_median / floor_median;
    }
}

}  // namespace

BENCHMARK(BM_SyncKeyFlood)->Iterations(bench_smoke::iterations(5))->Unit(benchmark::kMillisecond)->UseRealTime();

// What an editor's save costs the show: "Wembrel - tidewell" as a client of
// the editor, every one of its tracks keyed from its timeline by the editor,
// draws frames of its show (at 1280 x 720 with 4x multisampling, each
// finished with glFinish, the clock a frame's 1/30 s on from the last; the
// whole show drawn once first at a coarser step, so that the scenes' work
// at their first frames stays out of the figures) while the editor's save
// command writes its track files, each flushed to the disk: as built, made
// a no-op, or as built and 50 ms slower (a slow disk, a network home). An
// iteration is one save: the frames from the one that takes the command,
// kSpanFrames of them, or more until the save has ended; so each case's
// longest frame is the longest of as many frames at least (the longest of
// more frames is longer on a busy machine, save or not). The track folder
// is in the run folder, under /tmp.
//
// Reports the longest frame of the iterations ("longest_ms", the figure to
// hold against the no-op's), the median frame ("median_ms"), the frames a
// save took ("save_frames", the one that took the command and those that
// began before it ended) and how long it wrote ("save_ms"), each per save.
// Needs a display.
namespace {

enum FlushKind { kFlushNoOp, kFlushAsBuilt, kFlushSlower };
const int kSlowerFlushMs = bench_smoke::work(50, 1);
// The frames of an iteration at least: more than a save 50 ms slower takes
// at the show's usual frame.
const size_t kSpanFrames = bench_smoke::work<size_t>(300, 2);
// The show's length, and the step of the frames drawn before the figures.
constexpr float kShowSeconds = 106.0f;
const float kFirstPassStep = bench_smoke::work(0.5f, 20.0f);

std::atomic<int> track_flushes{0};

int no_op_flush(int) {
    ++track_flushes;
    return 0;
}
int flush_as_built(int fd) {
    const int result = ::fsync(fd);
    ++track_flushes;
    return result;
}
int slower_flush(int fd) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kSlowerFlushMs));
    return flush_as_built(fd);
}

// The show as the editor's client, made once: its tracks keyed from the
// timeline, in the run folder, which stays the process's working folder
// (the save writes there, beside the frames).
struct ClientShow {
    FakeSyncEditor editor;
    std::unique_ptr<tidewell_show::Show> show;
    SyncDevice* device = nullptr;
    size_t tracks = 0;
    float seconds = 0.0f;
    std::string error;

    ClientShow() {
        tidewell_show::open_window(1280, 720, 4);
        ZemblaSystem::sync_client = 1;
        std::snprintf(ZemblaSystem::sync_host, sizeof ZemblaSystem::sync_host, "127.0.0.1");
        Music::sync_port = editor.port();
        editor.start_accept();
        show = std::make_unique<tidewell_show::Show>(true);
        ZemblaSystem::sync_client = 0;
        device = show->manager().get_music()->sync_device.get();
        std::filesystem::current_path(show->folder());
        if (!editor.finish_accept()) {
            error = "the editor did not connect";
            return;
        }
        // The editor's numbers are the order of the requests.
        const std::vector<SyncTrack> timeline = tidewell_show::parse_timeline(
            std::filesystem::path(ZEMBLA_SOURCE_DIR) / "data/productions/tidewell/timeline.txt");
        uint64_t keys = 0;
        tracks = device->tracks.size();
        for (size_t i = 0; i < tracks; ++i) {
            if (editor.expect_request() != std::optional<std::string>(device->tracks[i]->name)) {
                error = "the client asked for another track";
                return;
            }
            for (const SyncTrack& keyed : timeline)
                if (keyed.name == device->tracks[i]->name)
                    for (const SyncKey& key : keyed.keys) {
                        editor.put_key(static_cast<uint32_t>(i), key.row, key.value, static_cast<uint8_t>(key.type));
                        ++keys;
                    }
        }
        const Clock::time_point started = Clock::now();
        while (device->work.key_edits < keys) {
            if (device->socket < 0 || ms_since(started) > kFloodDeadlineMs) {
                error = "the keys did not apply";
                return;
            }
            frame();
        }
        for (float at = 0.0f; at < kShowSeconds; at += kFirstPassStep) show->frame_at(at);
        seconds = 0.0f;
    }
    ~ClientShow() { SyncDevice::set_file_calls({}); }

    double frame() {
        const Clock::time_point start = Clock::now();
        show->frame_at(seconds);
        seconds += 1.0f / 30.0f;
        if (seconds > kShowSeconds) seconds = 0.0f;
        return ms_since(start);
    }
};

void BM_EditorSave(benchmark::State& state) {
    static ClientShow client;
    if (!client.error.empty()) {
        state.SkipWithError(client.error.c_str());
        return;
    }
    const auto kind = static_cast<FlushKind>(state.range(0));
    SyncDevice::set_file_calls({nullptr, kind == kFlushNoOp ? no_op_flush
                                         : kind == kFlushAsBuilt ? flush_as_built
                                                                 : slower_flush});
    state.SetLabel(kind == kFlushNoOp ? "flush a no-op" : kind == kFlushAsBuilt ? "flush as built" : "flush 50 ms slower");
    std::vector<double> frame_ms;
    double longest = 0.0, saving_ms = 0.0;
    size_t save_frames = 0;
    for (auto _ : state) {
        const int before = track_flushes.load();
        const auto saved = [&] { return track_flushes.load() - before >= static_cast<int>(client.tracks); };
        client.editor.send_save_all();
        const Clock::time_point started = Clock::now();
        bool ended = false;
        for (size_t frame = 0; frame < kSpanFrames || !ended; ++frame) {
            const double ms = client.frame();
            frame_ms.push_back(ms);
            longest = std::max(longest, ms);
            if (!ended) {
                ++save_frames;
                // Flushed every file: the renames of the last one are left.
                ended = saved();
                if (ended) {
                    client.device->wait_for_editor_saves(SyncDevice::WaitingSave::Made);
                    saving_ms += ms_since(started);
                }
            }
            if (ms_since(started) > kFloodDeadlineMs) {
                state.SkipWithError("the save did not end");
                return;
            }
        }
    }
    const double saves = static_cast<double>(state.iterations());
    state.counters["longest_ms"] = longest;
    state.counters["median_ms"] = render_floor::median(frame_ms);
    state.counters["save_frames"] = static_cast<double>(save_frames) / saves;
    state.counters["save_ms"] = saving_ms / saves;
}

}  // namespace

BENCHMARK(BM_EditorSave)
    ->Arg(kFlushNoOp)
    ->Arg(kFlushAsBuilt)
    ->Arg(kFlushSlower)
    ->Iterations(bench_smoke::iterations(5))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
