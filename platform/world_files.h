// The files of a world that the tools rewrite in place: the update file, the
// player file and the six game data files. Only these are journaled, and only
// these have their dates set back or their bytes put back from a record left
// in the folder (a record naming another file is left alone).
#pragma once
#include <array>
#include <string_view>

namespace platform {

constexpr std::array<const char*, 8> kInPlaceFiles = {
    "QFHUPDAT.DAT", "QFHUSERS.DAT", "QFHITEMS.dat", "QFHKNMSR.dat",
    "QFHSPELS.dat", "QFHRACE.dat",  "QFHclass.dat", "QFHShopS.dat",
};

// The name (without a folder) is one of them, exactly.
inline bool is_in_place_file(std::string_view name) {
  for (const char* f : kInPlaceFiles)
    if (name == f) return true;
  return false;
}

}  // namespace platform
