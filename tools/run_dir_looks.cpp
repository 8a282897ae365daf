// What the build writes and does after a track folder is swapped out: the
// text beside a kept folder (the keys that differ, every track of its files,
// and the notes on a save that a swap may have split, with their one
// rewriting, once a later folder keeps the rest of such a save), and the
// build's looks at the track folder once the archive is packed
// (`keep_saves`). The declarations are in run_dir_layout.h, and for what
// this file and run_dir_layout.cpp share, run_dir_parts.h.
//
// A look swaps a new track folder in and keeps what it displaced as the
// layout does (run_dir_layout.cpp), so a save written while it looks is
// split and told in the same way.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <system_error>

#include "platform/files.h"
#include "run_dir_layout.h"
#include "run_dir_parts.h"
#include "util/music/sync.h"
#include "util/music/synctimeline.h"

namespace fs = std::filesystem;

namespace run_dir {

using namespace parts;

// ---- The text of a kept folder

namespace {

bool same_key(const SyncKey& a, const SyncKey& b) {
    return a.row == b.row && a.type == b.type && std::memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

}  // namespace

std::string differing_keys(const std::vector<SyncTrack>& found, const std::vector<SyncTrack>& reference) {
    std::map<std::string, const SyncTrack*> before;
    for (const SyncTrack& track : reference) before[track.name] = &track;
    std::vector<SyncTrack> put, gone;
    for (const SyncTrack& track : found) {
        const auto was = before.find(track.name);
        if (was == before.end()) {
            // A track the reference has no file for: all of it, a line with
            // its name alone when it has no keys.
            put.push_back(track);
            continue;
        }
        SyncTrack changed{track.name, {}}, removed{track.name, {}};
        for (const SyncKey& key : track.keys) {
            const int at = was->second->find_key(key.row);
            if (at < 0 || !same_key(was->second->keys[static_cast<size_t>(at)], key)) changed.keys.push_back(key);
        }
        for (const SyncKey& key : was->second->keys)
            if (track.find_key(key.row) < 0) removed.keys.push_back(key);
        if (!changed.keys.empty()) put.push_back(std::move(changed));
        if (!removed.keys.empty()) gone.push_back(std::move(removed));
    }
    std::string text = put.empty() ? "" : SyncTimeline::format(put);
    if (!gone.empty()) {
        // Lines of the same layout, commented out: the first is the header.
        const std::string lines = SyncTimeline::format(gone);
        size_t count = 0;
        for (const SyncTrack& track : gone) count += track.keys.size();
        // Most of them are usually keys the editor never had: a session
        // starts from the editor's own document, not from the timeline.
        text += "# " + std::to_string(count) + (count == 1 ? " key" : " keys") +
                " of these tracks before that these files do not hold. A save writes a track's keys\n"
                "# whole, as the editor's document has them: that document lacked these keys, or deleted them.\n";
        for (size_t at = lines.find('\n') + 1; at < lines.size();) {
            const size_t end = lines.find('\n', at) + 1;
            text += "#" + lines.substr(at, end - at);
            at = end;
        }
    }
    return text;
}

std::string kept_folder_text(const fs::path& folder, const std::vector<SyncTrack>& reference,
                             const std::string& reference_is) {
    std::map<std::string, Unfinished> unfinished;
    for (Unfinished& file : unfinished_files(folder)) unfinished[file.name] = std::move(file);
    std::vector<SyncTrack> found;
    std::string notes, unfinished_keys;
    std::error_code ec;
    for (const fs::path& entry : entries_of(folder, &ec)) {
        const std::string name = entry.filename().string();
        SyncTrack track;
        std::string error;
        const fs::file_type type = type_of(entry);
        if (type == fs::file_type::directory)
            notes += "# " + name + ": a folder, not a track file\n";
        else if (type == fs::file_type::symlink)
            notes += "# " + name + ": a link, not a track file\n";
        else if (type != fs::file_type::regular)
            notes += "# " + name + ": not a track file\n";
        else if (const auto file = unfinished.find(name); file != unfinished.end()) {
            notes += "# " + name + ": what a save had not finished writing for " + file->second.track_file +
                     " as the folder was kept, not read as a track:\n#   " + what_is_known(file->second, "below") +
                     "\n";
            // Listed apart from the tracks, which it is none of.
            if (file->second.whole)
                unfinished_keys += "\n# The keys of " + name + ", which a save had not put in place of " +
                                   file->second.track_file + ":\n" + SyncTimeline::format({*file->second.whole});
        } else if (!read_track_file(entry, &track, &error))
            notes += "# " + name + ": " + error + "\n";
        else
            found.push_back(std::move(track));
    }
    if (ec) notes += "# the folder cannot be read whole: " + ec.message() + "\n";
    std::sort(found.begin(), found.end(), [](const SyncTrack& a, const SyncTrack& b) { return a.name < b.name; });

    const std::string differing = differing_keys(found, reference);
    return "# The keys that differ from " + reference_is +
           ",\n# a line each (README.md, \"Sync timelines\", says how to take them in):\n" +
           (differing.empty() ? "# none\n" : differing) +
           "\n# Every track of these files, each with its keys for the whole show:\n" + notes +
           SyncTimeline::format(found) + unfinished_keys;
}

namespace {

// The one track file of `folder` whose name begins with `beginning`, that
// an unfinished file of a long name was for; "" where there is none, or
// more than one.
std::string track_file_beginning_with(const fs::path& folder, const std::string& beginning) {
    std::string found;
    std::error_code ec;
    for (const fs::path& entry : entries_of(folder, &ec)) {
        const std::string name = entry.filename().string();
        if (name.compare(0, beginning.size(), beginning) != 0 || track_name(name).empty()) continue;
        if (!found.empty()) return "";
        found = name;
    }
    return found;
}

}  // namespace

std::vector<Unfinished> parts::unfinished_files(const fs::path& folder) {
    std::vector<Unfinished> files;
    std::error_code ec;
    for (const fs::path& entry : entries_of(folder, &ec)) {
        Unfinished file;
        file.name = entry.filename().string();
        SyncDevice::UnfinishedName holds = SyncDevice::UnfinishedName::Whole;
        file.track_file = SyncDevice::track_file_of_unfinished(file.name, &holds);
        std::string bytes;
        if (file.track_file.empty() || type_of(entry) != fs::file_type::regular || !read_bytes(entry, &bytes))
            continue;
        file.size = bytes.size();
        if (holds == SyncDevice::UnfinishedName::Beginning) {
            const std::string whole_name = track_file_beginning_with(folder, file.track_file);
            file.name_unknown = whole_name.empty();
            if (file.name_unknown) {
                files.push_back(std::move(file));
                continue;
            }
            file.track_file = whole_name;
        }
        // Whole: it reads as a track file, and is that file's every byte.
        SyncTrack track{track_name(file.track_file), {}};
        std::string error;
        if (!track.name.empty() && SyncTimeline::check_name(track.name).empty() &&
            SyncTrackFile::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &track, &error) &&
            SyncTrackFile::encode(track.keys) == std::vector<uint8_t>(bytes.begin(), bytes.end()))
            file.whole = std::move(track);
        const fs::path track_file = folder / file.track_file;
        if (type_of(track_file) != fs::file_type::not_found) {
            const Time track_written = write_time(track_file), written = write_time(entry);
            file.track_file_is = track_written < written   ? Unfinished::TrackFile::Older
                                 : track_written > written ? Unfinished::TrackFile::Newer
                                                           : Unfinished::TrackFile::SameInstant;
        }
        files.push_back(std::move(file));
    }
    return files;
}

std::string parts::what_is_known(const Unfinished& file, const std::string& keys_are) {
    if (file.name_unknown)
        return std::to_string(file.size) + (file.size == 1 ? " byte" : " bytes") +
               " for a track file whose name begins " + file.track_file + "; none beside it begins so";
    std::string held;
    if (!file.whole)
        held = std::to_string(file.size) + (file.size == 1 ? " byte" : " bytes") + ", not a whole track file";
    else if (file.track_file_is == Unfinished::TrackFile::Older || file.track_file_is == Unfinished::TrackFile::None)
        held = "a whole track file, the only copy of the keys that save wrote for " + file.whole->name + ", listed " +
               keys_are;
    else
        held = "a whole track file, its keys listed " + keys_are;
    switch (file.track_file_is) {
    case Unfinished::TrackFile::None:
        return held + "; no " + file.track_file + " beside it";
    case Unfinished::TrackFile::Older:
        return held + "; " + file.track_file + " beside it holds what it held before that save";
    case Unfinished::TrackFile::Newer:
        return held + "; " + file.track_file + " beside it was written after it, by a later save";
    case Unfinished::TrackFile::SameInstant:
        break;
    }
    return held + "; " + file.track_file +
           " beside it was written in the same instant: which of the two is newer is not known";
}

// ---- The notes on a save that a swap may have split

namespace parts {

namespace {

// Who keeps the later files of a split save, as the notes say it.
const char* keeper_text(RestKeptBy keeper) {
    switch (keeper) {
    case RestKeptBy::TheLookAfterThePacking:
        return "the build's look at it once the archive is packed keeps it";
    case RestKeptBy::TheNextLookOrBuild:
        return "the build's next look, or the next build, keeps it";
    case RestKeptBy::TheNextBuild:
        return "the next build keeps it";
    }
    return "";
}

// The lines of a kept folder's note that say where the later files of a save
// it may hold part of went: into the new track folder, and from there
// `from_there` (who keeps them, or the folder that keeps them now). The one
// place they are composed: the rewriting finds them as written here.
std::string where_the_rest_went(const std::string& from_there) {
    return "# folder out: the save's later files went into the new track folder, data/sync_tracker/, " + from_there +
           ".\n";
}
std::string kept_by(RestKeptBy keeper) { return std::string("where\n# ") + keeper_text(keeper); }
std::string kept_in(const std::string& later) { return "and\n# from there into '" + later + "', beside this one"; }

}  // namespace

Note earlier_files_note(const std::string& first_part, const Places& places) {
    return {"It may hold part of a save that was being written as a build swapped the folder in: the save's "
            "earlier files are in:\n  " +
                quoted((places.run / first_part).string()) + "\n",
            "# This folder may hold part of a save that was being written as a build swapped the folder\n"
            "# in: the save's earlier files are in '" +
                first_part +
                "', beside this one.\n"
                "# A track whose file the save wrote before the swap shows here what the layout wrote.\n"};
}

Note later_files_note(RestKeptBy keeper, const Places& places) {
    return {"It may hold part of a save that was still being written as the build swapped the folder out: the "
            "save's later files went into the new track folder, where " +
                std::string(keeper_text(keeper)) + ":\n  " + quoted(places.tracks.string()) + "\n",
            "# This folder may hold part of a save that was still being written as the build swapped the\n" +
                where_the_rest_went(kept_by(keeper)) +
                "# A track whose file the save had not written here yet shows a value from before it.\n"};
}

void name_where_the_rest_is(const Places& places, const std::string& earlier, const std::string& later) {
    const fs::path text_path = places.run / (earlier + ".txt");
    std::string text;
    if (type_of(text_path) != fs::file_type::regular || !read_bytes(text_path, &text)) return;
    // The notes come first, above what the folder holds.
    const size_t notes_end = text.find("\n# The keys that differ from ");
    std::string named;
    for (RestKeptBy keeper :
         {RestKeptBy::TheLookAfterThePacking, RestKeptBy::TheNextLookOrBuild, RestKeptBy::TheNextBuild}) {
        const std::string went = "\n" + where_the_rest_went(kept_by(keeper));
        const size_t at = text.find(went);
        if (at == std::string::npos || at > notes_end) continue;
        named = text.substr(0, at + 1) + where_the_rest_went(kept_in(later)) + text.substr(at + went.size());
        break;
    }
    if (named.empty()) return;

    const std::string name = write_new_file((places.run / kTextPrefix).string(), named);
    if (name.empty()) return;
    std::string now;
    if (read_bytes(text_path, &now) && now == text && platform::replace_file(name, text_path.string())) return;
    std::error_code ec;
    fs::remove(name, ec);
}

}  // namespace parts

// ---- The build's looks once the archive is packed

namespace {

// The build's looks at the track folder once the archive is packed, at
// most: it looks again while a look finds a save, and a session saving
// again and again must not hold the build.
constexpr int kLooks = 3;

// "2026-12-12 10:14:22.917": to the thousandth, as the second alone would
// leave a save in that second on either side.
std::string moment_text(const platform::LocalTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return text;
}

}  // namespace

int keep_saves(const std::string& run, std::ostream& out, std::ostream& err, const StepHook& hook) {
    const Places places = places_of(run);
    const fs::path record = places.data / kRecordName;
    platform::LocalTime last_look{};
    for (int look = 1; look <= kLooks; ++look) {
        if (hook) hook("look");
        Held now;
        std::string before;
        if (!read_record(record.string(), &now.reference, &before)) {
            // Nothing laid out, nothing to hold the folder against.
            if (look == 1) return 0;
            err << quoted(record.string()) << ", which the last look wrote, cannot be read: the build looks no "
                << "more, and what comes into " << quoted(places.tracks.string()) << " stays there\n";
            return 1;
        }
        now.written = written_files(now.reference);
        now.reference_is = "what the last layout wrote into data/sync_tracker/";
        // A save that had ended by now is there whole, and found.
        last_look = platform::local_time_now();
        if (!holds_more_than(places.tracks, now.written)) break;
        // What a save writes while this look keeps the folder goes into the
        // new one, for the next look; the last leaves it to the next build.
        const Replaced replaced = replace_track_folder(
            places, now.reference, now, write_time(record), before, "what came into it stays there",
            look < kLooks ? RestKeptBy::TheNextLookOrBuild : RestKeptBy::TheNextBuild, out, err, hook);
        if (replaced.status != 0) return replaced.status;
        last_look = replaced.swapped_at;
    }
    out << quoted(places.tracks.string()) << " last looked at " << moment_text(last_look)
        << ": a save that ends after that is kept by the next build\n";
    return 0;
}

}  // namespace run_dir
