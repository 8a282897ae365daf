// The sync device: the run's sync tracks, opened by name, with their keys
// read from track files (player mode) or received from the sync-tracker
// editor over TCP (client mode, see syncclient.cpp), and written back to
// track files when the editor or shut-down asks for it (the editor's saves
// on a thread of their own, syncsaver.h).
//
// sync.cpp holds the tracks, the track files and player mode; syncclient.cpp
// the editor connection and the device's client mode (and, as the device
// holds a connection attempt, its constructor and destructor). The client
// builds on this header, never the other way.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/music/synctrack.h"

class SyncConnectAttempt;
class SyncSaver;

// How the device reads track files in player mode (fopen/fread/fclose-like;
// `read` returns what it copied).
struct SyncIoCallbacks {
    void* (*open)(const char* path, const char* mode);
    size_t (*read)(void* destination, size_t size, size_t count, void* handle);
    int (*close)(void* handle);
};

// The calls that put a track file's bytes on the disk: the system's write(2)
// and fsync(2), unless a test puts others in their place (a full disk, a
// mount gone bad).
struct SyncFileCalls {
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*sync)(int fd);
};

// What the editor's commands do to the music clock; every entry may be null.
struct SyncCallbacks {
    void (*pause)(void* opaque, int32_t flag);
    void (*set_row)(void* opaque, int32_t row);
    int32_t (*is_playing)(void* opaque);
};

// Command codes of the wire protocol.
namespace SyncCmd {
enum : uint8_t { PutKey = 0, RemoveKey = 1, RequestTrack = 2, Row = 3, Pause = 4, SaveAll = 5 };
}

// The length on the wire of each command the editor sends, its code byte
// included.
namespace SyncCmdSize {
enum : size_t { PutKey = 14, RemoveKey = 9, Row = 5, Pause = 2, SaveAll = 1 };
}

// How long the editor may take to answer the greeting, to send the rest of a
// command it began or to take what the client sends, before the connection
// counts as lost.
constexpr int kSyncSocketTimeoutMs = 5000;

// How long a frame that reconnects waits for the editor: an editor that is
// running answers well within it, so the connection is back in the same
// frame, and a silent one costs it once per attempt.
constexpr int kSyncReconnectWaitMs = 100;

// How much of the editor's data one poll takes: about 4,700 new keys.
constexpr size_t kSyncPollBudgetBytes = 64 * 1024;
// So the most key edits one poll applies: a budget of removals, the shortest
// key command, one of them completing a command the poll before cut short.
constexpr size_t kSyncPollBudgetKeys =
    (kSyncPollBudgetBytes + SyncCmdSize::RemoveKey - 1) / SyncCmdSize::RemoveKey;

// What the editor connection has cost so far, counted where the work is
// done: what a frame spends on the editor, in units that do not depend on
// the machine (the tests read it around each update).
struct SyncWork {
    uint64_t bytes_received = 0;  // taken from the socket
    uint64_t commands = 0;        // editor commands applied
    uint64_t key_edits = 0;       // of them, keys put or removed
    // How long the calls let the socket hold them at most, in all: only a
    // connection attempt waits, at most the wait it is given; a poll never
    // does.
    int64_t wait_ms = 0;
};

class SyncDevice {
public:
    // A device in player mode (client_mode 0) or client mode, reading track
    // files from `base` + "_" + name + ".track" with the standard library.
    static std::unique_ptr<SyncDevice> create(const std::string& base, int client_mode);
    ~SyncDevice();
    SyncDevice(const SyncDevice&) = delete;
    SyncDevice& operator=(const SyncDevice&) = delete;

    void set_io_callbacks(const SyncIoCallbacks& callbacks);

    // The track of that name, opened and fetched on first use, reading
    // `default_value` whenever it has no keys. In player mode a new track
    // that has no keys after the fetch gets one Step key {0, default}; in
    // client mode it holds the editor's keys alone. A failed fetch gives
    // null (the track stays listed, without keys).
    SyncTrack* open_track(const std::string& name, float default_value);
    int find_track(const std::string& name) const;

