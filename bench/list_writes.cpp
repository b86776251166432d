// The writes of a gvsort run on their own: the name lists and indexes of the
// current folder (a world gvsort has sorted) written again as gvsort writes
// them, each to a new file, all flushed, renamed over the old ones and the
// folder flushed once. Prints the fastest of RUNS runs in milliseconds, the
// part of gvsort's time that the disk and the file system set.
//   list_writes [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dosfile.h"
#include "platform/program.h"

namespace {

struct Held {
  std::string name;
  std::string bytes;
};

std::vector<Held> lists_here() {
  std::vector<Held> out;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    const std::string name = e.path().filename().string();
    const bool list = name.starts_with("ZKT07-") && name.ends_with(".SRT");
    const bool index = name.starts_with("ZKT07S") && name.ends_with(".IDX");
    if (!list && !index) continue;
    platform::DosFile f = platform::open_file_read_only(name, 1);
    std::string bytes(static_cast<size_t>(platform::file_size(f)), '\0');
    if (!bytes.empty()) platform::read_records(f, 0, static_cast<int64_t>(bytes.size()), bytes.data());
    out.push_back({name, std::move(bytes)});
  }
  std::sort(out.begin(), out.end(), [](const Held& a, const Held& b) { return a.name < b.name; });
  return out;
}

double write_all(const std::vector<Held>& files) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<platform::DosFile> made;
  for (const Held& h : files) {
    made.push_back(platform::replace_file(h.name, 1));
    platform::write_bytes(made.back(), 0, h.bytes.data(), h.bytes.size());
    platform::start_disk_writes(made.back());
  }
  platform::commit_files(made);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  try {
    const std::vector<Held> files = lists_here();
    if (files.empty()) {
      std::fprintf(stderr, "list_writes: no name lists here (run gvsort first)\n");
      return 1;
    }
    double best = 0;
    for (int i = 0; i < runs; ++i) {
      const double ms = write_all(files);
      if (i == 0 || ms < best) best = ms;
    }
    std::printf("%zu files written, flushed and put in place: %.2f ms (best of %d)\n", files.size(), best, runs);
  } catch (const platform::RunError& e) {
    std::fprintf(stderr, "list_writes: %s\n", e.what.c_str());
    return 1;
  }
  return 0;
}
