#include "converter/pass_screen.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/video.h"
#include "terminal/pipe.h"
#include "terminal/text.h"
#include "updfile/framing.h"

namespace converter {

namespace {

namespace colour = terminal::colour;
constexpr const char* kLabelColour = colour::kLightCyan;

// One line per search: the label's colour, then its text, the number and
// ten spaces straight into screen memory in one run; the same cells as the
// whole line through pipe_write.
void write_progress(const Kind& k, int32_t number) {
  platform::goto_xy(11, 3);
  terminal::pipe_write(kLabelColour);
  const std::string_view text(k.label);
  char line[64];
  if (text.find('|') != std::string_view::npos || text.size() > sizeof line - 21) {
    terminal::pipe_write(std::string(text) + terminal::number_to_text(number) + terminal::spaces(10));
    return;
  }
  std::memcpy(line, text.data(), text.size());
  char* end = std::to_chars(line + text.size(), line + sizeof line - 10, number).ptr;
  std::memset(end, ' ', 10);
  platform::write_plain(line, static_cast<size_t>(end - line) + 10);
}

// On a row of the pass's own below the count, leaving the cursor and the
// colour where the progress lines left them.
void write_pass_note(const Kind& k, const std::string& text) {
  platform::Video& v = platform::video();
  const int col = v.col, row = v.row;
  const uint8_t attr = v.attr;
  platform::goto_xy(11, 8 + k.pass);
  terminal::pipe_write(progress_label(k) + text);
  platform::goto_xy(col, row);
  v.attr = attr;
}

void write_skipped(const Kind& k) {
  write_pass_note(
      k, std::string(colour::kCyan) + "- no records of this kind in " + updfile::kUpdateFile + ", pass skipped");
}

struct PassScreen final : PassProgress {
  void searching(const Kind& k, int32_t number) override { write_progress(k, number); }
  void skipped(const Kind& k) override { write_skipped(k); }
  void warning(const Kind& k, const std::string& told) override {
    write_pass_note(k, std::string(colour::kYellow) + "Warning: " + colour::kCyan +
                           terminal::with_literal_bars(terminal::pad_to_width(told, 54)));
  }
};

}  // namespace

std::string progress_label(const Kind& k) { return kLabelColour + std::string(k.label); }

PassProgress& pass_screen() {
  static PassScreen screen;
  return screen;
}

}  // namespace converter
