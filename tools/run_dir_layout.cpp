#include "run_dir_layout.h"
#include "run_dir_parts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "platform/files.h"
#include "util/data/data.h"
#include "util/music/sync.h"
#include "util/music/synctimeline.h"

namespace fs = std::filesystem;

namespace run_dir {

const char* const kRecordName = ".sync_tracker.written";
const char* const kRecordKeptLine = "# The folder that the last swap displaced, kept as: ";

namespace parts {

const char kTextPrefix[] = ".sync_tracker.text.new-";

bool read_bytes(const fs::path& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

fs::file_type type_of(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type();
}

std::vector<fs::path> entries_of(const fs::path& folder, std::error_code* ec) {
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, *ec); !*ec && it != fs::directory_iterator(); it.increment(*ec))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

Time write_time(const fs::path& path) {
    std::error_code ec;
    const Time time = fs::last_write_time(path, ec);
    return ec ? Time::min() : time;
}

std::string write_new_file(const std::string& prefix, const std::string& text) {
    std::string name;
    FILE* file = platform::create_unique_file(prefix, &name);
    if (!file) return {};
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = platform::give_ordinary_permissions(file) && ok;
    ok = platform::close_synced(file) && ok;
    if (ok) return name;
    std::error_code ec;
    fs::remove(name, ec);
    return {};
}

}  // namespace parts

using namespace parts;

namespace {

constexpr char kTrackFolder[] = "sync_tracker";
// The name of a track folder that a layout or a look makes, and of one it
// displaced, until each is where it belongs: the build's alone. One still
// there is from a build cut short, at its layout or at a look.
constexpr char kStagingPrefix[] = ".sync_tracker.new-";
// The folder tools/make_run_dir.sh packs the archive in.
constexpr char kPackingPrefix[] = ".packing.";
// The record of a layout from before the record was a timeline: checksums
// only, which tell no keys.
constexpr char kChecksumRecordName[] = ".sync_tracker.sha256";

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Whether `path` lies inside `folder` (both absolute and normal).
bool inside(const fs::path& path, const fs::path& folder) {
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end() && p != path.end();
}

// An absolute, normal path without a trailing "/".
fs::path normal(const std::string& path) {
    fs::path p = fs::absolute(path).lexically_normal();
    return p.has_filename() ? p : p.parent_path();
}

}  // namespace

std::string quoted(const std::string& path) {
    std::string text = "'";
    for (char c : path) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

std::string track_name(const fs::path& file) {
    const std::string base = file.filename().string();
    const std::string suffix = ".track";
    if (base.size() <= suffix.size() + 1 || base[0] != '_' ||
        base.compare(base.size() - suffix.size(), suffix.size(), suffix) != 0)
        return "";
    return base.substr(1, base.size() - suffix.size() - 1);
}

bool read_track_file(const fs::path& file, SyncTrack* track, std::string* error) {
    track->name = track_name(file);
    track->keys.clear();
    std::string bytes;
    if (track->name.empty()) {
        *error = "not named _<track>.track";
        return false;
    }
    if (!(*error = SyncTimeline::check_name(track->name)).empty()) return false;
    if (!read_bytes(file, &bytes)) {
        *error = "cannot read";
        return false;
    }
    if (!SyncTrackFile::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), track, error)) {
        *error = "corrupt track file: " + *error;
        return false;
    }
    return true;
}

// ---- The record, and holding a folder against it

bool read_record(const std::string& path, std::vector<SyncTrack>* tracks, std::string* kept) {
    tracks->clear();
    if (kept) kept->clear();
    std::string text, error;
    if (type_of(path) != fs::file_type::regular || !read_bytes(path, &text)) return false;
    if (!SyncTimeline::parse(text, tracks, &error)) {
        tracks->clear();
        return false;
    }
    const size_t at = text.find(std::string("\n") + kRecordKeptLine);
    if (kept && at != std::string::npos) {
        const size_t from = at + 1 + std::strlen(kRecordKeptLine);
        const std::string name = text.substr(from, text.find('\n', from) - from);
        // Only a name a layout gives, of a folder beside data/.
        if (starts_with(name, std::string(kTrackFolder) + " ") && name.find('/') == std::string::npos) *kept = name;
    }
    return true;
}

std::string record_text(const std::vector<SyncTrack>& tracks, const std::string& kept) {
    return SyncTimeline::format(tracks) + (kept.empty() ? "" : kRecordKeptLine + kept + "\n");
}

WrittenFiles written_files(const std::vector<SyncTrack>& tracks) {
    WrittenFiles files;
    for (const SyncTrack& track : tracks) {
        const std::vector<uint8_t> bytes = SyncTrackFile::encode(track.keys);
        files.emplace("_" + track.name + ".track", std::string(bytes.begin(), bytes.end()));
    }
    return files;
}

