// Where a world's files and layouts lie, for the dump tools: a world folder,
// or one update or player file (a copy that git hands a driver, say) whose
// layouts are looked for in the places a repository keeps them.
#pragma once
#include <string>

namespace dumper {

struct WorldFiles {
  std::string update;   // the update file's path; "" none
  std::string players;  // the player file's path; "" none
  std::string layouts;  // the folder of ZKT07-1.INF (and ZKT07-1A.INF for players); "" not found
  std::string world;    // the folder whose lock names a writer at work
  std::string why;      // when layouts is "": where they were looked for
};

// A name that ends in QFHUSERS.DAT (any case): a player file.
bool is_player_file(const std::string& path);

// DIR: its update file and, when there, its player file; the layouts are its
// own. FILE: that file alone; its layouts come from, in this order: the
// folder layouts_option names (when given), the file's own folder, the folder
// git was run from ($GIT_PREFIX, under the current folder), the current
// folder, and, when git runs us (GIT_PREFIX set), the worlds under the
// current folder (the top of the work tree) when all of them hold the same
// layouts. Paths are absolute.
WorldFiles locate_world(const std::string& where, const std::string& layouts_option);

// Loads the layouts of folder: ZKT07-1.INF, and ZKT07-1A.INF with players.
void load_layouts_from(const std::string& folder, bool players);

}  // namespace dumper
