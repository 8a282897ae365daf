// A RIFF AVI 1.0 file writer: the little of an AVI file library that the
// recorder needs. Streams are numbered in the order they are created; their
// data chunks ("00db" for video, "01wb" for audio, ...) are appended to the
// 'movi' list as they come.
//
// The file plays from its first chunk to its last, however it ends: its
// headers are written when it is created and brought up to date after every
// chunk (streams, formats, counts and sizes), so a file cut off anywhere (the
// process killed, the power cut) holds a header list and a 'movi' list that
// describe every chunk written whole before the cut, and nothing after it.
// Closing the file adds the 'idx1' index and writes the headers once more,
// now saying the file has its index. A close that cannot write the index
// leaves out chunks only where that makes the room the index needs, and
// otherwise leaves the file as its last chunk left it: players read it
// without the index.
//
// Layout of a closed file:
//   RIFF 'AVI ' { LIST 'hdrl' { avih, LIST 'strl' { strh, strf, strn } ... },
//                 JUNK (filler up to the fixed start of the movie data),
//                 LIST 'movi' { chunks }, idx1 }
// A file cut off is the same without the index, and possibly with part of
// a chunk after the 'movi' list, outside the RIFF size. The header list
// sits in fixed space at the start, since a stream may be added after the
// first chunks were written.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr uint32_t make_fourcc(const char (&s)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

// What a stream header ('strh') says; fields not listed here are written as 0.
struct AviStreamInfo {
    uint32_t type = 0;             // "vids" or "auds"
    uint32_t handler = 0;          // codec four-character code, 0 for none
    uint32_t scale = 1;            // rate / scale = samples per second
    uint32_t rate = 0;
    uint32_t suggested_buffer_size = 0;
    uint32_t sample_size = 0;      // 0: one chunk is one sample (video)
    uint16_t frame_width = 0;      // frame rectangle (0, 0, width, height)
    uint16_t frame_height = 0;
    std::string name;              // 'strn'
};

class AviFile {
public:
    // Bytes before the movie data: the header list and its filler.
    static constexpr uint32_t header_space = 4096;
    // Index entry flag for chunks that decode on their own.
    static constexpr uint32_t keyframe_flag = 0x10;

    AviFile() = default;
    ~AviFile();  // closes (finishes) the file
    AviFile(const AviFile&) = delete;
    AviFile& operator=(const AviFile&) = delete;

    // Creates the file, which must not exist yet, and reserves its header
    // space. False when it cannot be created (error() says why), or this
    // object already has a file open; a file created whose header space
    // could not be written, or that the system cannot identify (fstat
    // fails), is removed again.
    //
    // The file is this object's only while its path leads to it: one moved
    // away, removed or replaced by another process while it is written
    // fails the writing (lost() then says so), and is never removed by name
    // again, since what has the name now is somebody else's.
    bool create(const std::string& path);
    bool is_open() const { return fd_ >= 0; }

    // Adds a stream; returns its number, or -1 without an open file.
    int create_stream(const AviStreamInfo& info);
    // Replaces the stream's header fields (e.g. once its frame size is known).
    bool set_stream_info(int stream, const AviStreamInfo& info);
    // Sets the stream's format record ('strf'): a BITMAPINFOHEADER for video,
    // a WAVEFORMATEX for audio.
    bool set_format(int stream, const std::vector<uint8_t>& format);

    // Appends one data chunk holding `samples` samples of the stream, and
    // brings the headers up to date with it. Returns the data bytes written,
    // 0 on failure (no file, unknown stream, I/O error, or a chunk that would
    // take the file past the 4 GiB that RIFF sizes hold). After an I/O error
    // (a full disk, a file-size limit) the file is cut back to the chunks
    // written whole and takes no more chunks; headers that could not be
    // brought up to date fail it the same way, the chunk kept. A file no
    // longer under its path (looked for with the first chunk, then once a
    // second) fails it too, the chunk kept.
    size_t write(int stream, const void* data, size_t bytes, uint32_t samples);

    // The system's reason for the first failed write of this file (the
    // index's, when that was the first), "" if none, or for a file that
    // could not be created.
    const std::string& error() const { return error_; }
    // What failed first in the last close (the index's write, the
    // headers', the file found moved away, ...), "" if nothing: after a
    // write that failed before it, error() keeps that write's reason.
    const std::string& close_error() const { return close_error_; }
    // Whether the file was found no longer under its path (error() then
    // says so): its chunks are wherever it went, or nowhere.
    bool lost() const { return lost_; }

    // Samples of the stream in the file: written so far, or, after close,
    // what the finished file plays (what its headers count, all of which it
    // holds). 0 for an unknown stream.
    uint32_t length(int stream) const;

    // How a close left the file.
    enum class Closed {
        // Finished: its index, headers and sizes written (also the answer
        // when no file is open).
        Indexed,
        // Finished with its index, without its last chunks: the index could
        // not be written for want of room (a full disk or quota, a file-size
        // limit), and leaving out as many chunks as it takes made that room.
        LastChunksLeftOut,
        // Left without its index, which could not be written: its chunks
        // and headers as its last chunk left them, so it plays every chunk
        // they count (players read the chunks in order).
        WithoutIndex,
        // Its headers could not be written, it is no longer under its path,
        // or the system could not close it (error() says which).
        Unfinished,
    };

