// The game data files through the converter's passes and their search of the
// update file. The input is sections (fuzz_support.h): tag 0 a block of
// QFHUPDAT.DAT, tags 1-6 a page of QFHITEMS.dat ... QFHShopS.dat in the
// order of the passes, tag 7 the bytes of ZKT07.IDX (built from the update
// file when the input has none, as the programs do).
//
// What must hold: every file keeps its length, its page 0 and the bytes of
// each page outside its slots; a run that ends normally counts as saved the
// records its passes found.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "converter/game_file.h"
#include "fuzz/fuzz_support.h"
#include "updfile/block_store.h"
#include "updfile/framing.h"
#include "updfile/type_index.h"

namespace {

constexpr size_t kIndexShape = converter::kKindCount + 1;

std::vector<fuzz::FileShape> shapes() {
  std::vector<fuzz::FileShape> s{{updfile::kUpdateFile, updfile::kBlockSize}};
  for (const converter::Kind& k : converter::kKinds) s.push_back({k.file, k.page_bytes});
  s.push_back({updfile::kTypeIndexFile, updfile::kTypeIndexFileSize});
  return s;
}

// The bytes no pass may change: page 0 whole, and in every page the header
// and what lies after its last slot.
void check_kept(const converter::Kind& k, const std::string& before, const std::string& after) {
  if (before.size() != after.size()) fuzz::fail(std::string(k.file) + " changed its length");
  const size_t slots_end = converter::kPageHeader + static_cast<size_t>(k.slots) * k.record_bytes;
  const std::string_view was(before), is(after);
  for (size_t page = 0; page * k.page_bytes < was.size(); ++page) {
    const size_t at = page * k.page_bytes;
    const std::string_view old_page = was.substr(at, k.page_bytes), new_page = is.substr(at, k.page_bytes);
    const bool kept = page == 0
                          ? old_page == new_page
                          : old_page.substr(0, converter::kPageHeader) == new_page.substr(0, converter::kPageHeader) &&
                                old_page.substr(std::min(slots_end, old_page.size())) ==
                                    new_page.substr(std::min(slots_end, new_page.size()));
    if (!kept) fuzz::fail(std::string(k.file) + ": page " + std::to_string(page) + " changed outside its slots");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputRun run;
  static const std::vector<fuzz::FileShape> kShapes = shapes();
  fuzz::Reader in(data, size);
  const std::vector<fuzz::FileImage> files = fuzz::read_sections(in, kShapes);
  fuzz::write_present(files, kShapes);

  updfile::init_store();
  updfile::type_index() = {};
  converter::saved_count() = 0;
  int32_t found = 0;
  bool ended = false;
  fuzz::run_to_end([&] {
    updfile::type_index().update_block_count = updfile::block_count(updfile::kUpdateFile);
    if (files[kIndexShape].present) updfile::load_type_index();
    else updfile::build_type_index();
    converter::check_game_files();
    for (const converter::Kind& k : converter::kKinds) found += converter::apply_kind(k).found;
    ended = true;
  });
  updfile::close_store();

  if (ended && converter::saved_count() != found) fuzz::fail("the saved count is not the records found");
  for (size_t i = 0; i < converter::kKinds.size(); ++i)
    if (files[i + 1].present)
      check_kept(converter::kKinds[i], files[i + 1].bytes, fuzz::read_file(kShapes[i + 1].name));
  return 0;
}
