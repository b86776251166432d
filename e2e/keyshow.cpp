// keyshow: a screen of every colour and the box-drawing and symbol glyphs,
// and every key read shown as its code and scan code. The end-to-end test
// drives it in tmux; it is handy by hand too, to see what a terminal sends.
//
// Keys with a job: q ends, e ends with a run-time error, x with an exception,
// w waits a second, c hides or shows the cursor.
#include <stdexcept>
#include <string>

#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/video.h"
#include "terminal/pipe.h"
#include "terminal/session.h"
#include "terminal/text.h"

namespace {

// A pipe code: the bar and its code byte.
std::string pc(int code) { return std::string{'|', static_cast<char>(code)}; }

std::string repeat(uint8_t byte, int n) { return std::string(static_cast<size_t>(n), static_cast<char>(byte)); }

void write_at(int col, int row, const std::string& text) {
  platform::goto_xy(col, row);
  terminal::pipe_write(text);
}

void draw_screen() {
  terminal::pipe_write(pc(7) + pc(32));
  platform::clear_screen();
  write_at(1, 1, pc(15) + "Grimvale key test" + pc(7) + "  q quit, e error, x exception, w wait, c cursor");

  // A double box with the 16 foregrounds, the 8 backgrounds and blink in it.
  const std::string box = pc(11) + pc(32);
  write_at(1, 2, box + "\xC9" + repeat(0xCD, 78) + "\xBB");
  for (int row = 3; row <= 7; ++row) {
    write_at(1, row, box + "\xBA");
    write_at(80, row, box + "\xBA");
  }
  write_at(1, 8, box + "\xC8" + repeat(0xCD, 78) + "\xBC");

  std::string line = "";
  for (int c = 0; c < 16; ++c) line += pc(c) + "c" + (c < 10 ? "0" : "") + std::to_string(c) + " ";
  write_at(3, 3, line);
  line = "";
  for (int b = 0; b < 8; ++b) line += pc(32 + b) + pc(15) + " b" + std::to_string(b) + " ";
  write_at(3, 4, line + pc(32));
  write_at(3, 5, pc(16 + 12) + "BLINK" + pc(7) + " " + pc(14) + pc(33) + "yellow on blue" + pc(32) + pc(7));

  // The symbols of bytes 1 to 31 (but the four the teletype acts on) and 127.
  std::string glyphs;
  for (int b = 1; b < 32; ++b)
    if (b != 7 && b != 8 && b != 10 && b != 13) glyphs += static_cast<char>(b);
  glyphs += '\x7F';
  write_at(3, 6, pc(15) + glyphs);
  write_at(3, 7, pc(15) + "\xDA\xC4\xC2\xC4\xBF \xB0\xB1\xB2\xDB \x82\x9C\xE1");

  write_at(1, 10, pc(7) + "Press keys; each shows below.");
  write_at(1, 12, "Keys read: 0");
  platform::goto_xy(1, 14);
}

void show_key(int count, uint8_t code, uint8_t scan, std::string& log) {
  write_at(1, 12, pc(7) + terminal::pad_to_width("Keys read: " + terminal::number_to_text(count), 40));
  write_at(1, 13,
           terminal::pad_to_width("Key " + terminal::number_to_text(count) + ": code " +
                                      terminal::number_to_text(code) + " scan " + terminal::number_to_text(scan),
                                  40));
  log += terminal::number_to_text(code) + ":" + terminal::number_to_text(scan) + " ";
  // The last few keys, as "code:scan", on rows 15 to 24.
  if (log.size() > 700) log.erase(0, log.size() - 700);
  platform::goto_xy(1, 15);
  terminal::pipe_write(pc(10) + log);
  platform::goto_xy(1, 14);
}

int keyshow(const platform::Arguments&) {
  terminal::terminal_start();
  terminal::session().inactivity_timeout = false;
  draw_screen();
  std::string log;
  bool cursor_hidden = false;
  for (int count = 1;; ++count) {
    // The BIOS read itself: key_input would hide Backspace.
    const uint8_t code = platform::read_key();
    const uint8_t scan = code == 0 ? platform::read_key() : 0;
    show_key(count, code, scan, log);
    switch (code) {
      case 'q': write_at(1, 11, pc(15) + "Bye.      "); return 0;
      case 'e': platform::run_error(platform::dos::kDiskRead, "KEYSHOW.DAT: test error");
      case 'x': throw std::runtime_error("test exception");
      case 'w':
        write_at(1, 11, pc(14) + "Waiting...");
        terminal::wait_ms(1000);
        write_at(1, 11, pc(14) + "Done.     ");
        platform::goto_xy(1, 14);
        break;
      case 'c':
        if (cursor_hidden) terminal::restore_cursor();
        else terminal::hide_cursor();
        cursor_hidden = !cursor_hidden;
        break;
      default: break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramInfo info{"keyshow", "shows every key read as its code and scan code", "keyshow"};
  return platform::run_program(info, argc, argv, keyshow);
}
