#include "platform/box_text.h"

#include <vector>

namespace platform {
namespace {

bool starts_a_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The line's pieces of at most `columns` characters each.
void break_line(const std::string& line, size_t columns, std::vector<std::string>* out) {
    size_t start = 0;
    while (start < line.size()) {
        // Where the piece would end at `columns` characters, and the last
        // blank before that.
        size_t end = start, count = 0, last_blank = std::string::npos;
        while (end < line.size()) {
            if (starts_a_character(line[end])) {
                if (count == columns) break;
                ++count;
                if (line[end] == ' ') last_blank = end;
            }
            ++end;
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
