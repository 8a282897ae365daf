// How a message box shows a long text. SDL's box on X is as wide as the
// text's longest line and as tall as its lines, whatever the screen: a
// failure naming two paths made a box wider than the display, its start and
// its remedy off the screen, and a shader's compile log one ten thousand
// pixels tall. So a box's text is broken into lines at blanks (a word longer
// than a line is cut where the line ends) and, when that makes more lines
// than the box may have, shows its first lines and says that the whole text
// is on the console, where the caller then writes it.
//
// In X's fixed font, which SDL's box takes, 100 columns make a box 730
// pixels wide and 30 lines one 532 pixels tall: it fits a 1280x720 display
// with room for a window manager's frame. A Chinese, Japanese or Korean
// character is drawn about two and a half letters wide (17 pixels against
// 7) and counts two columns: a line of 50 of them makes a box 880 pixels
// wide.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

constexpr size_t kBoxColumns = 100;
constexpr size_t kBoxLines = 30;

// The line that ends a text cut short.
constexpr const char* kBoxTextCut = "(The rest is left out here: the whole text is on the console.)";

struct BoxText {
    std::string shown;  // the text as the box shows it
    bool cut = false;   // lines were left out
};

// `text` broken into lines of at most `columns` columns, at most `lines` of
// them (0: as many as it takes), the last then `kBoxTextCut`. A character
// takes one column, an East Asian wide or full-width one two (by its code
// point, whatever the locale); a UTF-8 sequence is one character, never
// split by a break, and a byte that is no whole sequence one column. Line
// breaks of the text stay; blanks at a break go. A character wider than a
// line (a wide one on a line of one column) has a line of its own.
//
// 0 columns is refused: no character fits, and breaking would never end.
// The text then comes back as it is, not broken and not cut (`cut` false).
BoxText box_text(const std::string& text, size_t columns = kBoxColumns, size_t lines = kBoxLines);

}  // namespace platform