namespace {

// A file of a folder as a look found it: its name, and which file it was.
// A save puts a new file under an old name, so the name alone does not
// say that a file is the one the look read.
struct CheckedFile {
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
};

// Reads the ordinary file at `path` (not through a link, nor a pipe that
// would wait for a writer) as one file: its bytes, and which file that was
// in `checked` (its name left as it is). False when it is no ordinary file
// or cannot be read whole.
bool read_one_file(const fs::path& path, std::string* bytes, CheckedFile* checked) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bytes->clear();
    char chunk[4096];
    while (ok) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes->append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    checked->device = st.st_dev;
    checked->inode = st.st_ino;
    return ok;
}

// Whether the entry of a folder at `path` is an ordinary file that the
// last layout wrote as it is now (among `written`); `file` then says which
// file it was.
bool as_written(const fs::path& path, const WrittenFiles& written, CheckedFile* file) {
    file->name = path.filename().string();
    std::string bytes;
    return read_one_file(path, &bytes, file) && written.count({file->name, bytes}) != 0;
}

// Whether the folder holds anything not among `written` (holds_more_than);
// where it does not, `checked` has every file of it, as the file it read.
bool look_at(const fs::path& folder, const WrittenFiles& written, std::vector<CheckedFile>* checked) {
    checked->clear();
    if (type_of(folder) != fs::file_type::directory) return true;
    std::error_code ec;
    for (const fs::path& entry : entries_of(folder, &ec)) {
        CheckedFile file;
        if (!as_written(entry, written, &file)) return true;
        checked->push_back(std::move(file));
    }
    // One that cannot be read is kept, as it is.
    return static_cast<bool>(ec);
}

}  // namespace

bool holds_more_than(const fs::path& folder, const WrittenFiles& written) {
    std::vector<CheckedFile> checked;
    return look_at(folder, written, &checked);
}

// ---- Names

std::string kept_name(const platform::LocalTime& when, int n) {
    char name[64];
    std::snprintf(name, sizeof name, "%s %04d-%02d-%02d %02d-%02d-%02d", kTrackFolder, when.year, when.month,
                  when.day, when.hour, when.minute, when.second);
    return n == 1 ? name : std::string(name) + " (" + std::to_string(n) + ")";
}

// ---- The links

AssetPlace asset_place(const fs::path& place, const fs::path& source_data) {
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(place, ec).type();
    if (type == fs::file_type::not_found) return AssetPlace::Free;
    if (type != fs::file_type::symlink) return AssetPlace::InTheWay;
    fs::path target = fs::read_symlink(place, ec);
    if (ec) return AssetPlace::InTheWay;
    if (target.is_relative()) target = place.parent_path() / target;
    if (inside(target.lexically_normal(), normal(source_data.string()))) return AssetPlace::BuildsLink;
    // A target that is not there at all (not one that cannot be looked at).
    if (fs::status(place, ec).type() == fs::file_type::not_found) return AssetPlace::BuildsLink;
    return AssetPlace::InTheWay;
}

fs::path moved_target(const fs::path& target, int levels) {
    if (target.is_absolute()) return target;
    // Every ".." of a relative target leads its folders first.
    const fs::path normal = target.lexically_normal();
    auto part = normal.begin();
    int up = 0;
    for (; up < levels && part != normal.end() && *part == ".."; ++part) ++up;
    if (up < levels) return target;  // it leads to a place inside the moved folder
    // As many ".." lead to the run directory now as led to data/ before;
    // data/ is then one step further.
    fs::path moved;
    for (int i = 0; i < levels; ++i) moved /= "..";
    moved /= "data";
    for (; part != normal.end(); ++part) moved /= *part;
    return moved;
}

// ---- The swap

Swap swap_in(const std::string& staging, const std::string& target, const SwapSeams& seams) {
    const auto exchange = seams.exchange ? seams.exchange : platform::exchange_entries;
    Swap swap;
    // Bounded: only a save that makes the folder again and again, at each
    // instant between two renames, would go round more than twice.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::error_code ec;
        switch (platform::rename_unless_taken(staging, target, &ec)) {
        case platform::RenameResult::Done:
            return swap;
        case platform::RenameResult::Failed:
            swap.error = ec;
            return swap;
        case platform::RenameResult::Taken:
            break;
        }
        ec = exchange(staging, target);
        if (!ec) {
            swap.displaced.push_back(staging);
            return swap;
        }
        if (ec != std::errc::not_supported) {
            swap.error = ec;
            return swap;
        }
        // In steps: what is there goes aside first, under a name of this
        // layout's own.
        const std::string aside = staging + "." + std::to_string(swap.displaced.size() + 1);
        switch (platform::rename_unless_taken(target, aside, &ec)) {
        case platform::RenameResult::Done:
            swap.displaced.push_back(aside);
            break;
        case platform::RenameResult::Taken:
            swap.error = std::make_error_code(std::errc::file_exists);
            return swap;
        case platform::RenameResult::Failed:
            // Gone meanwhile is no failure: the rename goes round again.
            if (ec != std::errc::no_such_file_or_directory) {
                swap.error = ec;
                return swap;
            }
            break;
        }
        if (seams.between) seams.between();
    }
    swap.error = std::make_error_code(std::errc::device_or_resource_busy);
    return swap;
}

