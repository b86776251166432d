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

}  // namespace

std::string line_input(std::string_view control, uint8_t max, LineView view, std::string_view initial) {
  std::string line(control.substr(0, kMaxText));
  // The first four words as written; all are looked for before any goes.
  const bool rkey = line.find("@RKEY") != std::string::npos;
  const bool upperc = line.find("@UPPERC") != std::string::npos;
  const bool atrsk = line.find("@ATRSK") != std::string::npos;
  bool cs = line.find("@CS") != std::string::npos;
  if (rkey) take_word(line, "@RKEY", false);
  if (upperc) take_word(line, "@UPPERC", false);
  if (atrsk) take_word(line, "@ATRSK", false);
  if (cs) take_word(line, "@CS", false);
  if (!rkey) cs = false;
  const bool noecho = take_word(line, "@NOECHO", true);
  line += initial.substr(0, kMaxText - std::min(line.size(), kMaxText));

  if (view) {
    view(line);
  } else {
    for (unsigned char c : line) {
      if (atrsk) write_char('*');
      else write_char(upperc ? upper(c) : c);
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
  std::string rest(control.substr(0, kMaxText));
  const bool wenter = take_word(rest, "@WENTER", true);
  const bool yesno = take_word(rest, "@YESNO", true);
  const bool capyn = take_word(rest, "@CAPYN", true);
  const bool local = take_word(rest, "@LOCAL", true);
  const bool defy = take_word(rest, "@DEFY", true);
  const bool defn = take_word(rest, "@DEFN", true);
  const bool nowait = take_word(rest, "@NOWAIT", true);
  const bool noecho = find_word(rest, "@NOECHO", true) != std::string::npos;

  if (nowait && !local && !platform::key_pressed()) return 0;

  if (defy) pipe_write("Yes");
  if (defn) pipe_write("No ");
  if (!defy && !defn && yesno) pipe_write("   ");

  // The answer when Enter comes with no key and no default: Enter itself.
  const uint8_t no_default = defn ? 'N' : (defy ? 'Y' : kEnter);

  if (!wenter) {
    const std::string line = line_input(rest + "@RKEY", 1);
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

  take_word(rest, "@RKEY", false);
  uint8_t answer = no_default;
  for (;;) {
    const std::string line = line_input(rest + "@RKEY", 1);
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
