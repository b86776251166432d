// A dump through gvload's reader and checks, as --dry-run runs them, on the
// sample world (gvworld's records and layouts, the name lists of the sort
// run), made once per process in a folder of its own. The input is the text,
// in the format given.
//
// What must hold: the check writes no file of the world; a text with errors
// plans no write; an accepted text plans each block once, inside its file,
// and only blocks that change. And it loads to blocks whose dump is accepted
// in turn: the changed blocks, written into a copy of the world, dumped
// record by record in the same format and read back, give no error and no
// change.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dumper/dump_writer.h"

namespace fuzz {

int check_dump_load(const uint8_t* data, size_t size, dumper::DumpFormat format);

}  // namespace fuzz
