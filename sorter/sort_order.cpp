#include "sorter/sort_order.h"

#include <algorithm>
#include <climits>

#include "terminal/text.h"

namespace sorter {

namespace {

// A sort key as two numbers that compare as the key's bytes do, unsigned.
struct PackedKey {
  uint64_t head = 0;  // bytes 0-7
  uint16_t tail = 0;  // bytes 8-9
  auto operator<=>(const PackedKey&) const = default;
};

PackedKey packed(const SortKey& k) {
  PackedKey p;
  for (size_t i = 0; i < 8; ++i) p.head = (p.head << 8) | k[i];
  p.tail = static_cast<uint16_t>((k[8] << 8) | k[9]);
  return p;
}

struct KeyOrder {
  std::vector<uint32_t> positions;  // the entries in the exchange sort's order
  int32_t passes = 1;
};

// The exchange sort's result without running it. Its order is the stable
// order of the keys. An entry moves one place to the front in each pass while
// a greater key stands before it, so the passes that exchange are the most
// greater keys that stand before any one entry; the last pass exchanges
// nothing. Ranks of the keys (equal keys share one) and a Fenwick tree over
// them count the greater keys already seen.
KeyOrder key_order(std::span<const SortEntry> entries) {
  const size_t n = entries.size();
  KeyOrder out;
  // Each key with its position: sorted on both, equal keys keep their order.
  struct Placed {
    PackedKey key;
    uint32_t at;
    bool operator<(const Placed& o) const { return key != o.key ? key < o.key : at < o.at; }
  };
  std::vector<Placed> placed(n);
  for (size_t i = 0; i < n; ++i) placed[i] = {packed(entries[i].key), static_cast<uint32_t>(i)};
  std::sort(placed.begin(), placed.end());
  out.positions.resize(n);
  for (size_t j = 0; j < n; ++j) out.positions[j] = placed[j].at;
  if (n < 2) return out;

  std::vector<uint32_t> rank(n);
  uint32_t r = 1;
  for (size_t j = 0; j < n; ++j) {
    if (j > 0 && placed[j - 1].key < placed[j].key) ++r;
    rank[placed[j].at] = r;
  }
  std::vector<uint32_t> tree(r + 1, 0);
  int64_t most = 0;
  for (size_t i = 0; i < n; ++i) {
    int64_t not_greater = 0;
    for (uint32_t k = rank[i]; k > 0; k -= k & -k) not_greater += tree[k];
    most = std::max(most, static_cast<int64_t>(i) - not_greater);
    for (uint32_t k = rank[i]; k <= r; k += k & -k) ++tree[k];
  }
  out.passes = static_cast<int32_t>(std::min<int64_t>(most + 1, INT32_MAX));
  return out;
}

}  // namespace

SortKey sort_key(std::string_view name) {
  SortKey key{};
  std::array<char, kSortNameWidth> padded;
  terminal::pad_to_width_into(name, padded);
  for (size_t i = 0; i < kSortNameWidth; ++i) {
    const char c = padded[i];
    key[i] = static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
  return key;
}

SortEntry make_entry(std::string_view name, uint16_t block, int16_t number) {
  SortEntry e;
  e.key = sort_key(name);
  terminal::pad_to_width_into(name, e.name);
  e.block = block;
  e.number = number;
  return e;
}

int32_t exchange_passes(std::span<const SortEntry> entries) { return key_order(entries).passes; }

int32_t sort_table(WorkTable& table, SortProgress* progress) {
  if (progress) progress->sorting();
  if (table.empty()) {
    if (progress) progress->step(1);
    return 1;
  }
  const std::span<const SortEntry> sorted_part = std::span<const SortEntry>(table).subspan(1);
  const KeyOrder order = key_order(sorted_part);
  // The passes are counted, not run; each pass number is still shown in turn.
  if (progress)
    for (int32_t pass = 1; pass <= order.passes; ++pass) progress->step(pass);
  WorkTable result;
  result.reserve(table.size());
  result.push_back(table[0]);
  for (uint32_t i : order.positions) result.push_back(sorted_part[i]);
  table = std::move(result);
  return order.passes;
}

}  // namespace sorter
