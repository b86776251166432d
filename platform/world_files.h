// A world is a folder of files. The one way to name a file of a world, and
// the name of the file that makes a folder a world, which the lock asks for
// below the update file's own layer.
#pragma once
#include <string>
#include <string_view>

namespace platform {

constexpr const char* kUpdateFile = "QFHUPDAT.DAT";

// The path of the file name in folder: the name alone for the current folder
// ("" or "."), else the folder, one slash and the name.
std::string world_file(std::string_view folder, std::string_view name);

}  // namespace platform
