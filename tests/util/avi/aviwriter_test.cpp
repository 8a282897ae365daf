#include "util/avi/aviwriter.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "drivers/index_write_fails.h"
#include "platform/avifile.h"
#include "platform/file_lock.h"
#include "support/test_support.h"
#include "util/avi/avi_reader.h"

namespace {

using avi_test::read_avi;
using avi_test::u16_at;
using avi_test::u32_at;
using Bytes = std::vector<uint8_t>;

WaveFormat pcm16(uint32_t rate, uint16_t channels) {
    WaveFormat f;
    f.format_tag = 1;
    f.channels = channels;
    f.samples_per_sec = rate;
    f.bits_per_sample = 16;
    f.block_align = static_cast<uint16_t>(channels * 2);
    f.avg_bytes_per_sec = rate * f.block_align;
    return f;
}

// Frame `n` as the recorder hands it over: bottom row first, each row padded
// to 4 bytes; the pad bytes hold junk, as after a read-back.
Bytes make_frame(int w, int h, int n) {
    const size_t stride = AVIWriter::frame_stride(w);
    Bytes frame(stride * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) frame[y * stride + x] = static_cast<uint8_t>(x * 7 + y * 13 + n * 29);
    return frame;
}

// The picture a decoder shows for a frame: top row first, no padding.
Bytes top_down_pixels(const Bytes& frame, int w, int h) {
    const size_t stride = AVIWriter::frame_stride(w);
    Bytes out;
    for (int y = h - 1; y >= 0; --y)
        out.insert(out.end(), frame.begin() + y * stride, frame.begin() + y * stride + w * 3);
    return out;
}

Bytes make_sound(int count, int block, int n) {
    Bytes sound(static_cast<size_t>(count) * block);
    for (size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<uint8_t>(i * 3 + n * 11);
    return sound;
}

// Drives a writer the way the frame loop does and keeps what it handed over.
struct Recording {
    int w, h;
    WaveFormat format;
    int samples_per_frame;  // 0: no sound
    std::vector<Bytes> frames;
    std::vector<Bytes> sounds;
    int first_number = 0;  // of its first frame: recordings numbered apart write frames of their own

    void record(AVIWriter& writer, int frame_count) {
        for (int i = 0; i < frame_count; ++i) {
            const int n = first_number + static_cast<int>(frames.size());
            frames.push_back(make_frame(w, h, n));
            ASSERT_TRUE(writer.write_video_frame(frames.back().data())) << "frame " << n;
            if (samples_per_frame) {
                sounds.push_back(make_sound(samples_per_frame, format.block_align, n));
                ASSERT_TRUE(writer.write_audio(sounds.back().data(), samples_per_frame));
            }
        }
    }

    // Up to `frame_count` frames, each with its sound, until a write fails
    // (a disk that fills); false then.
    bool record_until_a_write_fails(AVIWriter& writer, int frame_count) {
        for (int n = 0; n < frame_count; ++n) {
            frames.push_back(make_frame(w, h, n));
            sounds.push_back(make_sound(samples_per_frame, format.block_align, n));
            if (!writer.write_video_frame(frames.back().data()) ||
                !writer.write_audio(sounds.back().data(), samples_per_frame))
                return false;
        }
        return true;
    }
};

void start(AVIWriter& writer, const std::string& name, const Recording& r) {
    ASSERT_TRUE(writer.open(name.c_str(), 30.0f, -1, 100));
    writer.set_size(r.w, r.h);
    writer.set_audio_format(r.format);
}

std::string md5_of(const Bytes& data) {
    test_support::TempDir dir;
    const std::string path = dir.file("frame");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
    return avi_test::run("md5sum " + avi_test::quoted(path)).substr(0, 32);
}

// ffprobe and ffmpeg (Debian's, as a checker) read the file as raw bgr24
// video at 30 fps showing exactly `frames`, and 16-bit PCM giving exactly
// `sound`.
void expect_ffmpeg_reads(const std::string& path, const Recording& r,
                         const std::vector<Bytes>& frames, const Bytes& sound) {
    SCOPED_TRACE(path);
    std::string expected_streams = "codec_name=rawvideo|codec_type=video|width=" +
                                   std::to_string(r.w) + "|height=" + std::to_string(r.h) +
                                   "|pix_fmt=bgr24|r_frame_rate=30/1\n";
    if (r.samples_per_frame)
        expected_streams += "codec_name=pcm_s16le|codec_type=audio|sample_rate=" +
                            std::to_string(r.format.samples_per_sec) +
                            "|channels=" + std::to_string(r.format.channels) + "|r_frame_rate=0/0\n";
    EXPECT_EQ(avi_test::run("ffprobe -v error -show_entries stream=codec_type,codec_name,pix_fmt,"
                            "width,height,r_frame_rate,sample_rate,channels -of compact=p=0 " +
                            avi_test::quoted(path)),
              expected_streams);

    std::vector<std::string> decoded;
    std::istringstream lines(
        avi_test::run("ffmpeg -v error -i " + avi_test::quoted(path) + " -map 0:v -f framemd5 -"));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') decoded.push_back(line.substr(line.size() - 32));
    std::vector<std::string> written;
    for (const Bytes& frame : frames) written.push_back(md5_of(top_down_pixels(frame, r.w, r.h)));
    EXPECT_EQ(decoded, written);

    if (r.samples_per_frame) {
        std::string pcm = avi_test::run("ffmpeg -v error -i " + avi_test::quoted(path) +
                                        " -map 0:a -f s16le -");
        EXPECT_TRUE(pcm == std::string(sound.begin(), sound.end())) << "decoded sound differs";
    }
}

Bytes joined(const std::vector<Bytes>& pieces) {
    Bytes out;
    for (const Bytes& p : pieces) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(AviWriterNames, BaseNameCutsOnlyTheLastExtension) {
    struct Case {
        const char* name;
        const char* base;
    } cases[] = {
        {"show.avi", "show"},
        {"Wembrel - tidewell.avi", "Wembrel - tidewell"},
        {"dir.v2/clip", "dir.v2/clip"},
        {"dir.v2\\clip", "dir.v2\\clip"},
        {"a.b.c", "a.b"},
        {"noext", "noext"},
        {".avi", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AVIWriter::base_name(c.name), c.base) << c.name;

    const std::string long_name = std::string(300, 'x') + ".avi";
    EXPECT_EQ(AVIWriter::base_name(long_name), std::string(259, 'x'));
    EXPECT_EQ(AVIWriter::base_name("clip.v" + std::string(300, 'z')), "clip")
        << "the cut to 259 characters comes before the extension is looked for";

    EXPECT_EQ(AVIWriter::part_name("show", 1), "show.01.avi");
    EXPECT_EQ(AVIWriter::part_name("show", 12), "show.12.avi");
    EXPECT_EQ(AVIWriter::part_name("show", 100), "show.100.avi");
}

TEST(AviWriterNames, FramesAreRowsPaddedToFourBytes) {
    struct Case {
        int width;
        size_t stride;
    } cases[] = {{1, 4}, {2, 8}, {4, 12}, {33, 100}, {640, 1920}, {1366, 4100}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(AVIWriter::frame_stride(c.width), c.stride) << c.width;
}

// The first recording of the show: 64x36 frames with 44.1 kHz stereo sound.
TEST(AviWriter, RecordingHasTheHeadersIndexAndDataOfBothStreams) {
    test_support::TempDir dir;
    Recording r{64, 36, pcm16(44100, 2), 1470, {}, {}};
    {
        AVIWriter writer;
        start(writer, dir.file("show.avi"), r);
        r.record(writer, 3);
    }  // destruction closes the part
    EXPECT_FALSE(std::filesystem::exists(dir.file("show.avi")));
    avi_test::AviFile f = read_avi(dir.file("show.01.avi"));

    EXPECT_EQ(u32_at(f.bytes, 4), f.bytes.size() - 8);
    ASSERT_EQ(f.riff.children.size(), 4u);
    EXPECT_EQ(f.riff.children[0].list_type, "hdrl");
    EXPECT_EQ(f.riff.children[1].id, "JUNK");
    EXPECT_EQ(f.riff.children[2].list_type, "movi");
    EXPECT_EQ(f.riff.children[3].id, "idx1");

    const size_t frame_bytes = 64 * 3 * 36;
    EXPECT_EQ(f.avih_field(0), 33333u);                  // microseconds per frame
    EXPECT_EQ(f.avih_field(3), 0x10u | 0x100u);          // has index, interleaved
    EXPECT_EQ(f.total_frames(), 3u);
    EXPECT_EQ(f.avih_field(6), 2u);                      // streams
    EXPECT_EQ(f.avih_field(7), frame_bytes);             // largest chunk
    EXPECT_EQ(f.avih_field(8), 64u);
    EXPECT_EQ(f.avih_field(9), 36u);

    ASSERT_EQ(f.streams.size(), 2u);
    const avi_test::Stream& video = f.streams[0];
    EXPECT_EQ(video.type(), "vids");
    EXPECT_EQ(video.handler(), "DIB ");
    EXPECT_EQ(video.scale(), 10000u);
    EXPECT_EQ(video.rate(), 300000u);
    EXPECT_EQ(video.length(), 3u);
    EXPECT_EQ(video.suggested_buffer_size(), frame_bytes) << "the first part carries the real size";
    EXPECT_EQ(video.sample_size(), 0u);
    EXPECT_EQ(video.frame_rect(), (std::vector<uint32_t>{0, 0, 64, 36}));
    EXPECT_EQ(video.name, std::string("Video", 6));
    // BITMAPINFOHEADER
    ASSERT_EQ(video.strf.size(), 40u);
    EXPECT_EQ(u32_at(video.strf, 0), 40u);
    EXPECT_EQ(u32_at(video.strf, 4), 64u);
    EXPECT_EQ(u32_at(video.strf, 8), 36u) << "positive height: bottom-up rows";
    EXPECT_EQ(u16_at(video.strf, 12), 1u);
    EXPECT_EQ(u16_at(video.strf, 14), 24u);
    EXPECT_EQ(u32_at(video.strf, 16), 0u);  // BI_RGB
    EXPECT_EQ(u32_at(video.strf, 20), frame_bytes);
    for (int at = 24; at < 40; at += 4) EXPECT_EQ(u32_at(video.strf, at), 0u);

    const avi_test::Stream& audio = f.streams[1];
    EXPECT_EQ(audio.type(), "auds");
    EXPECT_EQ(audio.scale(), 1u);
    EXPECT_EQ(audio.rate(), 44100u);
    EXPECT_EQ(audio.length(), 3u * 1470);
    EXPECT_EQ(audio.suggested_buffer_size(), 176400u);
    EXPECT_EQ(audio.sample_size(), 4u);
    EXPECT_EQ(audio.name, std::string("Audio", 6));
    EXPECT_EQ(audio.strf, (Bytes{1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 0, 0}));

    // Movie data: each frame followed by its sound, exactly as handed over.
    ASSERT_EQ(f.movi->children.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const avi_test::Chunk& c = f.movi->children[i];
        EXPECT_EQ(c.id, i % 2 ? "01wb" : "00db");
        EXPECT_EQ(c.data, i % 2 ? r.sounds[i / 2] : r.frames[i / 2]);
    }
    // The index names every chunk with its offset from the 'movi' tag.
    ASSERT_EQ(f.index.size(), 6u);
    const size_t movi_tag = f.movi->offset + 8;
    for (size_t i = 0; i < 6; ++i) {
        const avi_test::Chunk& c = f.movi->children[i];
        EXPECT_EQ(f.index[i].id, c.id);
        EXPECT_EQ(f.index[i].flags, 0x10u);
        EXPECT_EQ(f.index[i].offset, c.offset - movi_tag);
        EXPECT_EQ(f.index[i].size, c.data.size());
    }
    expect_ffmpeg_reads(dir.file("show.01.avi"), r, r.frames, joined(r.sounds));
}

TEST(AviWriter, RecordingWithoutSoundHasOnlyTheVideoStream) {
    test_support::TempDir dir;
    Recording r{32, 16, {}, 0, {}, {}};
    AVIWriter writer;
    start(writer, dir.file("quiet.avi"), r);
    r.record(writer, 2);
    writer.close();

    avi_test::AviFile f = read_avi(dir.file("quiet.01.avi"));
    EXPECT_EQ(f.avih_field(6), 1u);
    ASSERT_EQ(f.streams.size(), 1u);
    EXPECT_EQ(f.chunks("00db"), r.frames);
    EXPECT_EQ(f.index.size(), 2u);
    expect_ffmpeg_reads(dir.file("quiet.01.avi"), r, r.frames, {});
}

// Widths whose rows are not a multiple of 4 bytes keep their padding in the
// file and come back unskewed.
TEST(AviWriter, OddWidthsRoundTripExactly) {
    struct Case {
        int w, h;
    } cases[] = {{1366, 6}, {33, 5}, {1, 1}, {2, 3}, {5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        test_support::TempDir dir;
        Recording r{c.w, c.h, pcm16(48000, 1), 1600, {}, {}};
        {
            AVIWriter writer;
            start(writer, dir.file("odd.avi"), r);
            EXPECT_EQ(writer.frame_bytes(), AVIWriter::frame_stride(c.w) * c.h);
            r.record(writer, 3);
        }
        avi_test::AviFile f = read_avi(dir.file("odd.01.avi"));
        EXPECT_EQ(u32_at(f.streams[0].strf, 20), AVIWriter::frame_stride(c.w) * c.h);
        EXPECT_EQ(f.chunks("00db"), r.frames);
        EXPECT_EQ(f.chunks("01wb"), r.sounds);
        expect_ffmpeg_reads(dir.file("odd.01.avi"), r, r.frames, joined(r.sounds));
    }
}

// A part is split before the frame that follows once it holds the limit;
// the next part repeats the streams and counts from 0 again.
TEST(AviWriter, SplitsIntoNumberedPartsAtTheLimit) {
    test_support::TempDir dir;
    Recording r{40, 10, pcm16(22050, 2), 735, {}, {}};
    const size_t frame = 40 * 3 * 10, sound = 735 * 4;
    AVIWriter writer;
    EXPECT_EQ(writer.current_file(), "");
    start(writer, dir.file("long.avi"), r);
    // The name the recording is announced by is that of the file written.
    EXPECT_EQ(writer.current_file(), dir.file("long.01.avi"));
    // Reached after 3 frames with their sound (3 * 4140 bytes).
    writer.set_split_limit(3 * (frame + sound) - 1);
    r.record(writer, 7);                              // parts 1 and 2 full, part 3 one frame
    Bytes last = make_frame(40, 10, 7);
    ASSERT_TRUE(writer.write_video_frame(last.data()));  // part 3, no sound after the split
    EXPECT_EQ(writer.current_file(), dir.file("long.03.avi"));
    r.frames.push_back(last);
    writer.close();
    EXPECT_FALSE(std::filesystem::exists(dir.file("long.04.avi")));

    const size_t frames_in[] = {3, 3, 2}, sounds_in[] = {3, 3, 1};
    size_t first = 0;
    for (int part = 1; part <= 3; ++part) {
        const std::string path = dir.file(AVIWriter::part_name("long", part));
        SCOPED_TRACE(path);
        avi_test::AviFile f = read_avi(path);
        const size_t n = frames_in[part - 1], m = sounds_in[part - 1];
        ASSERT_EQ(f.streams.size(), 2u) << "the sound stream is created again";
        EXPECT_EQ(f.total_frames(), n);
        EXPECT_EQ(f.streams[0].length(), n);
        EXPECT_EQ(f.streams[0].frame_rect(), (std::vector<uint32_t>{0, 0, 40, 10}));
        EXPECT_EQ(f.streams[1].length(), m * 735);
        EXPECT_EQ(f.streams[1].strf, (Bytes{1, 0, 2, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 1, 0, 4, 0, 16, 0, 0, 0}));
        const std::vector<Bytes> frames(r.frames.begin() + first, r.frames.begin() + first + n);
        const std::vector<Bytes> sounds(r.sounds.begin() + first, r.sounds.begin() + first + m);
        EXPECT_EQ(f.chunks("00db"), frames);
        EXPECT_EQ(f.chunks("01wb"), sounds);
        EXPECT_EQ(f.index.size(), n + m);
        expect_ffmpeg_reads(path, r, frames, joined(sounds));
        first += n;
    }
}

TEST(AviWriter, SplitRecordingWithoutSoundStaysWithoutSound) {
    test_support::TempDir dir;
    Recording r{8, 8, {}, 0, {}, {}};
    AVIWriter writer;
    start(writer, dir.file("mute"), r);
    writer.set_split_limit(1);  // every frame in a part of its own
    r.record(writer, 3);
    writer.close();
    for (int part = 1; part <= 3; ++part) {
        avi_test::AviFile f = read_avi(dir.file(AVIWriter::part_name("mute", part)));
        ASSERT_EQ(f.streams.size(), 1u);
        EXPECT_EQ(f.chunks("00db"), std::vector<Bytes>{r.frames[part - 1]});
    }
}

// What the writer refuses, and that a refusal leaves nothing broken.
TEST(AviWriter, RefusesWhatItCannotWrite) {
    test_support::TempDir dir;
    Bytes frame = make_frame(16, 4, 0), sound = make_sound(10, 4, 0);

    AVIWriter writer;
    EXPECT_FALSE(writer.write_video_frame(frame.data())) << "not open";
    EXPECT_FALSE(writer.write_audio(sound.data(), 10)) << "not open";
    EXPECT_FALSE(writer.open(dir.file("a.avi").c_str(), 30.0f, static_cast<int>(0x64697678), 100))
        << "a codec we do not have";
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.01.avi")));
    for (float fps : {0.0f, -30.0f, 1e9f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FALSE(writer.open(dir.file("a.avi").c_str(), fps, 0, 100)) << fps;
    EXPECT_FALSE(writer.open(dir.file("missing/a.avi").c_str(), 30.0f, 0, 100));
    // The part's name and the system's reason, for the recorder's message.
    EXPECT_EQ(writer.open_error(), dir.file("missing/a.01.avi") + ": No such file or directory");

    ASSERT_TRUE(writer.open(dir.file("a.avi").c_str(), 30.0f, 0, 100));
    EXPECT_FALSE(writer.write_video_frame(frame.data())) << "no size yet";
    writer.set_size(16, 4);
    writer.set_audio_format(pcm16(44100, 2));
    EXPECT_TRUE(writer.write_video_frame(frame.data()));
    writer.set_size(32, 8);  // after the first frame: ignored
    EXPECT_EQ(writer.frame_bytes(), 16u * 3 * 4);
    EXPECT_FALSE(writer.write_audio(sound.data(), 0)) << "nothing to write";
    EXPECT_FALSE(writer.write_audio(sound.data(), -1));
    EXPECT_TRUE(writer.write_audio(sound.data(), 10));
    writer.close();
    EXPECT_FALSE(writer.write_video_frame(frame.data())) << "closed";

    avi_test::AviFile f = read_avi(dir.file("a.01.avi"));
    EXPECT_EQ(f.streams[0].frame_rect(), (std::vector<uint32_t>{0, 0, 16, 4}));
    EXPECT_EQ(f.chunks("00db"), std::vector<Bytes>{frame});
    EXPECT_EQ(f.chunks("01wb"), std::vector<Bytes>{sound});
}

// Sound with a format that is not PCM cannot get a stream: as with any
// failed stream, the part is finished and the recording stops there.
TEST(AviWriter, SoundWithoutUsableFormatFinishesThePart) {
    test_support::TempDir dir;
    Bytes frame = make_frame(8, 2, 0), sound = make_sound(4, 4, 0);
    WaveFormat not_pcm = pcm16(44100, 2);
    not_pcm.format_tag = 3;
    const WaveFormat formats[] = {WaveFormat{}, not_pcm};
    for (const WaveFormat& format : formats) {
        AVIWriter writer;
        ASSERT_TRUE(writer.open(dir.file("s.avi").c_str(), 30.0f, 0, 100));
        writer.set_size(8, 2);
        writer.set_audio_format(format);
        ASSERT_TRUE(writer.write_video_frame(frame.data()));
        EXPECT_FALSE(writer.write_audio(sound.data(), 4));
        EXPECT_FALSE(writer.write_video_frame(frame.data()));
        avi_test::AviFile f = read_avi(dir.file("s.01.avi"));
        EXPECT_EQ(f.streams.size(), 1u);
        EXPECT_EQ(f.total_frames(), 1u);
    }
}

// A write that fails says which part and why, for the fatal message that
// follows: the first failure since the recording started, which is what
// stopped it.
TEST(AviWriter, AFailedWriteSaysWhichPartAndWhy) {
    test_support::TempDir dir;
    const Bytes frame = make_frame(8, 2, 0), sound = make_sound(4, 4, 0);
    const struct {
        const char* what;
        int w, h;
        WaveFormat format;
        int sound_frames;  // written after a frame; -1: the frame alone
        const char* reason;
    } cases[] = {
        {"a frame before the size is known", 0, 0, pcm16(44100, 2), -1, "no frame size"},
        {"a frame wider than a stream header holds", 40000, 2, pcm16(44100, 2), -1,
         "frames of 40000x2 cannot be recorded"},
        {"sound in a format that is not PCM", 8, 2, WaveFormat{}, 4, "the sound's format cannot be recorded"},
        {"sound of no sample frames", 8, 2, pcm16(44100, 2), 0, "no sound to write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AVIWriter writer;
        ASSERT_TRUE(writer.open(dir.file("w.avi").c_str(), 30.0f, 0, 100));
        writer.set_size(c.w, c.h);
        writer.set_audio_format(c.format);
        const Bytes wide(AVIWriter::frame_stride(c.w) * c.h);
        bool success = writer.write_video_frame(c.w > 8 ? wide.data() : frame.data());
        if (c.sound_frames >= 0) success = success && writer.write_audio(sound.data(), c.sound_frames);
        EXPECT_FALSE(success);
        EXPECT_EQ(writer.write_error(), dir.file("w.01.avi") + ": " + c.reason);
        // A later failure keeps the first reason.
        EXPECT_FALSE(writer.write_audio(sound.data(), 0));
        EXPECT_EQ(writer.write_error(), dir.file("w.01.avi") + ": " + c.reason);
        // A new recording starts without one.
        ASSERT_TRUE(writer.open(dir.file("w.avi").c_str(), 30.0f, 0, 100));
        EXPECT_EQ(writer.write_error(), "");
    }
}

// A new recording finishes the one before; the same writer can record again.
TEST(AviWriter, OpenFinishesThePreviousRecording) {
    test_support::TempDir dir;
    Recording first{8, 4, {}, 0, {}, {}}, second{12, 2, {}, 0, {}, {}};
    AVIWriter writer;
    start(writer, dir.file("one.avi"), first);
    first.record(writer, 2);
    start(writer, dir.file("two.avi"), second);
    second.record(writer, 1);
    EXPECT_EQ(read_avi(dir.file("one.01.avi")).chunks("00db"), first.frames);
    writer.close();
    EXPECT_EQ(read_avi(dir.file("two.01.avi")).chunks("00db"), second.frames);
}

// A fatal error in the middle of a recording still leaves a playable part.
TEST(AviWriterDeathTest, FatalErrorFinishesThePartBeingWritten) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child writes into this test's folder
    test_support::TempDir dir;
    Recording r{16, 8, pcm16(44100, 2), 1470, {}, {}};
    EXPECT_EXIT(
        {
            fatal::reset_handler();
            auto* writer = new AVIWriter;  // never deleted, as when the run ends
            start(*writer, dir.file("crash.avi"), r);
            r.record(*writer, 2);
            FATAL_ERROR("Failed assert success");
        },
        testing::ExitedWithCode(1), "");
    avi_test::AviFile f = read_avi(dir.file("crash.01.avi"));
    EXPECT_EQ(f.total_frames(), 2u);
    EXPECT_EQ(f.streams.size(), 2u);
    EXPECT_EQ(f.index.size(), 4u);
}

// A recording that runs out of room (a full disk; here a file-size limit)
// logs the system's reason before the frame loop's fatal message, and the
// part it leaves holds every frame and sound written whole, with its headers
// and index: ffprobe and ffmpeg read it.
TEST(AviWriterDeathTest, AFullDiskLeavesAPlayablePart) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child writes into this test's folder
    test_support::TempDir dir;
    Recording r{64, 48, pcm16(44100, 2), 1470, {}, {}};  // 15 kB a frame
    const std::string log = dir.file("log.txt");
    EXPECT_EXIT(
        {
            fatal::reset_handler();
            std::freopen(log.c_str(), "w", stdout);
            test_support::ScopedFileSizeLimit limit(100000);
            auto* writer = new AVIWriter;  // never deleted, as when the run ends
            start(*writer, dir.file("full.avi"), r);
            for (int n = 0;; ++n) {  // the frame loop, until a write fails
                const Bytes frame = make_frame(r.w, r.h, n);
                const Bytes sound = make_sound(r.samples_per_frame, r.format.block_align, n);
                bool success = writer->write_video_frame(frame.data());
                if (success) success = writer->write_audio(sound.data(), r.samples_per_frame);
                // As the frame loop says it: the part and the reason.
                if (!success) FATAL_ERROR("Failed assert success (" << writer->write_error() << ")");
            }
        },
        testing::ExitedWithCode(1), "");

    std::ifstream in(log);
    const std::string printed((std::istreambuf_iterator<char>(in)), {});
    const size_t reason = printed.find("Failed to write " + dir.file("full.01.avi") + ": File too large");
    const size_t fatal_line = printed.find("ERROR: ");
    EXPECT_NE(reason, std::string::npos) << printed;
    ASSERT_NE(fatal_line, std::string::npos) << printed;
    EXPECT_LT(reason, fatal_line);
    EXPECT_NE(printed.find("Failed assert success (" + dir.file("full.01.avi") + ": File too large)", fatal_line),
              std::string::npos)
        << printed;
    // The part it closed is finished and plays: no word of a failed cleanup.
    EXPECT_EQ(printed.find("Exception in cleanup"), std::string::npos) << printed;

    const std::string path = dir.file("full.01.avi");
    EXPECT_LE(std::filesystem::file_size(path), 100000u);
    avi_test::AviFile f = read_avi(path);
    const size_t frames = f.chunks("00db").size();
    const size_t sounds = f.chunks("01wb").size();
    EXPECT_GE(frames, 3u);
    EXPECT_TRUE(sounds == frames || sounds + 1 == frames);
    EXPECT_EQ(f.total_frames(), frames);
    EXPECT_EQ(f.index.size(), frames + sounds);
    for (int n = 0; n < static_cast<int>(frames); ++n) r.frames.push_back(make_frame(r.w, r.h, n));
    Bytes sound;
    for (int n = 0; n < static_cast<int>(sounds); ++n) {
        const Bytes s = make_sound(r.samples_per_frame, r.format.block_align, n);
        sound.insert(sound.end(), s.begin(), s.end());
    }
    expect_ffmpeg_reads(path, r, r.frames, sound);
}

}  // namespace

namespace {

// The file size and the index ('idx1' with its chunk header) of a part.
struct PartSize {
    uintmax_t file;
    size_t index;
};

PartSize size_of_part(const std::string& path) {
    const avi_test::AviFile f = read_avi(path);
    return {std::filesystem::file_size(path), f.riff.child("idx1").data.size() + 8};
}

// A part whose index does not fit (a disk that fills while it is written;
// here a file-size limit that falls inside it) is finished without its last
// chunks, so it plays with the frames it keeps, and the recording fails with
// the part's name and the system's reason: at the recording's end, and at a
// split, where no next part follows. A fatal error's ending, which finishes
// the part, says so on the console before its own line.
TEST(AviWriterDeathTest, APartWhoseIndexDoesNotFitPlaysWithTheFramesItKeeps) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child writes into this test's folder
    const size_t frame_bytes = 64 * 3 * 48, sound_bytes = 1470 * 4;
    const struct {
        const char* what;
        uint64_t split_limit;  // 0: none
        int frames;            // handed over
        int in_part;           // frames the first part holds without the limit
        bool fatal;            // the run fails after the frames, instead of closing
    } cases[] = {
        {"at the recording's end", 0, 6, 6, false},
        {"at a split", 3 * (frame_bytes + sound_bytes) - 1, 5, 3, false},
        {"at a fatal error", 0, 6, 6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Recording r{64, 48, pcm16(44100, 2), 1470, {}, {}};
        // The same recording without a limit gives the part's size and where
        // its index lies: the limit falls half-way through it.
        test_support::TempDir whole;
        {
            AVIWriter writer;
            start(writer, whole.file("cut.avi"), r);
            if (c.split_limit) writer.set_split_limit(c.split_limit);
            r.record(writer, c.frames);
        }
        const PartSize full = size_of_part(whole.file("cut.01.avi"));
        const uintmax_t limit = full.file - full.index / 2;

        test_support::TempDir dir;
        const std::string log = dir.file("log.txt");
        EXPECT_EXIT(
            {
                fatal::reset_handler();
                std::freopen(log.c_str(), "w", stdout);
                test_support::ScopedFileSizeLimit fsize(limit);
                auto* writer = new AVIWriter;
                start(*writer, dir.file("cut.avi"), r);
                if (c.split_limit) writer->set_split_limit(c.split_limit);
                bool success = true;
                for (int n = 0; success && n < c.frames; ++n)
                    success = writer->write_video_frame(r.frames[n].data()) &&
                              writer->write_audio(r.sounds[n].data(), r.samples_per_frame);
                if (success && c.fatal) FATAL_ERROR("Failed to open the scene's data");
                if (success) success = writer->close();
                std::printf("write_error: %s\n", writer->write_error().c_str());
                std::exit(success ? 0 : 3);
            },
            testing::ExitedWithCode(c.fatal ? 1 : 3), "");

        std::ifstream in(log);
        const std::string printed((std::istreambuf_iterator<char>(in)), {});
        const std::string part = dir.file("cut.01.avi");
        const size_t said = printed.find("Failed to write the index of " + part + ": File too large");
        EXPECT_NE(said, std::string::npos) << printed;
        if (c.fatal)
            EXPECT_NE(printed.find("ERROR: ", said), std::string::npos) << printed;
        else
            EXPECT_NE(printed.find("write_error: " + part + ": File too large\n"), std::string::npos) << printed;
        EXPECT_FALSE(std::filesystem::exists(dir.file("cut.02.avi")));

        // The part is one whole RIFF file whose headers, index and chunks
        // agree, and ffmpeg decodes every frame it states.
        const uintmax_t size = std::filesystem::file_size(part);
        EXPECT_LE(size, limit);
        avi_test::AviFile f;
        try {
            f = read_avi(part);
        } catch (const std::exception& e) {
            ADD_FAILURE() << part << ": " << e.what();
            continue;
        }
        EXPECT_EQ(u32_at(f.bytes, 4), size - 8);
        const size_t frames = f.chunks("00db").size(), sounds = f.chunks("01wb").size();
        EXPECT_GE(frames, 1u);
        EXPECT_LT(frames + sounds, 2u * c.in_part) << "the last chunks made room for the index";
        EXPECT_TRUE(sounds == frames || sounds + 1 == frames);
        EXPECT_EQ(f.total_frames(), frames);
        EXPECT_EQ(f.streams[0].length(), frames);
        EXPECT_EQ(f.streams[1].length(), sounds * r.samples_per_frame);
        EXPECT_EQ(f.index.size(), frames + sounds);
        const std::vector<Bytes> kept(r.frames.begin(), r.frames.begin() + frames);
        expect_ffmpeg_reads(part, r, kept, joined({r.sounds.begin(), r.sounds.begin() + sounds}));
    }
}

// A part that cannot be created at a split names the part once, with the
// system's reason; the part before it is finished. A part is only ever
// created new: whatever is in the way stays as it is.
TEST(AviWriter, APartThatCannotBeCreatedAtASplitIsNamedOnce) {
    test_support::TempDir dir;
    Recording r{8, 2, {}, 0, {}, {}};
    std::filesystem::create_directory(dir.file("s.02.avi"));  // in the way of the second part
    AVIWriter writer;
    start(writer, dir.file("s.avi"), r);
    writer.set_split_limit(1);
    r.record(writer, 1);
    const Bytes next = make_frame(8, 2, 1);
    EXPECT_FALSE(writer.write_video_frame(next.data()));
    EXPECT_EQ(writer.write_error(), dir.file("s.02.avi") + ": File exists");
    EXPECT_EQ(read_avi(dir.file("s.01.avi")).chunks("00db"), r.frames);
}

// In a child process: a disk of its own of `bytes` (a tmpfs) on `folder`,
// seen by this process alone. False where the system allows neither a
// mount namespace nor a user namespace to make one in.
bool mount_small_disk(const std::string& folder, size_t bytes) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string size = "size=" + std::to_string(bytes);
    return mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

// Fills the disk that holds `folder` up to its last byte.
void fill_disk(const std::string& folder) {
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::vector<char> block(4096, 'f');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

// Whether the process has a descriptor of the file at `path` open, removed
// or not.
bool has_open(const std::string& path) {
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (!ec && target.rfind(path, 0) == 0) return true;
    }
    return false;
}

constexpr int kNoSmallDisk = 77;  // a child's status where no small disk could be made

// In a child: a recording on a small disk of its own that fills just before
// a split. Three frames of 9216 bytes: the first part ends 1000 bytes short
// of a whole page, room for its index but for nothing else once the disk is
// full, and the second part finds no room for its header space. The parts
// left are copied out where the test sees them; what the writer said goes to
// "said.txt".
void split_on_a_disk_that_fills(const std::string& dir, const std::string& disk) {
    if (!mount_small_disk(disk, 1 << 20)) std::exit(kNoSmallDisk);
    Recording video_only{64, 48, {}, 0, {}, {}};
    AVIWriter writer;
    start(writer, disk + "/empty.avi", video_only);
    writer.set_split_limit(3 * AVIWriter::frame_stride(64) * 48);
    video_only.record(writer, 3);
    fill_disk(disk);
    const Bytes next = make_frame(64, 48, 3);
    const bool written = writer.write_video_frame(next.data());
    std::ofstream(dir + "/said.txt") << writer.write_error();
    const bool left_open = has_open(disk + "/empty.02.avi");
    writer.close();
    for (const char* part : {"empty.01.avi", "empty.02.avi"})
        if (std::filesystem::exists(disk + "/" + part))
            std::filesystem::copy_file(disk + "/" + part, dir + "/" + part);
    std::exit(written ? 2 : left_open ? 3 : 0);
}

// In a child: a recording refused by a file-size limit below its header
// space, which leaves no descriptor of its part open.
void open_under_a_tiny_file_size_limit(const std::string& dir) {
    test_support::ScopedFileSizeLimit limit(1024);
    AVIWriter writer;
    const bool opened = writer.open((dir + "/empty.avi").c_str(), 30.0f, -1, 100);
    std::ofstream(dir + "/said.txt") << writer.open_error();
    const bool left_open = has_open(dir + "/empty.01.avi");
    std::exit(opened ? 2 : left_open ? 3 : 0);
}

// A recording that ends before its first frame, or a part that could not be
// started (a disk that fills, a file-size limit below its header space),
// leaves no part without a frame: one has no video format, and no player
// reads it. The child endings leave their results in the test's folder and
// say what the writer reported in "said.txt".
TEST(AviWriterDeathTest, ARecordingWithoutFramesLeavesNoPart) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child writes into this test's folder
    const Recording r{16, 8, pcm16(44100, 2), 1470, {}, {}};
    const struct {
        const char* what;
        void (*end)(const std::string& dir, const Recording& r);
        int frames_kept;   // in empty.01.avi; 0: no part at all
        const char* said;  // what the writer reported, after the folder
    } endings[] = {
        {"closed",
         [](const std::string& dir, const Recording& rec) {
             AVIWriter writer;
             start(writer, dir + "/empty.avi", rec);
             writer.close();
         },
         0, ""},
        {"destroyed",
         [](const std::string& dir, const Recording& rec) {
             AVIWriter writer;
             start(writer, dir + "/empty.avi", rec);
         },
         0, ""},
        {"ended by a fatal error",
         [](const std::string& dir, const Recording& rec) {
             EXPECT_EXIT(
                 {
                     fatal::reset_handler();
                     auto* writer = new AVIWriter;  // never deleted, as when the run ends
                     start(*writer, dir + "/empty.avi", rec);
                     FATAL_ERROR("Failed to open the scene's data");
                 },
                 testing::ExitedWithCode(1), "");
         },
         0, ""},
        {"ended by exit (Escape while loading)",
         [](const std::string& dir, const Recording& rec) {
             EXPECT_EXIT(
                 {
                     auto* writer = new AVIWriter;  // never deleted, as when the run ends
                     start(*writer, dir + "/empty.avi", rec);
                     std::exit(1);
                 },
                 testing::ExitedWithCode(1), "");
         },
         0, ""},
        {"refused by a file-size limit below its header space",
         [](const std::string& dir, const Recording&) {
             EXPECT_EXIT(open_under_a_tiny_file_size_limit(dir), testing::ExitedWithCode(0), "");
         },
         0, "/empty.01.avi: File too large"},
        {"at a split, on a disk that filled",
         [](const std::string& dir, const Recording&) {
             const std::string disk = dir + "/disk";
             std::filesystem::create_directory(disk);
             EXPECT_EXIT(split_on_a_disk_that_fills(dir, disk),
                         [](int status) {
                             return WIFEXITED(status) &&
                                    (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kNoSmallDisk);
                         },
                         "");
         },
         3, "/disk/empty.02.avi: No space left on device"},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.what);
        test_support::TempDir dir;
        ending.end(dir.path(), r);
        if (*ending.said && !std::filesystem::exists(dir.file("said.txt"))) {
            // Only where no small disk could be made: the child said nothing.
            std::printf("[ SKIPPED ] %s: no small disk can be made here\n", ending.what);
            continue;
        }
        if (ending.frames_kept) {
            EXPECT_EQ(read_avi(dir.file("empty.01.avi")).chunks("00db").size(),
                      static_cast<size_t>(ending.frames_kept));
        } else {
            EXPECT_FALSE(std::filesystem::exists(dir.file("empty.01.avi")));
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file("empty.02.avi")));
        if (*ending.said) {
            EXPECT_EQ(test_support::read_file(dir.file("said.txt")), dir.path() + ending.said);
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file(".empty.avi.lock"))) << "the recording's lock is let go";
    }
}

// "YYYY-MM-DD HH-MM-SS" of a moment in local time.
std::string local_stamp(time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &tm);
    return text;
}

void set_modified(const std::string& path, time_t t) {
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A recording first moves every part of an earlier one under its names
// aside, whole, into a folder named for when they were written, and says
// where: a shorter recording never leaves an older one's later parts beside
// its own. Files that are not parts of a recording of that name stay.
TEST(AviWriter, ANewRecordingMovesAnEarlierOnesPartsAside) {
    test_support::TempDir dir;
    const time_t written = 1700000000;
    Recording first{8, 2, {}, 0, {}, {}}, second{8, 2, {}, 0, {}, {}}, third{4, 2, {}, 0, {}, {}};
    AVIWriter writer;
    start(writer, dir.file("show.avi"), first);
    writer.set_split_limit(1);  // a part a frame
    first.record(writer, 3);
    writer.close();
    std::vector<std::string> first_parts;
    for (int part = 1; part <= 3; ++part) {
        const std::string name = AVIWriter::part_name("show", part);
        first_parts.push_back(test_support::read_file(dir.file(name)));
        set_modified(dir.file(name), written - part);
    }
    for (const char* other : {"show.1.avi", "show.00.avi", "other.01.avi", "show.01.avi.txt"})
        std::ofstream(dir.file(other)) << other;

    testing::internal::CaptureStdout();
    start(writer, dir.file("show.avi"), second);
    const std::string said = testing::internal::GetCapturedStdout();
    second.record(writer, 1);
    writer.close();

    // The newest part's time names the folder.
    const std::string folder = dir.file("show " + local_stamp(written - 1));
    EXPECT_NE(said.find("Moved an earlier recording's 3 parts (show.01.avi to show.03.avi) into \"" + folder +
                        "\"\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(read_avi(dir.file("show.01.avi")).chunks("00db"), second.frames);
    EXPECT_FALSE(std::filesystem::exists(dir.file("show.02.avi")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("show.03.avi")));
    for (int part = 1; part <= 3; ++part)
        EXPECT_TRUE(test_support::read_file(folder + "/" + AVIWriter::part_name("show", part)) ==
                    first_parts[part - 1])
            << "part " << part << " moved whole";
    for (const char* other : {"show.1.avi", "show.00.avi", "other.01.avi", "show.01.avi.txt"})
        EXPECT_EQ(test_support::read_file(dir.file(other)), other);

    // Another recording of the same second goes into a folder of its own.
    const std::string second_part = test_support::read_file(dir.file("show.01.avi"));
    set_modified(dir.file("show.01.avi"), written - 1);
    testing::internal::CaptureStdout();
    start(writer, dir.file("show.avi"), third);
    const std::string said_again = testing::internal::GetCapturedStdout();
    third.record(writer, 1);
    writer.close();
    EXPECT_NE(said_again.find("Moved an earlier recording's part show.01.avi into \"" + folder + " (2)\"\n"),
              std::string::npos)
        << said_again;
    EXPECT_TRUE(test_support::read_file(folder + " (2)/show.01.avi") == second_part);
    EXPECT_EQ(read_avi(dir.file("show.01.avi")).chunks("00db"), third.frames);
}

// A name for the folder of an earlier take that is taken, by a folder or by
// a file, is passed over for the next number.
TEST(AviWriter, AnEarlierTakeGoesPastWhateverHasItsFolderName) {
    test_support::TempDir dir;
    const time_t written = 1700000000;
    Recording first{8, 2, {}, 0, {}, {}}, second{8, 2, {}, 0, {}, {}};
    AVIWriter writer;
    start(writer, dir.file("show.avi"), first);
    first.record(writer, 1);
    writer.close();
    set_modified(dir.file("show.01.avi"), written);
    const std::string folder = dir.file("show " + local_stamp(written));
    std::ofstream(folder) << "a file of the user's";
    std::filesystem::create_directory(folder + " (2)");

    testing::internal::CaptureStdout();
    start(writer, dir.file("show.avi"), second);
    const std::string said = testing::internal::GetCapturedStdout();
    second.record(writer, 1);
    writer.close();
    EXPECT_NE(said.find("into \"" + folder + " (3)\""), std::string::npos) << said;
    EXPECT_EQ(read_avi(folder + " (3)/show.01.avi").chunks("00db"), first.frames);
    EXPECT_EQ(test_support::read_file(folder), "a file of the user's");
    EXPECT_TRUE(std::filesystem::is_empty(folder + " (2)"));
}

// In a child: a recording of one frame under `name`, as a second run of a
// show would start one, ending as a run does. Its exit leaves the parent's
// writer alone. What its open said goes to `said`; status 0 when it
// recorded, 3 when it was refused.
void record_another(const std::string& name, const std::string& said) {
    AVIWriter another;
    // Frames unlike the first writer's: had it recorded, the first's parts
    // would show it.
    Recording r{8, 2, {}, 0, {}, {}, 1000};
    const bool opened = another.open(name.c_str(), 30.0f, -1, 100);
    std::ofstream(said) << another.open_error();
    if (opened) {
        another.set_size(r.w, r.h);
        r.record(another, 1);
    }
    std::exit(opened ? 0 : 3);
}

// While a recording runs, a second recording of its name in its folder (in
// another process: a second run of the show in the same run directory) is
// refused before it moves or writes anything, and says why; the first goes
// on splitting into its own parts. A recording of another name there is
// unaffected, and once the first is finished the name can be recorded again.
TEST(AviWriterDeathTest, ASecondRecordingOfANameInItsFolderIsRefusedWhileTheFirstRuns) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child writes into this test's folder
    test_support::TempDir dir;
    Recording first{8, 2, {}, 0, {}, {}};
    AVIWriter writer;
    start(writer, dir.file("show.avi"), first);
    writer.set_split_limit(1);  // a part a frame
    first.record(writer, 1);
    const struct {
        const char* name;
        bool from_the_folder;  // named relative to the folder it runs in, as the program does
        int status;            // of the child: 0 recorded, 3 refused
    } seconds[] = {{"show.avi", false, 3}, {"show.avi", true, 3}, {"other.avi", false, 0}};
    for (const auto& second : seconds) {
        SCOPED_TRACE(std::string(second.name) + (second.from_the_folder ? " from the folder" : ""));
        std::optional<test_support::ScopedChdir> in_the_folder;
        if (second.from_the_folder) in_the_folder.emplace(dir.path());
        const std::string name = second.from_the_folder ? second.name : dir.file(second.name);
        EXPECT_EXIT(record_another(name, dir.file("said.txt")), testing::ExitedWithCode(second.status), "");
        EXPECT_EQ(test_support::read_file(dir.file("said.txt")),
                  second.status ? "another recording of show is being written in " + dir.path() : "");
    }
    first.record(writer, 2);
    ASSERT_TRUE(writer.close());

    for (int part = 1; part <= 3; ++part)
        EXPECT_EQ(read_avi(dir.file(AVIWriter::part_name("show", part))).chunks("00db"),
                  std::vector<Bytes>{first.frames[part - 1]})
            << "part " << part;
    EXPECT_EQ(read_avi(dir.file("other.01.avi")).chunks("00db").size(), 1u);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.is_directory()) << "nothing was moved aside: " << entry.path();

    // Finished: the name is free again, and the lock is gone with it.
    Recording again{8, 2, {}, 0, {}, {}};
    testing::internal::CaptureStdout();
    start(writer, dir.file("show.avi"), again);
    testing::internal::GetCapturedStdout();
    again.record(writer, 1);
    writer.close();
    EXPECT_FALSE(std::filesystem::exists(dir.file(".show.avi.lock")));
}

// A file of the user's under the lock's name is left as it was.
TEST(AviWriter, AFileOfTheUsersUnderTheLocksNameStays) {
    test_support::TempDir dir;
    std::ofstream(dir.file(".show.avi.lock")) << "mine";
    Recording r{8, 2, {}, 0, {}, {}};
    AVIWriter writer;
    start(writer, dir.file("show.avi"), r);
    r.record(writer, 1);
    writer.close();
    EXPECT_EQ(test_support::read_file(dir.file(".show.avi.lock")), "mine");
}

// --- parts cut off while they are written ----------------------------------------------

Bytes read_bytes(const std::string& path) {
    const std::string text = test_support::read_file(path);
    return Bytes(text.begin(), text.end());
}

void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Checks a part cut off while it was written: one RIFF chunk whose headers
// count exactly the frames and sounds it holds whole, `frames` and `sounds`
// from the recording's frame `first` on, and which ffprobe and ffmpeg read
// whole, every frame of it.
void expect_cut_part_plays(const std::string& path, const Recording& r, size_t first, size_t frames,
                           size_t sounds) {
    SCOPED_TRACE(path);
    avi_test::AviFile f;
    try {
        f = read_avi(path, avi_test::Ending::CutOff);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        return;
    }
    const std::vector<Bytes> kept_frames(r.frames.begin() + first, r.frames.begin() + first + frames);
    const std::vector<Bytes> kept_sounds(r.sounds.begin() + first, r.sounds.begin() + first + sounds);
    EXPECT_EQ(f.chunks("00db"), kept_frames);
    EXPECT_EQ(f.chunks("01wb"), kept_sounds);
    EXPECT_EQ(f.total_frames(), frames);
    if (frames == 0) return;
    // The sound stream comes with the first sound of the first part, and
    // with the first frame of a later one.
    ASSERT_EQ(f.streams.size(), sounds || (first > 0 && r.samples_per_frame) ? 2u : 1u);
    EXPECT_EQ(f.streams[0].length(), frames);
    EXPECT_EQ(f.streams[0].frame_rect(), (std::vector<uint32_t>{0, 0, static_cast<uint32_t>(r.w),
                                                                static_cast<uint32_t>(r.h)}));
    if (f.streams.size() > 1) {
        EXPECT_EQ(f.streams[1].length(), sounds * r.samples_per_frame);
    }
    EXPECT_EQ(avi_test::ffprobe_frames(path), static_cast<int>(frames));
    Recording as_read = r;
    if (f.streams.size() == 1) as_read.samples_per_frame = 0;
    expect_ffmpeg_reads(path, as_read, kept_frames, joined(kept_sounds));
}

// A part plays whatever ends its writing: its headers are written as it
// starts and brought up to date with every frame and sound, so the file as
// it is at any moment of the recording (as a killed process or a power cut
// leaves it) plays every frame written whole before that moment; a chunk
// cut off half-way lies past its RIFF size. (The headers used to be written
// only by close: the first 4096 bytes stayed zeros until then, and no
// player opened the file.)
TEST(AviWriter, APartCutOffAnywherePlaysEveryFrameWrittenWholeBeforeTheCut) {
    test_support::TempDir dir, cuts;
    Recording r{64, 36, pcm16(44100, 2), 1470, {}, {}};
    const size_t frame = 64 * 3 * 36, sound = 1470 * 4;
    AVIWriter writer;
    start(writer, dir.file("cut.avi"), r);
    writer.set_split_limit(3 * (frame + sound) - 1);  // three frames a part
    // The part being written as it is after each frame's chunk, and after
    // its sound's.
    const Bytes started = read_bytes(dir.file("cut.01.avi"));
    std::vector<Bytes> after_frame, after_sound;
    for (int n = 0; n < 5; ++n) {
        r.frames.push_back(make_frame(r.w, r.h, n));
        ASSERT_TRUE(writer.write_video_frame(r.frames.back().data()));
        after_frame.push_back(read_bytes(writer.current_file()));
        r.sounds.push_back(make_sound(r.samples_per_frame, r.format.block_align, n));
        ASSERT_TRUE(writer.write_audio(r.sounds.back().data(), r.samples_per_frame));
        after_sound.push_back(read_bytes(writer.current_file()));
    }
    ASSERT_EQ(writer.current_file(), dir.file("cut.02.avi"));
    ASSERT_TRUE(writer.close());
    const Bytes closed = read_bytes(dir.file("cut.02.avi"));

    // The file cut `into` bytes into the chunk that follows what `before`
    // holds, `after` holding that chunk: the headers are those of `before`,
    // as they were while the chunk was being written.
    auto cut_into_next_chunk = [](const Bytes& before, const Bytes& after, size_t into) {
        Bytes cut(after.begin(), after.begin() + before.size() + into);
        std::copy(before.begin(), before.begin() + 4096, cut.begin());
        return cut;
    };
    const struct {
        const char* what;
        Bytes bytes;
        size_t first, frames, sounds;  // what the part plays: frames from the recording's `first`
    } cuts_at[] = {
        {"as the first part starts", started, 0, 0, 0},
        {"after the first frame, before its sound", after_frame[0], 0, 1, 0},
        {"after the first frame's sound", after_sound[0], 0, 1, 1},
        {"inside the third frame's chunk header", cut_into_next_chunk(after_sound[1], after_frame[2], 4), 0, 2, 2},
        {"half-way through the third frame", cut_into_next_chunk(after_sound[1], after_frame[2], 8 + frame / 2), 0,
         2, 2},
        {"half-way through the third frame's sound",
         cut_into_next_chunk(after_frame[2], after_sound[2], 8 + sound / 2), 0, 3, 2},
        {"in the second part, after its first frame's sound", after_sound[3], 3, 1, 1},
        {"as the second part is closed: its index written, its headers not yet",
         cut_into_next_chunk(after_sound[4], closed, closed.size() - after_sound[4].size()), 3, 2, 2},
    };
    for (const auto& cut : cuts_at) {
        SCOPED_TRACE(cut.what);
        const std::string path = cuts.file("cut.avi");
        write_bytes(path, cut.bytes);
        expect_cut_part_plays(path, r, cut.first, cut.frames, cut.sounds);
    }
}

// A recording whose process is killed (SIGKILL, the out-of-memory killer)
// in the middle of it leaves parts that play: those it finished at a split
// whole, the one it was writing with every frame written whole before the
// kill, at least every frame the recording had reported written.
TEST(AviWriter, PartsLeftByAKilledRecordingPlayEveryFrameWrittenWhole) {
    test_support::TempDir dir;
    Recording r{320, 180, pcm16(44100, 2), 1470, {}, {}};
    const size_t frame = 320 * 3 * 180, sound = 1470 * 4;
    constexpr int kReported = 12, kMost = 200;  // frames before the kill; the child's last
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    test_support::ForkedChild recording([&] {
        ::close(report[0]);
        AVIWriter writer;
        if (!writer.open(dir.file("killed.avi").c_str(), 30.0f, -1, 100)) return 2;
        writer.set_size(r.w, r.h);
        writer.set_audio_format(r.format);
        writer.set_split_limit(5 * (frame + sound) - 1);  // five frames a part
        // Frames go on being written after the report that the test waits
        // for, so the kill falls anywhere in a frame's writing.
        for (int n = 0; n < kMost; ++n) {
            const Bytes f = make_frame(r.w, r.h, n), s = make_sound(r.samples_per_frame, r.format.block_align, n);
            if (!writer.write_video_frame(f.data()) || !writer.write_audio(s.data(), r.samples_per_frame)) return 3;
            if (::write(report[1], &n, sizeof n) != sizeof n) return 4;
        }
        ::pause();  // until killed
        return 5;
    });
    ::close(report[1]);
    int reported = -1;
    pollfd waiting{report[0], POLLIN, 0};
    while (reported + 1 < kReported && ::poll(&waiting, 1, 60000) == 1) {
        int n;
        if (::read(report[0], &n, sizeof n) != sizeof n) break;
        reported = n;
    }
    ASSERT_GT(::kill(recording.pid(), SIGKILL), -1);
    EXPECT_EQ(recording.wait(60), 128 + SIGKILL);
    ::close(report[0]);
    ASSERT_EQ(reported + 1, kReported) << "the recording stopped reporting frames";

    for (int n = 0; n < kMost; ++n) {
        r.frames.push_back(make_frame(r.w, r.h, n));
        r.sounds.push_back(make_sound(r.samples_per_frame, r.format.block_align, n));
    }
    size_t played = 0;
    for (int part = 1; std::filesystem::exists(dir.file(AVIWriter::part_name("killed", part))); ++part) {
        const std::string path = dir.file(AVIWriter::part_name("killed", part));
        const avi_test::AviFile f = read_avi(path, avi_test::Ending::CutOff);
        const size_t frames = f.chunks("00db").size(), sounds = f.chunks("01wb").size();
        if (frames == 0) {  // killed as it started: it has its headers, and nothing to play
            EXPECT_EQ(sounds, 0u) << path;
            EXPECT_FALSE(std::filesystem::exists(dir.file(AVIWriter::part_name("killed", part + 1))));
            continue;
        }
        // A kill after a chunk was written, whole or in part, and before
        // the headers counted it leaves it past the part's RIFF end: the
        // beginning of its next chunk (a player that reads on past that end
        // may play it too: it was written before the kill), or of its index,
        // as a split closed it. The part plays as far as its headers count.
        Bytes bytes = read_bytes(path);
        const size_t riff_end = 8 + avi_test::u32_at(bytes, 4);
        if (bytes.size() > riff_end) {
            const bool frame_next = sounds == frames;
            ASSERT_LT(played + frames, r.frames.size()) << path << ": bytes past the RIFF end after the last frame";
            const Bytes& next = frame_next ? r.frames[played + frames] : r.sounds[played + sounds];
            Bytes chunk = {'0', frame_next ? uint8_t('0') : uint8_t('1'), frame_next ? uint8_t('d') : uint8_t('w'),
                           uint8_t('b')};
            for (int shift = 0; shift < 32; shift += 8) chunk.push_back(static_cast<uint8_t>(next.size() >> shift));
            chunk.insert(chunk.end(), next.begin(), next.end());
            const Bytes past(bytes.begin() + static_cast<std::ptrdiff_t>(riff_end), bytes.end());
            const Bytes index = {'i', 'd', 'x', '1'};
            const bool next_chunk = past.size() <= chunk.size() && std::equal(past.begin(), past.end(), chunk.begin());
            const bool its_index = std::equal(past.begin(), past.begin() + std::min<std::ptrdiff_t>(4, past.size()),
                                              index.begin());
            EXPECT_TRUE(next_chunk || its_index)
                << path << ": " << past.size() << " bytes past its RIFF end that are neither its next chunk nor its index";
            bytes.resize(riff_end);
            write_bytes(path, bytes);
        }
        expect_cut_part_plays(path, r, played, frames, sounds);
        played += frames;
    }
    EXPECT_GE(played, static_cast<size_t>(kReported));
}

// A part whose index cannot be written, by an error that leaving chunks out
// does not cure (a mount gone bad; a full file system whose cut frees
// nothing), is left without its index and plays every frame and sound
// written to it. The recording fails, naming the part and the system's
// reason, and a console line says that the part plays without its index,
// with how many frames: at the recording's end, and at a split, where no
// next part follows. (Such a close cut every chunk of the part, and left it
// with nothing to play.)
TEST(AviWriter, APartWhoseIndexCannotBeWrittenPlaysEveryFrameWithoutIt) {
    const size_t frame = 64 * 3 * 36, sound = 1470 * 4;
    const struct {
        const char* what;
        int error;
        uint64_t split_limit;  // 0: none
        int frames;            // handed over
        int in_part;           // frames the first part holds
    } rows[] = {
        {"EIO at the recording's end", EIO, 0, 6, 6},
        {"ENOSPC at the recording's end", ENOSPC, 0, 6, 6},
        {"EIO at a split", EIO, 3 * (frame + sound) - 1, 5, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        test_support::TempDir dir;
        Recording r{64, 36, pcm16(44100, 2), 1470, {}, {}};
        AVIWriter writer;
        start(writer, dir.file("cut.avi"), r);
        if (row.split_limit) writer.set_split_limit(row.split_limit);
        test_drivers::index_write_error = row.error;
        platform::AviFile::set_write_call(test_drivers::failing_index_write);
        testing::internal::CaptureStdout();
        bool success = r.record_until_a_write_fails(writer, row.frames);
        if (success) success = writer.close();
        const std::string printed = testing::internal::GetCapturedStdout();
        platform::AviFile::set_write_call(nullptr);

        const std::string part = dir.file("cut.01.avi"), reason = std::strerror(row.error);
        EXPECT_FALSE(success);
        EXPECT_EQ(writer.write_error(), part + ": " + reason);
        EXPECT_NE(printed.find("Failed to write the index of " + part + ": " + reason +
                               "; it plays without its index, with " + std::to_string(row.in_part) + " frames\n"),
                  std::string::npos)
            << printed;
        EXPECT_FALSE(std::filesystem::exists(dir.file("cut.02.avi")));
        expect_cut_part_plays(part, r, 0, row.in_part, row.in_part);
    }
}

// A disk that fills as a part is written: the write of frame `filled_at`
// (from 0; -1: the first write of an index) fails with ENOSPC; the writes
// after it fail with `then` (0: they go through, the space the failed
// chunk took being free again).
struct FillingDisk {
    int filled_at = -1;
    int then = 0;
    int frames = 0;  // frames' writes so far
    bool full = false;
};
FillingDisk filling;

ssize_t filling_write(int fd, const iovec* pieces, int count, off_t at) {
    const auto begins_with = [&](const char* id) {
        return count > 0 && pieces[0].iov_len >= 4 && std::memcmp(pieces[0].iov_base, id, 4) == 0;
    };
    if (!filling.full &&
        (filling.filled_at < 0 ? begins_with("idx1") : begins_with("00db") && filling.frames++ == filling.filled_at)) {
        filling.full = true;
        errno = ENOSPC;
        return -1;
    }
    if (filling.full && filling.then != 0) {
        errno = filling.then;
        return -1;
    }
    return ::pwritev(fd, pieces, count, at);
}

// The console's last word on a part whose writing or close failed says how
// many frames it plays: the line of a failed write names the frames written
// whole before it, and a close that cannot write the index says what the
// part plays then, with the index's own reason, after a failed write too.
// On a disk that takes no write after a failure, every frame written whole
// stays. (There the close cut the last frame to make room for the index,
// could not put it back, and left headers that still counted it, the part
// playing one frame fewer than its last progress line; after a failed
// write, the close said nothing.)
TEST(AviWriter, TheConsolesLastWordOnAPartSaysHowManyFramesItPlays) {
    const struct {
        const char* what;
        FillingDisk disk;
        int frames;  // handed over; the part then plays `plays` of them, with their sound
        int plays;
        const char* write_line;  // after "Failed to write <part>: ", or "" for none
        const char* index_line;  // after "Failed to write the index of <part>: ", or "" for none
    } rows[] = {
        {"a disk that takes no write from the index's on", {-1, ENOSPC}, 6, 6, "",
         "No space left on device; it plays without its index, with 6 frames\n"},
        {"a disk that fills at a frame and takes no write after it", {4, ENOSPC}, 6, 4,
         "No space left on device; the 4 frames written so far stay playable\n",
         "No space left on device; it plays without its index, with 4 frames\n"},
        {"a disk that fills at a frame and then goes bad", {4, EIO}, 6, 4,
         "No space left on device; the 4 frames written so far stay playable\n",
         "Input/output error; it plays without its index, with 4 frames\n"},
        {"a disk that fills at a frame and then takes the index", {4, 0}, 6, 4,
         "No space left on device; the 4 frames written so far stay playable\n", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        test_support::TempDir dir;
        Recording r{64, 36, pcm16(44100, 2), 1470, {}, {}};
        AVIWriter writer;
        start(writer, dir.file("full.avi"), r);
        filling = row.disk;
        platform::AviFile::set_write_call(filling_write);
        testing::internal::CaptureStdout();
        bool success = r.record_until_a_write_fails(writer, row.frames);
        const bool closed = writer.close();
        const std::string printed = testing::internal::GetCapturedStdout();
        platform::AviFile::set_write_call(nullptr);

        const std::string part = dir.file("full.01.avi");
        EXPECT_FALSE(success && closed);
        EXPECT_EQ(writer.write_error(), part + ": No space left on device");
        const auto line_after = [&printed](const std::string& head) {
            const size_t at = printed.find(head);
            if (at == std::string::npos) return std::string();
            return printed.substr(at + head.size(), printed.find('\n', at) + 1 - at - head.size());
        };
        EXPECT_EQ(line_after("Failed to write " + part + ": "), row.write_line) << printed;
        EXPECT_EQ(line_after("Failed to write the index of " + part + ": "), row.index_line) << printed;
        // The last of them ends the output: the part's last word.
        const std::string last = *row.index_line ? row.index_line : row.write_line;
        EXPECT_EQ(printed.substr(printed.size() - std::min(printed.size(), last.size())), last) << printed;
        EXPECT_EQ(printed.find("Exception in cleanup"), std::string::npos) << printed;
        expect_cut_part_plays(part, r, 0, row.plays, row.plays);
    }
}

// --- what may sit under the lock file's name -------------------------------------------

// Anything but a regular file under the lock file's name refuses the
// recording at once, names the lock file and stays as it is; no part is
// made, and nothing where a link leads. (A FIFO used to hang the run in the
// lock file's open, a dangling link made its target in another folder, and
// a directory was reported as the first part.) Each row records in a child
// with a deadline: a hang fails its row instead of holding the test.
TEST(AviWriter, ARecordingIsRefusedAtOnceWhenItsLockFilesNameIsNotARegularFile) {
    const struct {
        const char* what;
        void (*make)(const std::string& lock, const std::string& elsewhere);
        const char* said;  // after the lock file's name
    } names[] = {
        {"a FIFO", [](const std::string& lock, const std::string&) { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); },
         ": is a FIFO, not a regular file"},
        {"a directory",
         [](const std::string& lock, const std::string&) { std::filesystem::create_directory(lock); },
         ": is a directory, not a regular file"},
        {"a dangling symbolic link",
         [](const std::string& lock, const std::string& elsewhere) {
             std::filesystem::create_symlink(elsewhere + "/made", lock);
         },
         ": is a symbolic link, not a regular file"},
        {"a symbolic link to a file",
         [](const std::string& lock, const std::string& elsewhere) {
             std::ofstream(elsewhere + "/mine") << "mine";
             std::filesystem::create_symlink(elsewhere + "/mine", lock);
         },
         ": is a symbolic link, not a regular file"},
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name.what);
        test_support::TempDir dir, elsewhere;
        const std::string lock = dir.file(".show.avi.lock");
        name.make(lock, elsewhere.path());
        const auto kind = std::filesystem::symlink_status(lock).type();
        test_support::ForkedChild recording([&] {
            AVIWriter writer;
            const bool opened = writer.open(dir.file("show.avi").c_str(), 30.0f, -1, 100);
            std::ofstream(dir.file("said.txt")) << writer.open_error();
            return opened ? 2 : 0;
        });
        EXPECT_EQ(recording.wait(30), 0) << "-1: it hangs; 2: it recorded";
        EXPECT_EQ(test_support::read_file(dir.file("said.txt")), lock + name.said);
        EXPECT_FALSE(std::filesystem::exists(dir.file("show.01.avi")));
        EXPECT_EQ(std::filesystem::symlink_status(lock).type(), kind) << "it stays as it was";
        EXPECT_FALSE(std::filesystem::exists(elsewhere.file("made")));
        if (std::filesystem::exists(elsewhere.file("mine"))) {
            EXPECT_EQ(test_support::read_file(elsewhere.file("mine")), "mine");
        }
    }
}

int failing_lock_errno = 0;
int failing_lock(int, int) {
    errno = failing_lock_errno;
    return -1;
}

// Where the file system cannot lock (flock fails with ENOLCK or EOPNOTSUPP
// on some network and FUSE mounts), the recording goes on without the lock,
// says so once on the console, and leaves no lock file: the one it made is
// removed at once. (Every such recording used to be refused, its lock file
// left.)
TEST(AviWriter, AFileSystemThatCannotLockRecordsWithoutTheLock) {
    const struct {
        int error;
        const char* reason;
    } failures[] = {{ENOLCK, "No locks available"}, {EOPNOTSUPP, "Operation not supported"}};
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.reason);
        test_support::TempDir dir;
        failing_lock_errno = failure.error;
        platform::FileLock::set_lock_call(failing_lock);
        Recording r{8, 2, {}, 0, {}, {}};
        AVIWriter writer;
        testing::internal::CaptureStdout();
        const bool opened = writer.open(dir.file("show.avi").c_str(), 30.0f, -1, 100);
        const std::string said = testing::internal::GetCapturedStdout();
        platform::FileLock::set_lock_call(nullptr);
        ASSERT_TRUE(opened) << writer.open_error();
        EXPECT_FALSE(std::filesystem::exists(dir.file(".show.avi.lock")));
        writer.set_size(r.w, r.h);
        r.record(writer, 2);
        EXPECT_TRUE(writer.close());
        EXPECT_EQ(read_avi(dir.file("show.01.avi")).chunks("00db"), r.frames);
        const std::string line = "Recording without a lock: the file system cannot lock " +
                                 dir.file(".show.avi.lock") + " (" + failure.reason +
                                 "), so a recording of show that finds this one's parts in its folder is refused "
                                 "rather than moving them aside\n";
        const size_t at = said.find(line);
        EXPECT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find("Recording without a lock", at + 1), std::string::npos) << "said once: " << said;
        EXPECT_FALSE(std::filesystem::exists(dir.file(".show.avi.lock")));
    }
}

