// Reading gvdump's text back: records with their header and field lines,
// each with its line number. What the values mean is the loader's business.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dumper {

struct TextField {
  int line = 0;
  std::string name;   // as stored in the layout
  std::string value;  // the value as written; empty when given by name only
  std::string note;   // what follows "->" after a number, or the name it is given by
};

struct TextRecord {
  int line = 0;
  int kind = 0;  // 1-11
  int16_t number = 0;
  int32_t block = 0;
  std::vector<TextField> fields;
};

struct LineError {
  int line = 0;
  std::string what;
};

struct ParsedDump {
  std::vector<TextRecord> records;
  std::vector<LineError> errors;
};

ParsedDump read_dump(std::string_view text);

// A text's bytes: the file at path, or standard input for "-".
std::string read_text_file(const std::string& path);

}  // namespace dumper
