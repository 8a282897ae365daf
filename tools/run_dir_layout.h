// The file work of laying out a production's run directory, which
// `synctimeline layout` runs for the build (tools/make_run_dir.sh, which then
// packs the archive). Of the run directory it writes only these:
//
//   data/<folder>          a link to each asset folder of the source's data/
//   data/sync_tracker/     a track file for every track of the production
//   data/.sync_tracker.written
//                          its record of what it wrote there, as a timeline
//
// and it leaves no data.tlx, pack.log or unfinished archive of an earlier
// layout. Everything else there is the user's and stays: the program writes
// recordings and soundtracks beside data/, and a build with the sync-tracker
// client saves its tracks into data/sync_tracker/ whenever the editor asks,
// even while a layout runs. So the track folder is never removed or written
// into: a new one comes in by one rename, and what it displaced is held
// against the record afterwards, kept as it was under a name of its own
// ("sync_tracker 2026-12-12 09-50-07", with the text of what it holds beside
// it) when it holds anything the last layout did not write, removed
// otherwise. A save holds the folder it began in open, so it may rename a
// file into the displaced folder even then: the removal takes only the very
// files the look found as written, and anything else keeps it. Once the
// archive is packed, `synctimeline keep-saves` looks at the track folder
// again and keeps in the same way whatever a save wrote into it meanwhile,
// looks again while a look finds more (a few times at most), and says when
// it last looked: a save that ended before then is kept by the build.
//
// A save still being written at a swap is split: its first files are in the
// folder displaced, the rest in the new one. The layout cannot see a save,
// only when files were written; a save writes every track's file, in the
// order the tracks are registered. Where the file written last into the
// folder kept, just before the swap, is not the last track's, that says it
// may hold part of a save whose later files went into the new folder. The
// record names the folder kept, and the folder that later keeps those
// files, where the first that came into it is not the first track's and
// came just after, says it may hold part of a save whose earlier files are
// in that one; the text of that one then names it in turn. A look of
// `keep-saves` that keeps a folder swaps as the layout does, and a save
// split there is told in the same way.
//
// A save writes each track file whole under another name beside it, and
// then renames it over the track file (SyncDevice::save_track_file). Such a
// file that a save cut short left (or one still writing at a look) is no
// track: it is not read as one, and a folder holding it is kept with it, as
// it was, and told.
//
// Sections: shell quoting; the record and holding a folder against it; the
// text of a kept folder; names; the links; the swap; the layout; the looks.
// The text of a kept folder and the looks are in run_dir_looks.cpp, the
// rest in run_dir_layout.cpp.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "util/music/synctrack.h"

