/*
 * Reads and writes a text timeline of sync tracks. Each line names a track, alone or followed by a
 * position, a value and an interpolation, and "#" starts a comment. `parse` builds the tracks in
 * the order their names first appear and refuses a second key on the same row, naming both lines.
 * `format` writes the tracks back in a form `parse` reads: positions in beats where they land on
 * one, values as the shortest text that reads back to the same bits, and interpolations by name.
 */
#include "util/music/synctimeline.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace SyncTimeline {
namespace {

// So "2b" is row 16 and "0.5b" is row 4, while "0.1b" would be row 0.8 and is refused.
constexpr int kRowsPerBeat = 8;

// The index is the type code; codes outside 0..3 are written and read as plain numbers.
const char* const kTypeNames[] = {"step", "linear", "smooth", "ramp"};

bool parse_int32(const std::string& text, int32_t* out) {
    errno = 0;
    char* end = nullptr;
    // Read as a long long so that a value past the int32 range fails the range check rather than
    // wrapping.
    long long v = std::strtoll(text.c_str(), &end, 10);
    // The empty check is needed because strtoll leaves `end` on the terminator for "", which would
    // otherwise pass.
    if (text.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

std::string parse_position(const std::string& text, int32_t* row) {
    if (!text.empty() && text.back() == 'b') {
        std::string number = text.substr(0, text.size() - 1);
        char* end = nullptr;
        double beat = std::strtod(number.c_str(), &end);
        // Refuses a lone "b" as well as "infb" and "nanb".
        if (number.empty() || *end != '\0' || !std::isfinite(beat)) return "bad beat \"" + text + "\"";
        double rows = beat * kRowsPerBeat;
        // For example, "1.5b" gives 12 rows and is accepted, while "1.01b" gives 8.08 rows and is
        // refused.
        if (rows != std::floor(rows)) return "beat " + number + " does not land on a row";
        if (rows < INT32_MIN || rows > INT32_MAX) return "beat " + number + " is out of range";
        *row = static_cast<int32_t>(rows);
        return "";
    }
    if (!parse_int32(text, row)) return "bad row \"" + text + "\"";
    return "";
}

std::string parse_type(const std::string& text, int32_t* type) {
    for (int32_t i = 0; i < 4; ++i)
        if (text == kTypeNames[i]) {
            *type = i;
            return "";
        }
    // A numeric code must fit one signed byte.
    if (!parse_int32(text, type) || *type < -128 || *type > 127)
        return "bad interpolation \"" + text + "\" (step, linear, smooth, ramp or -128..127)";
    return "";
}

std::string position_text(int32_t row) {
    // Row 16 is written "2b", row -8 "-1b" and row 12 "12"; `parse_position` reads each back to
    // the same row.
    if (row % kRowsPerBeat == 0) return std::to_string(row / kRowsPerBeat) + "b";
    return std::to_string(row);
}

// A NaN other than the two that "nan" and "-nan" read back as is written
// with its bits: the decimal text of every NaN is the same.
constexpr char kNanBitsPrefix[] = "nan:0x";
constexpr uint32_t kPlainNan = 0x7FC00000u;  // what strtof gives for "nan"
constexpr uint32_t kSignBit = 0x80000000u;

uint32_t bits_of(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// All exponent bits set and a nonzero mantissa; infinities have a zero mantissa and fail this
// test.
bool is_nan_bits(uint32_t bits) { return (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0; }

// The fewest significant digits that read back as the same float: "0.9" for
// the 0.9 typed, not its nine digits 0.899999976 (nine always do). Written
// out in full from 1e-4 up to 1e16, as a person writes a number ("120", not
// "1.2e+02"), with an exponent beyond ("1e+30", "1e-05").
std::string shortest_text(float value) {
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[32];
    // For 0.9f, one digit already gives "9e-01", which reads back to the same bits. If no count
    // matches, the buffer keeps the nine-digit text, which always reads back.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(value));
        if (bits_of(std::strtof(buffer, nullptr)) == bits_of(value)) break;
    }
    // "-d.ddde+XX": the sign, the digits without the point, the exponent.
    const std::string text = buffer;
    // NaNs never reach here, since `value_text` handles them, so `buffer` always holds an
    // exponent.
    const size_t e = text.find('e');
    const std::string sign = text[0] == '-' ? "-" : "";
    std::string digits;
    for (size_t i = sign.size(); i < e; ++i)
        if (text[i] != '.') digits += text[i];
    const int exponent = std::atoi(text.c_str() + e + 1);
    // For example, "1e+30" keeps its exponent form.
    if (exponent < -4 || exponent >= 16)
        return sign + digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") + text.substr(e);
    // For example, 2.5e-03 has digits "25" and needs two zeros after the point, giving "0.0025".
    if (exponent < 0) return sign + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    const size_t whole = static_cast<size_t>(exponent) + 1;
    // For example, 1.2e+02 has digits "12" and three whole places, giving "120".
    if (digits.size() <= whole) return sign + digits + std::string(whole - digits.size(), '0');
    // For example, 1.25e+00 has one whole place, giving "1.25".
    return sign + digits.substr(0, whole) + "." + digits.substr(whole);
}

std::string value_text(float value) {
    char buffer[32];
    const uint32_t bits = bits_of(value);
    // Only the plain NaN and its negative are written by name; any other payload keeps its exact
    // bits.
    if (is_nan_bits(bits) && (bits & ~kSignBit) != kPlainNan)
        std::snprintf(buffer, sizeof buffer, "%s%08x", kNanBitsPrefix, static_cast<unsigned>(bits));
    else if (is_nan_bits(bits))
        return bits & kSignBit ? "-nan" : "nan";
    else
        return shortest_text(value);
    return buffer;
}

// The value of a key: a decimal number, or "nan:0x" and the 8 hex digits of
// a NaN's bits.
std::string parse_value(const std::string& text, float* value) {
    const size_t prefix = sizeof kNanBitsPrefix - 1;
    if (text.compare(0, prefix, kNanBitsPrefix) == 0) {
        const std::string digits = text.substr(prefix);
        const bool hex = digits.size() == 8 && std::all_of(digits.begin(), digits.end(), [](char c) {
                             return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                         });
        const uint32_t bits = hex ? static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16)) : 0;
        // The bits must form a NaN, since any other float has a decimal text; "nan:0x7f800000"
        // (infinity) is therefore refused.
        if (!hex || !is_nan_bits(bits))
            return "bad value \"" + text + "\" (" + kNanBitsPrefix + " and the 8 hex digits of a NaN)";
        std::memcpy(value, &bits, 4);
        return "";
    }
    char* end = nullptr;
    errno = 0;
    *value = std::strtof(text.c_str(), &end);
    // The fields `parse` passes in are never empty, so a `*end` of '\0' means every character was
    // read.
    if (*end != '\0') return "bad value \"" + text + "\"";
    // Overflow such as "1e39" is refused, whereas "inf" itself sets no error and is accepted.
    if (errno == ERANGE && std::isinf(*value)) return "value " + text + " is out of range";
    return "";
}

std::string type_text(int32_t type) {
    return type >= 0 && type < 4 ? kTypeNames[type] : std::to_string(type);
}

}  // namespace

std::string check_name(const std::string& name) {
    if (name.empty()) return "empty track name";
    for (char c : name)
        if (c == '/' || c == '#' || std::isspace(static_cast<unsigned char>(c)))
            return "track name \"" + name + "\" holds a blank, \"/\" or \"#\"";
    return "";
}

bool parse(const std::string& text, std::vector<SyncTrack>* tracks, std::string* error) {
    std::map<std::string, size_t> index;                // name -> track
    std::map<std::pair<size_t, int32_t>, int> key_line;  // (track, row) -> line
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        auto fail = [&](const std::string& why) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        // Everything from the first "#" on is a comment.
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string field; fields >> field;) f.push_back(field);
        if (f.empty()) continue;
        // A single field declares a track, which is how `format` writes a track with no keys.
        if (f.size() != 1 && f.size() != 4)
            return fail("expected \"<track> <position> <value> <interpolation>\" or \"<track>\"");