    // Finishes the file: index, headers, sizes; after a failed write, of the
    // chunks written whole, so the file still plays. When the index cannot
    // be written for want of room (ENOSPC, EFBIG, EDQUOT), as many of the
    // last chunks as the index of those before them needs are left out,
    // once, and the index is tried again; where that does not help either
    // (a file system whose cut frees nothing) they go back. The headers stop
    // counting those chunks before any is cut, so a file system that takes
    // no write at all by then keeps every chunk. Other errors (EIO, ESTALE
    // of a mount gone bad) leave out no chunk. Either way the file is then
    // left without its index, as its last chunk left it (or, should the
    // chunks left out not all go back, with headers that count those that
    // did, where a write can still say so); so is one that would keep no
    // video chunk. At every step the headers count no chunk the file does
    // not hold, and length() then says what it plays. The file holds every
    // chunk handed to it when the close answers Indexed and error() is "";
    // otherwise error() says why not: a failed write, or the first thing
    // that failed in the close (close_error()). The object can then create
    // another file.
    Closed close();

    // Closes the file and deletes it, unfinished: only while its path still
    // leads to it.
    void discard();

    // The call that writes bytes at a place in a file: the system's
    // pwritev(2), unless a test puts another in its place (a disk that
    // fails the index, a mount gone bad); nullptr puts the system's back.
    using WriteCall = ssize_t (*)(int fd, const iovec* pieces, int count, off_t at);
    static void set_write_call(WriteCall call);

private:
    struct Stream {
        AviStreamInfo info;
        std::vector<uint8_t> format;
        uint32_t chunk_id = 0;
        uint32_t length = 0;       // samples written
        uint32_t largest_chunk = 0;
    };
    struct IndexEntry {
        uint32_t chunk_id, flags, offset, size;
        int stream;
        uint32_t samples;
    };

    // Whether the 'idx1' index follows the movie data.
    enum class Index { None, Written };
    // Whether the path leads to the file created: Unknown when the system
    // cannot say (a network file system that does not answer).
    enum class Named { Yes, No, Unknown };

    // What a write at a place wrote: its bytes, and the system's error
    // number when it stopped short (-1: it wrote nothing, without one).
    struct Written {
        size_t bytes = 0;
        int error = 0;
    };

    bool has_stream(int stream) const;
    // Keeps the first reason; the file takes no more writes.
    void fail(const std::string& reason);
    void fail_with(int error);
    // Cuts the file back to `size` bytes and appends from there.
    bool cut_to(uint64_t size);
    bool put_index();
    // What became of a file whose index could not be written, its movie
    // data ending at `movi_end`.
    Closed close_without_index(uint64_t movi_end);
    // Leaves out the last chunks that make room for the index, once, and
    // writes it and the headers (LastChunksLeftOut); where that fails too,
    // puts those chunks back (WithoutIndex).
    Closed make_room_for_index(uint64_t movi_end);
    // The streams' lengths and the index: those of the first `first` chunks.
    void count_only(const std::vector<IndexEntry>& chunks, size_t first);
    // Leaves the file without its index, holding the first `kept` chunks,
    // which end at `kept_end`, and counting those its headers count.
    Closed leave_without_index(const std::vector<IndexEntry>& chunks, size_t kept, uint64_t kept_end);
    // The space at the start of the file, filled in; empty when the header
    // list does not fit in it.
    std::vector<uint8_t> header_bytes(uint32_t riff_size, uint32_t movi_size, Index index) const;
    // Writes the headers over the start of the file, for a 'movi' list that
    // ends at `movi_end`, and a file that ends there (Index::None) or where
    // it ends now (after its index).
    bool put_headers(uint64_t movi_end, Index index);
    Named path_names_file() const;
    // With the first chunk, then once a second: has the disk start writing
    // the file, and fails it when it is no longer under its path.
    bool check_now_and_then();
    // Appends the pieces in one system call where the system allows.
    bool put(const void* a, size_t a_bytes, const void* b = nullptr, size_t b_bytes = 0,
             const void* c = nullptr, size_t c_bytes = 0);
    // Writes the pieces at `at`, through the write call, however many calls
    // it takes.
    Written write_at(uint64_t at, iovec* pieces, int count) const;
    // Reads `bytes` bytes at `at`; false when the system cannot.
    bool read_at(uint64_t at, uint8_t* into, size_t bytes) const;

    int fd_ = -1;
    std::string path_;
    uint64_t device_ = 0, inode_ = 0;  // of the file created
    bool failed_ = false;
    bool lost_ = false;
    std::string error_;
    std::string close_error_;
    int write_error_ = 0;  // the system's error number of the last failed append
    uint64_t end_ = 0;  // file size so far
    int64_t last_push_ms_ = 0;  // when the disk was last told to write the file
    std::vector<Stream> streams_;
    std::vector<IndexEntry> index_;
    // Chunks (the first of the index) that the headers last written count. A
    // header write that fails is taken to leave them as they were: one write
    // of a block at the file's start, over bytes the file has.
    size_t counted_ = 0;
};

}  // namespace platform