namespace run_dir {

// A path as one word of a shell command line, in single quotes: pasted into
// a shell it names the path, and nothing in it ("$", ">", a quote) acts.
std::string quoted(const std::string& path);

// "_<name>.track" -> name, or "" for other file names.
std::string track_name(const std::filesystem::path& file);

// Reads a track file, naming the track for the file: false with the reason
// in `error` for a file not named "_<track>.track", one that cannot be read
// and one that is no track file.
bool read_track_file(const std::filesystem::path& file, SyncTrack* track, std::string* error);

// ---- The record, and holding a folder against it

// The record's name in the run directory's data/.
extern const char* const kRecordName;

// The record is a timeline of what the layout wrote, and a comment line
// naming the folder that the last swap displaced, when it was kept: a save
// that went on into the new folder began there.
extern const char* const kRecordKeptLine;
std::string record_text(const std::vector<SyncTrack>& tracks, const std::string& kept);

// What a layout wrote, read back from its record, with the name of the
// folder kept at the last swap ("" for none) when `kept` is given: false
// when there is none or it cannot be read as a timeline.
bool read_record(const std::string& path, std::vector<SyncTrack>* tracks, std::string* kept = nullptr);

// Every track file a layout writes for `tracks`: (file name, bytes).
using WrittenFiles = std::set<std::pair<std::string, std::string>>;
WrittenFiles written_files(const std::vector<SyncTrack>& tracks);

// Whether the folder holds anything not among `written`: a file of another
// name or with other bytes, anything that is not an ordinary file, or
// anything that cannot be read. A file of `written` that is gone is no loss:
// a session never deletes one.
bool holds_more_than(const std::filesystem::path& folder, const WrittenFiles& written);

// ---- The text of a kept folder

// The keys of `found` that differ from those of `reference`, as timeline
// text: a key put or changed is one line; a key that `found` no longer has
// is a comment. Tracks of `reference` that `found` lacks are not compared.
// "" when none differs.
std::string differing_keys(const std::vector<SyncTrack>& found, const std::vector<SyncTrack>& reference);

// The text written beside a kept track folder: first the keys that differ
// from `reference` (what `reference_is` says it is), then every track of the
// folder's files, as `synctimeline dump` prints them, and a comment for each
// entry that is no readable track file.
std::string kept_folder_text(const std::filesystem::path& folder, const std::vector<SyncTrack>& reference,
                             const std::string& reference_is);

// ---- Names

// "sync_tracker 2026-12-12 09-50-07" for n = 1, then "... (n)".
std::string kept_name(const platform::LocalTime& when, int n);

// ---- The links

// What is at the place of an asset folder's link, data/<folder>: nothing; a
// link of an earlier build's (one into the source tree's data/, or one whose
// target is gone, left by a checkout that moved); or anything else, which
// is the user's and in the way.
enum class AssetPlace { Free, BuildsLink, InTheWay };
AssetPlace asset_place(const std::filesystem::path& place, const std::filesystem::path& source_data);

// The target that a link `levels` folders below data/ (0 for one in data/
// itself) needs to lead where `target` led, once the folder holding it has
// moved from data/ up into the run directory, as a kept folder does: an
// absolute target, or one that leads to a place inside the moved folder,
// stays; a relative one that leads out of it goes through data/ instead.
std::filesystem::path moved_target(const std::filesystem::path& target, int levels);

// ---- The swap

// Puts the folder `staging` in place of `target` in one rename. Whatever
// was at `target` goes to a path of `displaced`: `staging` itself when the
// file system swaps the two in one step, so that `target` is never missing
// for a save that writes there. Where it cannot (exchange answers
// not_supported), `target` is renamed aside first: a save that makes it
// again in the instant before the new folder comes in is moved aside too,
// so `displaced` may hold more than one.
struct Swap {
    std::vector<std::string> displaced;
    std::error_code error;  // nothing was swapped in
};
struct SwapSeams {
    // platform::exchange_entries, or a stand-in.
    std::function<std::error_code(const std::string&, const std::string&)> exchange;
    // Runs at each instant between two renames.
    std::function<void()> between;
};
Swap swap_in(const std::string& staging, const std::string& target, const SwapSeams& seams = {});

// ---- The layout

struct Layout {
    std::string source;              // the source tree, whose data/ holds the asset folders
    std::string run;                 // the run directory
    std::vector<SyncTrack> tracks;   // a file each in data/sync_tracker/
};

// Run between the layout's steps with the next step's name: where a test
// saves as an editing session would at that moment. The steps: "staging",
// "swap", "record", "hold", "remove" (between finding a folder it displaced,
// or one a build cut short left, as written and removing it), "links",
// "archive", "end".
using StepHook = std::function<void(const std::string& step)>;

// Lays the run directory out: 0, or 1 having said why on `err`. What it
// kept, and where, it says on `out`. Anything of the user's where an asset
// link or the record goes stops it before it changes anything.
int lay_out(const Layout& layout, std::ostream& out, std::ostream& err, const StepHook& hook = nullptr);

// ---- The looks

// The build's last look at a run directory laid out: when the track folder
// holds anything the layout did not write (a save since), a new folder of
// the recorded tracks takes its place and it is kept as the layout keeps
// what it displaces; then it looks again, until a look finds nothing more,
// three looks at most. It ends by saying on `out` when it last looked (the
// look that found nothing, or the last one's swap): a save that ended
// before then is kept, one that ends after it is in the track folder for
// the next build. Nothing is done where no record is. 0, or 1 having said
// why on `err`; the steps are "look" before each look, then the layout's
// first four for each that keeps a folder (and "remove", where the folder
// it displaced turns out as written).
int keep_saves(const std::string& run, std::ostream& out, std::ostream& err, const StepHook& hook = nullptr);

}  // namespace run_dir
