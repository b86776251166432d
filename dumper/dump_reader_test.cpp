// The dump text read line by line: from a pipe in pieces, lines split
// between reads, and a line longer than any field can hold.
#include "dumper/dump_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Read {
  std::string line;
  bool too_long = false;
  bool operator==(const Read& o) const { return line == o.line && too_long == o.too_long; }
};

std::vector<Read> read_all(dumper::TextLines& lines) {
  std::vector<Read> out;
  std::string_view line;
  bool too_long = false;
  while (lines.next(line, too_long)) out.push_back({std::string(line), too_long});
  return out;
}

// The text through a pipe, written a few bytes at a time so that lines
// arrive in pieces.
std::vector<Read> read_through_a_pipe(const std::string& text) {
  int p[2];
  EXPECT_EQ(pipe(p), 0);
  std::thread writer([&] {
    for (size_t at = 0; at < text.size(); at += 7000)
      (void)!write(p[1], text.data() + at, std::min<size_t>(7000, text.size() - at));
    close(p[1]);
  });
  dumper::TextLines lines(p[0], "stdin");
  std::vector<Read> out = read_all(lines);
  writer.join();
  close(p[0]);
  return out;
}

TEST(TextLines, ReadInPiecesGiveTheSameLinesAsInMemory) {
  const std::string longest(dumper::kLongestLine, 'a');
  const std::string too_long(dumper::kLongestLine + 1, 'b');
  const std::string far_too_long(300'000, 'c');
  std::string many;
  for (int i = 0; i < 20'000; ++i) many += "  FIELD = " + std::to_string(i) + "\n";
  const std::string text =
      "first\r\n\n" + longest + "\n" + too_long + "\nafter\n" + far_too_long + "\n" + many + "last";
  std::vector<Read> expected = {{"first\r", false}, {"", false},
                                {longest, false},   {too_long.substr(0, dumper::kLongestLine), true},
                                {"after", false},   {far_too_long.substr(0, dumper::kLongestLine), true}};
  for (int i = 0; i < 20'000; ++i) expected.push_back({"  FIELD = " + std::to_string(i), false});
  expected.push_back({"last", false});
  dumper::TextLines in_memory(text);
  EXPECT_TRUE(read_all(in_memory) == expected);
  EXPECT_TRUE(read_through_a_pipe(text) == expected);
  EXPECT_TRUE(read_through_a_pipe("").empty());
}

// A line too long is one error at once, on its line; the lines after it are
// read on, and a record's first line too long skips its fields as any bad
// first line does.
TEST(ReadDump, ALineLongerThanAnyFieldIsAnErrorAndTheRestIsRead) {
  const std::string text = "item 1 \"Sword\" at block 87\n  NAME = \"" + std::string(20'000, 'x') +
                           "\"\n  PRICE = 3\nitem 2 \"" + std::string(20'000, 'y') +
                           "\" at block 89\n  PRICE = 4\n"
                           "item 3 \"Bow\" at block 90\n  PRICE = 5\n";
  std::vector<std::string> seen;
  dumper::DumpParts parts;
  parts.record = [&](const dumper::TextRecord& r) { seen.push_back("record " + std::to_string(r.line)); };
  parts.field = [&](const dumper::TextField& f) { seen.push_back("field " + std::to_string(f.line) + " " + f.value); };
  parts.error = [&](const dumper::LineError& e) { seen.push_back("error " + std::to_string(e.line) + ": " + e.what); };
  dumper::TextLines lines(text);
  dumper::read_dump(lines, parts);
  const std::string too_long = ": a line of more than 9216 bytes, longer than any field can hold";
  EXPECT_EQ(seen, (std::vector<std::string>{"record 1", "error 2" + too_long, "field 3 3", "error 4" + too_long,
                                            "record 6", "field 7 5"}));
}

}  // namespace
