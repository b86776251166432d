// Reading a whole 65535-block update file in order: through read_block (the
// sort utility's scan) against plain block-by-block reads of the same file.
// Prints both times and their ratio. Run by hand:
//   build/bench/block_store_bench [--benchmark_min_time=2]
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/dosfile.h"
#include "platform/le.h"
#include "updfile/block_store.h"

namespace {

// The block loops take their count from the file, but the byte totals use this constant, so the
// two agree only while write_update_file writes exactly this many blocks.
constexpr int32_t kBlocks = 65535;
// These names are also the keys under which main finds the two times in RatioReporter::ms.
const char* const kStoreRun = "read_block in order";
const char* const kPlainRun = "plain sequential reads";

std::string g_file;  // the generated update file, by its path

// Record starts of the ten types in runs, with a gap of plain blocks now and then.
void write_update_file(const std::string& path) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  std::vector<uint8_t> chunk;
  chunk.reserve(512 * updfile::kBlockSize);
  for (int32_t n = 1; n <= kBlocks; ++n) {
    updfile::Block b{};
    // Filler is the low byte of n + i, so neighbouring blocks differ: block 300 begins with 44.
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(static_cast<size_t>(n) + i);
    if (n >= 3 && n % 5 != 0) {
      b[updfile::kStartMarkerOffset] = updfile::kStartMarker;
      // Ten runs of nearly equal length: n = 6553 gives 65530 / 65535 = 0 and type 1, n = 6554
      // gives 1 and type 2, n = 65534 gives 9 and type 10.
      b[updfile::kTypeOffset] = static_cast<uint8_t>(1 + (n * 10) / kBlocks % 10);
      // The remainder keeps the number inside 16 bits; numbers therefore repeat, as blocks 1234
      // and 31234 both get 1234.
      platform::put_i16(b, updfile::kRecordNumberOffset, static_cast<int16_t>(n % 30000));
    }
    chunk.insert(chunk.end(), b.begin(), b.end());
    // With a capacity of exactly 512 blocks, 127 full chunks go out and n == kBlocks sends the
    // remaining 511.
    if (chunk.size() == chunk.capacity() || n == kBlocks) {
      f.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
      chunk.clear();
    }
  }
  if (!f) throw std::runtime_error("cannot write " + path);
}

void store_reads(benchmark::State& state) {
  updfile::Block b{};
  uint64_t sum = 0;
  for (auto _ : state) {
    updfile::init_store();
    const int32_t count = updfile::block_count(g_file);
    // Lives until the end of the iteration, so it covers each read_block of the scan.
    const updfile::ScanInOrder in_order;
    for (int32_t n = 1; n <= count; ++n) {
      updfile::read_block(g_file, n, b);
      sum += b[updfile::kTypeOffset];
    }
    updfile::close_store();
  }
  // Uses the sum, so the compiler can't drop the byte taken from each block.
  benchmark::DoNotOptimize(sum);
  state.counters["block_reads/iter"] = static_cast<double>(updfile::store_counters().block_reads);
  state.counters["read_calls/iter"] = static_cast<double>(updfile::store_counters().read_calls);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlocks * updfile::kBlockSize);
}

void plain_reads(benchmark::State& state) {
  updfile::Block b{};
  uint64_t sum = 0;
  for (auto _ : state) {
    // Opened inside the timed loop, as init_store is in store_reads, so both runs pay for their
    // setup.
    platform::DosFile f = platform::open_file(g_file, updfile::kBlockSize);
    const int64_t count = platform::record_count(f);
    for (int64_t pos = 0; pos < count; ++pos) {
      platform::read_record(f, pos, b.data());
      sum += b[updfile::kTypeOffset];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlocks * updfile::kBlockSize);
}

// The console report, and each run's real time kept for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // Aggregates and failed runs are left out; a later run of the same name replaces the earlier
    // time.
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string dir = (std::filesystem::temp_directory_path() / "gvbench-XXXXXX").string();
  // mkdtemp fills in the Xs in place, so dir holds the real name afterwards.
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  g_file = dir + "/QFHUPDAT.DAT";
  write_update_file(g_file);

  // The unit must stay milliseconds: GetAdjustedRealTime answers in the registered unit, and main
  // prints it as ms.
  benchmark::RegisterBenchmark(kStoreRun, store_reads)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(kPlainRun, plain_reads)->Unit(benchmark::kMillisecond);
  RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::filesystem::remove_all(dir);

  // A benchmark filter can leave one run out, and then there is no ratio to print.
  if (reporter.ms.count(kStoreRun) && reporter.ms.count(kPlainRun)) {
    const double store = reporter.ms[kStoreRun], plain = reporter.ms[kPlainRun];
    std::printf("\n%d blocks: read_block %.2f ms, plain reads %.2f ms, ratio %.2f\n", kBlocks, store, plain,
                plain > 0 ? store / plain : 0.0);
  }
  return 0;
}
