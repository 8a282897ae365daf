// A pseudo-terminal whose reader stopped reading (a stalled ssh session, a
// hung terminal emulator), filled to a level the same way each time: the
// program driver fills the run's console so (--console-fills-at), and a
// test finds on a terminal of its own, filled so, the levels at which the
// terminal says it has room (poll) but takes only part of a write.
//
// What a terminal takes depends on how its kernel buffers hold what came
// before, not only on how much: the fill first writes one piece that takes
// a buffer of its own whole (what came before then leaves no room in the
// last buffer), then pieces of one smallest buffer each, then a byte a
// write, each once the reader's side holds what it can of those before. The
// room left is then the same for the same level on any terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace test_drivers {

// The largest piece the kernel buffers for a terminal in one buffer of its
// own (on 4 KiB pages), and the size of its smallest buffer.
constexpr long kTerminalPiece = 1792;
constexpr long kTerminalBuffer = 256;
// What the reader's side of a terminal holds unread at most (its line
// discipline's buffer, less a byte).
constexpr int kTerminalReaderHolds = 4095;

// Fills the terminal whose reader's side is `reader` (which read all there
// was, and reads no more) through `writer`, a non-blocking open of the
// terminal of its own, to `level` bytes, or to where it takes no more. The
// bytes written.
inline long fill_terminal(int reader, int writer, long level) {
    using Clock = std::chrono::steady_clock;
    static const std::string piece(kTerminalPiece, 'f');
    // Until the reader's side holds what it can of what was written: the
    // kernel hands it on a little later, and frees the room it held only
    // then. A write before that might find less room than it will have.
    const auto handed_on = [reader](long written) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        int unread = 0;
        while (ioctl(reader, FIONREAD, &unread) == 0 && unread < kTerminalReaderHolds && unread < written &&
               Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    long written = 0;
    while (written < level) {
        // The first piece takes a buffer of its own whole; then whole
        // smallest buffers while they fit, then a byte a write.
        const long size = written == 0 && level >= kTerminalPiece ? kTerminalPiece
                          : level - written >= kTerminalBuffer    ? kTerminalBuffer
                                                                  : 1;
        handed_on(written);
        const ssize_t n = write(writer, piece.data(), static_cast<size_t>(size));
        if (n > 0) written += n;
        if (n < size) break;  // full
    }
    handed_on(written);
    return written;
}

// Whether the terminal (through `writer`) says it has room, and takes only
// part of a write of `size` bytes (which it is given).
inline bool takes_part_of(int writer, size_t size) {
    pollfd room{writer, POLLOUT, 0};
    if (poll(&room, 1, 0) != 1 || !(room.revents & POLLOUT)) return false;
    const std::string bytes(size, 'p');
    return write(writer, bytes.data(), bytes.size()) < static_cast<ssize_t>(size);
}

// A terminal of its own, its reader not reading.
class ScratchTerminal {
public:
    ScratchTerminal() {
        char name[128] = {};
        if (openpty(&reader_, &terminal_, name, nullptr, nullptr) != 0) return;
        writer_ = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    ~ScratchTerminal() {
        for (int fd : {reader_, terminal_, writer_})
            if (fd >= 0) close(fd);
    }
    ScratchTerminal(const ScratchTerminal&) = delete;
    ScratchTerminal& operator=(const ScratchTerminal&) = delete;
    bool ok() const { return writer_ >= 0; }
    int reader() const { return reader_; }
    int writer() const { return writer_; }
    // The terminal as a shell gives it to a program: a description that
    // waits.
    int terminal() const { return terminal_; }

private:
    int reader_ = -1, terminal_ = -1, writer_ = -1;
};

// The levels of `fill_terminal` at which a terminal says it has room but
// takes only part of a write of `size` bytes, every `step` bytes up to the
// last level it takes; none when this machine's terminals do not do so.
inline std::vector<long> levels_taking_part_of(size_t size, long step) {
    long full = 0;
    {
        ScratchTerminal terminal;
        if (!terminal.ok()) return {};
        full = fill_terminal(terminal.reader(), terminal.writer(), 1L << 20);
    }
    std::vector<long> levels;
    // Down from full (some levels close to it are never reached: a piece
    // the fill writes may take more room than its bytes), for as long as
    // such levels follow each other.
    for (long level = full; level > full - 4 * kTerminalPiece; level -= step) {
        ScratchTerminal terminal;
        if (!terminal.ok()) return {};
        if (fill_terminal(terminal.reader(), terminal.writer(), level) != level) continue;
        if (takes_part_of(terminal.writer(), size))
            levels.insert(levels.begin(), level);
        else if (!levels.empty())
            break;
    }
    return levels;
}

}  // namespace test_drivers