// ---- The layout

namespace {

// A save writes its track files one after another, all of them within a
// few milliseconds even on a busy machine: a file written further than this
// from a swap is of a save that had ended before it or began after it. Two
// saves that close can look like one, so the texts say "may".
constexpr auto kSaveSpan = std::chrono::seconds(2);

// The entry of a folder written last (the entry itself for a file or a
// link, and for a folder none of whose entries can say).
fs::path newest_entry(const fs::path& entry) {
    fs::path newest = entry;
    if (type_of(entry) != fs::file_type::directory) return newest;
    Time newest_time = Time::min();
    std::error_code ec;
    for (const fs::path& inner : entries_of(entry, &ec)) {
        std::error_code time_ec;
        const Time written = fs::last_write_time(inner, time_ec);
        if (!time_ec && written >= newest_time) {
            newest_time = written;
            newest = inner;
        }
    }
    return newest;
}

// When the newest of the entry's files was written, in local time; now when
// none can say.
platform::LocalTime when_written(const fs::path& entry) {
    platform::LocalTime when = platform::local_time_now();
    platform::modification_time(newest_entry(entry).string(), &when);
    return when;
}

// Whether `entry` of a track folder that came in at `came_in` holding
// `written` came into it since, as a save writes a file: one that is not
// among those, or one written again later.
bool came_since(const fs::path& entry, const WrittenFiles& written, Time came_in) {
    CheckedFile file;
    return write_time(entry) > came_in || !as_written(entry, written, &file);
}

// When the first and the last of the files that came into `folder` since
// `came_in` were written, of those a save writes (plain files; a link or a
// folder there is the user's): Time::max() and Time::min() when none came.
std::pair<Time, Time> arrivals(const fs::path& folder, const WrittenFiles& written, Time came_in) {
    std::pair<Time, Time> times{Time::max(), Time::min()};
    std::error_code ec;
    for (const fs::path& entry : entries_of(folder, &ec))
        if (type_of(entry) == fs::file_type::regular && came_since(entry, written, came_in)) {
            const Time time = write_time(entry);
            times = {std::min(times.first, time), std::max(times.second, time)};
        }
    return times;
}

// The file of the first of `tracks`, or of the last, in `folder`: a save
// writes every track's file, in the order the program registers the
// tracks, which is theirs.
fs::path track_file(const fs::path& folder, const std::vector<SyncTrack>& tracks, bool last) {
    return tracks.empty() ? fs::path() : folder / ("_" + (last ? tracks.back() : tracks.front()).name + ".track");
}

// Whether a kept track folder, which came in at `came_in`, may hold a save's
// later files, the save's earlier ones being in `earlier`, the folder kept at
// the swap that brought it in (none when empty): the first file that came
// into it, at `earliest`, is not the first track's, so the save that wrote it
// began before the folder came in; and it came within a save's span of the
// newest file of the folder kept then.
bool may_hold_later_files(const fs::path& folder, Time earliest, const fs::path& earlier, const Held& held,
                          Time came_in) {
    if (earlier.empty() || earliest == Time::max() || type_of(earlier) != fs::file_type::directory ||
        earliest > write_time(newest_entry(earlier)) + kSaveSpan)
        return false;
    const fs::path first_track = track_file(folder, held.reference, false);
    return !first_track.empty() &&
           (!came_since(first_track, held.written, came_in) || write_time(first_track) > earliest);
}

// Whether a kept track folder may hold a save's earlier files, the save's
// later ones having gone into the folder that took its place at `swapped`:
// the last file that came into it, at `latest`, is not the last track's, so
// the save that wrote it had not ended; and it came within a save's span
// before the swap.
bool may_hold_earlier_files(const fs::path& folder, Time latest, const Held& held, Time swapped) {
    if (latest == Time::min() || latest + kSaveSpan < swapped) return false;
    const fs::path last_track = track_file(folder, held.reference, true);
    return !last_track.empty() && write_time(last_track) < latest;
}

// What a swap displaced, or a build cut short left, once moved aside.
struct Aside {
    fs::path path;  // where it is kept; empty when it held nothing more and is gone
    fs::file_type type = fs::file_type::none;
    const Held* held = nullptr;  // what it was held against
    FILE* text = nullptr;        // the text beside a folder, made new
    fs::path leads_to;           // where a link leads
    fs::path relinked_from;      // a relative link's own target, when one was made again instead of moved
    // Where the rest is of a save that this folder may hold part of: the
    // name of the folder holding its earlier files, and who keeps its later
    // ones from the new track folder.
    std::string first_part;
    std::optional<RestKeptBy> rest_kept_by;
};

// Puts a link to `target` at `place` in one step, where it replaces the
// link there.
bool replace_link(const fs::path& place, const fs::path& target) {
    for (int n = 1; n <= 100; ++n) {
        const fs::path made = place.parent_path() / ("." + place.filename().string() + ".relink-" + std::to_string(n));
        std::error_code ec;
        fs::create_symlink(target, made, ec);
        if (ec == std::errc::file_exists) continue;
        if (ec) return false;
        fs::rename(made, place, ec);
        if (!ec) return true;
        fs::remove(made, ec);
        return false;
    }
    return false;
}

// Every relative link inside a folder moved from data/ up into the run
// directory that leads out of it is given the target that leads where it
// led. 0, or 1 having said on `err` which cannot be.
int relink_inside(const fs::path& folder, std::ostream& err) {
    // All of them first: a folder being read may show a link made again in
    // it a second time, which would then be moved twice.
    std::vector<std::pair<fs::path, fs::path>> relinks;  // (link, the target it needs)
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code link_ec;
        if (!it->is_symlink(link_ec)) continue;
        const fs::path target = fs::read_symlink(it->path(), link_ec);
        const fs::path moved = moved_target(target, it.depth() + 1);
        if (!link_ec && moved != target) relinks.emplace_back(it->path(), moved);
    }
    int status = 0;
    for (const auto& [link, moved] : relinks) {
        if (replace_link(link, moved)) continue;
        err << quoted(link.string()) << " is a link that cannot be made to lead where it led from where it is kept "
            << "now: make it lead to " << quoted(moved.string()) << "\n";
        status = 1;
    }
    return status;
}