    // Player mode: reads the track file (a missing or empty file gives -1; a
    // file too short for its key count ends the run). Client mode: requests
    // the track from the editor.
    int fetch_track(SyncTrack& track);

    static std::string track_path(const std::string& base, const std::string& name);

    // Client mode: writes every track's file, stopping at the first failure
    // (-1), once the editor's save under way has ended (a save waiting
    // behind it is dropped: this one writes newer keys). Player mode writes
    // nothing and returns 0.
    int save_all();
    // Client mode: the save of every track's file that the editor asks for,
    // made of the keys as they are now on the device's own thread
    // (syncsaver.h), while the show goes on; returns at once. Player mode
    // does nothing.
    void start_save_all();
    // Returns once the editor's save under way has ended; a save that waits
    // behind it is made first or dropped.
    enum class WaitingSave { Made, Dropped };
    void wait_for_editor_saves(WaitingSave waiting);
    // A track file's path and the bytes a save writes there.
    struct FileToSave {
        std::string path;
        std::vector<uint8_t> bytes;
    };
    // What a save of every track writes as the tracks stand now, in the
    // tracks' order.
    std::vector<FileToSave> files_to_save() const;
    // What a save writes for `track` into the folder of `base` (as
    // `track_path` names the file).
    static FileToSave file_to_save(const std::string& base, const SyncTrack& track);
    // Writes each file as `save_track_file` does, in order, stopping at the
    // first failure (-1), and then flushes each folder it renamed a file
    // into (or removed one from), once, so that the save survives a power
    // cut once it has ended; a flush that fails fails the save.
    static int save_track_files(const std::vector<FileToSave>& files);
    // Writes the track's file whole under another name in its folder (the
    // file's name, kUnfinishedMark and six letters or digits), flushed to the
    // disk, and then renames that over the file: whatever ends a save (a
    // stop, a kill, a power cut), the file holds its old bytes or its new
    // ones, whole. One ended before the rename leaves the unfinished file
    // beside it. A failed write removes what it wrote and leaves the old file
    // as it was: -1. The unfinished file and the rename are in the folder
    // that had the path as the file was begun, also when a build swaps
    // another track folder in meanwhile; a folder that went meanwhile is
    // looked up again.
    //
    // What the file was, it stays. A link (and a chain of them) is followed
    // and its target saved, the unfinished file beside the target; a link
    // whose target is missing gets it. The new file takes the old one's mode
    // and, where the process may set them, its owner and group; where the
    // group stays the saver's, its permissions become those of all others. A
    // file with other names (hard links) is written in place once its new
    // bytes are whole beside it, which a save cut short there leaves; a write
    // in place that fails puts the old bytes back, or, where it cannot,
    // leaves the new ones beside it. Refused (-1, nothing written): a file
    // the process may not write, one in a folder it may not write, anything
    // but a file at the path (a folder, a device). The folder is flushed
    // too, as save_track_files does.
    static int save_track_file(const std::string& path, const std::vector<uint8_t>& bytes);
    // The track's keys, encoded, saved as above.
    static int save_track_file(const SyncTrack& track, const std::string& path);
    // What comes between a track file's name and the unfinished file's six
    // letters or digits: kUnfinishedMark, or, where the name with it would
    // be longer than the folder takes, kUnfinishedCutMark after the
    // beginning of the name that fits.
    static constexpr char kUnfinishedMark[] = ".unfinished-";
    static constexpr char kUnfinishedCutMark[] = ".unfinished~";
    // How much of its track file's name an unfinished file's name holds.
    enum class UnfinishedName { Whole, Beginning };
    // How many unfinished files the saves have made and not yet renamed or
    // removed, now: what a stop signal's handler reads to say whether a save
    // it cuts leaves one.
    static const std::atomic<int>& unfinished_files();
    // The track file ("_bpm.track") whose save's unfinished file is named
    // `file_name` ("_bpm.track.unfinished-Ab3dE9"), or the beginning of its
    // name where the unfinished file's has only that (`holds` says which);
    // "" for any other name, every track file's included.
    static std::string track_file_of_unfinished(const std::string& file_name, UnfinishedName* holds = nullptr);
    // Tests: the calls that a save writes and flushes with; {} puts the
    // system's back. Set while no save is under way (the editor's saves run
    // on a thread of their own).
    static void set_file_calls(const SyncFileCalls& calls);
    // Creates every folder of `base` up to its last "/"; -1 when one cannot
    // be created or exists as something else.
    static int make_base_dirs(const std::string& base);
    void free_tracks();

