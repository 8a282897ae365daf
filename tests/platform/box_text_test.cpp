// A box's text broken to fit the screen: SDL's box is as wide as the longest
// line and as tall as the lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "platform/box_text.h"

namespace {

struct BreakCase {
    const char* name;
    std::string text;
    size_t columns, lines;
    std::string shown;
    bool cut;
};

TEST(BoxText, LongLinesBreakAtBlanksAndLongTextsShowTheirFirstLines) {
    const std::string cut_line = platform::kBoxTextCut;
    const BreakCase cases[] = {
        {"a short text stays", "Can't act as Sync Client in data file write mode!", 100, 30,
         "Can't act as Sync Client in data file write mode!", false},
        {"line breaks stay, blank lines too", "Error in file src\\main:12\n\nNo data", 100, 30,
         "Error in file src\\main:12\n\nNo data", false},
        {"a long line breaks at the last blank that fits", "one two three four", 9, 30, "one two\nthree\nfour", false},
        {"a blank right after a full line breaks there", "abcd efgh", 4, 30, "abcd\nefgh", false},
        {"blanks at a break go", "ab    cd", 3, 30, "ab\ncd", false},
        {"a word longer than a line is cut where the line ends", "/a/very/long/path ok", 6, 30,
         "/a/ver\ny/long\n/path\nok", false},
        {"a character of several bytes counts as one", "\xc3\xa9\xc3\xa9\xc3\xa9 \xc3\xa9", 4, 30,
         "\xc3\xa9\xc3\xa9\xc3\xa9\n\xc3\xa9", false},
        {"Greek and Cyrillic letters count one", "\u03b1\u03b2\u03b3\u0434\u0436 \u03b1", 5, 30,
         "\u03b1\u03b2\u03b3\u0434\u0436\n\u03b1", false},
        // 中文字符
        {"a Chinese character counts two", "\u4e2d\u6587\u5b57\u7b26", 5, 30, "\u4e2d\u6587\n\u5b57\u7b26", false},
        {"letters and wide characters in one line", "ab\u4e2d\u6587cd", 5, 30, "ab\u4e2d\n\u6587cd", false},
        {"a wide character that would pass the line's end starts the next, whole", "abcd\u4e2d", 5, 30,
         "abcd\n\u4e2d", false},
        {"a line of wide characters breaks at its last blank", "\u4e2d\u6587 \u5b57\u7b26", 6, 30,
         "\u4e2d\u6587\n\u5b57\u7b26", false},
        // ＡＢＣ, 한국어, かな, two ideographs of plane 2 (four bytes each)
        {"full-width forms count two", "\uff21\uff22\uff23", 4, 30, "\uff21\uff22\n\uff23", false},
        {"Hangul counts two", "\ud55c\uad6d\uc5b4", 4, 30, "\ud55c\uad6d\n\uc5b4", false},
        {"Kana counts two", "\u304b\u306a\u30ab", 5, 30, "\u304b\u306a\n\u30ab", false},
        {"an ideograph of four bytes counts two", "\U00020000\U0002A6D6", 3, 30, "\U00020000\n\U0002A6D6", false},
        {"a wide character on a line of one column has a line of its own", "\u4e2da\u6587", 1, 30,
         "\u4e2d\na\n\u6587", false},
        {"bytes that are no whole sequence count one, and stay together", "x\xe4\xb8yz", 3, 30, "x\xe4\xb8y\nz",
         false},
        {"0 columns is refused: the text comes back as it is", "one two\nthree", 0, 1, "one two\nthree", false},
        {"exactly as many lines as fit", "1\n2\n3", 100, 3, "1\n2\n3", false},
        {"one line more: the last that fits says the rest is on the console", "1\n2\n3\n4", 100, 3,
         "1\n2\n" + cut_line, true},
        {"lines made by breaking count", "aaaa bbbb cccc", 4, 2, "aaaa\n" + cut_line, true},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::BoxText box = platform::box_text(c.text, c.columns, c.lines);
        EXPECT_EQ(box.shown, c.shown);
        EXPECT_EQ(box.cut, c.cut);
    }
}

// The columns of a line of ASCII and three-byte CJK ideographs (U+4E00 to
// U+9FFF: lead bytes 0xE4 to 0xE9), two each.
size_t columns_of(const std::string& line) {
    size_t columns = 0;
    for (size_t at = 0; at < line.size(); ++at) {
        const auto byte = static_cast<unsigned char>(line[at]);
        if (byte >= 0xE4 && byte <= 0xE9) {
            columns += 2;
            at += 2;
        } else {
            columns += 1;
        }
    }
    return columns;
}

std::string without_blanks(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }), text.end());
    return text;
}

// The longest texts the program's boxes have shown: a recording refused on a
// file system without locks, two paths in one line; the archive missing
// from a run directory under a folder named with 60 Chinese characters,
// which made a box 1447 pixels wide, both ends of its text off the screen.
TEST(BoxText, EveryLineOfTheLongestTextsFitsTheColumnsAndNothingIsLost) {
    std::string chinese;
    for (int i = 0; i < 6; ++i) chinese += "\u4e2d\u6587\u6587\u4ef6\u5939\u540d\u5b57\u6d4b\u8bd5\u76ee";
    const std::string texts[] = {
        "Error in file src\\scenes.cpp:196\n\nFailed to open video file Wembrel - tidewell.avi "
        "(/home/someone/zembla/build/run/tidewell/Wembrel - tidewell.01.avi: another recording's part, left where "
        "it is: the file system cannot lock /home/someone/zembla/build/run/tidewell/.Wembrel - tidewell.avi.lock "
        "(No locks available), so that recording may still be writing it; move or remove it to record)",
        "Error in file src\\util\\data\\archive.cpp:164\n\nFailed to open data file data.tlx for reading.\n"
        "It was looked for in /home/someone/" + chinese + "/run/tidewell (No such file or directory); the program "
        "reads it from the folder it is started in.",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const platform::BoxText box = platform::box_text(text);
        EXPECT_FALSE(box.cut);
        std::istringstream lines(box.shown);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(columns_of(line), platform::kBoxColumns) << line;
        // Only blanks at the breaks go.
        EXPECT_EQ(without_blanks(box.shown), without_blanks(text));
    }
}

}  // namespace
