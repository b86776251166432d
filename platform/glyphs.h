// The code page 437 characters the screens are drawn with, by what they show:
// the frames of the menu, the record editors and the name picker, and the
// arrows beside a list that goes on above or below.
#pragma once

namespace platform::glyph {

// Single lines.
constexpr char kHorizontal = '\xC4';  // ─
constexpr char kVertical = '\xB3';    // │
constexpr char kDownLeft = '\xBF';    // ┐
constexpr char kUpRight = '\xC0';     // └
constexpr char kUpLeft = '\xD9';      // ┘

// Double lines, and corners where double meets single.
constexpr char kDoubleHorizontal = '\xCD';           // ═
constexpr char kDoubleVertical = '\xBA';             // ║
constexpr char kDoubleDownRight = '\xC9';            // ╔
constexpr char kUpDoubleRightSingle = '\xD3';        // ╙
constexpr char kDownSingleRightDouble = '\xD5';      // ╒
constexpr char kDownSingleLeftDouble = '\xB8';       // ╕

// Arrows.
constexpr char kArrowUp = '\x18';    // ↑
constexpr char kArrowDown = '\x19';  // ↓

}  // namespace platform::glyph
