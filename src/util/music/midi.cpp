/*
 * Parses Standard MIDI File bytes into the note data. The constructors load a file or take bytes
 * already in memory; read_file checks the 14-byte header and walks the track chunks one after
 * another; read_track decodes each event, keeping running status, and hands it to
 * read_channel_message or read_meta_event. Every read goes through a MidiCursor bounded by its
 * chunk's end. Input that is malformed or of an unsupported kind ends the run through FATAL_ERROR,
 * with a message that names the file and the byte offset. Note events become per-key lists of
 * times, with releases stored as negated beats; controllers set volume, pan or lanes; meta events
 * fill in the text, tempo and signatures.
 */
#include "util/music/midi.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "system/fatal.h"
#include "util/data/data.h"
#include "util/math/scalar.h"

namespace {

// " at byte N": where a byte lies in the file (nothing for a cursor over
// bytes that are not a file's).
std::string at_byte(const MidiCursor& cursor, const uint8_t* byte) {
    // The offset counts from file_begin; for example, a pointer to data+20 gives " at byte 20".
    return cursor.file_begin ? " at byte " + std::to_string(byte - cursor.file_begin) : "";
}

// A byte as the tables of the format write it: 0x2F.
std::string hex(unsigned byte) {
    static const char kHex[] = "0123456789ABCDEF";
    // For example, 47 gives "0x2F"; only the low eight bits are shown.
    return {'0', 'x', kHex[(byte >> 4) & 15], kHex[byte & 15]};
}

[[noreturn]] void corrupt(const MidiCursor& cursor, const std::string& what) {
    FATAL_ERROR("Corrupt MIDI file " << *cursor.file << ": " << what);
}

// The next `count` bytes must lie inside the cursor's stretch.
void need(const MidiCursor& cursor, size_t count) {
    // Every read checks here first, so pos never passes end and the subtraction is never negative.
    if (static_cast<size_t>(cursor.end - cursor.pos) < count)
        corrupt(cursor, "unexpected end of a track chunk" + at_byte(cursor, cursor.end));
}

uint8_t read_byte(MidiCursor& cursor) {
    need(cursor, 1);
    return *cursor.pos++;
}

// A data byte of a channel message; its top bit is clear in every
// well-formed file (a set bit would be a status byte).
uint8_t read_data_byte(MidiCursor& cursor, const char* what) {
    const uint8_t value = read_byte(cursor);
    // For example, a 0x90 where a key should be gives "key 144 above 127 at byte N", where N is
    // the offset of the byte just read.
    if (value > 127)
        corrupt(cursor, std::string(what) + " " + std::to_string(value) + " above 127" + at_byte(cursor, cursor.pos - 1));
    return value;
}

// The system's text of a refused file, with the file and the reason.
[[noreturn]] void refuse(const std::string& file, const std::string& text, const std::string& reason) {
    FATAL_ERROR(DataFile::failure_message(text, file, reason));
}

// The system's text of a refused event, with the file and what was found
// where: `event` is the event's first byte after its delta time.
[[noreturn]] void refuse(const MidiCursor& cursor, const std::string& text, const std::string& what,
                         const uint8_t* event) {
    refuse(*cursor.file, text, what + at_byte(cursor, event));
}

std::string quoted(const uint8_t* bytes, size_t count) { return "\"" + DataFile::printable(bytes, count) + "\""; }

// The byte that an "Unknown event" message quotes: the one at the read
// position, read as 0 past the file's bytes (a text load ends with a zero).
unsigned quoted_byte(const MidiCursor& cursor) { return cursor.pos < cursor.file_end ? *cursor.pos : 0u; }

// A fixed-size meta event, the cursor at its length byte: that byte must
// be `size`.
void expect_length(MidiCursor& cursor, uint8_t type, uint8_t size, const char* message, const uint8_t* event) {
    const uint8_t length = read_byte(cursor);
    if (length != size) refuse(cursor, message, "meta event " + hex(type) + " of length " + std::to_string(length), event);
}

}  // namespace

