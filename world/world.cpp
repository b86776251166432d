/*
 * Writes a complete world into a directory as one batch: each file goes whole into a temporary,
 * and the open files are collected until a single commit renames them into place. The update file
 * has to be generated before the game data files, because its blocks are also handed to the
 * records those files are built from. Failures leave through run_error or end_program, so a caller
 * that gets the list back has a committed world.
 */
#include "world/world.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "fields/layout.h"
#include "platform/dosfile.h"
#include "platform/program.h"
#include "platform/world_files.h"
#include "platform/world_lock.h"
#include "world/game_files.h"
#include "world/layouts.h"

namespace world {

namespace {

// Success is judged by whether a directory stands there afterwards, not by ec, so one that already
// exists passes. The last call covers a path that gave no error code and still is no directory.
void make_directory(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (std::filesystem::is_directory(dir)) return;
  if (ec)
    platform::run_error(platform::dos_code_for_errno(ec.value(), platform::dos::kAccessDenied),
                        dir + ": cannot make the directory (" + ec.message() + ")");
  platform::run_error(platform::dos::kPathNotFound, dir + ": not a directory");
}

void remove_file(const std::string& path) {
  // A file that is already gone counts as removed, since a world may never have had its name lists
  // or index made.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return;
  // errno is saved first, because building the message can allocate and change it.
  int err = errno;
  platform::run_error(platform::dos_code_for_errno(err, platform::dos::kAccessDenied),
                      path + ": cannot remove (" + std::strerror(err) + ")");
}

// The file written whole to its temporary; renamed in with the others.
platform::DosFile write_whole(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes,
                              std::vector<WrittenFile>& written) {
  platform::DosFile f = platform::replace_file(platform::world_file(dir, name), 1);
  platform::write_bytes(f, 0, bytes.data(), bytes.size());
  written.push_back({name, static_cast<int64_t>(bytes.size())});
  return f;
}

// Blocks written in batches: the large update file is 128 MiB.
struct BlockWriter {
  // With 2048-byte blocks a batch is 512 KiB, so a 128 MiB file takes 256 writes.
  static constexpr size_t kBatch = 256;
  platform::DosFile file;
  std::vector<uint8_t> pending;
  int64_t written = 0;  // bytes

  explicit BlockWriter(const std::string& path) : file(platform::replace_file(path, updfile::kBlockSize)) {
    pending.reserve(kBatch * updfile::kBlockSize);
  }
  void add(const updfile::Block& b) {
    pending.insert(pending.end(), b.begin(), b.end());
    if (pending.size() >= kBatch * updfile::kBlockSize) flush();
  }
  void flush() {
    // Written bytes double as the offset of the next batch. clear() keeps the reserved memory, so
    // the buffer is reused from batch to batch.
    if (pending.empty()) return;
    platform::write_bytes(file, written, pending.data(), pending.size());
    written += static_cast<int64_t>(pending.size());
    pending.clear();
  }
  // The whole file, to be renamed in with the others.
  platform::DosFile finish(const char* name, std::vector<WrittenFile>& files) {
    // Writes the last, partly filled batch: of 1500 blocks, five batches of 256 are out already
    // and 220 are still pending. The file is then moved out, so the writer can't be used again.
    flush();
    files.push_back({name, written});
    return std::move(file);
  }
};

}  // namespace

// The order has to match the order of writing in write_world, since callers may pair these names
// with its result by position.
std::vector<std::string> world_file_names() {
  std::vector<std::string> names = {fields::kLayoutFile, fields::kPlayerLayoutFile, updfile::kUpdateFile,
                                    updfile::kPlayerFile};
  for (const GameKind& k : game_kinds()) names.push_back(k.file);
  return names;
}

std::vector<std::string> derived_file_names() {
  std::vector<std::string> names = {"ZKT07.IDX"};
  for (int n = 1; n <= 16; ++n) {
    names.push_back("ZKT07-" + std::to_string(n) + ".SRT");
    names.push_back("ZKT07S" + std::to_string(n) + ".IDX");
  }
  return names;
}

std::vector<WrittenFile> write_world(const std::string& dir, const WorldOptions& options) {
  make_directory(dir);
  // The lock needs the directory to exist, and it is taken before the search for existing files.
  if (options.writer) platform::hold_world(dir, options.writer, platform::WorldKind::Made);
  std::vector<std::string> present;
  for (const std::string& name : world_file_names())
    if (const std::string path = platform::world_file(dir, name);
        platform::file_exists(path) || platform::is_linked(path))
      present.push_back(name);
  if (!present.empty() && !options.force) {
    std::string what = platform::world_file(dir, present.front()) + " exists";
    if (present.size() > 1) what += " (and " + std::to_string(present.size() - 1) + " more of the world's files)";
    platform::end_program(1, what + "; gvworld --force replaces them");
  }
  // Every file is written to its temporary first and all are renamed in at
  // the end, so that a run that fails (a full disk) leaves the old world
  // whole, its name lists and type index too.
  std::vector<WrittenFile> written;
  std::vector<platform::DosFile> files;
  files.push_back(write_whole(dir, fields::kLayoutFile, field_layout_file(), written));
  files.push_back(write_whole(dir, fields::kPlayerLayoutFile, player_layout_file(), written));

  GameRecords records;
  {
    BlockWriter update(platform::world_file(dir, updfile::kUpdateFile));
    // Each block goes two ways, to the file and to records, which saves reading the update file
    // back for the game data.
    BlockSink sink = [&](const updfile::Block& b) {
      update.add(b);
      records.take(b);
    };
    if (options.large) large_update_file(options.large_world, sink);
    else sample_update_file(sink);
    files.push_back(update.finish(updfile::kUpdateFile, written));
  }
  {
    BlockWriter players(platform::world_file(dir, updfile::kPlayerFile));
    BlockSink sink = [&](const updfile::Block& b) { players.add(b); };
    if (options.large) large_player_file(options.large_world, sink);
    else sample_player_file(sink);
    files.push_back(players.finish(updfile::kPlayerFile, written));
  }
  for (const GameKind& k : game_kinds())
    files.push_back(write_whole(dir, k.file, game_file(k, records.by_type[k.type]), written));
  platform::commit_files(files);
  // Runs only after the commit, so a failed commit still leaves the old lists and index. An error
  // here is raised with the new world already in place.
  if (options.force)
    for (const std::string& name : derived_file_names()) remove_file(platform::world_file(dir, name));
  return written;
}

}  // namespace world
