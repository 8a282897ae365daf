// A box's text broken to fit the screen: SDL's box is as wide as the longest
// line and as tall as the lines.
#include <gtest/gtest.h>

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

// The longest text a box of the program has shown: a recording refused on a
// file system without locks, two paths in one line.
TEST(BoxText, EveryLineOfTheLocklessRefusalFitsTheColumns) {
    const std::string text =
        "Error in file src\\scenes.cpp:196\n\nFailed to open video file Wembrel - tidewell.avi "
        "(/home/someone/zembla/build/run/tidewell/Wembrel - tidewell.01.avi: another recording's part, left where "
        "it is: the file system cannot lock /home/someone/zembla/build/run/tidewell/.Wembrel - tidewell.avi.lock "
        "(No locks available), so that recording may still be writing it; move or remove it to record)";
    const platform::BoxText box = platform::box_text(text);
    EXPECT_FALSE(box.cut);
    size_t start = 0, longest = 0;
    for (size_t end; (end = box.shown.find('\n', start)) != std::string::npos; start = end + 1)
        longest = std::max(longest, end - start);
    longest = std::max(longest, box.shown.size() - start);
    EXPECT_LE(longest, platform::kBoxColumns);
    EXPECT_NE(box.shown.find("move or remove it to record)"), std::string::npos) << box.shown;
}

}  // namespace
