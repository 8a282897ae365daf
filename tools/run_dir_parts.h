// What the two files of the run directory's layout share beyond
// run_dir_layout.h, for themselves alone:
//
//   run_dir_layout.cpp  lays the run directory out, and swaps a new track
//                       folder in, keeping what the swap displaced and
//                       telling where it is (the build's output, the text
//                       beside a kept folder)
//   run_dir_looks.cpp   the build's looks at the track folder once the
//                       archive is packed (`keep_saves`), which swap it in
//                       the same way; and the notes of a kept folder's text
//                       on a save that a swap may have split, with the one
//                       rewriting of a kept text, once a later folder keeps
//                       the rest of such a save
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <ostream>
#include <string>
#include <vector>

#include "run_dir_layout.h"

namespace run_dir {
namespace parts {

using Time = std::filesystem::file_time_type;

// The run directory, its data/, its track folder, and the source's data/
// whose asset folders the layout links (empty for the looks).
struct Places {
    std::filesystem::path source_data, run, data, tracks;
};
Places places_of(const std::string& run);

// What a folder is held against: the files written (`written`), the tracks
// they hold (`reference`) and what those are (`reference_is`).
struct Held {
    WrittenFiles written;
    std::vector<SyncTrack> reference;
    std::string reference_is;
};

// The type of the entry itself (a link is a link); not_found when there is
// none.
std::filesystem::file_type type_of(const std::filesystem::path& path);
bool read_bytes(const std::filesystem::path& path, std::string* bytes);
// The entries of a folder, in name order (none when it cannot be read).
std::vector<std::filesystem::path> entries_of(const std::filesystem::path& folder, std::error_code* ec);
// When the entry was last written; Time::min() when that cannot be read.
Time write_time(const std::filesystem::path& path);

// The new text of a kept folder, beside it in the run directory, until it
// takes the old one's place: the build's alone. One still there is from a
// build cut short.
extern const char kTextPrefix[];

// A file made new under a name that begins with `prefix`, holding `text`
// whole and on the disk, to take another's place in one rename: its name,
// or empty when it could not be written (nothing is left then).
std::string write_new_file(const std::string& prefix, const std::string& text);

// ---- The text of a kept folder (run_dir_looks.cpp)

// A file of a kept folder that a save had not finished writing, never put in
// place of its track file (SyncDevice::save_track_file): a save cut short,
// or one still writing as the folder was kept. What is known of it is what
// it holds, and when the track file it was for, beside it, was written.
struct Unfinished {
    std::string name;        // "_bpm.track.unfinished-Ab3dE9"
    std::string track_file;  // the track file it was for, "_bpm.track"
    // Its name holds only the beginning of its track file's (a long one),
    // and no track file beside it begins so: `track_file` is that beginning.
    bool name_unknown = false;
    uintmax_t size = 0;
    // Its keys, as the track of its track file, where it holds a whole track
    // file (a save cut at its flush or its rename).
    std::optional<SyncTrack> whole;
    // The track file beside it: none, written before it (what it held
    // before that save), after it (a later save's), or in the same instant,
    // which leaves it unknown which is the newer.
    enum class TrackFile { None, Older, Newer, SameInstant } track_file_is = TrackFile::None;
};

// The files of `folder` that a save had not finished writing, by name.
std::vector<Unfinished> unfinished_files(const std::filesystem::path& folder);

// What is known of such a file, in a few words: what it holds, its keys
// listed where `keys_are` says for a whole one, and what its track file
// holds.
std::string what_is_known(const Unfinished& file, const std::string& keys_are);

// ---- The notes on a save that a swap may have split (run_dir_looks.cpp)

// Who keeps the later files of a save that a swap split, which went into
// the new track folder: the build's look once the archive is packed (a swap
// of the layout's), its next look or the next build (one of its looks but
// the last), or the next build (the last look).
enum class RestKeptBy { TheLookAfterThePacking, TheNextLookOrBuild, TheNextBuild };

// A note on a save that a kept folder may hold part of, saying where the
// save's other part is: as the build's output says it, and as the top of the
// folder's text does.
struct Note {
    std::string said, written;
};

// Of a folder that may hold a save's later files: where its earlier ones
// are, in the folder `first_part` beside it.
Note earlier_files_note(const std::string& first_part, const Places& places);

// Of a folder that may hold a save's earlier files: where its later ones
// went, and who keeps them from there.
Note later_files_note(RestKeptBy keeper, const Places& places);

// The text of the kept folder `earlier`, which said that a save's later
// files went into the new track folder, names `later`, the folder that keeps
// them now, as that one's text names it. Only the lines that say where they
// went change, and only while those and the text are as the build wrote
// them: a text the user changed meanwhile so that they are not, or that is
// gone, stays as it is. The new text takes the old one's place in one
// rename.
void name_where_the_rest_is(const Places& places, const std::string& earlier, const std::string& later);

// ---- The swap and the keeping (run_dir_layout.cpp)

struct Replaced {
    int status = 0;
    bool swapped = false;
    // Just before the new folder came in: a save that had ended by then is
    // in the folder displaced.
    platform::LocalTime swapped_at{};
};

// Puts a new folder of `tracks` in place of the track folder, and holds
// what that displaced against `held`. The track folder came in at
// `came_in`, by a swap that kept the folder named `before` (or none), where
// a save whose later files the folder kept now holds may have begun. A save
// whose earlier files it holds may have gone on into the new folder, where
// `rest_kept_by` keeps them. The record then names the folder kept.
// `unswapped` says what a swap that cannot be made leaves. The hook's steps
// are the layout's first four: "staging", "swap", "record", "hold", and
// "remove" after the hold has found a folder displaced as written, before
// it removes it.
Replaced replace_track_folder(const Places& places, const std::vector<SyncTrack>& tracks, const Held& held,
                              Time came_in, const std::string& before, const std::string& unswapped,
                              RestKeptBy rest_kept_by, std::ostream& out, std::ostream& err, const StepHook& hook);

}  // namespace parts
}  // namespace run_dir
