// The MIDI file reader on files built in the test: the records it makes, and
// the message of every file it refuses.
#include <cmath>
#include <fstream>

#include "note_fixtures.h"
#include "support/test_support.h"
#include "util/data/data.h"
#include "util/music/midi.h"

namespace {

using namespace note_fixtures;

// Every buffer is read under the name song.mid, so each refusal message in RefusedFiles names that
// file.
MidiNoteData read(const Bytes& file) { return MidiNoteData(file.data(), file.size(), "song.mid"); }

// A file of one track chunk holding the events (and an end of track).
Bytes one_track(const Bytes& events, int division = 96) {
    // The header is 14 bytes and the chunk header 8, so the first event's delta sits at byte 22.
    // At the default division of 96 ticks per quarter note, a delta of 0x30 (48 ticks) is half a
    // beat.
    return midi_header(1, division) + track_chunk(events + end_of_track());
}

// The fixture song has one note of key 60, pressed at beat 0.5 and released at beat 1.0, and one
// controller 1 event at beat 1.0. Release entries are stored as negative beats with velocity 0.
TEST(MidiReader, TheBassSong) {
    MidiNoteData midi = read(bass_midi());
    EXPECT_EQ(midi.bpm, 120.0f);
    EXPECT_EQ(midi.time_sig_numerator, 4);
    EXPECT_EQ(midi.time_sig_denominator, 4);
    EXPECT_EQ(midi.time_sig_clocks, 24);
    EXPECT_EQ(midi.time_sig_32nds, 8);
    ASSERT_EQ(midi.tracks.size(), 1u);  // the conductor chunk has no note events
    const Track& bass = midi.tracks[0];
    EXPECT_EQ(bass.name, "Bass");
    EXPECT_EQ(bass.num_events, 2u);
    ASSERT_EQ(bass.notes.size(), 1u);
    EXPECT_EQ(bass.notes[0].key, 60);
    EXPECT_EQ(bass.notes[0].name, "C5");
    EXPECT_EQ(bass.notes[0].times, (std::vector<float>{0.5f, -1.0f}));
    EXPECT_EQ(bass.notes[0].velocities, (std::vector<uint8_t>{100, 0}));
    // Lane 1 holds the controller 1 events: one at beat 1.0 with value 64.
    EXPECT_EQ(bass.lanes[1].times, std::vector<float>{1.0f});
    EXPECT_EQ(bass.lanes[1].values, std::vector<uint8_t>{64});
    EXPECT_EQ(bass.volume, 0.78125f);
    EXPECT_EQ(bass.pan, 0.5f);
}

// Beats per minute are 60,000,000 divided by the microseconds per quarter note. For example,
// 700000 gives 85.714…, which is kept as 85.71. A later tempo event replaces an earlier one, and a
// file with no tempo event reads as 120.
TEST(MidiReader, TempoIsTheLastTempoEventRoundedToHundredths) {
    const std::pair<uint32_t, float> cases[] = {{500000, 120.0f}, {400000, 150.0f}, {600000, 100.0f}, {700000, 85.71f}};
    const Bytes note = bytes({0x00, 0x90, 0x3C, 0x40});
    for (const auto& c : cases) EXPECT_EQ(read(one_track(tempo(c.first) + note)).bpm, c.second) << c.first;
    EXPECT_EQ(read(one_track(tempo(400000) + note + tempo(600000))).bpm, 100.0f);
    EXPECT_EQ(read(one_track(note)).bpm, 120.0f);
}

// Each entry in times is a signed beat: positive for a press, negative for a release. A press
// while the key already sounds, or a release while it is already released, adds no entry but still
// counts in num_events. Pitch bend and both pressures count as nothing.
TEST(MidiReader, PressesAndReleasesOfAKey) {
    struct Case {
        const char* name;
        Bytes events;
        std::vector<float> times;
        uint32_t num_events;
    };
    const Case cases[] = {
        // Running status: one note-on status, then key/velocity pairs.
        {"running status", bytes({0x30, 0x90, 0x3C, 0x64, 0x30, 0x3C, 0x00, 0x30, 0x3C, 0x50}), {0.5f, -1.0f, 1.5f}, 3},
        {"second press while sounding", bytes({0x30, 0x90, 0x3C, 0x64, 0x30, 0x90, 0x3C, 0x64, 0x30, 0x80, 0x3C, 0x00}),
         {0.5f, -1.5f}, 3},
        {"release first", bytes({0x30, 0x80, 0x3C, 0x00, 0x30, 0x90, 0x3C, 0x64}), {-0.5f, 1.0f}, 2},
        {"channels pair up", bytes({0x30, 0x93, 0x3C, 0x64, 0x30, 0x8A, 0x3C, 0x00}), {0.5f, -1.0f}, 2},
        {"pitch bend, pressures skipped",
         bytes({0x00, 0xE0, 0x00, 0x40, 0x00, 0xA0, 0x3C, 0x10, 0x00, 0xD0, 0x20, 0x30, 0x90, 0x3C, 0x64}), {0.5f}, 1},
        {"only releases", bytes({0x30, 0x80, 0x3C, 0x00, 0x30, 0x90, 0x3C, 0x00}), {-0.5f}, 2},
        // A release at beat 0 is stored as -0.0 and stays a release, so the
        // press that follows it is kept.
        {"release at zero", bytes({0x00, 0x80, 0x3C, 0x00, 0x30, 0x90, 0x3C, 0x64, 0x30, 0x80, 0x3C, 0x00}),
         {-0.0f, 0.5f, -1.0f}, 3},
        {"note-on of velocity 0 at zero", bytes({0x00, 0x90, 0x3C, 0x00, 0x00, 0x3C, 0x00, 0x30, 0x3C, 0x64}),
         {-0.0f, 0.5f}, 3},
        {"four-byte delta", vlq(0x0FFFFFFF) + bytes({0x90, 0x3C, 0x64}), {float(0x0FFFFFFF) / 96.0f}, 1},
    };
    // Running status case: 0x30 0x90 0x3C 0x64 presses at 0.5. Then 0x30 0x3C 0x00 is a note-on of
    // velocity 0, a release at 1.0. Then 0x30 0x3C 0x50 presses again at 1.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiNoteData midi = read(one_track(c.events));
        ASSERT_EQ(midi.tracks.size(), 1u);
        ASSERT_EQ(midi.tracks[0].notes.size(), 1u);
        const Note& note = midi.tracks[0].notes[0];
        EXPECT_EQ(note.times, c.times);
        // -0.0 equals 0.0: the sign tells a release at beat 0 from a press.
        for (size_t i = 0; i < c.times.size() && i < note.times.size(); ++i)
            EXPECT_EQ(std::signbit(note.times[i]), std::signbit(c.times[i])) << "entry " << i;
        // Velocities stay in step with times, one per kept press or release.
        EXPECT_EQ(note.velocities.size(), note.times.size());
        // num_events counts every note-on and note-off read, including those dropped as repeats.
        // In the only releases case, two releases are read but one entry is kept.
        EXPECT_EQ(midi.tracks[0].num_events, c.num_events);
    }
}

