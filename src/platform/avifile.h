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
// now saying the file has its index.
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
    // could not be written is removed again.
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

    // The system's reason for the first failed write of this file, "" if
    // none, or for a file that could not be created.
    const std::string& error() const { return error_; }
    // Whether the file was found no longer under its path (error() then
    // says so): its chunks are wherever it went, or nowhere.
    bool lost() const { return lost_; }

    // Samples of the stream in the file: written so far, or, after close,
    // what the finished file holds. 0 for an unknown stream.
    uint32_t length(int stream) const;

    // Finishes the file: index, headers, sizes; after a failed write, of the
    // chunks written whole, so the file still plays. When the index does not
    // fit (the disk fills, or the file-size limit falls, inside it), the last
    // chunks are left out to make room for it. False when the file could not
    // be finished with every chunk handed to it: a failed write, chunks left
    // out, headers that could not be written, or a file no longer under its
    // path (error() says why). The object can then create another file.
    bool close();
    // Whether the last close finished the file, whatever failed before: its
    // index, headers and sizes written, so it plays.
    bool finished() const { return finished_; }

    // Closes the file and deletes it, unfinished: only while its path still
    // leads to it.
    void discard();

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

    bool has_stream(int stream) const;
    // Keeps the first reason; the file takes no more writes.
    void fail(const std::string& reason);
    // Cuts the file back to `size` bytes and appends from there.
    bool cut_to(uint64_t size);
    bool put_index();
    // The space at the start of the file, filled in; empty when the header
    // list does not fit in it.
    std::vector<uint8_t> header_bytes(uint32_t riff_size, uint32_t movi_size, Index index) const;
    // Writes the headers over the start of the file, for a 'movi' list that
    // ends at `movi_end` and a file that ends where it ends now.
    bool put_headers(uint64_t movi_end, Index index);
    Named path_names_file() const;
    // With the first chunk, then once a second: has the disk start writing
    // the file, and fails it when it is no longer under its path.
    bool check_now_and_then();
    // Appends the pieces in one system call where the system allows.
    bool put(const void* a, size_t a_bytes, const void* b = nullptr, size_t b_bytes = 0,
             const void* c = nullptr, size_t c_bytes = 0);

    int fd_ = -1;
    std::string path_;
    uint64_t device_ = 0, inode_ = 0;  // of the file created
    bool failed_ = false;
    bool lost_ = false;
    bool finished_ = false;
    std::string error_;
    uint64_t end_ = 0;  // file size so far
    int64_t last_push_ms_ = 0;  // when the disk was last told to write the file
    std::vector<Stream> streams_;
    std::vector<IndexEntry> index_;
};

}  // namespace platform
