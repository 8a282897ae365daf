#include "platform/box_text.h"

#include <cstdint>
#include <vector>

namespace platform {
namespace {

bool starts_a_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The code points of East Asian wide and full-width characters: Chinese,
// Japanese and Korean script, their punctuation and signs, the full-width
// forms and the pictographs. A box draws each of them about two and a half
// times as wide as a letter (17 pixels against 7 in the fonts SDL's box
// takes on X). Whole blocks where a block is mostly wide: a character
// counted wide that is not only makes its line shorter. By the code point
// alone, whatever the process's locale.
struct Range {
    uint32_t first, last;
};
constexpr Range kWide[] = {
    {0x1100, 0x115F},    // Hangul Jamo, the leading consonants
    {0x2E80, 0x303E},    // CJK radicals, ideographic description, CJK symbols and punctuation
    {0x3041, 0x33FF},    // Hiragana, Katakana, Bopomofo, Hangul Jamo, Kanbun, CJK strokes and compatibility
    {0x3400, 0x4DBF},    // CJK ideographs, extension A
    {0x4E00, 0x9FFF},    // CJK ideographs
    {0xA000, 0xA4CF},    // Yi
    {0xA960, 0xA97F},    // Hangul Jamo, extension A
    {0xAC00, 0xD7A3},    // Hangul syllables
    {0xF900, 0xFAFF},    // CJK compatibility ideographs
    {0xFE10, 0xFE19},    // vertical forms
    {0xFE30, 0xFE6F},    // CJK compatibility forms, small form variants
    {0xFF00, 0xFF60},    // full-width forms
    {0xFFE0, 0xFFE6},    // full-width signs
    {0x16FE0, 0x18CFF},  // ideographic symbols, Tangut, Khitan
    {0x1AFF0, 0x1B2FF},  // Kana supplements, Nushu
    {0x1F300, 0x1F64F},  // pictographs, emoticons
    {0x1F900, 0x1F9FF},  // supplemental pictographs
    {0x20000, 0x3FFFD},  // CJK ideographs, extensions B and on
};

bool is_wide(uint32_t code_point) {
    for (const Range& range : kWide)
        if (code_point >= range.first && code_point <= range.last) return true;
    return false;
}

// The columns of the character in line[start, end): 2 for a wide one, 1 for
// any other, and for bytes that are no whole UTF-8 sequence.
size_t columns_of(const std::string& line, size_t start, size_t end) {
    const auto lead = static_cast<unsigned char>(line[start]);
    const size_t length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || end - start != length) return 1;
    uint32_t code_point = lead & (0x7F >> length);
    for (size_t at = start + 1; at < end; ++at) code_point = code_point << 6 | (static_cast<unsigned char>(line[at]) & 0x3F);
    return is_wide(code_point) ? 2 : 1;
}

// Where the character that starts at `start` ends: at the next byte that
// starts one, so that no break splits a UTF-8 sequence.
size_t character_end(const std::string& line, size_t start) {
    size_t end = start + 1;
    while (end < line.size() && !starts_a_character(line[end])) ++end;
    return end;
}

// The line's pieces of at most `columns` columns each.
void break_line(const std::string& line, size_t columns, std::vector<std::string>* out) {
    size_t start = 0;
    while (start < line.size()) {
        // Where the piece would end at `columns` columns, and the last blank
        // before that. A piece takes one character at least, should it be
        // wider than a line (a wide one on a line of one column).
        size_t end = start, used = 0, last_blank = std::string::npos;
        while (end < line.size()) {
            const size_t next = character_end(line, end);
            const size_t width = columns_of(line, end, next);
            if (used + width > columns && end > start) break;
            used += width;
            if (line[end] == ' ') last_blank = end;
            end = next;
        }
        if (end == line.size()) {
            out->push_back(line.substr(start));
            return;
        }
        // A blank right after the last character that fits breaks there.
        const size_t cut = line[end] == ' ' ? end : last_blank != std::string::npos && last_blank > start ? last_blank : end;
        size_t piece_end = cut;
        while (piece_end > start && line[piece_end - 1] == ' ') --piece_end;
        if (piece_end > start) out->push_back(line.substr(start, piece_end - start));
        start = cut;
        while (start < line.size() && line[start] == ' ') ++start;
    }
}

}  // namespace

BoxText box_text(const std::string& text, size_t columns, size_t lines) {
    // No line holds a character in no columns: refused (see the header).
    if (columns == 0) return BoxText{text, false};
    std::vector<std::string> pieces;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.empty())
            pieces.push_back("");
        else
            break_line(line, columns, &pieces);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    BoxText box;
    box.cut = lines > 0 && pieces.size() > lines;
    if (box.cut) {
        pieces.resize(lines - 1);
        pieces.push_back(kBoxTextCut);
    }
    for (size_t i = 0; i < pieces.size(); ++i) box.shown += (i ? "\n" : "") + pieces[i];
    return box;
}

}  // namespace platform
