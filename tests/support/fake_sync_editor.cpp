/*
 * Implements the fake editor. The constructor binds a listener to a port the system picks.
 * start_accept hands the accept and the greeting exchange to a std::async thread, and
 * finish_accept collects the result as the one client socket. After that, the send and expect
 * methods talk to that socket in big-endian messages made of a one-byte code and four-byte fields.
 * A pipe shared with the helper thread lets the destructor cut the thread's waits short, and the
 * destructor joins that thread through the future before it closes the sockets.
 */
#include "support/fake_sync_editor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

namespace test_support {
namespace {

// Polls one descriptor for input. A time-out and a poll error both give false, and a closed peer
// counts as readable.
bool wait_readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms) > 0;
}

// The same, unless `stop` says first that the editor goes (its other end
// closed).
bool wait_readable_unless(int fd, int stop, int timeout_ms) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    // True only when the socket is readable and the stop pipe is not. Once the destructor closes
    // the pipe's writing end, its reading end reports end-of-file, so every such wait ends at once
    // with false.
    return ::poll(p, 2, timeout_ms) > 0 && p[0].revents != 0 && p[1].revents == 0;
}

void send_all(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL keeps a write to a closed connection from raising SIGPIPE, which would end
        // the whole test process.
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0) return;  // the client went away; the test sees it elsewhere
        p += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

// wait_ms_ is truncated to whole milliseconds: the default of 60 seconds gives 60000.
FakeSyncEditor::FakeSyncEditor(double wait_seconds, const char* address)
    : wait_ms_(static_cast<int>(wait_seconds * 1000)) {
    if (::pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address, &addr.sin_addr) != 1) throw std::runtime_error(std::string("no address ") + address);
    // Port 0 lets the system pick a free port, and getsockname then reads back the one it chose.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error(std::string("cannot listen on ") + address);
    port_ = ntohs(addr.sin_port);
}

FakeSyncEditor::~FakeSyncEditor() {
    ::close(stop_[1]);  // a helper thread still waiting for its client stops
    // get blocks until the helper thread returns, and the stop pipe closed just above keeps that
    // short. A socket the thread accepted but nobody collected is closed here in either of its
    // encodings.
    if (accepting_.valid()) {
        int fd = accepting_.get();
        if (fd >= 0) ::close(fd);
        // -2 - fd undoes the encoding of a wrong greeting: -5 gives back socket 3.
        if (fd <= -2) ::close(-2 - fd);
    }
    drop_client();
    ::close(listener_);
    ::close(stop_[0]);
}

