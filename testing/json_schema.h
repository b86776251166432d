// A JSON Schema check for the tests, of the few keywords our schemas use
// (docs/*.schema.json): type, enum, const, properties, required,
// additionalProperties, items, minItems, minimum, maximum, pattern, oneOf,
// anyOf and local $ref into $defs. A keyword it does not know is an error of
// the schema, so that no rule of a schema goes unchecked.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace gvtest {

// What is wrong with value under schema (root is the schema document that
// $ref points into): one line per fault, with the path to it; empty when it
// holds.
std::vector<std::string> schema_faults(const nlohmann::json& value, const nlohmann::json& schema,
                                       const nlohmann::json& root);
inline std::vector<std::string> schema_faults(const nlohmann::json& value, const nlohmann::json& schema) {
  return schema_faults(value, schema, schema);
}

}  // namespace gvtest
