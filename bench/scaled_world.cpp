// A large world of BLOCKS blocks in DIR, for the scale run: gvworld --large's
// own writer (world::write_world) with a smaller shape, the runs and the
// players cut in the same proportion as the blocks (65535 blocks: runs of
// 4000 records and 1000 players, gvworld --large itself).
//   scaled_world BLOCKS DIR
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/program.h"
#include "updfile/framing.h"
#include "world/world.h"

int main(int argc, char** argv) {
  const long blocks = argc == 3 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (blocks < 64 || blocks > updfile::kMaxIndexedBlock) {
    std::fprintf(stderr, "usage: scaled_world BLOCKS DIR   (BLOCKS from 64 to %d)\n", updfile::kMaxIndexedBlock);
    return 64;
  }
  world::WorldOptions options;
  options.large = true;
  options.force = true;
  const world::LargeWorld full;
  const double share = static_cast<double>(blocks) / full.total_blocks;
  options.large_world.total_blocks = static_cast<int32_t>(blocks);
  options.large_world.per_run = std::max<int32_t>(1, static_cast<int32_t>(full.per_run * share));
  options.large_world.players = std::max<int32_t>(1, static_cast<int32_t>(full.players * share));
  try {
    world::write_world(argv[2], options);
  } catch (const platform::RunError& e) {
    std::fprintf(stderr, "scaled_world: %s\n", e.what.c_str());
    return 1;
  } catch (const platform::ProgramEnd& e) {
    std::fprintf(stderr, "scaled_world: %s\n", e.message.c_str());
    return e.code;
  }
  return 0;
}