    // The editor connection (syncclient.cpp). Both return 0 at once in player
    // mode.
    //
    // `connect` drops the current connection and connects again: 0 once the
    // editor answered the greeting and every track is requested, -1
    // otherwise. A new connection waits at most `wait_ms` for the editor
    // (the frame loop passes kSyncReconnectWaitMs). One still under way when
    // the wait ends is kept, and later calls go on with it without waiting
    // rather than starting over, until the editor has had `stall_limit_ms` to
    // answer; tracks opened meanwhile are requested once it is made.
    //
    // `poll` never waits for the editor: it takes what has arrived (at most
    // kSyncPollBudgetBytes a frame, so a flood of commands is spread over
    // frames), applies the whole commands in order and keeps a command cut
    // short for the next frames; a command that stays incomplete for
    // `stall_limit_ms` drops the connection. What the client sends (track
    // requests, rows) goes out as far as the editor takes it and the rest in
    // later frames; an editor that leaves some of it untaken for
    // `stall_limit_ms` is dropped as well.
    int connect(const std::string& host, int port, int wait_ms = kSyncSocketTimeoutMs);
    int poll(int32_t row, const SyncCallbacks* callbacks, void* opaque);

    std::string base;
    std::vector<std::unique_ptr<SyncTrack>> tracks;  // index = number on the wire
    int32_t last_row = -1;
    int socket = -1;
    SyncIoCallbacks io;
    int client_mode = 0;
    int stall_limit_ms = kSyncSocketTimeoutMs;
    std::vector<uint8_t> inbox;   // received bytes of a command not yet whole
    std::vector<uint8_t> outbox;  // bytes the editor has not taken yet
    SyncWork work;

private:
    SyncDevice();
    int fetch_track_file(SyncTrack& track);
    int request_track(const SyncTrack& track);
    // Applies the whole commands at the front of `inbox` and removes them; -1
    // (disconnected) on a command that breaks the protocol.
    int apply_commands(const SyncCallbacks* callbacks, void* opaque);
    int disconnect();
    // Queues a message and sends what the editor takes; -1 (disconnected)
    // when the connection failed or the editor stopped reading.
    int send(const std::vector<uint8_t>& m);
    int flush();

    int64_t partial_since_ms = 0;  // when the incomplete command in `inbox` began
    int64_t outbox_since_ms = 0;   // since when `outbox` has not been empty
    std::unique_ptr<SyncConnectAttempt> attempt;  // a connection under way
    std::unique_ptr<SyncSaver> saver_;  // the editor's saves, once it asked for one
};

// The handle of the archive callbacks: a whole file from the data layer.
struct ArchiveReader {
    char* data = nullptr;
    int32_t size = 0;
    int32_t position = 0;
};

// Track files through DataFile::load, so they come from the archive or the
// disk as the data mode says. `archive_io_read` returns bytes, not elements.
void* archive_io_open(const char* path, const char* mode);
size_t archive_io_read(void* destination, size_t size, size_t count, void* handle);
int archive_io_close(void* handle);
