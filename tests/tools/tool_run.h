// Runs one of the built data tools with arguments and collects what it
// printed and its exit status; writes stand-ins for the commands a tool
// script calls; lists what a run directory's layouts kept.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/e2e_display.h"
#include "support/test_support.h"

namespace tool_run {

struct ToolRun {
    int status;
    std::string out;
};

// `redirect` is appended to the command line (for example "2>&1" to read
// the error output too, "2>/dev/null" to drop it).
inline ToolRun run_tool(const std::string& tool, const std::string& args, const std::string& redirect) {
    std::string command = test_support::binary_path("tools/" + tool) + " " + args + " " + redirect;
    test_support::CommandResult result = test_support::run_command(command);
    return {result.status, result.output};
}

// A bash script at `path` that runs `body`, executable: a stand-in for a
// command a script under test calls.
inline void write_script(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/bash\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}

// What layouts kept in the run directory `run`: the "sync_tracker <time>"
// folders, and with `texts` the texts beside them too, by name, sorted.
inline std::vector<std::string> kept_in(const std::string& run, bool texts = false) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(run))
        if (entry.path().filename().string().rfind("sync_tracker ", 0) == 0 && (texts || entry.is_directory()))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The moment a build's last look at a track folder was made, as the line
// that ends `said` gives it ("2026-12-12 10:14:22.917"), the folder named as
// that line names it (`quoted_tracks`): "" when `said` ends otherwise.
inline std::string last_look(const std::string& said, const std::string& quoted_tracks) {
    const std::string head = quoted_tracks + " last looked at ",
                      tail = ": a save that ends after that is kept by the next build\n";
    const size_t moment = std::string("2026-12-12 10:14:22.917").size(), line = head.size() + moment + tail.size();
    if (said.size() < line) return "";
    const size_t at = said.size() - line;
    if ((at > 0 && said[at - 1] != '\n') || said.compare(at, head.size(), head) != 0 ||
        said.compare(said.size() - tail.size(), tail.size(), tail) != 0)
        return "";
    return said.substr(at + head.size(), moment);
}

}  // namespace tool_run
