#include "terminal/input.h"

#include <algorithm>

#include "platform/keyboard.h"
#include "terminal/pipe.h"
#include "terminal/session.h"
#include "terminal/text.h"

namespace terminal {

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// Every key read looks for its control words: found in place, with no upper
// case copies of the text and the word.
size_t find_word(const std::string& text, std::string_view word, bool any_case) {
  if (!any_case) return text.find(word);
  const auto same = [](char a, char b) {
    return upper(static_cast<uint8_t>(a)) == upper(static_cast<uint8_t>(b));
  };
  const auto at = std::search(text.begin(), text.end(), word.begin(), word.end(), same);
  return at == text.end() && !word.empty() ? std::string::npos : static_cast<size_t>(at - text.begin());
}

// Removes the first occurrence of word; true when there was one.
bool take_word(std::string& text, std::string_view word, bool any_case) {
  size_t at = find_word(text, word, any_case);
  if (at == std::string::npos) return false;
  text.erase(at, word.size());
  return true;
}

void write_char(uint8_t c) {
  const char b = static_cast<char>(c);
  pipe_write(std::string_view(&b, 1));
}

// The control words of a line input and the text left once they are
// taken. The words of the control text the last call gave are kept: the
// editors read every key with the same one.
struct LineControl {
  std::string text;  // the control text, cut to kMaxText
  bool rkey = false, upperc = false, atrsk = false, cs = false, noecho = false;
  std::string rest;
};

const LineControl& line_control(std::string_view control) {
  static LineControl kept;
  static bool valid = false;
  control = control.substr(0, kMaxText);
  if (valid && kept.text == control) return kept;
  LineControl c;
  c.text = control;
  std::string line(control);
  // The first four words as written; all are looked for before any goes.
  c.rkey = line.find("@RKEY") != std::string::npos;
  c.upperc = line.find("@UPPERC") != std::string::npos;
  c.atrsk = line.find("@ATRSK") != std::string::npos;
  c.cs = line.find("@CS") != std::string::npos;
  if (c.rkey) take_word(line, "@RKEY", false);
  if (c.upperc) take_word(line, "@UPPERC", false);
  if (c.atrsk) take_word(line, "@ATRSK", false);
  if (c.cs) take_word(line, "@CS", false);
  if (!c.rkey) c.cs = false;
  c.noecho = take_word(line, "@NOECHO", true);
  c.rest = std::move(line);
  kept = std::move(c);
  valid = true;
  return kept;
}

// The same for key_input's own words; line is what it gives line_input.
struct KeyControl {
  std::string text;
  bool wenter = false, yesno = false, capyn = false, local = false, defy = false, defn = false, nowait = false,
       noecho = false;
  std::string line;               // the rest with "@RKEY"
  std::string line_without_rkey;  // @WENTER's: the rest, its own "@RKEY" taken, with "@RKEY"
};

const KeyControl& key_control(std::string_view control) {
  static KeyControl kept;
  static bool valid = false;
  control = control.substr(0, kMaxText);
  if (valid && kept.text == control) return kept;
  KeyControl c;
  c.text = control;
  std::string rest(control);
  c.wenter = take_word(rest, "@WENTER", true);
  c.yesno = take_word(rest, "@YESNO", true);
  c.capyn = take_word(rest, "@CAPYN", true);
  c.local = take_word(rest, "@LOCAL", true);
  c.defy = take_word(rest, "@DEFY", true);
  c.defn = take_word(rest, "@DEFN", true);
  c.nowait = take_word(rest, "@NOWAIT", true);
  c.noecho = find_word(rest, "@NOECHO", true) != std::string::npos;
  c.line = rest + "@RKEY";
  take_word(rest, "@RKEY", false);
  c.line_without_rkey = rest + "@RKEY";
  kept = std::move(c);
  valid = true;
  return kept;
}

}  // namespace