// What a folder holds, sorted: "name (size)" for a file, "name/" for a
// folder.
std::vector<std::string> folder_holds(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        names.push_back(entry.is_directory() ? name + "/" : name + " (" + std::to_string(entry.file_size()) + ")");
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Without a lock nothing tells a part another recording is still writing
// (loading, or between frames) from an earlier take's: parts under the
// names are left where they are, and the recording is refused, saying which
// and why, before it makes anything. The recording that was there goes on
// into its own parts. (Such parts were moved aside as an earlier take: the
// first recording's part went from under it, and its ending removed the
// second's part by name.)
TEST(AviWriter, WithoutALockPartsUnderItsNamesAreLeftAndTheRecordingIsRefused) {
    const struct {
        const char* what;
        int frames;      // the recording that is there: frames recorded so far, a part each
        bool finished;   // an earlier take, closed; otherwise it goes on recording
    } theres[] = {
        {"an earlier take", 2, true},
        {"a recording still loading, its part without a frame", 0, false},
        {"a recording in its second part", 2, false},
    };
    failing_lock_errno = ENOLCK;
    platform::FileLock::set_lock_call(failing_lock);
    for (const auto& there : theres) {
        SCOPED_TRACE(there.what);
        test_support::TempDir dir;
        Recording first{8, 2, {}, 0, {}, {}};
        AVIWriter writer, another;
        testing::internal::CaptureStdout();
        start(writer, dir.file("show.avi"), first);
        writer.set_split_limit(1);  // a part a frame
        first.record(writer, there.frames);
        if (there.finished) writer.close();
        const std::vector<std::string> before = folder_holds(dir.path());

        EXPECT_FALSE(another.open(dir.file("show.avi").c_str(), 30.0f, -1, 100));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(another.open_error(),
                  dir.file("show.01.avi") + ": another recording's part, left where it is: the file system cannot "
                  "lock " + dir.file(".show.avi.lock") + " (No locks available), so that recording may still be "
                  "writing it; move or remove it to record");
        EXPECT_EQ(folder_holds(dir.path()), before) << "nothing moved, nothing made";

        if (!there.finished) {
            first.record(writer, 1);
            EXPECT_TRUE(writer.close()) << writer.write_error();
        }
        for (size_t part = 1; part <= first.frames.size(); ++part)
            EXPECT_EQ(read_avi(dir.file(AVIWriter::part_name("show", static_cast<int>(part)))).chunks("00db"),
                      std::vector<Bytes>{first.frames[part - 1]})
                << "part " << part;
    }
    platform::FileLock::set_lock_call(nullptr);
}

// A part that another process moves away, removes or replaces with a file of
// its own while it is written is no longer the recording's: a recording
// ended before its first frame leaves what has the name, and one that wrote
// frames into it fails, naming the part, rather than finishing whole with
// nothing under its name. (The first removed another recording's part by
// name; the second reported success.)
TEST(AviWriter, APartTakenFromUnderTheRecordingIsLeftAndFailsIt) {
    const struct {
        const char* what;
        int frames;        // written before the part is taken
        const char* said;  // write_error, after the folder
    } recordings[] = {
        {"ended before its first frame", 0, ""},
        {"ended after frames", 2, "/show.01.avi: moved away, removed or replaced while it was being written"},
    };
    for (const auto& recording : recordings) {
        SCOPED_TRACE(recording.what);
        test_support::TempDir dir;
        Recording r{8, 2, {}, 0, {}, {}};
        AVIWriter writer;
        start(writer, dir.file("show.avi"), r);
        r.record(writer, recording.frames);
        std::filesystem::rename(dir.file("show.01.avi"), dir.file("taken.avi"));
        std::ofstream(dir.file("show.01.avi")) << "another's";
        EXPECT_EQ(writer.close(), recording.frames == 0);
        EXPECT_EQ(writer.write_error(), *recording.said ? dir.path() + recording.said : "");
        EXPECT_EQ(test_support::read_file(dir.file("show.01.avi")), "another's");
        EXPECT_FALSE(std::filesystem::exists(dir.file(".show.avi.lock")));
    }
}

}  // namespace
