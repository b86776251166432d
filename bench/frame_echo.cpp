// The floor of a key in a terminal: a program that reads a key and writes
// the same frame. FRAMES is what pty_keys -r kept of a run of gvedit: its
// start, then the bytes that came for each key. In raw mode on its terminal
// this writes the start, then for each key read (one read: pty_keys types
// each key in one write and waits for its frame) the frame that key brought,
// then ends at the next key after the last frame.
//   frame_echo FRAMES
#include <termios.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> read_frames(const char* file) {
  std::ifstream in(file, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> frames;
  for (size_t at = 0; at + 4 <= all.size();) {
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(all[at + i])); };
    const uint32_t n = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    if (at + 4 + n > all.size()) break;
    frames.push_back(all.substr(at + 4, n));
    at += 4 + n;
  }
  return frames;
}

bool write_all(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(1, bytes.data() + done, bytes.size() - done);
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: frame_echo FRAMES\n");
    return 64;
  }
  const std::vector<std::string> frames = read_frames(argv[1]);
  if (frames.empty()) {
    std::fprintf(stderr, "frame_echo: no frames in %s\n", argv[1]);
    return 1;
  }
  termios saved{}, raw{};
  if (::tcgetattr(0, &saved) != 0) {
    std::fprintf(stderr, "frame_echo: not a terminal\n");
    return 1;
  }
  raw = saved;
  ::cfmakeraw(&raw);
  ::tcsetattr(0, TCSANOW, &raw);
  char key[256];
  bool ok = write_all(frames[0]);
  for (size_t i = 1; ok && i <= frames.size(); ++i) {
    if (::read(0, key, sizeof key) <= 0) break;
    if (i < frames.size()) ok = write_all(frames[i]);
  }
  ::tcsetattr(0, TCSANOW, &saved);
  return ok ? 0 : 1;
}
