// Writing a whole world into a directory: the update file, the player file,
// the two layout files and the six game data files. The name lists and the
// type index are left to the programs that make them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "world/records.h"

namespace world {

struct WorldOptions {
  bool large = false;
  bool force = false;      // replace the world's files where they exist
  LargeWorld large_world;  // the shape of the large world
  // The program that takes the world's lock (platform::hold_world) once the
  // directory exists; none for tests that write worlds in-process.
  const char* writer = nullptr;
};

struct WrittenFile {
  std::string name;
  int64_t bytes = 0;
};

// The files a world consists of, in the order they are written.
std::vector<std::string> world_file_names();
// The files made from a world by the programs (type index, name lists): stale
// once the world is replaced.
std::vector<std::string> derived_file_names();

// Creates dir when it is missing. Without force, ends with exit code 1 when
// any of the world's files exists there; with force, replaces them and
// removes the files derived from the world it replaces. Every file is
// written whole first and then all are renamed in, the derived files
// removed last: a run that fails before leaves the old world as it was.
// File errors are RunErrors with their DOS codes.
std::vector<WrittenFile> write_world(const std::string& dir, const WorldOptions& options);

}  // namespace world
