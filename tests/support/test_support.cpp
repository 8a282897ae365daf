/*
 * Implements the helpers every test executable shares. Message boxes go to record_box, which logs
 * each box into one process-wide list and answers from a scripted queue; clear_boxes empties both
 * between tests. The RAII classes each change one piece of process state and put it back when
 * destroyed: a temporary folder, the soft file-size limit and the working folder. ForkedChild runs
 * a body in a child process, then reaps it through wait() or kills it on destruction.
 */
#include "support/test_support.h"

#include <png.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/files.h"

namespace test_support {

// The static is made on first use and lives until the process ends, so every caller sees the same
// list until clear_boxes empties it.
std::vector<RecordedBox>& recorded_boxes() {
    static std::vector<RecordedBox> boxes;
    return boxes;
}

std::deque<platform::MessageBoxAnswer>& scripted_answers() {
    static std::deque<platform::MessageBoxAnswer> answers;
    return answers;
}

void clear_boxes() {
    recorded_boxes().clear();
    scripted_answers().clear();
}

platform::MessageBoxAnswer record_box(const std::string& caption, const std::string& text,
                                      platform::MessageBoxKind kind) {
    recorded_boxes().push_back({caption, text, kind});
    auto& answers = scripted_answers();
    // With a script of {Cancel}, the first box gets Cancel and every later box gets Ok.
    if (answers.empty()) return platform::MessageBoxAnswer::Ok;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
}

std::string source_path(const std::string& relative) {
    return std::string(ZEMBLA_SOURCE_DIR) + "/" + relative;
}

std::string binary_path(const std::string& relative) {
    return std::string(ZEMBLA_BINARY_DIR) + "/" + relative;
}

std::string screenshot_folder() {
    const char* folder = std::getenv("ZEMBLA_SCREENSHOT_DIR");
    // An empty variable counts as unset, so no folder is made for it.
    if (!folder || !*folder) return {};
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

bool write_png(const std::string& path, int width, int height, int channels, const unsigned char* pixels,
               bool bottom_row_first) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // A negative stride writes the rows in the other order.
    const png_int_32 stride = (bottom_row_first ? -1 : 1) * width * channels;
    // For a 320-wide RGB image with bottom_row_first, the stride is -960 and libpng takes the last
    // row of `pixels` as the top of the picture.
    return png_image_write_to_file(&image, path.c_str(), 0, pixels, stride, nullptr) != 0;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zembla-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX inside the buffer itself, which is why the string's own
    // data is passed.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedFileSizeLimit::ScopedFileSizeLimit(uint64_t bytes) {
    // What the program's start-up does.
    platform::keep_running_past_file_size_limit();
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is saved and changed; the destructor restores it and leaves the hard
    // limit as it is.
    saved_ = limit.rlim_cur;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = saved_;
    setrlimit(RLIMIT_FSIZE, &limit);
}

ScopedChdir::ScopedChdir(const std::string& dir) : previous_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(dir);
}

ScopedChdir::~ScopedChdir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

ForkedChild::ForkedChild(const std::function<int()>& body) {
    std::fflush(nullptr);  // nothing buffered is printed twice
    const pid_t parent = getpid();
    pid_ = fork();
    // The parent returns here with the child's pid; if fork fails, pid_ is -1, and then wait()
    // returns -1 and the destructor does nothing.
    if (pid_ != 0) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the test died before the line above
    const int status = body();
    std::fflush(nullptr);
    // _exit skips the atexit handlers and the test framework's teardown that the child inherited,
    // which is why output was flushed just before.
    _exit(status);
}

ForkedChild::~ForkedChild() {
    // A child already reaped by wait() is not signalled or waited for again.
    if (pid_ <= 0 || status_ >= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
}

int ForkedChild::wait(double seconds) {
    if (pid_ <= 0 || status_ >= 0) return status_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            // A child ended by SIGKILL (9) reports 137.
            status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
            return status_;
        }
        // waitpid fails when the child has already been reaped elsewhere, for example; that also
        // returns -1.
        if (ended < 0 || std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string track_file_bytes(const std::vector<SyncKey>& keys) {
    const std::vector<uint8_t> bytes = SyncTrackFile::encode(keys);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace test_support