// Removes the folder a look found holding just the files `checked`, as
// written: true when it is gone. A save may still rename a file into it,
// under a name the look read or a new one, so no file is removed by its
// name: each is first moved to a name of the build's own in the folder, and
// only one that is then the very file the look read, its bytes as written,
// is removed, once all of them are and nothing else is there. Anything else
// puts them back, and the folder stays, to be kept as it is.
bool remove_checked(const fs::path& folder, const std::vector<CheckedFile>& checked, const WrittenFiles& written) {
    struct Moved {
        std::string name;
        fs::path aside;
        bool as_read;
    };
    std::vector<Moved> moved;
    bool as_read = true;
    for (const CheckedFile& file : checked) {
        fs::path aside;
        std::error_code ec;
        platform::RenameResult result = platform::RenameResult::Taken;
        for (int n = 1; n <= 100 && result == platform::RenameResult::Taken; ++n) {
            aside = folder / (file.name + ".removing-" + std::to_string(n));
            result = platform::rename_unless_taken((folder / file.name).string(), aside.string(), &ec);
        }
        // Gone is no loss: a session never deletes a track file.
        if (result == platform::RenameResult::Failed && ec == std::errc::no_such_file_or_directory) continue;
        if (result != platform::RenameResult::Done) {
            as_read = false;
            break;
        }
        CheckedFile now;
        std::string bytes;
        const bool same = read_one_file(aside, &bytes, &now) && now.device == file.device &&
                          now.inode == file.inode && written.count({file.name, bytes}) != 0;
        moved.push_back({file.name, aside, same});
        if (!same) {
            as_read = false;
            break;
        }
    }
    // Nothing came in under another name meanwhile.
    std::error_code ec;
    if (as_read)
        for (const fs::path& entry : entries_of(folder, &ec))
            as_read = as_read && std::any_of(moved.begin(), moved.end(),
                                             [&](const Moved& m) { return m.aside == entry; });
    if (as_read && !ec) {
        for (const Moved& m : moved) fs::remove(m.aside, ec);
        // Something that came in since the last listing keeps it.
        return fs::remove(folder, ec);
    }
    for (const Moved& m : moved) {
        std::error_code back_ec;
        // A save's file that took the name meanwhile replaced the layout's,
        // as a save does; one that is not the file read stays where it was
        // moved, in the folder kept.
        if (platform::rename_unless_taken(m.aside.string(), (folder / m.name).string(), &back_ec) ==
                platform::RenameResult::Taken &&
            m.as_read)
            fs::remove(m.aside, back_ec);
    }
    return false;
}

