// Draws the PC screen on a terminal: a frame of video memory in, the bytes
// that bring the terminal from the frame it shows to the new one out. Pure,
// so that its output can be checked without a terminal.
#pragma once
#include <string>

#include "platform/video.h"

namespace platform {

// How colours are sent: the 16 ANSI colours (90-97 for the bright ones), the
// 8 ANSI colours with bold for bright (the Linux console and its kin), 24-bit
// colour with the PC's own palette, or none at all (NO_COLOR): bright
// foregrounds bold, highlights and coloured backgrounds in reverse video.
enum class ColourMode { Ansi16, Ansi8Bold, TrueColour, None };

// How glyphs are sent: UTF-8, or (a locale of another character set) ASCII
// with the frames in the terminal's line-drawing set.
enum class Charset { Utf8, Ascii };

// What the renderer may send this terminal.
struct Output {
  ColourMode colours = ColourMode::Ansi16;
  Charset charset = Charset::Utf8;
  bool erase = true;  // EL and ECH clear cells in the background colour in force
};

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
  bool valid = false;   // false: the next frame is drawn whole
  bool notice = false;  // the too-small notice is on the terminal
  TermSize size;
  Frame shown;
};

Frame frame_of(const Video& v);
// The same into a frame kept by the caller (no frame of blanks made first).
void copy_frame(const Video& v, Frame& f);

// Rows of the PC screen a terminal of this size shows: 25, 24, or 0 when it
// is too small (under 80 columns or 24 rows).
int rows_shown(TermSize size);

// From TERM, COLORTERM and NO_COLOR (set and not empty: no colour).
ColourMode colour_mode_for(const char* term, const char* colorterm, const char* no_color = nullptr);
// From LC_ALL, LC_CTYPE and LANG: the first that is set and not empty names
// the character set ("en_US.UTF-8"); none is the C locale, ASCII.
Charset charset_for(const char* lc_all, const char* lc_ctype, const char* lang);
// Whether the terminal's erase takes the background colour: not on the VT100
// and its kin (no ECH), nor inside GNU screen (STY set), whose erase takes
// the terminal's default background unless bce is on.
bool erase_works_for(const char* term, const char* sty);

// The SGR sequence for an attribute ("\x1b[0;97;44m"); highlight is the
// cell's highlight mark, which shows only where colours are off.
std::string sgr_for(uint8_t attr, ColourMode mode, bool highlight = false);
// The same, appended to out.
void append_sgr(std::string& out, uint8_t attr, ColourMode mode, bool highlight = false);

// The bytes for one frame, wrapped in the synchronized-output marks; empty
// when the terminal already shows it. Updates state to the new frame. Only
// cells that the terminal does not show yet are sent (a blank's colour is its
// background), runs of blanks as erases.
std::string render_frame(RenderState& state, const Frame& frame, TermSize size, const Output& out);

// Forget what the terminal shows (it was resized, or we come back from a
// suspension): the next frame is drawn whole.
void invalidate(RenderState& state);

}  // namespace platform
