// synctimeline: compiles a sync timeline (text, one key a line) into track
// files, and dumps track files back to that text.
//
//   synctimeline compile <timeline.txt> <folder>
//       writes <folder>/_<track>.track for every track of the timeline
//       (creating the folder), and nothing when the text has an error.
//   synctimeline dump <folder or .track file>...
//       prints the timeline of the named track files, or of every
//       _<track>.track file of a folder, sorted by track name.
//   synctimeline frame-tracks
//       prints the names of the tracks the scene manager registers itself
//       (tempo, scene selection, camera, post-processing passes), one a
//       line: every production has them besides its scenes'.
//   synctimeline tracks <production>
//       prints, as a timeline without keys, every track the production of
//       that name registers: the scene manager's own, then its scenes' (each
//       scene class's table), in order. The build gives each a track file.
//   synctimeline layout <source root> <run dir> <production>
//       lays the production's run directory out (run_dir_layout.h): the
//       links to the asset folders of <source root>/data/, and a track file
//       for every track it registers, keyed from
//       <source root>/data/productions/<production>/timeline.txt where that
//       has keys. A key for a track the production does not register is an
//       error: nothing would ever read it. The build runs it
//       (tools/make_run_dir.sh), then packs the archive.
//   synctimeline keep-saves <run dir>
//       the build's last step, once the archive is packed: keeps what an
//       editing session saved into the track folder since the layout, as
//       the layout keeps what it displaces, looking again while it finds
//       more, and says when it last looked (run_dir_layout.h).
//   synctimeline keep-saves --quiet <run dir>
//       the same, but says nothing when the track folder holds nothing new:
//       the look of every build of the run directory, which has nothing to
//       say on a build that found nothing to do.
//
// The timeline format (see src/util/music/synctimeline.h):
//   <track> <position> <value> <interpolation>
//   <track>
// position: a row ("130") or a beat with a "b" suffix ("16b" = row 128);
// interpolation: step, linear, smooth or ramp; a line with only a track name
// gives a track without keys; "#" starts a comment.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "run_dir_layout.h"
#include "scenes.h"
#include "scenes/production_scenes.h"
#include "system/productions.h"
#include "util/music/sync.h"
#include "util/music/synctimeline.h"

namespace fs = std::filesystem;