// Removes what a swap displaced, or a build cut short left, when it holds
// nothing that `held` did not write: true when it is gone. The hook's step
// "remove" runs between the look and the removal.
bool remove_as_written(const fs::path& entry, const Held& held, const StepHook& hook) {
    std::vector<CheckedFile> checked;
    if (look_at(entry, held.written, &checked)) return false;
    if (hook) hook("remove");
    return remove_checked(entry, checked, held.written);
}

// Moves `entry`, of `type`, into the run directory under the first name for
// when it was written that is free, the text beside a folder made new
// first: nothing is written over. A relative link would lead elsewhere from
// the run directory: one is made there instead that leads where this one
// leads (`aside->relinked_from` names its target). `what` names it in the
// messages. 0, or 1 having said why on `err`.
int move_under_kept_name(const fs::path& entry, fs::file_type type, const std::string& what, const Places& places,
                         Aside* aside, std::ostream& err) {
    std::error_code ec;
    const bool folder = type == fs::file_type::directory;
    fs::path target;
    if (type == fs::file_type::symlink) target = fs::read_symlink(entry, ec);
    const bool relink = type == fs::file_type::symlink && !ec && target.is_relative();
    const platform::LocalTime when = when_written(entry);
    for (int n = 1; n <= 1000; ++n) {
        const fs::path path = places.run / kept_name(when, n);
        const std::string text_path = path.string() + ".txt";
        FILE* text = nullptr;
        if (folder) {
            text = std::fopen(text_path.c_str(), "wx");
            if (!text && type_of(text_path) != fs::file_type::not_found) continue;
        }
        platform::RenameResult moved = platform::RenameResult::Done;
        if (relink) {
            fs::create_symlink(moved_target(target, 0), path, ec);
            if (ec)
                moved = ec == std::errc::file_exists ? platform::RenameResult::Taken : platform::RenameResult::Failed;
        } else {
            moved = platform::rename_unless_taken(entry.string(), path.string(), &ec);
        }
        if (moved != platform::RenameResult::Done && text) {
            std::fclose(text);
            std::error_code text_ec;
            fs::remove(text_path, text_ec);
        }
        if (moved == platform::RenameResult::Taken) continue;
        if (moved == platform::RenameResult::Failed) {
            err << what << " holds what the last layout did not write there, and cannot be moved to "
                << quoted(path.string()) << " (" << ec.message() << "): it stays in " << quoted(entry.string())
                << "\n";
            return 1;
        }
        aside->path = path;
        aside->type = type;
        aside->text = text;
        aside->leads_to = relink ? (entry.parent_path() / target).lexically_normal() : target;
        if (relink) aside->relinked_from = target;
        return 0;
    }
    err << what << " holds what the last layout did not write there, and every name for it in "
        << quoted(places.run.string()) << " is taken: it stays in " << quoted(entry.string()) << "\n";
    return 1;
}

// Once `entry` is kept as `aside`, the links lead where they led: a link
// made again in the run directory replaces the one at `entry`, and the
// relative links inside a kept folder that lead out of it are made again.
// 0, or 1 having said which cannot be on `err`.
int lead_where_they_led(const fs::path& entry, const std::string& what, const Aside& aside, std::ostream& err) {
    if (!aside.relinked_from.empty()) {
        std::error_code ec;
        if (fs::read_symlink(entry, ec) == aside.relinked_from && fs::remove(entry, ec)) return 0;
        err << what << " was a link to " << quoted(aside.leads_to.string()) << ", kept as "
            << quoted(aside.path.string()) << ", and cannot be removed from " << quoted(entry.string()) << "\n";
        return 1;
    }
    return aside.type == fs::file_type::directory ? relink_inside(aside.path, err) : 0;
}

// Moves what a swap displaced, or a build cut short left, into the run
// directory under a name of its own when it holds anything that `held` did
// not write, or anything comes into it while it is being removed; removes
// it otherwise (the hook's step "remove" comes before that). A link there,
// or one inside that leads out, goes on leading where it led. `what` names
// it in the messages. 0, or 1 having said why on `err`.
int set_aside(const fs::path& entry, const std::string& what, const Held& held, const Places& places,
              Aside* aside, std::ostream& err, const StepHook& hook) {
    aside->held = &held;
    const fs::file_type type = type_of(entry);
    if (type == fs::file_type::not_found || remove_as_written(entry, held, hook)) return 0;
    const int moved = move_under_kept_name(entry, type, what, places, aside, err);
    return moved != 0 ? moved : lead_where_they_led(entry, what, *aside, err);
}