uint32_t read_varlen(MidiCursor& cursor) {
    if (!cursor.pos) FATAL_ERROR("NULL-buffer specified");
    const uint8_t* start = cursor.pos;
    uint32_t value = 0;
    // At most four bytes, seven bits each; for example, 0x81 0x00 gives 128 and 0x7F gives 127. A
    // fourth byte whose top bit is set falls through to the refusal.
    for (int i = 0; i < 4; ++i) {
        const uint8_t byte = read_byte(cursor);
        value = (value << 7) | (byte & 0x7Fu);
        if (!(byte & 0x80u)) return value;
    }
    // All four bytes were read by then, so quoting them from start stays inside the chunk.
    refuse(cursor, "Found 4 bytes of delta time without a 0 MSB", "variable-length quantity " + quoted(start, 4), start);
}

uint32_t read_be(MidiCursor& cursor, int bytes) {
    if (!cursor.pos) FATAL_ERROR("NULL-buffer specified");
    if (bytes < 1 || bytes > 4) FATAL_ERROR("bytes must be in range 1..4!");
    need(cursor, static_cast<size_t>(bytes));
    uint32_t value = 0;
    // Big-endian; for example, 0x07 0xA1 0x20 gives 500000.
    for (int i = 0; i < bytes; ++i) value = (value << 8) | *cursor.pos++;
    return value;
}

bool read_meta_text(std::string& target, MidiCursor& cursor) {
    // Callers only peek at the type byte, so it is consumed here.
    read_byte(cursor);  // the type
    const uint32_t length = read_varlen(cursor);
    // A zero length leaves target unchanged and returns false; read_meta_event treats that as a
    // refusal.
    if (length == 0) return false;
    need(cursor, length);
    const char* text = reinterpret_cast<const char*>(cursor.pos);
    // strnlen stops at the first zero byte, so any text after an embedded zero is dropped, but the
    // cursor still moves past the full length.
    target.assign(text, strnlen(text, length));
    cursor.pos += length;
    return true;
}

MidiNoteData::MidiNoteData(std::string file) : NoteData(file) {
    bpm = 120.0f;
    int32_t length = 0;
    // The deleter is free because load returns a malloc block.
    std::unique_ptr<char, decltype(&std::free)> bytes(DataFile::load(file.c_str(), "rb", &length, true, false),
                                                       &std::free);
    if (!bytes) FATAL_ERROR(DataFile::absence_message("Failed to load " + file, file));
    // The text load counts the zero byte it appends.
    read_file(reinterpret_cast<const uint8_t*>(bytes.get()), static_cast<size_t>(length > 0 ? length - 1 : 0), file);
}

MidiNoteData::MidiNoteData(const uint8_t* data, size_t size, const std::string& file) : NoteData(file) {
    bpm = 120.0f;
    read_file(data, size, file);
}

void MidiNoteData::read_file(const uint8_t* data, size_t size, const std::string& file) {
    // "MThd" followed by the header's length, 6, as a four-byte big-endian number.
    static const uint8_t kHeader[8] = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    if (size < sizeof kHeader || std::memcmp(data, kHeader, sizeof kHeader) != 0)
        refuse(file, "  Unknown header info, MIDI file format not recognized\n",
               size < sizeof kHeader
                   ? "a file of " + std::to_string(size) + " bytes"
                   : "it starts with " + quoted(data, sizeof kHeader) + ", not \"MThd\" and length 6");

    const uint8_t* file_end = data + size;
    MidiCursor header{data + 8, file_end, file_end, &file, data};
    // The 8 bytes already checked plus three 2-byte fields make 14.
    if (size < 14) corrupt(header, "the header runs past the end of the file, a file of " + std::to_string(size) + " bytes");
    read_be(header, 2);  // the format: every chunk is read the same way
    const uint32_t ntracks = read_be(header, 2);
    const uint16_t division = static_cast<uint16_t>(read_be(header, 2));
    // A division of 0 would divide every beat by zero in read_track.
    if (division == 0) corrupt(header, "division of 0 ticks per quarter note" + at_byte(header, data + 12));

    const uint8_t* pos = header.pos;
    // Each chunk starts where the previous one ended; bytes after the last of the ntracks chunks
    // are never read.
    for (uint32_t i = 0; i < ntracks; ++i)
        pos = read_track(MidiCursor{pos, file_end, file_end, &file, data}, division);
}

