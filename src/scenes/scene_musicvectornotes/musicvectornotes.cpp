/*
 * Draws the bass track's notes as a vector path: init sizes the drawer, builds path 0 from the
 * count of bass note keys and hands every path to the drawer; each draw then sets that path's arc
 * heights from the bass track's note states.
 */
#include "scenes/scene_musicvectornotes/musicvectornotes.h"

#include <string>

#include "platform/console.h"
#include "scenes/scene_musicvectornotes/bounce_line.h"
#include "util/music/music.h"

void MusicVectorNotes::init() {
    vectors.set_size(1280, 720);
    vectors.set_scale(1.0f, 1.0f);
    vectors.set_position(0.0f, 0.0f);
    const std::vector<uint8_t> keys = music->get_note_lookup_by_name(kBassTrack);
    const std::vector<bool> states = music->get_note_states_by_name(kBassTrack);
    platform::console::write("luts: " + std::to_string(keys.size()) + "\n");
    platform::console::write("states: " + std::to_string(states.size()) + "\n");
    paths[0] = make_bounce_path(static_cast<int>(keys.size()));
    for (auto& entry : paths) vectors.add_path(entry.second.get());
}

void MusicVectorNotes::draw() {
    // paths[0] exists only after init, so init must run before the first draw.
    const std::vector<Vectors::Segment*> segments = paths[0]->get_segments();
    // The states are read again on every draw rather than kept from init.
    set_arc_heights(segments, music->get_note_states_by_name(kBassTrack));
    vectors.draw();
}
