// Draws the PC screen on a terminal: a frame of video memory in, the bytes
// that bring the terminal from the frame it shows to the new one out. Pure,
// so that its output can be checked without a terminal.
#pragma once
#include <string>

#include "platform/video.h"

namespace platform {

// How colours are sent: the 16 ANSI colours (90-97 for the bright ones), the
// 8 ANSI colours with bold for bright (the Linux console and its kin), or
// 24-bit colour with the PC's own palette.
enum class ColourMode { Ansi16, Ansi8Bold, TrueColour };

struct Frame {
  Cell cells[kScreenRows][kScreenCols];
  int col = 1;  // cursor, 1-based
  int row = 1;
  bool cursor_visible = true;
};

struct TermSize {
  int cols = 80;
  int rows = 25;
};

// What the terminal shows, as far as the renderer knows.
struct RenderState {
  bool valid = false;  // false: the next frame is drawn whole
  bool notice = false; // the too-small notice is on the terminal
  TermSize size;
  Frame shown;
};

Frame frame_of(const Video& v);

// Rows of the PC screen a terminal of this size shows: 25, 24, or 0 when it
// is too small (under 80 columns or 24 rows).
int rows_shown(TermSize size);

ColourMode colour_mode_for(const char* term, const char* colorterm);

// The SGR sequence for an attribute ("\x1b[0;97;44m").
std::string sgr_for(uint8_t attr, ColourMode mode);

// The bytes for one frame, wrapped in the synchronized-output marks; empty
// when the terminal already shows it. Updates state to the new frame.
std::string render_frame(RenderState& state, const Frame& frame, TermSize size, ColourMode mode);

// Forget what the terminal shows (it was resized, or we come back from a
// suspension): the next frame is drawn whole.
void invalidate(RenderState& state);

}  // namespace platform