// Controllers 7 and 10 set the track's volume and pan to their raw values and make no lane
// entries. Controller 1, after a delta of 0x60 (96 ticks), lands in lane 1 at beat 1.0. The
// trailing note is there because a track without note events is dropped.
TEST(MidiReader, ControllersMetaTextsAndSignatures) {
    const Bytes events = bytes({0x00, 0xB0, 0x07, 0x64, 0x00, 0xB0, 0x0A, 0x20, 0x60, 0xB0, 0x01, 0x7F,
                                0x00, 0xFF, 0x01, 0x03, 'a', 0x00, 'c', 0x00, 0xFF, 0x02, 0x02, '(', 'c',
                                0x00, 0xFF, 0x59, 0x02, 0xFD, 0x01, 0x00, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x0C, 0x08,
                                0x00, 0x90, 0x40, 0x01});
    MidiNoteData midi = read(one_track(events));
    ASSERT_EQ(midi.tracks.size(), 1u);
    const Track& track = midi.tracks[0];
    // Controller 7 carries value 0x64 (100) and controller 10 carries 0x20 (32), both read at beat
    // 0.
    EXPECT_EQ(track.volume, 100.0f);
    EXPECT_EQ(track.pan, 32.0f);
    EXPECT_TRUE(track.lanes[7].times.empty() && track.lanes[10].times.empty());
    EXPECT_EQ(track.lanes[1].times, std::vector<float>{1.0f});
    EXPECT_EQ(track.lanes[1].values, std::vector<uint8_t>{127});
    EXPECT_EQ(midi.text, "a");  // up to its zero byte
    EXPECT_EQ(midi.copyright, "(c");
    // The key signature byte 0xFD is read as a signed count, −3, and the byte after it, 1, marks
    // minor.
    EXPECT_EQ(midi.key_sig_sharps, -3);
    EXPECT_TRUE(midi.key_sig_minor);
    // The denominator byte is a power of two: 3 gives 8. The last check expects 9 to give 0.
    EXPECT_EQ(midi.time_sig_numerator, 6);
    EXPECT_EQ(midi.time_sig_denominator, 8);
    EXPECT_EQ(midi.time_sig_clocks, 12);
    EXPECT_EQ(read(one_track(bytes({0x00, 0xFF, 0x58, 0x04, 0x04, 0x09, 0x18, 0x08, 0x00, 0x90, 0x40, 0x01})))
                  .time_sig_denominator,
              0);
}