        std::string why = check_name(f[0]);
        if (!why.empty()) return fail(why);
        auto found = index.find(f[0]);
        if (found == index.end()) {
            // A new name is indexed at the current end of `tracks`, so tracks keep the order of
            // their first appearance.
            found = index.emplace(f[0], tracks->size()).first;
            tracks->emplace_back();
            tracks->back().name = f[0];
        }
        if (f.size() == 1) continue;

        SyncKey key;
        if (!(why = parse_position(f[1], &key.row)).empty()) return fail(why);
        if (!(why = parse_value(f[2], &key.value)).empty()) return fail(why);
        if (!(why = parse_type(f[3], &key.type)).empty()) return fail(why);

        // The first line of each (track, row) pair is kept so the duplicate error can cite it.
        auto [seen, fresh] = key_line.emplace(std::make_pair(found->second, key.row), number);
        if (!fresh)
            return fail("track " + f[0] + " already has a key at row " + std::to_string(key.row) + " (line " +
                        std::to_string(seen->second) + ")");
        (*tracks)[found->second].set_key(key);
    }
    return true;
}

std::string format(const std::vector<SyncTrack>& tracks) {
    // At least five characters wide, so the header's "track" fits its column.
    size_t width = 5;  // "track"
    for (const SyncTrack& t : tracks) width = std::max(width, t.name.size());
    auto pad = [](std::string s, size_t w) { return s.size() < w ? s + std::string(w - s.size(), ' ') : s; };

    // The header starts with "#", so `parse` skips it; rows are indented two spaces to line up
    // under it.
    std::string out = "# " + pad("track", width) + " position  value            interpolation\n";
    for (const SyncTrack& t : tracks) {
        if (t.keys.empty()) out += "  " + t.name + "\n";
        for (const SyncKey& k : t.keys)
            out += "  " + pad(t.name, width) + " " + pad(position_text(k.row), 9) + " " + pad(value_text(k.value), 16) +
                   " " + type_text(k.type) + "\n";
    }
    return out;
}

}  // namespace SyncTimeline