const uint8_t* MidiNoteData::read_track(MidiCursor cursor, uint16_t division) {
    Track track;
    if (cursor.end - cursor.pos < 4 || std::memcmp(cursor.pos, "MTrk", 4) != 0) {
        const std::string at = at_byte(cursor, cursor.pos);
        refuse(*cursor.file, " Could not find track chunk header, unrecognized file format!\n",
               cursor.end - cursor.pos < 4 ? "the file ends" + at + ", where a track chunk should start"
                                           : quoted(cursor.pos, 4) + at + " where \"MTrk\" should start a track chunk");
    }
    cursor.pos += 4;
    const uint32_t length = read_be(cursor, 4);
    // The length is checked against the file before end is narrowed, so the chunk's end never lies
    // past the file.
    if (static_cast<size_t>(cursor.end - cursor.pos) < length)
        corrupt(cursor, "a track chunk of " + std::to_string(length) + " bytes starts" + at_byte(cursor, cursor.pos) +
                            " and runs past the end of the file" + at_byte(cursor, cursor.end));
    // From here a read past the chunk fails in need() with "unexpected end of a track chunk".
    cursor.end = cursor.pos + length;

    uint8_t status = 0;
    uint32_t ticks = 0;
    while (cursor.pos < cursor.end) {
        ticks += read_varlen(cursor);
        // Ticks add up the delta times into an absolute position; for example, 960 ticks at a
        // division of 480 is beat 2.0.
        const float beat = static_cast<float>(ticks) / static_cast<float>(division);
        need(cursor, 1);
        const uint8_t* event = cursor.pos;
        // A byte without its top bit reuses the previous status. At the start of a chunk the
        // status is 0, which ends up in the "no status" refusal below.
        if (*cursor.pos & 0x80u) status = *cursor.pos++;  // else running status
        if (status == 0xF0 || status == 0xF7)
            refuse(cursor, "  Got SysEx event, not supported yet, panicking!", "status " + hex(status), event);
        if (status == 0xFF) {
            read_meta_event(track, cursor, event);
        } else if (status >= 0x80 && status <= 0xEF) {
            read_channel_message(track, cursor, status, beat, event);
        } else {
            const unsigned b = quoted_byte(cursor);
            refuse(cursor,
                   "Unknown event " + std::to_string(b / 16) + " from " + std::to_string(b) +
                       ", corrupt MIDI file? Panicking!",
                   status ? "status " + hex(status) : "no status in the chunk before the data byte " + hex(*event),
                   event);
        }
    }
    // num_events counts only note events, so a track without notes is dropped together with its
    // name and controllers.
    if (track.num_events > 0) tracks.push_back(track);
    return cursor.pos;
}

void MidiNoteData::read_channel_message(Track& track, MidiCursor& cursor, uint8_t status, float beat,
                                        const uint8_t* event) {
    // The high nibble selects the kind of message; the channel nibble is ignored, so all channels
    // merge into this track.
    switch (status >> 4) {
        case 0x8:
        case 0x9: {
            ++track.num_events;
            const uint8_t key = read_data_byte(cursor, "key");
            uint8_t velocity = read_data_byte(cursor, "velocity");
            if ((status >> 4) == 0x8) velocity = 0;  // the release velocity is not kept
            Note& note = track.note_for_key(key);
            const bool silent = note.times.empty() || is_release(note.times.back());
            // A release is pushed only when the last event for the key is not already a release,
            // so repeated note-offs are dropped, while a note-off with no earlier event still
            // records one.
            if (velocity == 0 && (note.times.empty() || !is_release(note.times.back()))) {
                note.times.push_back(-beat);
                note.velocities.push_back(0);
            } else if (velocity > 0 && silent) {
                note.times.push_back(beat);
                note.velocities.push_back(velocity);
            }
            break;
        }
        case 0xB: {
            const uint8_t controller = read_data_byte(cursor, "controller");
            const uint8_t value = read_data_byte(cursor, "controller value");
            // Controllers 7 and 10 keep only their latest value; every other controller is
            // recorded as a time and a value in the lane of its number.
            if (controller == 7) {
                track.volume = value;
            } else if (controller == 10) {
                track.pan = value;
            } else {
                track.lanes[controller].times.push_back(beat);
                track.lanes[controller].values.push_back(value);
            }
            break;
        }
        // refuse does not return, so this case cannot fall through into the next.
        case 0xC: refuse(cursor, "MIDI_PROGRAM", "program change (status " + hex(status) + ")", event);
        // Read only to be skipped, but checked like every other data byte:
        // a set top bit means the file is not what it claims.
        case 0xD: read_data_byte(cursor, "channel pressure"); break;
        case 0xA:
            read_data_byte(cursor, "pressed key");
            read_data_byte(cursor, "key pressure");
            break;
        // A status in 0x80..0xEF leaves 0xE as the only high nibble that reaches this case.
        default:  // 0xE pitch bend, low then high seven bits
            read_data_byte(cursor, "pitch bend");
            read_data_byte(cursor, "pitch bend");
            break;
    }
}

