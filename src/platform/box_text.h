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
// with room for a window manager's frame.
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

// `text` broken into lines of at most `columns` characters (UTF-8
// sequences count as one), at most `lines` of them, the last then
// `kBoxTextCut`. Line breaks of the text stay; blanks at a break go.
BoxText box_text(const std::string& text, size_t columns = kBoxColumns, size_t lines = kBoxLines);

}  // namespace platform
