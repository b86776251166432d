/*
 * Joins file names to a world's folder and moves the process into it, turning a failed chdir into
 * a run-time error.
 */
#include "platform/world_files.h"

#include <unistd.h>

#include <cerrno>

#include "platform/dosfile.h"
#include "platform/program.h"

namespace platform {

std::string world_file(std::string_view folder, std::string_view name) {
  if (folder.empty() || folder == ".") return std::string(name);
  std::string path(folder);
  // The root folder already ends in a slash and gets no second.
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

void enter_world(const std::string& folder) {
  if (folder.empty() || folder == ".") return;
  if (::chdir(folder.c_str()) != 0)
    run_error(dos_code_for_errno(errno, dos::kPathNotFound), folder + ": cannot enter the folder");
}

}  // namespace platform
