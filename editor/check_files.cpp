#include "editor/check_files.h"

#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "fields/layout.h"
#include "platform/dosfile.h"
#include "platform/program.h"
#include "platform/video.h"
#include "platform/world_lock.h"
#include "sorter/name_list.h"
#include "terminal/pipe.h"
#include "terminal/session.h"
#include "terminal/text.h"
#include "updfile/block_store.h"
#include "updfile/type_index.h"

namespace editor {

namespace {

namespace colour = terminal::colour;

constexpr int32_t kPause = 500;
constexpr const char* kStatusColour = colour::kLightCyan;

// The start of the error line of a missing file, before its name.
std::string not_found() {
  return std::string(colour::kLightRed) + "Error: " + colour::kWhite + "File Not Found" + colour::kLightBlue + ": " +
         colour::kLightCyan;
}

CheckStepHook g_step_hook = nullptr;

void step_done() {
  if (g_step_hook) g_step_hook();
}

// The status field: columns 19-38 of row 12, inside "Status: [...]".
void write_status(const std::string& text) {
  platform::goto_xy(19, 12);
  terminal::pipe_write(kStatusColour + text);
  step_done();
}

// The error line: all messages share (10,14); the trailing spaces of each
// blank out the tail of a longer one before it.
void write_error_line(const std::string& text) {
  platform::goto_xy(10, 14);
  terminal::pipe_write(text);
  step_done();
}

// The files found missing by this check, in the order the screen named them.
struct Missing {
  std::vector<std::string> names;
  bool world_file = false;  // one that gvsort cannot make
};

// Tests one needed file; a missing one is reported and noted.
void check_present(const std::string& name, const std::string& trailing, Missing& missing, bool from_gvsort) {
  if (platform::file_exists(name)) return;
  missing.names.push_back(name);
  missing.world_file = missing.world_file || !from_gvsort;
  write_error_line(not_found() + name + trailing);
  terminal::wait_ms(kPause);
}

// The screen's error line shows only the last missing file; stderr gets one
// line with all of them and what to do, once the screen is restored.
void note_missing(const Missing& missing) {
  std::string line;
  for (const std::string& name : missing.names) line += (line.empty() ? "" : ", ") + name;
  line += missing.world_file ? " missing: not a Grimvale world folder?" : " missing: run gvsort in this folder first";
  platform::note(line);
}

void take_block_count() {
  updfile::type_index().update_block_count = updfile::block_count(updfile::kUpdateFile);
}

// The browser's type index: the runs of the update file as they stand, found
// by a scan and kept in memory only. The file, where there is one, is read as
// the editor reads it; what the scan finds wins, and a difference is told.
void index_in_memory(bool file_there) {
  std::string told;
  if (file_there) {
    try {
      updfile::load_type_index();
    } catch (const platform::RunError& e) {
      told = e.what;
    }
  }
  take_block_count();
  const updfile::TypeIndexEntries scanned = updfile::scan_type_index(updfile::type_index().update_block_count);
  if (!file_there) told = std::string(updfile::kTypeIndexFile) + " is missing";
  else if (told.empty() && updfile::type_index().entry != scanned)
    told = std::string(updfile::kTypeIndexFile) + " is stale";
  if (!told.empty())
    platform::note(told +
                   "; browsing with the type index of the update file as it stands (made in memory, nothing written)");
  updfile::type_index().entry = scanned;
}

// A writer at work while the browser starts: said on stderr, as gvdump says
// it, and on the opening screen.
void warn_of_writer() {
  const std::optional<std::string> writer = platform::world_writer("");
  if (!writer) return;
  platform::note("warning: " + *writer +
                 " writes this world now; each record shows what the file holds when it is opened");
  platform::goto_xy(10, 16);
  terminal::pipe_write(std::string(colour::kYellow) + "Warning: " + colour::kLightCyan +
                       terminal::with_literal_bars(*writer) + " writes this world now");
}

}  // namespace

void set_check_step_hook(CheckStepHook hook) { g_step_hook = hook; }

bool check_files(CheckFor who) {
  Missing missing;

  platform::goto_xy(10, 12);
  terminal::pipe_write(std::string(colour::kWhite) + "Status" + colour::kLightBlue + ": [" + terminal::spaces(20) +
                       "]");
  write_status(terminal::pad_to_width(" Checking For Files", 20));
  terminal::wait_ms(kPause);

  check_present(updfile::kUpdateFile, "   ", missing, false);
  for (int n = 1; n <= 2; ++n) check_present(sorter::list_file_name(n), "      ", missing, true);
  check_present(fields::kLayoutFile, "    ", missing, false);
  if (who != CheckFor::Converter) check_present(fields::kPlayerLayoutFile, "    ", missing, false);

  const bool update_present = platform::file_exists(updfile::kUpdateFile);
  const bool browse = who == CheckFor::Browser;
  if (platform::file_exists(updfile::kTypeIndexFile)) {
    write_status(terminal::pad_to_width("   Loading Index    ", 20));
    if (browse && update_present) index_in_memory(true);
    else updfile::load_type_index();
  } else if (update_present) {
    write_error_line(std::string(colour::kLightBlue) + "Index Not Found, will create one for you.|e");
    terminal::wait_ms(kPause);
    write_status(terminal::centre("Creating Index", 20));
    if (browse) {
      index_in_memory(false);
    } else {
      take_block_count();
      updfile::build_type_index();
    }
  } else {
    // The screen names the index too; stderr leaves it out, as the editor
    // builds it once the update file is there (which is missing, and named).
    missing.world_file = true;
    write_error_line(not_found() + updfile::kTypeIndexFile + "    ");
    terminal::wait_ms(kPause);
  }

  if (missing.names.empty()) {
    write_status(terminal::centre("Loading ZKT Info", 20));
    fields::load_field_layouts();
    if (who != CheckFor::Converter) fields::load_player_layout();
    write_status(terminal::centre("Complete", 20));
  }
  terminal::wait_ms(kPause);

  // Leaves the update file open in the block store for what follows; a
  // missing one is never opened.
  if (missing.names.empty()) {
    take_block_count();
    return false;
  }
  note_missing(missing);
  return true;
}

void write_notice_lines() {
  platform::goto_xy(1, 1);
  terminal::pipe_write(std::string(colour::kWhite) + "Grimvale Editor 98 - tools for the world of the Grimvale game|e");
  terminal::pipe_write(std::string(colour::kLightGrey) + platform::copyright_line() + ". Free software, MIT licence.|e");
  terminal::pipe_write("Works on the game's data files in the current directory.|e");
  terminal::pipe_write("Keep a copy of those files before you change them.|e");
}

std::string two_colour_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    const bool bright = std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c));
    out += bright ? colour::kLightBlue : colour::kBlue;
    out += c;
  }
  return out;
}

