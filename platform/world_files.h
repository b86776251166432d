// A world is a folder of files. The programs work in it: the three of the
// system in the current folder, ours that take a folder in that one, which
// they enter first. The one way to name a file of a world in a folder
// (for what is read or made in a folder a program does not work in: the
// lock and intent files of a given world, gvworld's new world, layouts kept
// beside a file), and the name of the file that makes a folder a world,
// which the lock asks for below the update file's own layer.
#pragma once
#include <string>
#include <string_view>

namespace platform {

constexpr const char* kUpdateFile = "QFHUPDAT.DAT";

// The path of the file name in folder: the name alone for the current folder
// ("" or "."), else the folder, one slash and the name.
std::string world_file(std::string_view folder, std::string_view name);

// Makes the world's folder the current one ("" or "." stays where it is), or
// raises the run-time error of a folder that cannot be entered: 2 for one
// that is not there, 3 for a name that is no folder, 5 for one we may not
// enter.
void enter_world(const std::string& folder);

}  // namespace platform
