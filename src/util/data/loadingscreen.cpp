/*
 * Draws the loading screen and keeps its state from one load to the next. setup stores the window
 * geometry and turns ticking on. Each tick polls Escape and stop signals, then, no more than once
 * every 40 ms unless forced, recomputes progress, letterboxes the viewport and draws the
 * configured style. Progress comes from the data layer's archive table in Read mode; in the other
 * modes a counter cycles instead. fade_out forces ticks with a falling alpha and then marks
 * loading as finished, after which every tick returns at once. All clock, window and OpenGL calls
 * go through the replaceable Services.
 */
#include "util/data/loadingscreen.h"

#include <GL/glew.h>

#include <cstdlib>

#include "platform/stop_signals.h"
#include "platform/ticks.h"
#include "system/fatal.h"
#include "system/window.h"
#include "system/zemblasystem.h"
#include "util/data/data.h"
#include "util/data/loadingscreen_styles.h"
#include "util/texture/texture.h"

namespace LoadingScreen {
namespace {

// An unforced tick that comes sooner than this after the last redraw returns without drawing.
constexpr uint64_t kRedrawInterval = 40;

struct State {
    bool ready = false;  // set up: there is a window to draw into
    int width = 0;
    int height = 0;
    float aspect = 0.0f;
    // The clock reading before which unforced ticks skip drawing; 0 at start, so the first tick
    // after setup draws.
    uint64_t next_redraw = 0;
    int progress_done = 0;
    // In the disk modes 999 sets the cycle: done runs 0..998 and wraps to 0, so the bar loops
    // without ever filling. Read mode overwrites it with the entry count.
    int progress_total = 999;
};

State& state() {
    static State s;
    return s;
}

Services& services() {
    static Services s = default_services();
    return s;
}

// Read mode counts the archive entries used so far; the disk modes have no
// total to count against and count redraws instead.
void update_progress(State& s) {
    // Recounted on every redraw, because loads and mark_used set the entries' used flags in
    // between; for example, 3 of 10 entries used gives done 3 and total 10.
    if (DataFile::get_mode() == DataFileMode::Read) {
        int used = 0;
        for (const std::unique_ptr<DataFileEntry>& entry : DataFile::entries())
            if (entry->used) ++used;
        s.progress_total = static_cast<int>(DataFile::entries().size());
        s.progress_done = used;
    } else if (s.progress_total > 0) {
        // The increment is done in unsigned arithmetic so it cannot overflow an int; the modulo
        // keeps done below total.
        s.progress_done = static_cast<int>((static_cast<unsigned>(s.progress_done) + 1u) %
                                           static_cast<unsigned>(s.progress_total));
    } else {
        s.progress_done = 0;
    }
}

}  // namespace

float progress_fraction(int done, int total) {
    // For example, (3, 10) gives 0.3 and (12, 10) is clamped to 1; a negative done counts as 0.
    if (total <= 0 || done <= 0) return 0.0f;
    if (done >= total) return 1.0f;
    return static_cast<float>(done) / static_cast<float>(total);
}

void setup(int width, int height, float aspect) {
    State& s = state();
    s.width = width;
    s.height = height;
    s.aspect = aspect;
    s.ready = true;
    set_logo(nullptr);
    // Clearing and presenting twice blanks both the front and the back buffer.
    for (int i = 0; i < 2; ++i) {
        services().clear_all();
        services().present();
    }
    tick(1.0f, false);
}

void load_logo() {
    set_logo(std::make_unique<Texture>(ZemblaSystem::logo_file, true, false, GL_LINEAR, GL_LINEAR));
    tick(1.0f, false);
}

void tick(float alpha, bool force) {
    State& s = state();
    // Before setup or after fade_out nothing runs, not even the Escape poll.
    if (!s.ready || DataFile::loading_finished()) return;
    Services& io = services();
    if (io.escape_pressed()) {
        // The temporary files go first, since exit_process ends the process; the return matters
        // only when an exit_process set by a test comes back.
        DataFile::remove_temp_files();
        io.exit_process(1);
        return;
    }
    // A stop signal ends the run here, its temporary files removed by the
    // ending's own step.
    io.checkpoint();
    uint64_t now = io.now_ms();
    if (!force && now < s.next_redraw) return;
    // For example, a draw at 1000 sets 1040; an unforced tick at 1030 returns, and one at 1040
    // draws.
    s.next_redraw = now + kRedrawInterval;

    io.drain_messages();
    update_progress(s);
    // The stored height is raised, so height() reports 1 from then on.
    if (s.height == 0) s.height = 1;
    const ViewportRect viewport = letterbox(s.width, s.height, s.aspect);
    io.set_viewport(viewport);
    int style = ZemblaSystem::loading_screen;
    // The style is checked on every redraw; any value other than the three ends the run.
    if (style != LoadingScreenStyle::ProgressBar && style != LoadingScreenStyle::Ascii &&
        style != LoadingScreenStyle::Circles)
        FATAL_ERROR("Unknown loading screen");
    io.draw(style, alpha, viewport.width, viewport.height, s.progress_done, s.progress_total);
    io.present();
}

void fade_out() {
    Services& io = services();
    // A negative fade time counts as 0: the loop then draws once at alpha 0 and stops.
    int64_t fade = ZemblaSystem::fade_time_ms > 0 ? ZemblaSystem::fade_time_ms : 0;
    int64_t end = static_cast<int64_t>(io.now_ms()) + fade;
    for (;;) {
        int64_t now = static_cast<int64_t>(io.now_ms());
        float alpha = 0.0f;
        // For example, a fade of 500 ms with 200 ms left gives alpha 0.4.
        if (fade > 0 && now < end) alpha = static_cast<float>(end - now) / static_cast<float>(fade);
        if (alpha > 1.0f) alpha = 1.0f;
        // Forced, so every pass of this busy loop draws, whatever the 40 ms interval says.
        tick(alpha, true);
        if (now >= end) break;
    }
    // The last black frame is drawn before the finished flag is set, because once it is set tick
    // returns.
    tick(0.0f, true);
    DataFile::set_loading_finished(true);
}

int width() { return state().width; }
int height() { return state().height; }
float aspect() { return state().aspect; }
int progress_done() { return state().progress_done; }
int progress_total() { return state().progress_total; }
uint64_t next_redraw() { return state().next_redraw; }

namespace {

// The system's 32-bit tick count, widened so that it never wraps.
uint64_t monotonic_ms() {
    static uint32_t last = 0;
    static uint64_t high = 0;
    uint32_t now = platform::tick_ms();
    // A reading lower than the last one means the 32-bit count wrapped; for example, last
    // 0xFFFFFFF0 and now 0x10 add 2^32 to the high part.
    if (now < last) high += uint64_t{1} << 32;
    last = now;
    return high | now;
}

}  // namespace

Services default_services() {
    Services s;
    s.now_ms = monotonic_ms;
    s.escape_pressed = window_escape_pressed;
    s.drain_messages = window_drain_messages;
    s.clear_all = clear_all_buffers;
    s.set_viewport = [](const ViewportRect& v) { glViewport(v.x, v.y, v.width, v.height); };
    s.draw = draw_style;
    s.present = swap_buffers;
    // A recording opened while loading is finished by its writer's exit
    // handler.
    s.exit_process = [](int status) { std::exit(status); };
    s.checkpoint = [] { platform::stop_signals::checkpoint("loading screen"); };
    return s;
}

void set_services(const Services& s) { services() = s; }

void reset() {
    state() = State{};
    set_logo(nullptr);
    services() = default_services();
}

}  // namespace LoadingScreen
