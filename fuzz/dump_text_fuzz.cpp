// A gvdump text through gvload's reader and checks: fuzz/dump_load_check.h
// says what must hold.
#include "fuzz/dump_load_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::check_dump_load(data, size, dumper::DumpFormat::Text);
}
