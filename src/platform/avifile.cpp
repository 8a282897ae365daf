#include "platform/avifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <limits>

namespace platform {
namespace {

constexpr uint32_t AVIF_HASINDEX = 0x10;
constexpr uint32_t AVIF_ISINTERLEAVED = 0x100;
constexpr uint64_t largest_file = std::numeric_limits<uint32_t>::max();
// Why a file no longer under its path failed.
constexpr const char* lost_reason = "moved away, removed or replaced while it was being written";

// Little-endian bytes of RIFF headers.
class Bytes {
public:
    void u16(uint32_t v) {
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void fourcc(const char (&s)[5]) { u32(make_fourcc(s)); }
    void raw(const uint8_t* data, size_t n) { out_.insert(out_.end(), data, data + n); }
    // Opens a chunk (or a list when `list_type` is given) whose size is
    // filled in by `end`.
    size_t begin(const char (&id)[5], uint32_t list_type = 0) {
        fourcc(id);
        size_t at = out_.size();
        u32(0);
        if (list_type) u32(list_type);
        return at;
    }
    void end(size_t at) {
        uint32_t size = static_cast<uint32_t>(out_.size() - at - 4);
        for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<uint8_t>(size >> (8 * i));
        if (size % 2) out_.push_back(0);  // chunks start on even offsets
    }
    size_t size() const { return out_.size(); }
    std::vector<uint8_t>& data() { return out_; }

private:
    std::vector<uint8_t> out_;
};

AviFile::WriteCall& write_call() {
    static AviFile::WriteCall call = ::pwritev;
    return call;
}

// Bytes of an 'idx1' index of `entries` chunks, with its chunk header.
uint64_t index_bytes(size_t entries) { return 8 + 16 * static_cast<uint64_t>(entries); }

uint32_t chunk_id_for(size_t stream, uint32_t type) {
    const char* suffix = type == make_fourcc("auds") ? "wb" : "db";
    char id[5] = {static_cast<char>('0' + stream / 10 % 10), static_cast<char>('0' + stream % 10),
                  suffix[0], suffix[1], 0};
    return make_fourcc(id);
}

}  // namespace

void AviFile::set_write_call(WriteCall call) { write_call() = call ? call : ::pwritev; }

AviFile::~AviFile() { close(); }

bool AviFile::create(const std::string& path) {
    if (fd_ >= 0) return false;
    // Only a new file: this one never writes over a file of anybody's, and
    // the one it could not start can be removed. Read as well as written: a
    // close that leaves out chunks to make room for the index keeps their
    // bytes, to put them back should that not help.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    struct stat created {};
    if (::fstat(fd_, &created) != 0) {
        // Without the file's identity every later look at its path would
        // find another file there, "moved away": a file that cannot be told
        // from another is not started. Made new by this call a moment ago,
        // it goes by its name, the one thing there is to know it by.
        error_ = std::strerror(errno);
        ::unlink(path.c_str());
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    device_ = created.st_dev;
    inode_ = created.st_ino;
    path_ = path;
    failed_ = false;
    lost_ = false;
    error_.clear();
    close_error_.clear();
    write_error_ = 0;
    end_ = 0;
    counted_ = 0;
    streams_.clear();
    index_.clear();
    last_push_ms_ = 0;
    // The headers come first, describing a file of no chunks yet: from here
    // on the file is one that players open, whenever it is cut off.
    const std::vector<uint8_t> headers = header_bytes(header_space - 8, 4, Index::None);
    if (put(headers.data(), headers.size())) return true;
    // A file without its reserved space (a full disk, a file-size limit
    // below it) could never hold a frame: it goes, error() keeps why.
    const std::string reason = error_;
    discard();
    error_ = reason;
    return false;
}

int AviFile::create_stream(const AviStreamInfo& info) {
    if (fd_ < 0 || streams_.size() >= 100) return -1;
    Stream s;
    s.info = info;
    s.chunk_id = chunk_id_for(streams_.size(), info.type);
    streams_.push_back(s);
    return static_cast<int>(streams_.size() - 1);
}

bool AviFile::has_stream(int stream) const {
    return fd_ >= 0 && stream >= 0 && stream < static_cast<int>(streams_.size());
}

uint32_t AviFile::length(int stream) const {
    return stream >= 0 && stream < static_cast<int>(streams_.size()) ? streams_[stream].length : 0;
}

void AviFile::fail(const std::string& reason) {
    if (error_.empty()) error_ = reason;
    failed_ = true;
}

void AviFile::fail_with(int error) {
    write_error_ = error;
    fail(error > 0 ? std::strerror(error) : "nothing written");
}

bool AviFile::set_stream_info(int stream, const AviStreamInfo& info) {
    if (!has_stream(stream)) return false;
    streams_[stream].info = info;
    return true;
}

bool AviFile::set_format(int stream, const std::vector<uint8_t>& format) {
    if (!has_stream(stream)) return false;
    streams_[stream].format = format;
    return true;
}

bool AviFile::put(const void* a, size_t a_bytes, const void* b, size_t b_bytes, const void* c,
                  size_t c_bytes) {
    if (failed_) return false;
    iovec pieces[3] = {{const_cast<void*>(a), a_bytes},
                       {const_cast<void*>(b), b_bytes},
                       {const_cast<void*>(c), c_bytes}};
    const Written written = write_at(end_, pieces, 3);
    end_ += written.bytes;
    if (written.error != 0) fail_with(written.error);
    return !failed_;
}

AviFile::Written AviFile::write_at(uint64_t at, iovec* pieces, int count) const {
    Written written;
    while (count > 0) {
        if (pieces->iov_len == 0) {
            ++pieces;
            --count;
            continue;
        }
        const ssize_t n = write_call()(fd_, pieces, count, static_cast<off_t>(at + written.bytes));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written.error = n < 0 ? errno : -1;
            break;
        }
        written.bytes += static_cast<size_t>(n);
        // Move past what was written; a piece written in part continues.
        for (size_t done = static_cast<size_t>(n); done > 0;) {
            const size_t step = std::min(done, pieces->iov_len);
            pieces->iov_base = static_cast<char*>(pieces->iov_base) + step;
            pieces->iov_len -= step;
            done -= step;
            if (pieces->iov_len == 0) {
                ++pieces;
                --count;
            }
        }
    }
    return written;
}

bool AviFile::read_at(uint64_t at, uint8_t* into, size_t bytes) const {
    for (size_t done = 0; done < bytes;) {
        const ssize_t n = ::pread(fd_, into + done, bytes - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

size_t AviFile::write(int stream, const void* data, size_t bytes, uint32_t samples) {
    if (failed_ || !has_stream(stream)) return 0;
    const size_t padded = bytes + bytes % 2;
    // This chunk, its index entry and the index header must keep the file
    // within what a 32-bit RIFF size can describe.
    const uint64_t index_end = 8 + 16 * (index_.size() + 1);
    if (bytes > largest_file || end_ + 8 + padded + index_end > largest_file) return 0;

    Stream& s = streams_[stream];
    IndexEntry entry{s.chunk_id, keyframe_flag, static_cast<uint32_t>(end_ - (header_space - 4)),
                     static_cast<uint32_t>(bytes), stream, samples};
    const uint8_t header[8] = {
        static_cast<uint8_t>(s.chunk_id),      static_cast<uint8_t>(s.chunk_id >> 8),
        static_cast<uint8_t>(s.chunk_id >> 16), static_cast<uint8_t>(s.chunk_id >> 24),
        static_cast<uint8_t>(bytes),           static_cast<uint8_t>(bytes >> 8),
        static_cast<uint8_t>(bytes >> 16),     static_cast<uint8_t>(bytes >> 24)};
    const uint8_t pad = 0;
    const uint64_t chunk_start = end_;
    if (!put(header, sizeof header, data, bytes, &pad, bytes % 2)) {
        cut_to(chunk_start);  // drop the part of the chunk that got written
        return 0;
    }

    entry.stream = stream;
    entry.samples = samples;
    index_.push_back(entry);
    s.length += samples;
    if (bytes > s.largest_chunk) s.largest_chunk = static_cast<uint32_t>(bytes);
    // The headers count the chunk before the next one starts: a process
    // killed anywhere after this leaves a file that plays it. A chunk cut
    // off half-way lies past the sizes the headers give, where players
    // look for no more.
    if (!put_headers(end_, Index::None)) return 0;
    return check_now_and_then() ? bytes : 0;
}

bool AviFile::put_headers(uint64_t movi_end, Index index) {
    // Without the index the file ends with its movie data: whatever lies
    // after it (a chunk or an index written in part) is no part of it.
    const uint64_t riff_end = index == Index::Written ? end_ : movi_end;
    std::vector<uint8_t> header = header_bytes(static_cast<uint32_t>(riff_end - 8),
                                               static_cast<uint32_t>(movi_end - (header_space - 4)), index);
    if (header.empty()) {
        fail("its headers do not fit before its movie data");
        return false;
    }
    iovec piece{header.data(), header.size()};
    const Written written = write_at(0, &piece, 1);
    if (written.error != 0) {
        fail_with(written.error);
        return false;
    }
    counted_ = index_.size();
    return true;
}

AviFile::Named AviFile::path_names_file() const {
    // Asks for the identity alone: a network file system may first send the
    // file's unwritten data to its server when asked for its size or times.
    struct statx named {};
    if (::statx(AT_FDCWD, path_.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO, &named) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Named::No : Named::Unknown;
    return makedev(named.stx_dev_major, named.stx_dev_minor) == device_ && named.stx_ino == inode_ ? Named::Yes
                                                                                                  : Named::No;
}

bool AviFile::check_now_and_then() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t now_ms = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    if (last_push_ms_ != 0 && now_ms - last_push_ms_ < 1000) return true;
    last_push_ms_ = now_ms;
    // Another process that moved the file away, removed it or put another
    // in its place has taken it from this writer: what it writes from here
    // on goes wherever the file went, or nowhere, and the writing stops.
    if (path_names_file() == Named::No) {
        lost_ = true;
        fail(lost_reason);
        return false;
    }
    // Starts the disk's writing of what the file holds so far, without
    // waiting for it: after a power cut the disk holds the part as it was a
    // few seconds before (the file system commits its size every few
    // seconds), where the system's own schedule could leave half a minute
    // unwritten, the headers with it. Where the file system cannot (some
    // network mounts), the call fails and changes nothing.
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    return true;
}

std::vector<uint8_t> AviFile::header_bytes(uint32_t riff_size, uint32_t movi_size, Index index) const {
    const Stream* video = nullptr;
    uint32_t largest_chunk = 0;
    uint64_t bytes_per_second = 0;
    for (const Stream& s : streams_) {
        if (!video && s.info.type == make_fourcc("vids")) video = &s;
        if (s.largest_chunk > largest_chunk) largest_chunk = s.largest_chunk;
        if (s.info.scale) {
            uint64_t sample_bytes = s.info.sample_size ? s.info.sample_size : s.largest_chunk;
            bytes_per_second += sample_bytes * s.info.rate / s.info.scale;
        }
    }

    Bytes b;
    b.begin("RIFF", make_fourcc("AVI "));  // its size is set below
    size_t hdrl = b.begin("LIST", make_fourcc("hdrl"));

    size_t avih = b.begin("avih");
    uint32_t usec_per_frame = 0;
    if (video && video->info.rate)
        usec_per_frame = static_cast<uint32_t>(1000000ull * video->info.scale / video->info.rate);
    b.u32(usec_per_frame);
    b.u32(static_cast<uint32_t>(bytes_per_second > largest_file ? largest_file : bytes_per_second));
    b.u32(0);  // padding granularity
    // Only a finished file has its index; players of one cut off while it
    // was written find its chunks by reading them in order.
    b.u32(index == Index::Written ? AVIF_HASINDEX | AVIF_ISINTERLEAVED : AVIF_ISINTERLEAVED);
    b.u32(video ? video->length : 0);  // total frames
    b.u32(0);                          // initial frames
    b.u32(static_cast<uint32_t>(streams_.size()));
    b.u32(largest_chunk);
    b.u32(video ? video->info.frame_width : 0);
    b.u32(video ? video->info.frame_height : 0);
    for (int i = 0; i < 4; ++i) b.u32(0);
    b.end(avih);

    for (const Stream& s : streams_) {
        size_t strl = b.begin("LIST", make_fourcc("strl"));
        size_t strh = b.begin("strh");
        b.u32(s.info.type);
        b.u32(s.info.handler);
        b.u32(0);  // flags
        b.u16(0);  // priority
        b.u16(0);  // language
        b.u32(0);  // initial frames
        b.u32(s.info.scale);
        b.u32(s.info.rate);
        b.u32(0);  // start
        b.u32(s.length);
        b.u32(s.info.suggested_buffer_size);
        b.u32(0);  // quality
        b.u32(s.info.sample_size);
        b.u16(0);
        b.u16(0);
        b.u16(s.info.frame_width);
        b.u16(s.info.frame_height);
        b.end(strh);
        size_t strf = b.begin("strf");
        b.raw(s.format.data(), s.format.size());
        b.end(strf);
        size_t strn = b.begin("strn");
        b.raw(reinterpret_cast<const uint8_t*>(s.info.name.c_str()), s.info.name.size() + 1);
        b.end(strn);
        b.end(strl);
    }
    b.end(hdrl);

    // Filler up to the 'movi' list, which sits at the end of the reserved space.
    const size_t movi_list = header_space - 12;
    if (b.size() + 8 > movi_list) return {};
    size_t junk = b.begin("JUNK");
    b.data().resize(movi_list, 0);
    b.end(junk);
    b.begin("LIST", make_fourcc("movi"));

    std::vector<uint8_t>& out = b.data();
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = static_cast<uint8_t>(riff_size >> (8 * i));
        out[movi_list + 4 + i] = static_cast<uint8_t>(movi_size >> (8 * i));
    }
    return out;
}

bool AviFile::cut_to(uint64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return false;
    end_ = size;
    return true;
}

bool AviFile::put_index() {
    Bytes idx1;
    size_t at = idx1.begin("idx1");
    for (const IndexEntry& e : index_) {
        idx1.u32(e.chunk_id);
        idx1.u32(e.flags);
        idx1.u32(e.offset);
        idx1.u32(e.size);
    }
    idx1.end(at);
    return put(idx1.data().data(), idx1.size());
}

AviFile::Closed AviFile::close() {
    if (fd_ < 0) return Closed::Indexed;
    // After a failed write the chunks written whole still make a playable
    // file: it ends after the last of them (write cut it there), then the
    // index. What fails from here on is the close's own, kept apart from
    // the write's.
    failed_ = false;
    std::string write_failure;
    write_failure.swap(error_);
    const uint64_t movi_end = end_;
    Closed closed = Closed::Indexed;
    if (!put_index())
        closed = close_without_index(movi_end);
    // The headers go over those written as the file grew, now with the
    // index.
    else if (!put_headers(movi_end, Index::Written))
        closed = Closed::Unfinished;
    // Finished where it went, if anywhere; but not where it was to be.
    if (path_names_file() == Named::No) {
        lost_ = true;
        fail(lost_reason);
        closed = Closed::Unfinished;
    }
    if (::close(fd_) != 0) {
        fail(std::strerror(errno));
        closed = Closed::Unfinished;
    }
    fd_ = -1;
    index_.clear();
    close_error_ = error_;
    if (!write_failure.empty()) error_ = write_failure;
    return closed;
}

void AviFile::count_only(const std::vector<IndexEntry>& chunks, size_t first) {
    for (Stream& s : streams_) s.length = 0;
    for (size_t i = 0; i < first; ++i) streams_[chunks[i].stream].length += chunks[i].samples;
    index_.assign(chunks.begin(), chunks.begin() + first);
}

AviFile::Closed AviFile::close_without_index(uint64_t movi_end) {
    failed_ = false;
    // Chunks left out make room, and cure nothing else: a mount gone bad
    // (EIO, ESTALE) would take them all, one by one, and leave no frame of
    // a file that played whole up to its close.
    if (write_error_ == ENOSPC || write_error_ == EFBIG || write_error_ == EDQUOT)
        return make_room_for_index(movi_end);
    // The chunks and headers as the last chunk left them: the file plays
    // them all, without its index.
    const std::vector<IndexEntry> all = index_;
    return leave_without_index(all, all.size(), movi_end);
}

AviFile::Closed AviFile::leave_without_index(const std::vector<IndexEntry>& chunks, size_t kept, uint64_t kept_end) {
    // What of the index (or of a chunk) got written after them lies past
    // the RIFF size the headers give, where players look for nothing: it
    // goes.
    if (end_ > kept_end) cut_to(kept_end);
    count_only(chunks, kept);
    // Headers that count fewer chunks than the file holds (those of a cut
    // that did not help, or of a chunk whose headers could not be brought
    // up to date) come to them where a write can; where none can, the file
    // plays the chunks they count, all of which it holds.
    if (counted_ < kept && !put_headers(kept_end, Index::None)) count_only(chunks, counted_);
    return Closed::WithoutIndex;
}

AviFile::Closed AviFile::make_room_for_index(uint64_t movi_end) {
    // The last chunks, as many as the index of those before them needs, so
    // that the file ends no further than it does now (what of the index got
    // written included): a file system that frees what is cut has that room.
    const std::vector<IndexEntry> all = index_;
    const auto chunk_start = [&all](size_t i) { return all[i].offset + uint64_t{header_space - 4}; };
    size_t keep = all.size();
    uint64_t cut_at = movi_end;
    while (keep > 0 && cut_at + index_bytes(keep) > end_) cut_at = chunk_start(--keep);
    // A file left without a frame would play nothing: it keeps its chunks
    // instead, without the index.
    bool frame_kept = false;
    for (size_t i = 0; i < keep && !frame_kept; ++i)
        frame_kept = streams_[all[i].stream].info.type == make_fourcc("vids");
    // Kept here until the index is written: at most the index's size and
    // one chunk.
    std::vector<uint8_t> left_out(movi_end - cut_at);
    if (!frame_kept || !read_at(cut_at, left_out.data(), left_out.size()))
        return leave_without_index(all, all.size(), movi_end);
    // The headers stop counting the chunks to be left out before any is
    // cut, so that they never count a chunk the file does not hold: on a
    // file system that takes no write after the index's, where a cut chunk
    // could not go back and no header write could say so, this one fails,
    // and the file keeps every chunk, as its last chunk left it.
    count_only(all, keep);
    if (!put_headers(cut_at, Index::None) || !cut_to(cut_at)) return leave_without_index(all, all.size(), movi_end);
    if (put_index() && put_headers(cut_at, Index::Written)) return Closed::LastChunksLeftOut;

    // The cut did not help (a file system whose cut frees nothing: one with
    // snapshots, a full metadata area): no further cut. The chunks go back
    // where they were, over what of the index got written; those that go
    // back whole stay, and the headers come to them where a write can.
    failed_ = false;
    iovec piece{left_out.data(), left_out.size()};
    const Written back = write_at(cut_at, &piece, 1);
    end_ = std::max(end_, cut_at + back.bytes);
    size_t kept = keep;
    uint64_t kept_end = cut_at;
    while (kept < all.size()) {
        const uint64_t chunk_end = kept + 1 < all.size() ? chunk_start(kept + 1) : movi_end;
        if (chunk_end > cut_at + back.bytes) break;
        kept_end = chunk_end;
        ++kept;
    }
    return leave_without_index(all, kept, kept_end);
}

void AviFile::discard() {
    if (fd_ < 0) return;
    // What has taken the name since the file was moved away or removed
    // (another recording's part) is not this one's to remove.
    if (path_names_file() == Named::Yes) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    streams_.clear();
    index_.clear();
}

}  // namespace platform
