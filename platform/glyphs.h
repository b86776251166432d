// The code page 437 characters the screens are drawn with, by what they show:
// the frames of the menu, the record editors and the name picker, the arrows
// beside a list that goes on above or below, and the ends and marks of the
// entry boxes on row 24.
#pragma once

namespace platform::glyph {

// Single lines.
constexpr char kHorizontal = '\xC4';  // ─
constexpr char kVertical = '\xB3';    // │
constexpr char kDownLeft = '\xBF';    // ┐
constexpr char kUpRight = '\xC0';     // └
constexpr char kUpLeft = '\xD9';      // ┘

// Double lines, and corners where double meets single.
constexpr char kDoubleHorizontal = '\xCD';       // ═
constexpr char kDoubleVertical = '\xBA';         // ║
constexpr char kDoubleDownRight = '\xC9';        // ╔
constexpr char kUpDoubleRightSingle = '\xD3';    // ╙
constexpr char kDownSingleRightDouble = '\xD5';  // ╒
constexpr char kDownSingleLeftDouble = '\xB8';   // ╕

// Arrows.
constexpr char kArrowUp = '\x18';    // ↑
constexpr char kArrowDown = '\x19';  // ↓

// The entry boxes: their ends, the marks of an answer that goes on past
// either end, and the line editor's marks of a line break and an end.
constexpr char kVerticalLeft = '\xB4';   // ┤ the left end
constexpr char kVerticalRight = '\xC3';  // ├ the right end
constexpr char kPointerLeft = '\x11';    // ◄ more to the left
constexpr char kPointerRight = '\x10';   // ► more to the right
constexpr char kMiddleDot = '\xFA';      // · a line break
constexpr char kSquare = '\xFE';         // ■ an end (a zero byte)

}  // namespace platform::glyph
