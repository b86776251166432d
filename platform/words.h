// Counts in the messages of every program, the noun in the singular for one:
// "1 block", "2 blocks", "0 blocks".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline std::string plural(int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace platform
