// What every fuzz target shares: a fresh platform for each input, a scratch
// folder made current in which the input's files are written, a reader for
// the input's bytes, and the key tables that turn input bytes into keys.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// One input's run: a fresh platform (blank screen, empty key buffer, fake
// clock, terminal layer at its defaults) and an empty scratch folder as the
// current one, left again at the end, so that the fuzzer's own paths (corpus,
// crash files) keep their meaning. When the key buffer is empty and a program
// waits for a key, it ends with ProgramEnd(75), as a headless run whose
// input has ended.
class InputRun {
 public:
  InputRun();
  ~InputRun();
  InputRun(const InputRun&) = delete;
  InputRun& operator=(const InputRun&) = delete;

 private:
  std::filesystem::path previous_;
};

// The input, read from the front. Reads past the end give zeros and empty
// views, so that any input is a whole one.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), left_(size) {}
  uint8_t byte();
  uint16_t u16();                   // little-endian
  std::string_view take(size_t n);  // at most n bytes
  std::string_view rest() { return take(left_); }
  size_t left() const { return left_; }

 private:
  const uint8_t* data_;
  size_t left_;
};

// Files laid out record by record: sections of [tag][u16 length][bytes].
// The tag (modulo the number of shapes) chooses the file; each section is one
// record of it, its bytes at the record's start and zeros after them. A
// section cut short by the end of the input is a last record cut short, so
// that a file need not be whole records. A file no section names is not made.
struct FileShape {
  std::string name;
  uint32_t record_size = 0;
};
struct FileImage {
  bool present = false;
  std::string bytes;
};
std::vector<FileImage> read_sections(Reader& in, std::span<const FileShape> shapes);
// Writes each file of the input that is present under its shape's name.
void write_present(std::span<const FileImage> files, std::span<const FileShape> shapes);

void write_file(const std::string& name, std::string_view bytes);
std::string read_file(const std::string& name);  // empty when missing

// Keys, one input byte each, taken from a table (byte modulo its size).
struct Key {
  bool extended = false;
  uint8_t code = 0;
};
// Every key of the record editors, the field edit, the value entry and the
// line editor, but F10: an extract writes a file of the typed name, which
// could lie anywhere.
std::span<const Key> editor_keys();
// The name picker's keys, letters included.
std::span<const Key> picker_keys();
void push_keys(std::string_view bytes, std::span<const Key> table);

// Runs body; a run-time error or a program end (input ended) is an ordinary
// outcome for a damaged file. Any other exception escapes to the fuzzer: the
// programs report it as an internal error, a fault of their own.
template <class Body>
void run_to_end(Body body);

// Stops the run: a property that must hold for every input did not.
[[noreturn]] void fail(const std::string& what);

}  // namespace fuzz

#include "platform/program.h"

template <class Body>
void fuzz::run_to_end(Body body) {
  try {
    body();
  } catch (const platform::RunError&) {
  } catch (const platform::ProgramEnd&) {
  }
}
