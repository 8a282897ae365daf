#include "platform/avifile.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/test_support.h"
#include "util/avi/avi_reader.h"

namespace {

using platform::AviFile;
using platform::AviStreamInfo;
using platform::make_fourcc;

AviStreamInfo stream(const char (&type)[5], const std::string& name) {
    AviStreamInfo info;
    info.type = make_fourcc(type);
    info.rate = 8000;
    info.sample_size = 1;
    info.name = name;
    return info;
}

// Odd-sized chunks and names get the pad byte RIFF needs; the index keeps
// the real sizes.
TEST(AviFile, PadsOddChunksToEvenOffsets) {
    test_support::TempDir dir;
    AviFile file;
    ASSERT_TRUE(file.create(dir.file("odd.avi")));
    EXPECT_FALSE(file.create(dir.file("other.avi"))) << "one file at a time";
    const int video = file.create_stream(stream("vids", "V"));
    const int audio = file.create_stream(stream("auds", "Sound"));
    ASSERT_EQ(video, 0);
    ASSERT_EQ(audio, 1);
    ASSERT_TRUE(file.set_format(audio, {1, 2, 3}));
    const uint8_t data[] = {9, 8, 7, 6, 5};
    EXPECT_EQ(file.write(audio, data, 3, 3), 3u);
    EXPECT_EQ(file.write(video, data, 5, 1), 5u);
    EXPECT_EQ(file.write(2, data, 5, 1), 0u) << "no such stream";
    ASSERT_EQ(file.close(), AviFile::Closed::Indexed);
    EXPECT_EQ(file.close(), AviFile::Closed::Indexed) << "closing twice is harmless";

    avi_test::AviFile f = avi_test::read_avi(dir.file("odd.avi"));  // checks every size
    ASSERT_EQ(f.streams.size(), 2u);
    EXPECT_EQ(f.streams[0].name, std::string("V", 2));
    EXPECT_EQ(f.streams[1].name, std::string("Sound", 6));
    EXPECT_EQ(f.streams[1].strf, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(f.streams[1].length(), 3u);
    EXPECT_EQ(f.chunks("01wb"), (std::vector<std::vector<uint8_t>>{{9, 8, 7}}));
    EXPECT_EQ(f.chunks("00db"), (std::vector<std::vector<uint8_t>>{{9, 8, 7, 6, 5}}));
    ASSERT_EQ(f.index.size(), 2u);
    EXPECT_EQ(f.index[0].offset, 4u);
    EXPECT_EQ(f.index[1].offset, 4u + 8 + 4);
    EXPECT_EQ(f.index[1].size, 5u);
    EXPECT_EQ(f.movi->offset + 12, AviFile::header_space) << "movie data starts at a fixed place";
}

// A chunk that 32-bit RIFF sizes cannot describe is refused before any byte
// of it is read, and the file stays complete.
TEST(AviFile, RefusesChunksBeyondRiffSizes) {
    test_support::TempDir dir;
    AviFile file;
    ASSERT_TRUE(file.create(dir.file("big.avi")));
    const int video = file.create_stream(stream("vids", "Video"));
    const uint8_t byte = 1;
    EXPECT_EQ(file.write(video, &byte, size_t{1} << 32, 1), 0u);
    EXPECT_EQ(file.write(video, &byte, 0xFFFFFFFFu - AviFile::header_space, 1), 0u);
    EXPECT_EQ(file.write(video, &byte, 1, 1), 1u);
    ASSERT_EQ(file.close(), AviFile::Closed::Indexed);
    EXPECT_EQ(avi_test::read_avi(dir.file("big.avi")).index.size(), 1u);
}

// A write past what the file may take (here a file-size limit) fails, and
// the file takes no more.
TEST(AviFile, ReportsFailedWrites) {
    test_support::TempDir dir;
    test_support::ScopedFileSizeLimit limit(AviFile::header_space + 1000);
    AviFile file;
    ASSERT_TRUE(file.create(dir.file("full.avi")));
    const int video = file.create_stream(stream("vids", "Video"));
    const std::vector<uint8_t> frame(1 << 20, 1);
    EXPECT_EQ(file.write(video, frame.data(), frame.size(), 1), 0u);
    EXPECT_EQ(file.error(), "File too large");
    EXPECT_EQ(file.write(video, frame.data(), 1, 1), 0u) << "a failed file stays failed";
    EXPECT_EQ(file.close(), AviFile::Closed::Indexed) << "finished with the chunks written whole: none";
    EXPECT_EQ(file.error(), "File too large") << "not with every chunk";
}

// The headers describe the chunks written whole at every moment, before
// any close: from the file's creation, after each chunk, and after a write
// that failed half-way, which the file is cut back from.
TEST(AviFile, HeadersDescribeTheChunksWrittenWholeBeforeAnyClose) {
    test_support::TempDir dir;
    const std::string path = dir.file("live.avi");
    test_support::ScopedFileSizeLimit limit(AviFile::header_space + 150);  // two chunks of 72 bytes
    AviFile file;
    ASSERT_TRUE(file.create(path));
    EXPECT_EQ(avi_test::read_avi(path, avi_test::Ending::CutOff).movi->children.size(), 0u);
    const int video = file.create_stream(stream("vids", "Video"));
    const uint8_t data[64] = {1, 2, 3};
    for (size_t n = 1; n <= 2; ++n) {
        ASSERT_EQ(file.write(video, data, sizeof data, 1), sizeof data);
        const avi_test::AviFile f = avi_test::read_avi(path, avi_test::Ending::CutOff);
        EXPECT_EQ(f.chunks("00db").size(), n);
        EXPECT_EQ(f.total_frames(), n);
        EXPECT_EQ(f.streams.at(0).length(), n);
        EXPECT_EQ(f.avih_field(3), 0x100u) << "no index yet";
        EXPECT_EQ(f.riff.count("idx1"), 0u);
        EXPECT_EQ(f.tail, 0u);
    }
    EXPECT_EQ(file.write(video, data, sizeof data, 1), 0u) << "past the limit";
    const avi_test::AviFile f = avi_test::read_avi(path, avi_test::Ending::CutOff);
    EXPECT_EQ(f.chunks("00db").size(), 2u);
    EXPECT_EQ(f.total_frames(), 2u);
    EXPECT_EQ(f.tail, 0u) << "the chunk written in part is cut off";
}

// A file is only ever created new: whatever has its name stays as it is. A
// file created whose header space cannot be written is removed again.
TEST(AviFile, CreatesOnlyANewFileItCanStart) {
    test_support::TempDir dir;
    std::ofstream(dir.file("taken.avi")) << "somebody's";
    AviFile file;
    EXPECT_FALSE(file.create(dir.file("taken.avi")));
    EXPECT_EQ(file.error(), "File exists");
    EXPECT_EQ(test_support::read_file(dir.file("taken.avi")), "somebody's");
    EXPECT_FALSE(file.create("/dev/full"));
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    {
        test_support::ScopedFileSizeLimit limit(AviFile::header_space / 2);
        EXPECT_FALSE(file.create(dir.file("small.avi")));
    }
    EXPECT_EQ(file.error(), "File too large");
    EXPECT_FALSE(file.is_open());
    EXPECT_FALSE(std::filesystem::exists(dir.file("small.avi")));
    ASSERT_TRUE(file.create(dir.file("small.avi"))) << "the object can create another file";
    EXPECT_EQ(file.close(), AviFile::Closed::Indexed);
}

// What another process may do to a file while it is written (a second
// recording's, a user's): move it away, remove it, put a file of its own in
// its place. Whatever has the name then is never removed by the writer, not
// even as it discards a file it started; and the writing fails, noticed with
// the first chunk or at the close, instead of finishing a file that is not
// where it was written. One moved away is finished where it went, and plays.
// (Discarding removed the file by name, another recording's part; a close
// reported a file that was gone as finished.)
TEST(AviFile, AFileTakenFromUnderItsPathIsLeftAloneAndFailsTheWriting) {
    const struct {
        const char* what;
        bool moved;         // to elsewhere.avi, rather than removed
        bool another_made;  // a file of another's under the name
    } takings[] = {
        {"removed", false, false},
        {"removed, another's file made under its name", false, true},
        {"moved away", true, false},
        {"moved away, another's file made under its name", true, true},
    };
    enum class End { FirstChunk, CloseAfterAChunk, Discard };
    const struct {
        const char* what;
        End end;
    } ends[] = {{"noticed with the first chunk", End::FirstChunk},
                {"noticed as the file closes", End::CloseAfterAChunk},
                {"the file discarded", End::Discard}};
    for (const auto& taking : takings) {
        for (const auto& end : ends) {
            SCOPED_TRACE(std::string(taking.what) + ", " + end.what);
            test_support::TempDir dir;
            const std::string path = dir.file("part.avi"), elsewhere = dir.file("elsewhere.avi");
            const auto take = [&] {
                if (taking.moved)
                    std::filesystem::rename(path, elsewhere);
                else
                    ASSERT_EQ(::unlink(path.c_str()), 0);
                if (taking.another_made) std::ofstream(path) << "another's";
            };
            AviFile file;
            ASSERT_TRUE(file.create(path));
            const int video = file.create_stream(stream("vids", "Video"));
            const uint8_t data[64] = {1, 2, 3};
            size_t chunks = 0;
            switch (end.end) {
                case End::FirstChunk:
                    take();
                    EXPECT_EQ(file.write(video, data, sizeof data, 1), 0u);
                    EXPECT_EQ(file.write(video, data, sizeof data, 1), 0u) << "a failed file stays failed";
                    EXPECT_EQ(file.close(), AviFile::Closed::Unfinished) << "not where it was to be";
                    chunks = 1;  // the chunk that found it gone is kept
                    break;
                case End::CloseAfterAChunk:
                    ASSERT_EQ(file.write(video, data, sizeof data, 1), sizeof data);
                    take();
                    EXPECT_EQ(file.close(), AviFile::Closed::Unfinished) << "not where it was to be";
                    chunks = 1;
                    break;
                case End::Discard:
                    take();
                    file.discard();
                    break;
            }
            EXPECT_FALSE(file.is_open());
            if (end.end != End::Discard) {
                EXPECT_TRUE(file.lost());
                EXPECT_EQ(file.error(), "moved away, removed or replaced while it was being written");
            }
            if (taking.another_made) {
                EXPECT_EQ(test_support::read_file(path), "another's");
            } else {
                EXPECT_FALSE(std::filesystem::exists(path));
            }
            if (taking.moved && end.end != End::Discard) {
                EXPECT_EQ(avi_test::read_avi(elsewhere).chunks("00db").size(), chunks) << "finished where it went";
            } else if (taking.moved) {
                EXPECT_TRUE(std::filesystem::exists(elsewhere)) << "discarding removes only by its name";
            }
        }
    }
}

TEST(AviFile, NothingWorksWithoutAFile) {
    AviFile file;
    EXPECT_EQ(file.create_stream(stream("vids", "Video")), -1);
    EXPECT_FALSE(file.set_format(0, {1}));
    const uint8_t byte = 1;
    EXPECT_EQ(file.write(0, &byte, 1, 1), 0u);
    EXPECT_EQ(file.close(), AviFile::Closed::Indexed);
    EXPECT_FALSE(file.create("/nonexistent-folder/x.avi"));
}

// The disk under the file, through the file's write call: it fails the
// writes of an index (those that begin with "idx1") with `error`, the first
// `failures` of them (-1: every one); once one has failed, the writes that
// put chunks back (any but the headers', which go at 0) take `room` bytes
// in all (-1: as many as they bring), and the headers' writes `headers` of
// them (-1: every one), the writes after that failing with `error`.
struct IndexWriteFailure {
    int error = 0;
    int failures = 0;
    long room = -1;
    int headers = -1;
};

IndexWriteFailure failing;
bool index_failed = false;

ssize_t write_failing_the_index(int fd, const iovec* pieces, int count, off_t at) {
    if (count > 0 && pieces[0].iov_len >= 4 && std::memcmp(pieces[0].iov_base, "idx1", 4) == 0 &&
        failing.failures != 0) {
        if (failing.failures > 0) --failing.failures;
        index_failed = true;
        errno = failing.error;
        return -1;
    }
    if (index_failed && at == 0 && failing.headers >= 0) {
        if (failing.headers == 0) {
            errno = failing.error;
            return -1;
        }
        --failing.headers;
    }
    if (index_failed && at != 0 && failing.room >= 0) {
        if (failing.room == 0) {
            errno = failing.error;
            return -1;
        }
        const ssize_t n = ::pwrite(fd, pieces[0].iov_base,
                                   std::min(pieces[0].iov_len, static_cast<size_t>(failing.room)), at);
        if (n > 0) failing.room -= n;
        return n;
    }
    return ::pwritev(fd, pieces, count, at);
}

// The file's writes go to that disk for the object's lifetime.
class ScopedIndexWriteFailure {
public:
    explicit ScopedIndexWriteFailure(const IndexWriteFailure& how) {
        failing = how;
        index_failed = false;
        AviFile::set_write_call(write_failing_the_index);
    }
    ~ScopedIndexWriteFailure() { AviFile::set_write_call(nullptr); }
};

// A close whose index cannot be written leaves out chunks only to make the
// room the index needs. An error that leaving chunks out does not cure (a
// mount gone bad: EIO, ESTALE) leaves the file as its last chunk left it,
// byte for byte: it plays every chunk, without its index, also where no
// chunk could go back. An error of room (a full disk or quota, a file-size
// limit) leaves out as many of the last chunks as the index of those
// before them needs, once; where the index still cannot be written (a file
// system whose cut frees nothing) they go back, as many as the disk takes
// again, and the headers count the chunks there are where a write can
// still say so; a disk that takes no write after the index's keeps every
// chunk. The headers never count a chunk the file does not hold, and the
// file's lengths are what its headers count. A file that would be left
// without a frame keeps its chunks. (Any failure of the index cut the last
// chunk and tried again, until no chunk was left: a file that played whole
// up to its close was left with its headers alone. Later, on a disk that
// took no write after the index's, the cut chunk could not go back, and
// the headers still counted it.)
TEST(AviFile, ACloseWhoseIndexCannotBeWrittenLeavesOutChunksOnlyToMakeItsRoom) {
    // Frames of 100 bytes and sounds of 40, chunks of 108 and 48 bytes. Of
    // twelve of each, the last five chunks (sound 9 to sound 11, 360 bytes)
    // make room for the index of the 19 before them (312 bytes), the last
    // four (312 bytes) not for that of 20 (328 bytes).
    const size_t frame_bytes = 100, sound_bytes = 40;
    const struct {
        const char* what;
        IndexWriteFailure failure;
        int frames;  // written, each followed by a sound when `sound`
        bool sound;
        AviFile::Closed closed;
        size_t chunks;  // the first ones written, which the file plays
        size_t tail = 0;  // bytes it holds after them, past its RIFF size
    } rows[] = {
        {"EIO at every try", {EIO, -1, -1}, 12, true, AviFile::Closed::WithoutIndex, 24},
        {"ESTALE at every try", {ESTALE, -1, -1}, 12, true, AviFile::Closed::WithoutIndex, 24},
        {"ENOSPC that a cut cures", {ENOSPC, 1, -1}, 12, true, AviFile::Closed::LastChunksLeftOut, 19},
        {"EFBIG that a cut cures", {EFBIG, 1, -1}, 12, true, AviFile::Closed::LastChunksLeftOut, 19},
        {"EDQUOT that a cut cures", {EDQUOT, 1, -1}, 12, true, AviFile::Closed::LastChunksLeftOut, 19},
        {"ENOSPC that a cut does not cure", {ENOSPC, -1, -1}, 12, true, AviFile::Closed::WithoutIndex, 24},
        {"ENOSPC that a cut does not cure, no chunk going back", {ENOSPC, -1, 0}, 12, true,
         AviFile::Closed::WithoutIndex, 19},
        {"ENOSPC that a cut does not cure, two chunks going back whole", {ENOSPC, -1, 108 + 48 + 10}, 12, true,
         AviFile::Closed::WithoutIndex, 21},
        {"ENOSPC that a cut does not cure, two chunks going back whole but the headers not coming to them",
         {ENOSPC, -1, 108 + 48 + 10, 1}, 12, true, AviFile::Closed::WithoutIndex, 19, 48 + 108},
        {"ENOSPC on a disk that takes no write after the index's", {ENOSPC, -1, 0, 0}, 12, true,
         AviFile::Closed::WithoutIndex, 24},
        {"EIO on a disk that takes no write after the index's", {EIO, -1, 0, 0}, 12, true,
         AviFile::Closed::WithoutIndex, 24},
        {"EIO at every try, no chunk going back", {EIO, -1, 0}, 12, true, AviFile::Closed::WithoutIndex, 24},
        {"ESTALE at every try, no chunk going back", {ESTALE, -1, 0}, 12, true, AviFile::Closed::WithoutIndex, 24},
        {"ENOSPC in a file of one frame, which a cut would leave without one", {ENOSPC, 1, -1}, 1, false,
         AviFile::Closed::WithoutIndex, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        test_support::TempDir dir;
        const std::string path = dir.file("part.avi");
        AviFile file;
        ASSERT_TRUE(file.create(path));
        const int video = file.create_stream(stream("vids", "Video"));
        const int audio = row.sound ? file.create_stream(stream("auds", "Sound")) : -1;
        // Frame n's bytes are all n, sound n's all 100 + n.
        std::vector<std::string> written;  // "frame 0", "sound 0", ...
        std::vector<std::vector<uint8_t>> written_data;
        for (int n = 0; n < row.frames; ++n) {
            written.push_back("frame " + std::to_string(n));
            written_data.emplace_back(frame_bytes, static_cast<uint8_t>(n));
            ASSERT_EQ(file.write(video, written_data.back().data(), frame_bytes, 1), frame_bytes);
            if (!row.sound) continue;
            written.push_back("sound " + std::to_string(n));
            written_data.emplace_back(sound_bytes, static_cast<uint8_t>(100 + n));
            ASSERT_EQ(file.write(audio, written_data.back().data(), sound_bytes, sound_bytes), sound_bytes);
        }
        const std::string before = test_support::read_file(path);

        {
            ScopedIndexWriteFailure failure(row.failure);
            EXPECT_EQ(file.close(), row.closed);
        }
        EXPECT_EQ(file.error(), std::strerror(row.failure.error));

        const bool indexed = row.closed == AviFile::Closed::LastChunksLeftOut;
        avi_test::AviFile f;
        try {
            f = avi_test::read_avi(path, indexed ? avi_test::Ending::Finished : avi_test::Ending::CutOff);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        std::vector<std::string> held;
        std::vector<std::vector<uint8_t>> held_data;
        for (const avi_test::Chunk& c : f.movi->children) {
            const bool is_frame = c.id == "00db";
            held.push_back((is_frame ? "frame " : "sound ") +
                           std::to_string(c.data.empty() ? -1 : c.data[0] - (is_frame ? 0 : 100)));
            held_data.push_back(c.data);
        }
        ASSERT_LE(row.chunks, written.size());
        EXPECT_EQ(held, std::vector<std::string>(written.begin(), written.begin() + row.chunks));
        EXPECT_TRUE(held_data == decltype(written_data)(written_data.begin(), written_data.begin() + row.chunks))
            << "the chunks' bytes differ";
        const uint32_t frames = static_cast<uint32_t>((row.chunks + row.sound) / (row.sound ? 2 : 1));
        const uint32_t sounds = static_cast<uint32_t>(row.chunks) - frames;
        EXPECT_EQ(f.total_frames(), frames);
        EXPECT_EQ(f.streams.at(0).length(), frames);
        EXPECT_EQ(file.length(video), frames);
        if (row.sound) {
            EXPECT_EQ(f.streams.at(1).length(), sounds * sound_bytes);
            EXPECT_EQ(file.length(audio), sounds * sound_bytes);
        }
        if (indexed) {
            EXPECT_EQ(f.avih_field(3), 0x10u | 0x100u) << "has its index";
            EXPECT_EQ(f.index.size(), row.chunks);
            EXPECT_LE(f.bytes.size(), before.size()) << "the index fits where the chunks left out were";
        } else {
            EXPECT_EQ(f.avih_field(3), 0x100u) << "says it has no index";
            EXPECT_EQ(f.riff.count("idx1"), 0u);
            EXPECT_EQ(f.tail, row.tail) << "after its movie data";
        }
        if (row.chunks == written.size() && !indexed) {
            EXPECT_TRUE(test_support::read_file(path) == before) << "not as its last chunk left it";
        }
    }
}

// In a forked child: from here on the system cannot say what an open file
// is (fstat fails with EIO, as on a FUSE mount gone bad); false where it
// refuses the filter.
bool fstat_fails() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fstat, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_newfstatat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// A file the system cannot say the identity of as it is made (fstat fails)
// is not started: every later look at its path would take what is there for
// another file, "moved away". The create fails with the system's reason and
// the file it made goes. (fstat's result went unchecked: the identity stayed
// 0, the first chunk failed the file as moved away, and the file stayed.)
TEST(AviFile, AFileTheSystemCannotIdentifyIsNotStarted) {
    test_support::TempDir dir;
    const std::string path = dir.file("part.avi");
    test_support::ForkedChild child([&path] {
        if (!fstat_fails()) return 2;
        AviFile file;
        if (file.create(path)) return 3;
        if (file.error() != std::strerror(EIO)) return 4;
        return 0;
    });
    EXPECT_EQ(child.wait(60), 0) << "2: no filter, 3: created, 4: another reason";
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
