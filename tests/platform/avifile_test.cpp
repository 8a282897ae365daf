#include "platform/avifile.h"

#include <unistd.h>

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
    ASSERT_TRUE(file.close());
    EXPECT_TRUE(file.close()) << "closing twice is harmless";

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
    ASSERT_TRUE(file.close());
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
    EXPECT_FALSE(file.close());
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
    EXPECT_TRUE(file.close());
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
                    EXPECT_FALSE(file.close());
                    chunks = 1;  // the chunk that found it gone is kept
                    break;
                case End::CloseAfterAChunk:
                    ASSERT_EQ(file.write(video, data, sizeof data, 1), sizeof data);
                    take();
                    EXPECT_FALSE(file.close());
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
                EXPECT_FALSE(file.finished()) << "not where it was to be";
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
    EXPECT_TRUE(file.close());
    EXPECT_FALSE(file.create("/nonexistent-folder/x.avi"));
}

}  // namespace
