// gvdump --schema: the formats of a world's files as data (JSON), made from
// the constants and tables the readers of those files use and from the
// world's own layout files, never from a second description of them. Its
// JSON Schema is docs/gvdump-schema.schema.json.
#pragma once
#include <string>

namespace dumper {

// The schema of the world whose layouts are loaded (the player layout too
// when players is set), as one JSON document, indented, with its newline.
std::string world_schema(bool players);

}  // namespace dumper