// Chunks without a note event are dropped. The kept tracks stay in file order, so Keys moves up to
// index 1 once the controller-only chunk is gone.
TEST(MidiReader, TracksWithoutNoteEventsAreNotKept) {
    const Bytes names_only = track_chunk(track_name("Names") + bytes({0x00, 0xB0, 0x01, 0x10}) + end_of_track());
    const Bytes lead = track_chunk(track_name("Lead") + bytes({0x00, 0x90, 0x48, 0x40}) + end_of_track());
    const Bytes keys = track_chunk(track_name("Keys") + bytes({0x00, 0x90, 0x30, 0x40}) + end_of_track());
    MidiNoteData midi = read(midi_header(3, 96) + lead + names_only + keys);
    ASSERT_EQ(midi.tracks.size(), 2u);
    EXPECT_EQ(midi.tracks[0].name, "Lead");
    EXPECT_EQ(midi.tracks[1].name, "Keys");
}

// The file is written into a temporary directory made current. Plain mode makes the data layer
// read song.mid as an ordinary file. A missing file is fatal, with the system's error text. The
// previous mode is put back at the end, and since EXPECT checks do not return early, that line
// always runs.
TEST(MidiReader, ReadsThroughTheDataLayer) {
    test_support::TempDir dir;
    test_support::ScopedChdir chdir(dir.path());
    const int saved_mode = DataFile::get_mode();
    DataFile::set_mode(DataFileMode::Plain);
    const Bytes file = bass_midi();
    std::ofstream("song.mid", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    EXPECT_EQ(MidiNoteData("song.mid").tracks.size(), 1u);
    EXPECT_FATAL(MidiNoteData("absent.mid"), "Failed to load absent.mid: No such file or directory");
    DataFile::set_mode(saved_mode);
}

// Offsets in the messages count from the file start. The header fills bytes 0–13, a track chunk
// header bytes 14–21, and its events start at 22; the event after a one-byte delta therefore
// starts at 23. Fatal messages lead with the system's text, then the file name, then what was
// found.
TEST(MidiReader, RefusedFiles) {
    const Bytes header = midi_header(1, 96);
    struct Case {
        const char* name;
        Bytes file;
        std::string message;
    };
    const std::string corrupt = "Corrupt MIDI file song.mid: ";
    // Worked offsets: two empty-event chunks of 8 + 4 bytes end at 14 + 24 = 38. In lyric under
    // running status, track_name("A") fills bytes 22–26, so the type byte after the next delta is
    // at 28. In division 0, the division field follows 12 bytes of magic, length, format and track
    // count.
    const Case cases[] = {
        // The system's text first, then the file and what was found.
        {"no header", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96},
         "  Unknown header info, MIDI file format not recognized (song.mid): it starts with "
         "\"RIFF\\x00\\x00\\x00\\x06\", not \"MThd\" and length 6\n"},
        {"header length 7", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 7, 0, 0, 0, 1, 0, 96},
         "  Unknown header info, MIDI file format not recognized (song.mid): it starts with "
         "\"MThd\\x00\\x00\\x00\\x07\", not \"MThd\" and length 6\n"},
        {"short file", Bytes{'M', 'T', 'h'},
         "  Unknown header info, MIDI file format not recognized (song.mid): a file of 3 bytes\n"},
        {"fewer chunks than promised", midi_header(3, 96) + track_chunk(end_of_track()) + track_chunk(end_of_track()),
         " Could not find track chunk header, unrecognized file format! (song.mid): the file ends at byte 38, "
         "where a track chunk should start\n"},
        // The header whole and nothing after it: the chunks are missing.
        {"header alone", header,
         " Could not find track chunk header, unrecognized file format! (song.mid): the file ends at byte 14, "
         "where a track chunk should start\n"},
        {"not a track chunk", header + Bytes{'M', 'T', 'r', 'x', 0, 0, 0, 0},
         " Could not find track chunk header, unrecognized file format! (song.mid): \"MTrx\" at byte 14 where "
         "\"MTrk\" should start a track chunk\n"},
        // One chunk's events start at byte 22; the event after a delta of
        // one byte, at byte 23.
        {"delta of five bytes", one_track(bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40})),
         "Found 4 bytes of delta time without a 0 MSB (song.mid): variable-length quantity \"\\xff\\xff\\xff\\xff\" at byte 22"},
        {"meta length of five bytes", one_track(bytes({0x00, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x01})),
         "Found 4 bytes of delta time without a 0 MSB (song.mid): variable-length quantity \"\\x80\\x80\\x80\\x80\" at byte 25"},
        {"sysex", one_track(bytes({0x00, 0xF0, 0x01, 0xF7})),
         "  Got SysEx event, not supported yet, panicking! (song.mid): status 0xF0 at byte 23"},
        {"sysex escape", one_track(bytes({0x00, 0xF7, 0x01, 0x00})),
         "  Got SysEx event, not supported yet, panicking! (song.mid): status 0xF7 at byte 23"},
        {"program change", one_track(bytes({0x00, 0xC3, 0x05})), "MIDI_PROGRAM (song.mid): program change (status 0xC3) at byte 23"},
        {"data byte without status", one_track(bytes({0x00, 0x3C, 0x40})),
         "Unknown event 3 from 60, corrupt MIDI file? Panicking! (song.mid): no status in the chunk before the data byte "
         "0x3C at byte 23"},
        {"status F1", one_track(bytes({0x00, 0xF1, 0x3C})),
         "Unknown event 3 from 60, corrupt MIDI file? Panicking! (song.mid): status 0xF1 at byte 23"},
        {"system common status", one_track(bytes({0x00, 0xF2, 0x21, 0x00})),
         "Unknown event 2 from 33, corrupt MIDI file? Panicking! (song.mid): status 0xF2 at byte 23"},
        {"sequence number", one_track(bytes({0x00, 0xFF, 0x00, 0x02, 0x00, 0x01})), "MIDI_META_SEQNUM (song.mid): meta event 0x00 at byte 23"},
        {"instrument name", one_track(bytes({0x00, 0xFF, 0x04, 0x01, 'x'})), "MIDI_META_INSTR_NAME (song.mid): meta event 0x04 at byte 23"},
        {"lyric", one_track(bytes({0x00, 0xFF, 0x05, 0x01, 'x'})), "MIDI_META_LYRIC (song.mid): meta event 0x05 at byte 23"},
        {"marker", one_track(bytes({0x00, 0xFF, 0x06, 0x01, 'x'})), "MIDI_META_MARKER (song.mid): meta event 0x06 at byte 23"},
        {"cue point", one_track(bytes({0x00, 0xFF, 0x07, 0x01, 'x'})), "MIDI_META_CUE_POINT (song.mid): meta event 0x07 at byte 23"},
        {"channel prefix", one_track(bytes({0x00, 0xFF, 0x20, 0x01, 0x00})), "MIDI_META_CH_PREFIX (song.mid): meta event 0x20 at byte 23"},
        {"smpte offset", one_track(bytes({0x00, 0xFF, 0x54, 0x05, 0, 0, 0, 0, 0})), "MIDI_META_SMPTE_OFFS (song.mid): meta event 0x54 at byte 23"},
        {"sequencer specific", one_track(bytes({0x00, 0xFF, 0x7F, 0x01, 0x00})), "MIDI_META_CUSTOM (song.mid): meta event 0x7F at byte 23"},
        // After a meta event the running status is a meta's: the event
        // starts at its type byte.
        {"lyric under running status", one_track(track_name("A") + bytes({0x00, 0x05, 0x01, 'x'})),
         "MIDI_META_LYRIC (song.mid): meta event 0x05 at byte 28"},
        {"port prefix", one_track(bytes({0x00, 0xFF, 0x21, 0x01, 0x00})),
         "  Unknown meta event, panicking! (song.mid): meta event 0x21 at byte 23"},
        {"empty text", one_track(bytes({0x00, 0xFF, 0x01, 0x00})),
         "Retrieving text info failed! (song.mid): meta event 0x01 of length 0 at byte 23"},
        {"empty copyright", one_track(bytes({0x00, 0xFF, 0x02, 0x00})),
         "Retrieving copyright info failed! (song.mid): meta event 0x02 of length 0 at byte 23"},
        {"empty track name", one_track(bytes({0x00, 0xFF, 0x03, 0x00})),
         "Retrieving track name failed! (song.mid): meta event 0x03 of length 0 at byte 23"},
        {"end of track with data", header + track_chunk(bytes({0x00, 0xFF, 0x2F, 0x01, 0x00})),
         "Expected 0x00 (song.mid): meta event 0x2F of length 1 at byte 23"},
        {"tempo of two bytes", one_track(bytes({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1})),
         "Expected 0x03 (song.mid): meta event 0x51 of length 2 at byte 23"},
        {"time signature of three", one_track(bytes({0x00, 0xFF, 0x58, 0x03, 4, 2, 24})),
         "Expected 0x04 (song.mid): meta event 0x58 of length 3 at byte 23"},
        {"key signature of one", one_track(bytes({0x00, 0xFF, 0x59, 0x01, 0})),
         "Expected 0x02 (song.mid): meta event 0x59 of length 1 at byte 23"},
        // Files whose lengths, counts or data bytes cannot be right.
        {"header cut short", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0},
         corrupt + "the header runs past the end of the file, a file of 11 bytes"},
        {"chunk longer than the file", header + Bytes{'M', 'T', 'r', 'k', 0, 0, 1, 0, 0x00, 0x90, 0x3C, 0x40},
         corrupt + "a track chunk of 256 bytes starts at byte 22 and runs past the end of the file at byte 26"},
        {"chunk length cut short", header + Bytes{'M', 'T', 'r', 'k', 0, 0}, corrupt + "unexpected end of a track chunk at byte 20"},
        {"note cut at the chunk end", header + track_chunk(bytes({0x00, 0x90, 0x3C})) + track_chunk(bytes({0x40, 0x00})),
         corrupt + "unexpected end of a track chunk at byte 25"},
        {"delta at the chunk end", header + track_chunk(bytes({0x00, 0x90, 0x3C, 0x40, 0x00})),
         corrupt + "unexpected end of a track chunk at byte 27"},
        {"delta runs off the chunk", header + track_chunk(bytes({0x81})), corrupt + "unexpected end of a track chunk at byte 23"},
        {"text longer than the chunk", header + track_chunk(bytes({0x00, 0xFF, 0x03, 0x10, 'a'})),
         corrupt + "unexpected end of a track chunk at byte 27"},
        {"tempo cut short", header + track_chunk(bytes({0x00, 0xFF, 0x51, 0x03, 0x07})), corrupt + "unexpected end of a track chunk at byte 27"},
        {"meta type missing", header + track_chunk(bytes({0x00, 0xFF})), corrupt + "unexpected end of a track chunk at byte 24"},
        {"key above 127", one_track(bytes({0x00, 0x90, 0x90, 0x40})), corrupt + "key 144 above 127 at byte 24"},
        {"controller above 127", one_track(bytes({0x00, 0xB0, 0xC8, 0x40})), corrupt + "controller 200 above 127 at byte 24"},
        {"velocity above 127", one_track(bytes({0x00, 0x90, 0x3C, 0x80})), corrupt + "velocity 128 above 127 at byte 25"},
        {"release velocity above 127", one_track(bytes({0x00, 0x80, 0x3C, 0xFF})), corrupt + "velocity 255 above 127 at byte 25"},
        {"controller value above 127", one_track(bytes({0x00, 0xB0, 0x01, 0x80})), corrupt + "controller value 128 above 127 at byte 25"},
        {"pressed key above 127", one_track(bytes({0x00, 0xA0, 0x81, 0x10})), corrupt + "pressed key 129 above 127 at byte 24"},
        {"key pressure above 127", one_track(bytes({0x00, 0xA0, 0x3C, 0x90})), corrupt + "key pressure 144 above 127 at byte 25"},
        {"channel pressure above 127", one_track(bytes({0x00, 0xD0, 0xC0})), corrupt + "channel pressure 192 above 127 at byte 24"},
        {"pitch bend low bits above 127", one_track(bytes({0x00, 0xE0, 0xFF, 0x40})), corrupt + "pitch bend 255 above 127 at byte 24"},
        {"pitch bend high bits above 127", one_track(bytes({0x00, 0xE0, 0x00, 0x80})), corrupt + "pitch bend 128 above 127 at byte 25"},
        {"division 0", one_track(bytes({0x00, 0x90, 0x3C, 0x40}), 0), corrupt + "division of 0 ticks per quarter note at byte 12"},
        {"tempo 0", one_track(tempo(0)), corrupt + "tempo of 0 microseconds per quarter note at byte 26"},
    };
    // Every case must end fatally with exactly its message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FATAL(read(c.file), c.message);
    }
}

