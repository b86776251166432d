// Little-endian numbers in byte buffers. Every access is bounds-checked: a
// read or write outside the buffer throws std::out_of_range instead of
// touching memory that is not the buffer's. Callers check data-driven
// offsets first (fits) and decide what a bad offset means.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace platform {

// The width is compared with the room left after offset, so offset + width is never computed and
// cannot overflow. The order matters: size - offset is only taken once offset is known to lie in
// 0..size. With size 10 and offset 8, width 2 fits and width 3 does not; offset 10 fits only with
// width 0.
inline bool fits(size_t size, int64_t offset, int64_t width) {
  return offset >= 0 && width >= 0 && offset <= static_cast<int64_t>(size) &&
         width <= static_cast<int64_t>(size) - offset;
}

inline void check_fits(size_t size, int64_t offset, int64_t width) {
  if (!fits(size, offset, width)) throw std::out_of_range("buffer access out of bounds");
}

inline uint8_t get_u8(std::span<const uint8_t> b, size_t off) {
  // An offset too large for int64_t turns negative in the cast, and fits refuses it.
  check_fits(b.size(), static_cast<int64_t>(off), 1);
  return b[off];
}
inline uint16_t get_u16(std::span<const uint8_t> b, size_t off) {
  check_fits(b.size(), static_cast<int64_t>(off), 2);
  return static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
}
inline int16_t get_i16(std::span<const uint8_t> b, size_t off) { return static_cast<int16_t>(get_u16(b, off)); }
inline uint32_t get_u32(std::span<const uint8_t> b, size_t off) {
  check_fits(b.size(), static_cast<int64_t>(off), 4);
  // Each byte is widened to unsigned before its shift: as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return static_cast<uint32_t>(b[off]) | (static_cast<uint32_t>(b[off + 1]) << 8) |
         (static_cast<uint32_t>(b[off + 2]) << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}
inline int32_t get_i32(std::span<const uint8_t> b, size_t off) { return static_cast<int32_t>(get_u32(b, off)); }
inline uint64_t get_u64(std::span<const uint8_t> b, size_t off) {
  check_fits(b.size(), static_cast<int64_t>(off), 8);
  return static_cast<uint64_t>(get_u32(b, off)) | (static_cast<uint64_t>(get_u32(b, off + 4)) << 32);
}
inline int64_t get_i64(std::span<const uint8_t> b, size_t off) { return static_cast<int64_t>(get_u64(b, off)); }

inline void put_u8(std::span<uint8_t> b, size_t off, uint8_t v) {
  check_fits(b.size(), static_cast<int64_t>(off), 1);
  b[off] = v;
}
inline void put_u16(std::span<uint8_t> b, size_t off, uint16_t v) {
  check_fits(b.size(), static_cast<int64_t>(off), 2);
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put_i16(std::span<uint8_t> b, size_t off, int16_t v) { put_u16(b, off, static_cast<uint16_t>(v)); }
inline void put_u32(std::span<uint8_t> b, size_t off, uint32_t v) {
  check_fits(b.size(), static_cast<int64_t>(off), 4);
  // Lowest byte first: 0x11223344 is stored as 44 33 22 11.
  for (size_t i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put_i32(std::span<uint8_t> b, size_t off, int32_t v) { put_u32(b, off, static_cast<uint32_t>(v)); }
inline void put_u64(std::span<uint8_t> b, size_t off, uint64_t v) {
  // Checked for all eight bytes before the first half is written, so a value that does not fit
  // throws with the buffer unchanged, not with its low half already stored.
  check_fits(b.size(), static_cast<int64_t>(off), 8);
  put_u32(b, off, static_cast<uint32_t>(v));
  put_u32(b, off + 4, static_cast<uint32_t>(v >> 32));
}
inline void put_i64(std::span<uint8_t> b, size_t off, int64_t v) { put_u64(b, off, static_cast<uint64_t>(v)); }

}  // namespace platform