void write_banner(std::string_view program_name) {
  platform::goto_xy(1, 10);
  terminal::pipe_write(colour::kLightGrey + ("Initializing " + two_colour_name(program_name)) + colour::kLightGrey +
                       "Build 04.04.98.001...");
}

bool start_up(std::string_view program_name, CheckFor who) {
  terminal::terminal_start();
  updfile::init_store(who == CheckFor::Browser ? updfile::StoreAccess::ReadOnly : updfile::StoreAccess::ReadWrite);
  terminal::session().inactivity_timeout = false;

  platform::clear_screen();
  // The layout buffer, taken before anything is loaded into it.
  fields::layouts().fields.assign(fields::kLayoutFileSize, 0);
  platform::goto_xy(1, 14);
  terminal::hide_cursor();
  write_notice_lines();
  write_banner(program_name);
  if (who == CheckFor::Browser) warn_of_writer();

  if (check_files(who)) {
    terminal::pipe_write(std::string(colour::kLightRed) +
                         "PLEASE READ THE DOCUMENTATION PROVIDED LIKE YOU WERE ASKED!|e|e");
    terminal::restore_cursor();
    return false;
  }
  return true;
}

void close_down(std::string_view program_name) {
  platform::clear_screen();
  write_notice_lines();
  platform::goto_xy(1, 20);
  terminal::pipe_write(colour::kLightGrey + ("Thanks for using " + two_colour_name(program_name)) + colour::kLightGrey +
                       "!|e|e|e");
  terminal::wait_ms(kPause);
  fields::layouts().fields = {};  // the layout buffer taken at start-up
  terminal::restore_cursor();
  updfile::close_store();
}

}  // namespace editor
