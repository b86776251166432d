/*
 * Finds the files and layouts that belong to a path, either a world folder or a single file. For a
 * folder the names are fixed and the layouts folder is not checked; for a file locate_world tries
 * several places in turn and, when GIT_PREFIX is set, falls back on shared_layouts_under. A failed
 * search leaves layouts empty with the reason in why, which open_side turns into an error.
 * load_layouts_from then loads the chosen folder.
 */
#include "dumper/world_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fields/layout.h"
#include "platform/dosfile.h"
#include "platform/program.h"
#include "terminal/text.h"
#include "updfile/framing.h"

namespace dumper {

namespace {

namespace fs = std::filesystem;

// How far the search for layouts looks into a work tree.
constexpr int kSearchDepth = 6;
constexpr int kSearchEntries = 100000;

// A look that fails counts as no file, since the error_code forms do not throw for it.
bool holds_layouts(const fs::path& folder, bool players) {
  std::error_code ec;
  if (!fs::is_regular_file(folder / fields::kLayoutFile, ec)) return false;
  return !players || fs::is_regular_file(folder / fields::kPlayerLayoutFile, ec);
}

std::string bytes_of(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  // A file that cannot be opened gives an empty string here, not an error.
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The folders under top that hold layouts, hidden folders (.git) left out.
std::vector<fs::path> layout_folders_under(const fs::path& top, bool players) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::recursive_directory_iterator it(top, fs::directory_options::skip_permission_denied, ec);
  int entries = 0;
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Files count towards the limit as well as folders; past it the walk ends and the folders
    // found so far are used.
    if (++entries > kSearchEntries) break;
    const fs::directory_entry& e = *it;
    const std::string name = e.path().filename().string();
    std::error_code type_ec;
    // is_directory follows links, so links are ruled out separately.
    if (!e.is_directory(type_ec) || e.is_symlink(type_ec)) continue;
    // Depth is 0 for what lies directly in top, so folders down to six levels below it are looked
    // at. Without the call below, continue would skip the folder but still walk into it.
    if (name.front() == '.' || it.depth() >= kSearchDepth) {
      it.disable_recursion_pending();
      continue;
    }
    if (holds_layouts(e.path(), players)) found.push_back(e.path());
  }
  // The walk does not yield top itself, so it is tested apart; put in front, it becomes the one
  // the others are compared with.
  if (holds_layouts(top, players)) found.insert(found.begin(), top);
  return found;
}

// The one set of layouts the worlds under top share, or "" with why not.
std::string shared_layouts_under(const fs::path& top, bool players, std::string& why) {
  const std::vector<fs::path> found = layout_folders_under(top, players);
  if (found.empty()) {
    why = "nor in any folder of the work tree";  // a world kept without its layouts
    return {};
  }
  const std::string first = bytes_of(found.front() / fields::kLayoutFile);
  const std::string first_players = players ? bytes_of(found.front() / fields::kPlayerLayoutFile) : "";
  for (const fs::path& f : found)
    if (bytes_of(f / fields::kLayoutFile) != first ||
        (players && bytes_of(f / fields::kPlayerLayoutFile) != first_players)) {
      why = "and the worlds of the work tree keep different ones (" + found.front().lexically_relative(top).string() +
            ", " + f.lexically_relative(top).string() + ")";
      return {};
    }
  // All hold the same bytes, so the first will do for any of them.
  return found.front().string();
}

}  // namespace

bool is_player_file(const std::string& path) {
  const std::string name = terminal::upper_case(fs::path(path).filename().string());
  const std::string player = updfile::kPlayerFile;
  // The size is tested first so that the subtraction cannot wrap. Something may stand before the
  // name: old_qfhusers.dat is a player file too.
  return name.size() >= player.size() && name.compare(name.size() - player.size(), player.size(), player) == 0;
}

WorldFiles locate_world(const std::string& where, const std::string& layouts_option) {
  WorldFiles w;
  std::error_code ec;
  if (fs::is_directory(where, ec)) {
    // The folder as given: a world whose path runs through folders this user
    // may not search is still read from inside it, and a player file that
    // cannot be looked at is there all the same (its open then says why).
    const fs::path folder(where);
    w.world = folder.string();
    w.update = (folder / updfile::kUpdateFile).string();
    if (platform::file_exists((folder / updfile::kPlayerFile).string()))
      w.players = (folder / updfile::kPlayerFile).string();
    w.layouts = layouts_option.empty() ? folder.string() : fs::absolute(layouts_option, ec).string();
    return w;
  }
  // Made absolute so that a bare file name still has a parent folder to search.
  const fs::path path = fs::absolute(where, ec);
  const bool players = is_player_file(path.string());
  (players ? w.players : w.update) = path.string();
  w.world = path.parent_path().string();
  std::vector<fs::path> places;
  if (!layouts_option.empty()) places.push_back(fs::absolute(layouts_option, ec));
  places.push_back(path.parent_path());
  const char* prefix = std::getenv("GIT_PREFIX");
  if (prefix && *prefix) places.push_back(fs::absolute(prefix, ec));
  places.push_back(fs::current_path(ec));
  for (const fs::path& p : places)
    if (holds_layouts(p, players)) {
      w.layouts = p.string();
      return w;
    }
  const std::string wanted = players ? std::string(fields::kLayoutFile) + " and " + fields::kPlayerLayoutFile
                                     : std::string(fields::kLayoutFile);
  w.why = wanted + " is neither in " + (layouts_option.empty() ? "" : layouts_option + ", ") + "the file's folder" +
          (prefix && *prefix ? ", " + std::string(prefix) : "") + " nor the current one";
  // Set but empty counts too: git does that at the top of the work tree, where the prefix adds no
  // place to the list above.
  if (prefix) {
    std::string why;
    w.layouts = shared_layouts_under(fs::current_path(ec), players, why);
    if (w.layouts.empty()) w.why += ", " + why;
  }
  return w;
}

void load_layouts_from(const std::string& folder, bool players) {
  fields::load_field_layouts(folder);
  if (players) fields::load_player_layout(folder);
}

}  // namespace dumper