std::string line_input(std::string_view control, uint8_t max, LineView view, std::string_view initial) {
  const LineControl& c = line_control(control);
  const bool rkey = c.rkey, upperc = c.upperc, atrsk = c.atrsk, cs = c.cs, noecho = c.noecho;
  std::string line = c.rest;
  line += initial.substr(0, kMaxText - std::min(line.size(), kMaxText));

  if (view) {
    view(line);
  } else {
    for (const char ch : line) {
      const auto b = static_cast<uint8_t>(ch);
      if (atrsk) write_char('*');
      else write_char(upperc ? upper(b) : b);
    }
  }

  // @RKEY's end: the line holds the maximum. Under @CS no key can shorten a
  // line that starts over the maximum, so such a line ends the read too rather
  // than the wait going on for ever.
  const auto full = [&] { return rkey && (line.size() == max || (cs && line.size() > max)); };

  for (;;) {
    time_check();
    if (!platform::key_pressed()) {
      if (full()) break;
      platform::key_idle(time_check_wait_ms());  // asleep until a key or the check's next change
      continue;
    }
    uint8_t key = platform::read_key();
    reset_inactivity();
    if (!rkey) {
      // A line the operator types: Esc backs out of it, and the cursor and
      // function keys have no place in it.
      if (key == kEsc) return {};
      if (key == 0) {
        platform::read_key();  // the scan code
        continue;
      }
    }
    if (line.size() < max || key == kBackspace || key == kEnter) {
      if (!cs && key == 7) key = 250;
      const bool editing_key = !cs && (key == kBackspace || key == kEnter);
      if (!editing_key) {
        line += static_cast<char>(upperc ? upper(key) : key);
        if (line.size() > max) {
          // Only under @CS can a key pass the maximum (Backspace or Enter on
          // a full line): it is not taken.
          line.pop_back();
        } else if (view) {
          view(line);
        } else if (!noecho) {
          if (atrsk) pipe_write("*");
          else if (key == '|') pipe_write("|c");
          else write_char(upperc ? upper(key) : key);
        }
      } else if (key == kBackspace && !line.empty()) {
        const bool was_longer = line.size() > max;
        line.pop_back();
        if (view) view(line);
        else if (!was_longer) pipe_write("\x08 \x08");
      }
      if (!cs && key == kEnter) break;
    }
    if (full()) break;
  }
  return line;
}

uint8_t key_input(std::string_view control) {
  // Kept until the next key_input: line_input keeps its words apart.
  const KeyControl& c = key_control(control);
  const bool wenter = c.wenter, yesno = c.yesno, capyn = c.capyn, local = c.local, defy = c.defy, defn = c.defn,
             nowait = c.nowait, noecho = c.noecho;

  if (nowait && !local && !platform::key_pressed()) return 0;

  if (defy) pipe_write("Yes");
  if (defn) pipe_write("No ");
  if (!defy && !defn && yesno) pipe_write("   ");

  // The answer when Enter comes with no key and no default: Enter itself.
  const uint8_t no_default = defn ? 'N' : (defy ? 'Y' : kEnter);

  if (!wenter) {
    const std::string line = line_input(c.line, 1);
    if (noecho) return line.empty() ? kEnter : static_cast<uint8_t>(line[0]);
    if (!line.empty()) pipe_write("\x08 \x08");
    if (defy || defn) pipe_write("\x08 \x08\x08 \x08\x08");
    const uint8_t answer = line.empty() ? no_default : static_cast<uint8_t>(line[0]);
    if (!line.empty() || defy || defn) write_char(answer);
    if (yesno) {
      if (answer == 'Y') pipe_write(capyn ? "ES" : "es");
      else if (answer == 'N') pipe_write(capyn ? "O" : "o");
    }
    return answer;
  }

  uint8_t answer = no_default;
  for (;;) {
    const std::string line = line_input(c.line_without_rkey, 1);
    if (line.empty()) break;
    pipe_write("\x08 \x08");
    answer = static_cast<uint8_t>(line[0]);
    if (yesno) {
      if (upper(answer) == 'Y') pipe_write("\x08\x08\x08Yes");
      else if (upper(answer) == 'N') pipe_write("\x08\x08\x08No ");
    }
  }
  return answer;
}

}  // namespace terminal
