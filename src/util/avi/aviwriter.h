// Records the show into AVI files: one video stream of uncompressed 24-bit
// frames and one 16-bit PCM audio stream. A recording named "title.avi" is
// written as "title.01.avi", "title.02.avi", ...: once a part holds
// `default_split_limit` bytes of frames and sound, the next frame starts the
// next part, so no part reaches the 2 GiB that plain AVI files can address.
//
// Frames are bottom-up rows of blue-green-red pixels, each row padded to a
// multiple of 4 bytes (`frame_stride`), exactly as glReadPixels packs them with
// the default pack alignment and as the file stores them.
//
// A recording starts by moving the parts of an earlier one under the same
// names aside, into a folder of their own, so that a shorter recording never
// sits beside an older one's later parts. While it runs it holds a lock in
// its folder (".name.avi.lock"): a second recording of the same name there,
// in this process or another, is refused before it moves or writes anything.
// On a file system that cannot lock, nothing is moved aside, since those
// parts may be another's being written: a recording that finds parts under
// its names is refused instead. A part is only ever created new, never over
// a file that exists, and only removed (one without a frame) while its name
// still leads to it; a part that another process moves away, removes or
// replaces while it is written fails the recording.
//
// Every operation takes the writer's re-entrant lock. Operations report
// failure by their result; the writer never ends the run itself. A part
// plays from its first frame to the last one written whatever ends the run:
// its headers are kept up to date with every frame and sound written, so a
// process killed (SIGKILL, the out-of-memory killer) leaves parts that play
// every frame written whole. An ending the run sees (a fatal error, an exit,
// the fatal layer's exit hooks) finishes the part being written, with its
// index (see close for one whose index cannot be written), and lets the
// lock go. A part that holds no frame is not kept: it
// has no video format, and no player reads it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "util/music/music.h"

class AVIWriter {
public:
    static constexpr uint64_t default_split_limit = 0x70800000;

    AVIWriter();
    ~AVIWriter();
    AVIWriter(const AVIWriter&) = delete;
    AVIWriter& operator=(const AVIWriter&) = delete;

    // Starts a recording. `codec` is a four-character code: 0 means
    // uncompressed, -1 means "let the user choose", which is answered with
    // uncompressed without asking since that is the one codec we write.
    // Other codecs fail. `quality` is kept for the codec. Another recording
    // of the name in its folder, live in any process, fails it, and so does
    // anything but a regular file under the lock file's name. Parts of an
    // earlier recording under the names this one writes ("name.01.avi", ...)
    // are first moved, all of them, into a new folder beside them named for
    // when they were last written ("name 2024-05-01 12-30-05"), and a console
    // line says where; when they cannot be, nothing is recorded. On a file
    // system that cannot lock, it records without the lock and says so on
    // the console; parts found under its names then fail it, left as they
    // are.
    bool open(const char* name, float fps, int codec, int quality);
    // Why the last open failed: another recording of the name is being
    // written in its folder ("another recording of name is being written in
    // /the/folder"), something other than a regular file has the lock file's
    // name ("folder/.name.avi.lock: is a FIFO, not a regular file"), a part
    // is found under its names without a lock to move it aside (the part's
    // name, and why), or its part could not be created or an earlier
    // recording moved aside (the file's name and the system's reason); ""
    // for other failures.
    const std::string& open_error() const;
    // Why the recording failed, the first failure since open: a frame or
    // sound write, a part that could not be finished with every frame
    // handed to it, or one that another process moved away, removed or
    // replaced. The part's file name and the reason (the system's, for a
    // failed write); "" when nothing failed.
    const std::string& write_error() const;
    // The frame size; ignored once the first frame has set the format.
    void set_size(int width, int height);
    // The format of the sound that `write_audio` receives.
    void set_audio_format(const WaveFormat& format);
    // One frame of `frame_bytes()` bytes.
    bool write_video_frame(const void* frame);
    // `count` sample frames of the audio format. A count of 0 writes nothing
    // and fails.
    bool write_audio(const void* data, int count);
    // Finishes the part being written and ends the recording. False when
    // the part could not be finished with every frame and sound written to
    // it (write_error says why). A part whose index cannot be written still
    // plays: for want of room (a full disk or quota, a file-size limit) it
    // is finished without its last chunks where leaving them out makes the
    // room, and otherwise it is left without its index, with every frame
    // written to it (on a disk that takes some writes and not others, those
    // of the chunks that went back); a console line says which, and how
    // many frames it plays, also after a failed write, whose own line
    // named the frames written whole before it.
    bool close();
    // The process that opened the recording (0 before open): only it
    // finishes the recording's part when a run ends.
    pid_t recording_process() const;

    // The name of the part being written ("title.02.avi"), "" before open.
    std::string current_file() const;

    // Bytes of one padded row, and of one frame, at the current size.
    static size_t frame_stride(int width);
    size_t frame_bytes() const;

    // The bytes after which a part is split (tests use small limits).
    void set_split_limit(uint64_t bytes);

    // "name.avi" -> "name" (at most 259 characters; only a dot after the last
    // '/' or '\' starts an extension), and the file name of a part.
    static std::string base_name(const std::string& name);
    static std::string part_name(const std::string& base, int part);

private:
    struct State;

    bool open_part();
    bool set_frame_format();
    bool create_audio_stream();
    // Finishes the part (see close); false when it could not be finished
    // whole. A part without a frame is deleted instead.
    bool release_streams();
    // Keeps the reason of a failed write (the first since open); false.
    bool fail_write(const std::string& reason);
    // A chunk the file did not take: logs the system's reason once a part.
    bool write_failed();

    int width = 0;
    int height = 0;
    int frame_index = 0;     // frames written to the current part
    int audio_position = 0;  // sample frames written to the current part
    int block_size = 0;      // bytes per audio sample frame
    float fps = 0.0f;
    std::unique_ptr<State> state;
};
