// A sync-tracker editor of our own for the client tests: it listens on a free
// port of 127.0.0.1 (or of another loopback address), answers one client's greeting on a helper thread (the
// client waits for the answer inside its connect), and then lets the test
// send editor commands and read what the client sent. Every wait has a
// time-out, so a failing test cannot hang: the editor's `wait_seconds`, as
// long as its test waits for the client to come (a program that starts,
// loads and connects on a loaded machine) and to send. A test that ends
// sooner does not wait for it: the helper thread stops with the editor.
#pragma once

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

class FakeSyncEditor {
public:
    // How long the editor waits for its client, unless told otherwise: longer
    // than any in-process test waits for a client's connection or message.
    static constexpr double kDefaultWaitSeconds = 60;

    explicit FakeSyncEditor(double wait_seconds = kDefaultWaitSeconds, const char* address = "127.0.0.1");
    ~FakeSyncEditor();
    FakeSyncEditor(const FakeSyncEditor&) = delete;
    FakeSyncEditor& operator=(const FakeSyncEditor&) = delete;

    int port() const { return port_; }

    // Accepts the next client on the helper thread, reads its 19-byte
    // greeting and answers `reply` (sent in two writes when `split`, and
    // followed by closing the connection when `hang_up`).
    void start_accept(const std::string& reply = "hello, demo!", bool split = false, bool hang_up = false);
    // Waits for that: true when a client came and sent the right greeting.
    bool finish_accept();
    // True once that is over, without waiting.
    bool accept_done() const;

    // The name of the next RequestTrack, or nullopt (anything else, time-out).
    std::optional<std::string> expect_request();
    // The row of the next Row message, or nullopt.
    std::optional<int32_t> expect_row();
    // True when nothing arrives within `ms` milliseconds.
    bool nothing_sent(int ms = 100);
    // True when the client closed its end, waiting at most `wait_ms` for it
    // (-1: the editor's own wait).
    bool client_closed(int wait_ms = -1);

    void put_key(uint32_t track, int32_t row, float value, uint8_t type);
    void remove_key(uint32_t track, int32_t row);
    void send_row(int32_t row);
    void send_pause(uint8_t flag);
    void send_save_all();
    void send_raw(const std::vector<uint8_t>& bytes);
    // Closes the connection to the client (the editor goes away).
    void drop_client();

    // A port of 127.0.0.1 on which nothing listens.
    static int unused_port();

    // Big-endian encoding helpers for building raw messages.
    static std::vector<uint8_t> message(uint8_t code, std::vector<uint32_t> fields,
                                        std::vector<uint8_t> tail = {});
    // `keys` linear keys for track 0 in descending rows, `keys` down to 1,
    // key i (from 0) of value i: each lands before all the keys sent before
    // it, the dearest order for a track.
    static std::vector<uint8_t> key_flood(int keys);

private:
    bool recv_exact(void* data, size_t size, int timeout_ms);

    int wait_ms_;
    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
    // Its writing end is closed as the editor goes: the helper thread stops
    // waiting.
    int stop_[2] = {-1, -1};
    std::future<int> accepting_;
};

}  // namespace test_support