// A chunk of length zero is accepted without an end-of-track event and yields no track. The second
// chunk has no end of track either: it is read up to its stated length.
TEST(MidiReader, EmptyChunkHasNoEvents) {
    MidiNoteData midi = read(midi_header(2, 96) + track_chunk({}) + track_chunk(bytes({0x00, 0x90, 0x3C, 0x40})));
    ASSERT_EQ(midi.tracks.size(), 1u);
    EXPECT_EQ(midi.tracks[0].num_events, 1u);
}

// A variable-length quantity carries 7 bits per byte, and a set high bit means another byte
// follows. For example, 0x81 0x00 is 1·128 + 0 = 128. Four bytes reach at most 0x0FFFFFFF, and
// each read must consume the whole buffer.
TEST(MidiReader, VariableLengthQuantities) {
    const std::string file = "song.mid";
    const std::pair<Bytes, uint32_t> cases[] = {
        {bytes({0x00}), 0}, {bytes({0x7F}), 127}, {bytes({0x81, 0x00}), 128}, {bytes({0xFF, 0xFF, 0xFF, 0x7F}), 0x0FFFFFFF}};
    for (const auto& c : cases) {
        MidiCursor cursor{c.first.data(), c.first.data() + c.first.size(), c.first.data() + c.first.size(), &file};
        EXPECT_EQ(read_varlen(cursor), c.second);
        EXPECT_EQ(cursor.pos, cursor.end);
    }
    // read_be joins 1 to 4 bytes big-endian. Reading 3 bytes gives 0x123456 and advances the
    // cursor, leaving one byte. The following 2-byte read therefore runs out and fails with the
    // end-of-chunk message.
    const Bytes be = bytes({0x12, 0x34, 0x56, 0x78});
    MidiCursor cursor{be.data(), be.data() + 4, be.data() + 4, &file};
    EXPECT_FATAL(read_be(cursor, 5), "bytes must be in range 1..4!");
    EXPECT_EQ(read_be(cursor, 3), 0x123456u);
    EXPECT_FATAL(read_be(cursor, 2), "Corrupt MIDI file song.mid: unexpected end of a track chunk");
}

}  // namespace
