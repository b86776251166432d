// What the small sample world holds: the village of Hollowmere, the fen, the
// Blackthorn wood and the barrows beyond them. Each record is a list of values
// by field name (world/layouts.cpp); the numbers of each kind run from 1 in
// the order given, and every reference names a record of this file.
#pragma once
#include <cstdint>
#include <vector>

#include "world/records.h"

namespace world::sample {

using Records = std::vector<std::vector<Value>>;

const Records& races();
const Records& classes();
const Records& rooms();
const Records& shops();
const Records& items();
const Records& spells();
const Records& monsters();
const Records& messages();
const Records& actions();
const Records& players();

struct Text {
  int16_t number;
  const char* text;  // '\n' breaks a line
};
const std::vector<Text>& texts();

}  // namespace world::sample