void MidiNoteData::read_meta_event(Track& track, MidiCursor& cursor, const uint8_t* event) {
    // The type is peeked without advancing, because read_meta_text reads the type byte itself.
    need(cursor, 1);
    const uint8_t type = *cursor.pos;
    const std::string what = "meta event " + hex(type);
    const auto read_text = [&](std::string& target, const char* refusal) {
        if (!read_meta_text(target, cursor)) refuse(cursor, refusal, what + " of length 0", event);
    };
    switch (type) {
        case 0x01: read_text(text, "Retrieving text info failed!"); return;
        case 0x02: read_text(copyright, "Retrieving copyright info failed!"); return;
        case 0x03: read_text(track.name, "Retrieving track name failed!"); return;
        // Each of these types ends the run; none falls through, since refuse does not return.
        case 0x00: refuse(cursor, "MIDI_META_SEQNUM", what, event);
        case 0x04: refuse(cursor, "MIDI_META_INSTR_NAME", what, event);
        case 0x05: refuse(cursor, "MIDI_META_LYRIC", what, event);
        case 0x06: refuse(cursor, "MIDI_META_MARKER", what, event);
        case 0x07: refuse(cursor, "MIDI_META_CUE_POINT", what, event);
        case 0x20: refuse(cursor, "MIDI_META_CH_PREFIX", what, event);
        case 0x54: refuse(cursor, "MIDI_META_SMPTE_OFFS", what, event);
        case 0x7F: refuse(cursor, "MIDI_META_CUSTOM", what, event);
        default: break;
    }
    // Past the type byte, so that the fixed-size events below start at their length byte.
    ++cursor.pos;
    switch (type) {
        // End of track; the chunk loop still goes on if bytes remain before the chunk's end.
        case 0x2F: expect_length(cursor, type, 0, "Expected 0x00", event); return;
        case 0x51: {
            expect_length(cursor, type, 3, "Expected 0x03", event);
            const uint8_t* data = cursor.pos;
            const uint32_t us = read_be(cursor, 3);
            if (us == 0) corrupt(cursor, "tempo of 0 microseconds per quarter note" + at_byte(cursor, data));
            // bpm is 60000000 divided by the microseconds per quarter note; for example, 500000
            // gives 120 and 400000 gives 150.
            bpm = round_decimals(60000000.0f / static_cast<float>(us), 2);
            return;
        }
        case 0x58: {
            expect_length(cursor, type, 4, "Expected 0x04", event);
            time_sig_numerator = read_byte(cursor);
            const uint8_t power = read_byte(cursor);
            // The byte is a power of two; for example, 3 gives 8. Powers of 8 or more do not fit a
            // uint8_t and are stored as 0.
            time_sig_denominator = power < 8 ? static_cast<uint8_t>(1u << power) : 0;
            time_sig_clocks = read_byte(cursor);
            time_sig_32nds = read_byte(cursor);
            return;
        }
        case 0x59:
            expect_length(cursor, type, 2, "Expected 0x02", event);
            // Read as signed, so negative counts stand for flats; only a mode byte of exactly 1
            // means minor.
            key_sig_sharps = static_cast<int8_t>(read_byte(cursor));
            key_sig_minor = read_byte(cursor) == 1;
            return;
    }
    // Every type not handled above, the unknown ones included, ends the run.
    refuse(cursor, "  Unknown meta event, panicking!", what, event);
}