void FakeSyncEditor::start_accept(const std::string& reply, bool split, bool hang_up) {
    // Any earlier client is closed first, so a test can connect again to the same editor.
    drop_client();
    // The lambda captures copies of the descriptors, the wait and the reply rather than this, so
    // it reads no member while the test thread goes on.
    const int listener = listener_, stop = stop_[0], wait_ms = wait_ms_;
    accepting_ = std::async(std::launch::async, [listener, stop, wait_ms, reply, split, hang_up]() -> int {
        if (!wait_readable_unless(listener, stop, wait_ms)) return -1;
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return -1;
        int one = 1;  // every command goes out at once
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char greeting[19];
        size_t got = 0;
        // Reads until exactly 19 bytes have arrived, or the peer closes or errs, or a wait ends; a
        // shorter greeting leaves ok false.
        while (got < sizeof greeting && wait_readable_unless(fd, stop, wait_ms)) {
            ssize_t n = ::recv(fd, greeting + got, sizeof greeting - got, 0);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // The reply goes out whatever the greeting was, and ok only decides how the socket is
        // returned. The encoding -2 - fd maps socket 0 to -2 and socket 3 to -5, which keeps -1
        // free to mean no socket.
        bool ok = got == sizeof greeting && std::memcmp(greeting, "hello, synctracker!", 19) == 0;
        // With split, the first five bytes and the rest arrive 20 ms apart, so the client must
        // join a reply from two reads.
        if (split && reply.size() > 1) {
            send_all(fd, reply.data(), 5);
            ::usleep(20000);
            send_all(fd, reply.data() + 5, reply.size() - 5);
        } else {
            send_all(fd, reply.data(), reply.size());
        }
        // With hang_up, the connection closes right after the reply and finish_accept then reports
        // false with no client.
        if (hang_up) {
            ::close(fd);
            return -1;
        }
        // A negative socket number marks a wrong greeting, still to be closed.
        return ok ? fd : -2 - fd;
    });
}

// The editor is destroyed on return and closes its listener, so nothing listens on the returned
// port.
int FakeSyncEditor::unused_port() {
    FakeSyncEditor closed;
    return closed.port();  // the listener closes with `closed`
}

// Blocks until the helper thread returns. get leaves the future empty, so it is called once per
// start_accept.
bool FakeSyncEditor::finish_accept() {
    int fd = accepting_.get();
    if (fd >= 0) {
        client_ = fd;
        return true;
    }
    // A wrong greeting still leaves its socket as client_, so the test can keep talking to it and
    // drop_client closes it. On -1, client_ stays -1.
    if (fd <= -2) client_ = -2 - fd;
    return false;
}

// valid() is false before start_accept and after finish_accept, so both cases give false. A zero
// wait_for only checks and never blocks.
bool FakeSyncEditor::accept_done() const {
    return accepting_.valid() && accepting_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Each read waits up to timeout_ms afresh, so the total wait can exceed it. The method fails with
// no client, on a time-out, at end-of-file or on an error, and any bytes already read stay
// consumed.
bool FakeSyncEditor::recv_exact(void* data, size_t size, int timeout_ms) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        if (client_ < 0 || !wait_readable(client_, timeout_ms)) return false;
        ssize_t n = ::recv(client_, p, size, 0);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::optional<std::string> FakeSyncEditor::expect_request() {
    uint8_t head[5];
    // Code 2 opens a track request. Any other first byte gives nullopt, with its five bytes
    // consumed.
    if (!recv_exact(head, 5, wait_ms_) || head[0] != 2) return std::nullopt;
    // The length is big-endian: the bytes 00 00 01 02 give 258.
    uint32_t length = static_cast<uint32_t>(head[1]) << 24 | head[2] << 16 | head[3] << 8 | head[4];
    // A length over 1 << 24 (16777216) is refused before the string is allocated.
    if (length > (1u << 24)) return std::nullopt;
    std::string name(length, '\0');
    if (!recv_exact(name.data(), length, wait_ms_)) return std::nullopt;
    return name;
}

std::optional<int32_t> FakeSyncEditor::expect_row() {
    uint8_t m[5];
    if (!recv_exact(m, 5, wait_ms_) || m[0] != 3) return std::nullopt;
    // Casting the assembled unsigned value keeps the sign: FF FF FF FF gives row -1.
    return static_cast<int32_t>(static_cast<uint32_t>(m[1]) << 24 | m[2] << 16 | m[3] << 8 | m[4]);
}

// False when there is no client, so a missing connection never passes as silence.
bool FakeSyncEditor::nothing_sent(int ms) { return client_ >= 0 && !wait_readable(client_, ms); }

bool FakeSyncEditor::client_closed(int wait_ms) {
    uint8_t byte;
    // A negative wait_ms selects the editor's own wait.
    if (client_ < 0 || !wait_readable(client_, wait_ms < 0 ? wait_ms_ : wait_ms)) return false;
    // A client that closes with unread commands resets the connection.
    ssize_t n = ::recv(client_, &byte, 1, 0);
    // A byte that can be read means the client is still there, and that byte is consumed and lost.
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

// Each field goes out as four big-endian bytes after the code, then the tail follows: code 3 with
// field 7 gives 03 00 00 00 07.
std::vector<uint8_t> FakeSyncEditor::message(uint8_t code, std::vector<uint32_t> fields,
                                             std::vector<uint8_t> tail) {
    std::vector<uint8_t> m{code};
    for (uint32_t f : fields)
        for (int shift = 24; shift >= 0; shift -= 8) m.push_back(static_cast<uint8_t>(f >> shift));
    m.insert(m.end(), tail.begin(), tail.end());
    return m;
}

std::vector<uint8_t> FakeSyncEditor::key_flood(int keys) {
    std::vector<uint8_t> bytes;
    // Each key takes one code byte, three four-byte fields and one type byte: 14 bytes.
    bytes.reserve(14 * static_cast<size_t>(keys));
    for (int i = 0; i < keys; ++i) {
        const float value = static_cast<float>(i);
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        // The row keys - i counts down: with keys 3 the rows are 3, 2 and 1, with values 0, 1 and
        // 2, all of type 1.
        const std::vector<uint8_t> m = message(0, {0, static_cast<uint32_t>(keys - i), bits}, {1});
        bytes.insert(bytes.end(), m.begin(), m.end());
    }
    return bytes;
}

void FakeSyncEditor::put_key(uint32_t track, int32_t row, float value, uint8_t type) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    // The float goes out as its bit pattern, copied through memcpy: 1.0f becomes 3F 80 00 00.
    send_raw(message(0, {track, static_cast<uint32_t>(row), bits}, {type}));
}

void FakeSyncEditor::remove_key(uint32_t track, int32_t row) {
    send_raw(message(1, {track, static_cast<uint32_t>(row)}));
}

void FakeSyncEditor::send_row(int32_t row) { send_raw(message(3, {static_cast<uint32_t>(row)})); }
void FakeSyncEditor::send_pause(uint8_t flag) { send_raw({4, flag}); }
void FakeSyncEditor::send_save_all() { send_raw({5}); }

// Without a client, the bytes are dropped silently.
void FakeSyncEditor::send_raw(const std::vector<uint8_t>& bytes) {
    if (client_ >= 0) send_all(client_, bytes.data(), bytes.size());
}

void FakeSyncEditor::drop_client() {
    if (client_ >= 0) ::close(client_);
    // With client_ at -1, every receiving method fails at once and every send does nothing.
    client_ = -1;
}

}  // namespace test_support
