// The update file (and the player file) through the type index build and the
// sort run. The input is sections (fuzz_support.h) of two shapes: tag 0 a
// block of QFHUPDAT.DAT, tag 1 a block of QFHUSERS.DAT.
//
// What must hold: the type index read back is the one built, and each of its
// entries is 0 or the first block of a run of its type; every entry of a
// record list written by the sort run names a record start of its list's
// type (of the player file for list 11), and the list is in key order.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "sorter/list_numbers.h"
#include "sorter/name_list.h"
#include "sorter/sort_run.h"
#include "updfile/block_store.h"
#include "updfile/framing.h"
#include "updfile/type_index.h"

namespace {

const std::array<fuzz::FileShape, 2> kShapes = {{
    {updfile::kUpdateFile, updfile::kBlockSize},
    {updfile::kPlayerFile, updfile::kBlockSize},
}};

// Block n (1-based) of a file image when it is whole there.
bool block_at(const std::string& file, int64_t n, updfile::Block& b) {
  if (n < 1 || static_cast<size_t>(n) * updfile::kBlockSize > file.size()) return false;
  std::copy_n(file.begin() + (n - 1) * updfile::kBlockSize, updfile::kBlockSize, b.begin());
  return true;
}

bool record_start_of(const std::string& file, int64_t n, int type) {
  updfile::Block b;
  if (!block_at(file, n, b) || !updfile::is_record_start(b)) return false;
  return type < 0 || updfile::record_type(b) == type;
}

void check_type_index(const std::string& update_file) {
  const updfile::TypeIndex built = updfile::type_index();
  updfile::load_type_index();
  if (updfile::type_index().entry != built.entry) fuzz::fail("the type index read back differs from the one built");
  for (int t = 1; t <= updfile::kTypeCount; ++t) {
    const uint16_t first = built.entry[static_cast<size_t>(t)];
    if (t == updfile::type::Messages) continue;  // always block 3
    if (first != 0 && !record_start_of(update_file, first, t))
      fuzz::fail("type index entry " + std::to_string(t) + " is no record start of its type");
  }
}

void check_list(int n, const std::string& file, int type) {
  sorter::ListReader r = sorter::open_list(n);
  sorter::SortKey previous{};
  for (int32_t pos = 0; pos < r.count; ++pos) {
    const sorter::ListEntry e = sorter::read_entry(r, pos);
    if (!record_start_of(file, e.block, type))
      fuzz::fail("list " + std::to_string(n) + " names block " + std::to_string(e.block) + ", no record of its type");
    const sorter::SortKey key = sorter::sort_key(e.name);
    if (pos > 0 && key < previous) fuzz::fail("list " + std::to_string(n) + " is out of order");
    previous = key;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputRun run;
  fuzz::Reader in(data, size);
  const std::vector<fuzz::FileImage> files = fuzz::read_sections(in, kShapes);
  fuzz::write_present(files, kShapes);

  updfile::init_store();
  updfile::type_index() = {};
  fuzz::run_to_end([&] {
    updfile::type_index().update_block_count = updfile::block_count(updfile::kUpdateFile);
    updfile::build_type_index();
    check_type_index(files[0].bytes);
  });
  updfile::close_store();

  sorter::RunResult result;
  bool ran = false;
  fuzz::run_to_end([&] {
    result = sorter::sort_run();
    ran = true;
  });
  if (!ran) return 0;
  for (int n : result.lists) {
    if (n == sorter::list::Players) check_list(n, files[1].bytes, -1);
    else if (updfile::is_known_type(n)) check_list(n, files[0].bytes, n);
  }
  return 0;
}
