// The final screen: video memory as text, as every program prints it when it
// ends (on stdout, also from a signal handler) and as tests read it.
#pragma once
#include <cstddef>
#include <string>

#include "platform/video.h"

namespace platform {

// The most bytes the text can take: three a cell and a line feed a row.
constexpr size_t kFinalScreenBytes = kScreenRows * (kScreenCols * 3 + 1);

// The screen as text into buf, which holds at least kFinalScreenBytes: rows
// 1 to the last row that is not blank, trailing spaces removed, each row
// ended by a line feed; byte 0 shows as a space. UTF-8, or with ascii the
// plain ASCII forms (for a terminal without UTF-8). No allocation, so that a
// signal handler may call it. Returns the bytes written.
size_t format_final_screen(char* buf, bool ascii);

// The same as UTF-8 text.
std::string screen_text();

}  // namespace platform