namespace {

int usage() {
    std::cerr << "usage: synctimeline compile <timeline.txt> <folder>\n"
                 "       synctimeline dump <folder or .track file>...\n"
                 "       synctimeline frame-tracks\n"
                 "       synctimeline tracks <production>\n"
                 "       synctimeline layout <source root> <run dir> <production>\n"
                 "       synctimeline keep-saves [--quiet] <run dir>\n";
    return 2;
}

bool read_file(const fs::path& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

int compile(const fs::path& timeline, const fs::path& folder) {
    std::string text;
    if (!read_file(timeline, &text)) {
        std::cerr << timeline.string() << ": cannot read\n";
        return 1;
    }
    std::vector<SyncTrack> tracks;
    std::string error;
    if (!SyncTimeline::parse(text, &tracks, &error)) {
        std::cerr << timeline.string() << ": " << error << "\n";
        return 1;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    // One save of them all: the folder goes to the disk once, not once a
    // file.
    std::vector<SyncDevice::FileToSave> files;
    for (const SyncTrack& track : tracks)
        files.push_back(SyncDevice::file_to_save(folder.string() + "/", track));
    if (SyncDevice::save_track_files(files) != 0) {
        std::cerr << folder.string() << ": cannot write the track files into it\n";
        return 1;
    }
    std::cerr << "wrote " << tracks.size() << " track files to " << folder.string() << "\n";
    return 0;
}

int dump(const std::vector<fs::path>& args) {
    std::vector<fs::path> files;
    for (const fs::path& arg : args) {
        std::error_code ec;
        if (!fs::is_directory(arg, ec)) {
            files.push_back(arg);
            continue;
        }
        for (const auto& entry : fs::directory_iterator(arg, ec))
            if (entry.is_regular_file() && !run_dir::track_name(entry.path()).empty()) files.push_back(entry.path());
        if (ec) {
            std::cerr << arg.string() << ": cannot list\n";
            return 1;
        }
    }
    std::vector<SyncTrack> tracks;
    for (const fs::path& file : files) {
        SyncTrack track;
        std::string error;
        if (!run_dir::read_track_file(file, &track, &error)) {
            std::cerr << file.string() << ": " << error << "\n";
            return 1;
        }
        tracks.push_back(std::move(track));
    }
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const SyncTrack& a, const SyncTrack& b) { return a.name < b.name; });
    std::cout << SyncTimeline::format(tracks);
    return std::cout.flush() ? 0 : 1;
}

const ProductionRow* production_named(const std::string& name) {
    const ProductionRow* row = find_production(name);
    if (!row) std::cerr << "synctimeline: no production named " << name << "\n";
    return row;
}

int production_tracks(const std::string& name) {
    const ProductionRow* row = production_named(name);
    if (!row) return 1;
    const SceneList& scenes = *production_scene_list(row->id);
    std::string classes;
    for (const SceneEntry& scene : scenes) classes += (classes.empty() ? "" : ", ") + std::string(scene.class_name);
    std::cout << "# The sync tracks of " << name << ", in the order they are registered: the scene manager's\n"
              << "# own, then those of its scenes (" << (classes.empty() ? "none" : classes) << ").\n";
    // A class that is not part of the program has no table to read: the
    // production cannot be played yet, and its tracks are not known.
    const std::string missing = missing_scene_classes(scenes);
    if (!missing.empty()) std::cout << "# Not part of the program yet, their tracks unknown: " << missing << "\n";
    for (const std::string& track : production_track_names(scenes)) std::cout << track << "\n";
    return std::cout.flush() ? 0 : 1;
}

// The registered tracks, in order, each with the timeline's keys; the
// timeline read as `compile` reads it.
int layout(const std::string& source, const std::string& run, const std::string& name) {
    const ProductionRow* row = production_named(name);
    if (!row) return 1;
    run_dir::Layout plan{source, run, {}};
    for (const std::string& track : production_track_names(*production_scene_list(row->id)))
        plan.tracks.push_back(SyncTrack{track, {}});

    const fs::path timeline = fs::path(source) / "data" / "productions" / name / "timeline.txt";
    std::error_code ec;
    if (fs::exists(timeline, ec)) {
        std::string text, error;
        std::vector<SyncTrack> keyed;
        if (!read_file(timeline, &text)) {
            std::cerr << timeline.string() << ": cannot read\n";
            return 1;
        }
        if (!SyncTimeline::parse(text, &keyed, &error)) {
            std::cerr << timeline.string() << ": " << error << "\n";
            return 1;
        }
        for (SyncTrack& track : keyed) {
            auto registered = std::find_if(plan.tracks.begin(), plan.tracks.end(),
                                           [&](const SyncTrack& t) { return t.name == track.name; });
            if (registered == plan.tracks.end()) {
                std::cerr << timeline.string() << ": track " << track.name
                          << " is registered neither by the scenes of " << name
                          << " nor by the scene manager (`synctimeline tracks " << name << "` lists those that are)\n";
                return 1;
            }
            registered->keys = std::move(track.keys);
        }
    }
    return run_dir::lay_out(plan, std::cout, std::cerr);
}

// A first look that finds nothing new is the last, and silent; one that
// finds a save hands over to keep_saves, which looks again, keeps it and
// says when it last looked.
int keep_saves_quietly(const std::string& run) {
    const fs::path data = fs::path(run) / "data";
    std::vector<SyncTrack> written;
    if (!run_dir::read_record((data / run_dir::kRecordName).string(), &written) ||
        !run_dir::holds_more_than(data / "sync_tracker", run_dir::written_files(written)))
        return 0;
    return run_dir::keep_saves(run, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "compile") return compile(args[1], args[2]);
    if (args.size() >= 2 && args[0] == "dump") return dump(std::vector<fs::path>(args.begin() + 1, args.end()));
    if (args.size() == 1 && args[0] == "frame-tracks") {
        for (const std::string& name : manager_track_names()) std::cout << name << "\n";
        return std::cout.flush() ? 0 : 1;
    }
    if (args.size() == 2 && args[0] == "tracks") return production_tracks(args[1]);
    if (args.size() == 4 && args[0] == "layout") return layout(args[1], args[2], args[3]);
    if (args.size() == 2 && args[0] == "keep-saves") return run_dir::keep_saves(args[1], std::cout, std::cerr);
    if (args.size() == 3 && args[0] == "keep-saves" && args[1] == "--quiet") return keep_saves_quietly(args[2]);
    return usage();
}
