// Name lists and their indexes with the picker's reads. The input:
//   [list: byte % 16 + 1][selector: block or number][u16 start][K][K keys]
//   [I][I bytes: ZKT07Sn.IDX][the rest: ZKT07-n.SRT]
// The list is read as the picker reads it (index, count, every entry), then
// the picker runs on it with the keys, opened again while keys are left.
//
// What must hold: every letter slot lies in the list (0 for an empty one);
// an entry read back and written again gives its stored bytes; a chosen
// answer is the block or the number of an entry of the list.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "editor/lookup.h"
#include "fuzz/fuzz_support.h"
#include "platform/keyboard.h"
#include "sorter/name_list.h"

namespace {

std::set<uint16_t> read_list(int n, int selector) {
  std::set<uint16_t> answers;
  fuzz::run_to_end([&] {
    sorter::ListReader r = sorter::open_list(n);
    const sorter::LetterSlots slots = sorter::read_index(n, r.count);
    for (uint16_t s : slots)
      if (s >= std::max(r.count, 1)) fuzz::fail("a letter slot outside the list: " + std::to_string(s));
    for (int32_t pos = 0; pos < r.count; ++pos) {
      const sorter::ListEntry e = sorter::read_entry(r, pos);
      const std::string again = sorter::encode_entry(e.name, e.block, e.number);
      if (sorter::decode_entry(again).name != e.name || sorter::decode_entry(again).block != e.block ||
          sorter::decode_entry(again).number != e.number)
        fuzz::fail("an entry written again reads differently");
      answers.insert(selector == editor::kPickBlock ? e.block : static_cast<uint16_t>(e.number));
    }
  });
  return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputRun run;
  fuzz::Reader in(data, size);
  const int n = in.byte() % 16 + 1;
  const int selector = in.byte() % 2 ? editor::kPickNumber : editor::kPickBlock;
  const uint16_t start = in.u16();
  const std::string_view keys = in.take(in.byte());
  const std::string_view index = in.take(in.byte());
  fuzz::write_file(sorter::index_file_name(n), index);
  fuzz::write_file(sorter::list_file_name(n), in.rest());

  const std::set<uint16_t> answers = read_list(n, selector);
  fuzz::push_keys(keys, fuzz::picker_keys());
  fuzz::run_to_end([&] {
    do {
      const editor::PickResult r = editor::name_picker(n, selector, start);
      if (r.chosen && !answers.count(r.answer)) fuzz::fail("the picker chose an answer no entry holds");
      if (!r.chosen && r.answer != start) fuzz::fail("a cancelled pick changed the answer");
    } while (platform::keys_waiting() > 0);
  });
  return 0;
}
