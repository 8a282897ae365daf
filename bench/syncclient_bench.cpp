// What a flood of keys from the sync-tracker editor costs the frames that
// take it. The editor (the tests' own, tests/support/fake_sync_editor.h)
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

#include <algorithm>
#include <future>
#include <memory>
#include <optional>
#include <string>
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