// What the build says of a kept file or link: what it was, and where it is.
void say_kept_entry(const Aside& aside, const std::string& what, std::ostream& out) {
    std::string kind = aside.type == fs::file_type::regular ? "a file" : "a special file";
    if (aside.type == fs::file_type::symlink) kind = "a link to " + quoted(aside.leads_to.string());
    out << what << " was " << kind << ", not the track folder the build lays out there; kept"
        << (aside.type == fs::file_type::symlink ? ", leading there still," : "") << " as:\n  "
        << quoted(aside.path.string()) << "\n";
}

// Writes `text` into the file made new beside a kept folder, and closes it:
// false when it is not written whole.
bool write_text(Aside& aside, const std::string& text) {
    FILE* file = std::exchange(aside.text, nullptr);
    const bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return file && std::fclose(file) == 0 && written;
}

// Whether a kept folder holds something that a save had not finished
// writing, `unfinished`, and else only files as `written`.
bool holds_only_unfinished(const fs::path& folder, const std::vector<Unfinished>& unfinished,
                           const WrittenFiles& written) {
    if (unfinished.empty()) return false;
    std::error_code ec;
    for (const fs::path& entry : entries_of(folder, &ec)) {
        const std::string name = entry.filename().string();
        CheckedFile file;
        if (std::none_of(unfinished.begin(), unfinished.end(), [&](const Unfinished& u) { return u.name == name; }) &&
            !as_written(entry, written, &file))
            return false;
    }
    return !ec;
}

// Says where `aside` is kept, and writes the text of what a folder holds
// beside it. 0, or 1 having said why on `err`.
int tell(Aside& aside, const std::string& what, const Places& places, std::ostream& out, std::ostream& err) {
    if (aside.path.empty()) return 0;
    if (aside.type != fs::file_type::directory) {
        say_kept_entry(aside, what, out);
        return 0;
    }
    const std::vector<Unfinished> unfinished = unfinished_files(aside.path);
    out << what
        << (holds_only_unfinished(aside.path, unfinished, aside.held->written)
                ? " held what a save had not finished writing, and otherwise only what the last layout wrote there, "
                : " held track files that the last layout did not write there (an editing session's saves), ")
        << "kept, as it was, in:\n  " << quoted(aside.path.string()) << "\n";
    std::vector<Note> notes;
    if (!aside.first_part.empty()) notes.push_back(earlier_files_note(aside.first_part, places));
    if (aside.rest_kept_by) notes.push_back(later_files_note(*aside.rest_kept_by, places));
    std::string top;
    for (const Note& note : notes) {
        out << note.said;
        top += note.written;
    }
    if (!unfinished.empty()) {
        out << "It holds what a save had not finished writing as the folder was kept, not read as a track:\n";
        for (const Unfinished& file : unfinished)
            out << "  " << quoted((aside.path / file.name).string()) << "\n    "
                << what_is_known(file, "in the text") << "\n";
    }
    if (!top.empty()) top += "\n";
    const std::string text_path = aside.path.string() + ".txt";
    if (!write_text(aside, top + kept_folder_text(aside.path, aside.held->reference, aside.held->reference_is))) {
        err << "the text of what it holds could not be written to " << quoted(text_path) << "\n";
        return 1;
    }
    out << "What they hold, as timeline text (first the keys that differ from the last layout's):\n  "
        << quoted(text_path) << "\n";
    return 0;
}

// The record is dated as the track folder it describes was written: a file
// there written later came from a save.
bool write_record(const fs::path& record, const std::vector<SyncTrack>& tracks, const std::string& kept,
                  Time laid_out) {
    const std::string name = write_new_file(record.string() + ".new-", record_text(tracks, kept));
    if (name.empty()) return false;
    std::error_code ec;
    fs::last_write_time(name, laid_out, ec);
    if (!ec && platform::replace_file(name, record.string())) return true;
    fs::remove(name, ec);
    return false;
}

// A new track folder of `tracks`, beside the one in use: its path in
// `folder`. False having said why on `err`.
bool make_track_folder(const Places& places, const std::vector<SyncTrack>& tracks, std::string* folder,
                       std::ostream& err) {
    std::error_code ec;
    if (!platform::create_unique_folder((places.data / kStagingPrefix).string(), folder)) {
        err << quoted((places.data / kStagingPrefix).string() + "XXXXXX") << ": cannot make the new track folder\n";
        if (!folder->empty()) fs::remove(*folder, ec);
        return false;
    }
    // One save of them all: the folder goes to the disk once, not once a
    // file.
    std::vector<SyncDevice::FileToSave> files;
    for (const SyncTrack& track : tracks)
        files.push_back(SyncDevice::file_to_save(*folder + "/", track));
    if (SyncDevice::save_track_files(files) != 0) {
        err << quoted(*folder) << ": cannot write the track files into it\n";
        fs::remove_all(*folder, ec);
        return false;
    }
    return true;
}

}  // namespace

Replaced parts::replace_track_folder(const Places& places, const std::vector<SyncTrack>& tracks, const Held& held,
                                     Time came_in, const std::string& before, const std::string& unswapped,
                                     RestKeptBy rest_kept_by, std::ostream& out, std::ostream& err,
                                     const StepHook& hook) {
    const auto step = [&](const char* name) {
        if (hook) hook(name);
    };
    Replaced replaced;
    step("staging");
    std::string staging;
    if (!make_track_folder(places, tracks, &staging, err)) {
        replaced.status = 1;
        return replaced;
    }
    const Time staged = write_time(newest_entry(staging));

    step("swap");
    replaced.swapped_at = platform::local_time_now();
    const Swap swap = swap_in(staging, places.tracks.string());
    if (swap.error) {
        err << quoted(places.tracks.string()) << " cannot be replaced (" << swap.error.message() << "): " << unswapped
            << "\n";
        std::error_code ec;
        fs::remove_all(staging, ec);
        replaced.status = 1;
        return replaced;
    }
    replaced.swapped = true;
    const fs::path record = places.data / kRecordName;
    step("record");
    if (!write_record(record, tracks, "", staged)) {
        err << quoted(record.string()) << ": cannot write\n";
        replaced.status = 1;
    }

    step("hold");
    std::vector<Aside> kept(swap.displaced.size());
    for (size_t i = 0; i < kept.size(); ++i)
        replaced.status |=
            set_aside(swap.displaced[i], quoted(places.tracks.string()), held, places, &kept[i], err, hook);
    // The last displaced is what the track folder was at the swap.
    if (!kept.empty() && kept.back().type == fs::file_type::directory) {
        Aside& folder = kept.back();
        const auto [earliest, latest] = arrivals(folder.path, held.written, came_in);
        if (may_hold_later_files(folder.path, earliest, before.empty() ? fs::path() : places.run / before, held,
                                 came_in))
            folder.first_part = before;
        if (may_hold_earlier_files(folder.path, latest, held, staged)) folder.rest_kept_by = rest_kept_by;
        if (!write_record(record, tracks, folder.path.filename().string(), staged)) {
            err << quoted(record.string()) << ": cannot write\n";
            replaced.status = 1;
        }
    }
    for (Aside& aside : kept) replaced.status |= tell(aside, quoted(places.tracks.string()), places, out, err);
    if (!kept.empty() && !kept.back().first_part.empty())
        name_where_the_rest_is(places, kept.back().first_part, kept.back().path.filename().string());
    return replaced;
}

namespace {

// The folders of the source's data/ that a run directory links: all but the
// productions' own and a track folder.
std::vector<std::string> asset_folders(const fs::path& source_data) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::path& entry : entries_of(source_data, &ec)) {
        const std::string name = entry.filename().string();
        if (name != "productions" && name != kTrackFolder && fs::is_directory(entry, ec)) names.push_back(name);
    }
    return names;
}

}  // namespace

Places parts::places_of(const std::string& run) {
    Places places;
    places.run = normal(run);
    places.data = places.run / "data";
    places.tracks = places.data / kTrackFolder;
    return places;
}

int lay_out(const Layout& layout, std::ostream& out, std::ostream& err, const StepHook& hook) {
    const auto step = [&](const char* name) {
        if (hook) hook(name);
    };
    Places places = places_of(layout.run);
    places.source_data = normal(layout.source) / "data";
    const std::vector<std::string> assets = asset_folders(places.source_data);

    // Anything of the user's where a link or the record goes stops the
    // layout before it has changed anything: the folder stays as the last
    // layout left it.
    for (const std::string& name : assets)
        if (asset_place(places.data / name, places.source_data) == AssetPlace::InTheWay) {
            err << quoted((places.data / name).string()) << " is in the way of the link to "
                << quoted((places.source_data / name).string()) << " the build makes there: move it elsewhere\n";
            return 1;
        }
    const fs::path record = places.data / kRecordName;
    const fs::file_type record_type = type_of(record);
    if (record_type != fs::file_type::not_found && record_type != fs::file_type::regular) {
        err << quoted(record.string())
            << " is in the way of the record of the track files the build writes there: move it elsewhere\n";
        return 1;
    }
    std::error_code ec;
    fs::create_directories(places.data, ec);
    if (ec) {
        err << quoted(places.data.string()) << ": " << ec.message() << "\n";
        return 1;
    }

    // A track folder of a build cut short, or the new record it wrote.
    std::vector<fs::path> leftovers;
    for (const fs::path& entry : entries_of(places.data, &ec)) {
        const std::string name = entry.filename().string();
        if (starts_with(name, kStagingPrefix)) leftovers.push_back(entry);
        if (starts_with(name, std::string(kRecordName) + ".new-") && type_of(entry) == fs::file_type::regular)
            fs::remove(entry, ec);
    }

    // What the last layout wrote, which what the swap displaces is held
    // against. A folder laid out before the layout kept a record is held
    // against what this one writes instead, so that one whose keys the
    // timeline has since changed is kept too: nothing tells those keys from
    // an edit's.
    Held last;
    std::string before;
    const bool recorded = read_record(record.string(), &last.reference, &before);
    const Time came_in = recorded ? write_time(record) : Time::min();
    if (!recorded) last.reference = layout.tracks;
    last.written = written_files(last.reference);
    last.reference_is = recorded ? "what the last layout wrote into data/sync_tracker/"
                                 : "what this layout writes into data/sync_tracker/ (the last one left no "
                                   "record of what it wrote)";

    // The new track folder is made whole beside the one in use, and comes
    // in by one rename.
    const Replaced replaced =
        replace_track_folder(places, layout.tracks, last, came_in, before, "nothing was laid out",
                             RestKeptBy::TheLookAfterThePacking, out, err, hook);
    int status = replaced.status;
    if (replaced.swapped && type_of(places.data / kChecksumRecordName) == fs::file_type::regular)
        fs::remove(places.data / kChecksumRecordName, ec);

    // A build cut short, at its layout or at a look, may have left the new
    // folder or the one it displaced: either is held against both what the
    // last layout and what this one writes.
    Held either = last;
    for (const auto& file : written_files(layout.tracks)) either.written.insert(file);
    for (const fs::path& leftover : leftovers) {
        const std::string what = quoted(leftover.string()) + " (left by a build cut short)";
        Aside aside;
        status |= set_aside(leftover, what, either, places, &aside, err, hook);
        status |= tell(aside, what, places, out, err);
    }
    if (!replaced.swapped) return status;

    // Each link of the build's is made again; one to an asset folder that is
    // gone goes with it. Any other link under data/ is the user's.
    step("links");
    for (const fs::path& entry : entries_of(places.data, &ec)) {
        const std::string name = entry.filename().string();
        std::error_code link_ec;
        if (type_of(entry) == fs::file_type::symlink &&
            fs::read_symlink(entry, link_ec) == places.source_data / name &&
            std::find(assets.begin(), assets.end(), name) == assets.end())
            fs::remove(entry, link_ec);
    }
    for (const std::string& name : assets) {
        const fs::path place = places.data / name, target = places.source_data / name;
        std::error_code link_ec;
        if (type_of(place) == fs::file_type::symlink && fs::read_symlink(place, link_ec) == target) continue;
        if (asset_place(place, places.source_data) == AssetPlace::BuildsLink) fs::remove(place, link_ec);
        fs::create_directory_symlink(target, place, link_ec);
        if (link_ec) {
            err << quoted(place.string()) << ": cannot link to " << quoted(target.string()) << " ("
                << link_ec.message() << ")\n";
            status = 1;
        }
    }

    // No archive of an earlier layout stays beside this one's track files:
    // a production that is not playable, or a packing run that fails, leaves
    // none. Nor does a packing run's unfinished archive (renamed over
    // data.tlx once whole) that a kill left behind; that name is the
    // packer's alone, so a copy of the user's, data.tlx.backup say, stays.
    step("archive");
    for (const char* name : {"data.tlx", "pack.log"})
        if (type_of(places.run / name) != fs::file_type::directory) fs::remove(places.run / name, ec);
    const std::string unfinished =
        fs::path(DataFile::unfinished_archive_prefix((places.run / "data.tlx").string())).filename().string();
    for (const fs::path& entry : entries_of(places.run, &ec)) {
        const std::string name = entry.filename().string();
        if (starts_with(name, unfinished) && name.size() == unfinished.size() + 6 &&
            type_of(entry) == fs::file_type::regular)
            fs::remove(entry, ec);
        // Nor the folder a packing run that a kill cut short ran in
        // (tools/make_run_dir.sh), whose name is the build's alone.
        if (starts_with(name, kPackingPrefix) && name.size() == std::strlen(kPackingPrefix) + 6 &&
            type_of(entry) == fs::file_type::directory)
            fs::remove_all(entry, ec);
        // Nor the new text of a kept folder that a kill left unrenamed.
        if (starts_with(name, kTextPrefix) && name.size() == std::strlen(kTextPrefix) + 6 &&
            type_of(entry) == fs::file_type::regular)
            fs::remove(entry, ec);
    }
    step("end");
    return status;
}

}  // namespace run_dir
