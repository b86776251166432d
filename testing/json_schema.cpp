/*
 * Walks a JSON value and its schema together and collects faults as lines of text instead of
 * stopping at the first. check goes through the keywords of one schema object, and check_keyword
 * judges each and calls check again for nested values, references and alternatives. The path grows
 * on the way down, while root stays the same so that every $ref starts from the whole document.
 */
#include "testing/json_schema.h"

#include <regex>
#include <unordered_map>

namespace gvtest {

namespace {

using nlohmann::json;

// "integer" goes by how the parser stored the number: 1 counts and 1.0 does not, although same()
// holds them equal. An unknown type name matches nothing and so shows up as a fault.
bool has_type(const json& v, const std::string& t) {
  if (t == "object") return v.is_object();
  if (t == "array") return v.is_array();
  if (t == "string") return v.is_string();
  if (t == "integer") return v.is_number_integer();
  if (t == "number") return v.is_number();
  if (t == "boolean") return v.is_boolean();
  if (t == "null") return v.is_null();
  return false;
}

// Numbers compared as numbers: 1 and 1.0 are the same value.
bool same(const json& a, const json& b) {
  if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
  return a == b;
}

// Each pattern is compiled once and kept to the end of the program. The returned reference stays
// good when the map grows, as unordered_map does not move its elements.
const std::regex& regex_of(const std::string& pattern) {
  static std::unordered_map<std::string, std::regex> made;
  auto it = made.find(pattern);
  if (it == made.end()) it = made.emplace(pattern, std::regex(pattern, std::regex::ECMAScript)).first;
  return it->second;
}

// Declared ahead because check and check_keyword call each other.
void check(const json& v, const json& s, const json& root, const std::string& at, std::vector<std::string>& out);

// v is the value, k what the schema gives for this keyword, and s the schema object around it,
// needed because additionalProperties depends on its neighbour properties.
void check_keyword(const std::string& key, const json& k, const json& v, const json& s, const json& root,
                   const std::string& at, std::vector<std::string>& out) {
  auto fault = [&](const std::string& what) { out.push_back((at.empty() ? "/" : at) + ": " + what); };
  if (key == "$schema" || key == "$id" || key == "title" || key == "description" || key == "$comment" || key == "$defs")
    return;
  if (key == "$ref") {
    const std::string ref = k.get<std::string>();
    if (ref.rfind("#/", 0) != 0) return fault("unsupported $ref " + ref);
    // Dropping the "#" leaves a JSON pointer: "#/$defs/x" becomes "/$defs/x". The path stays as it
    // is, since the reference describes the same value; a target that does not exist throws.
    check(v, root.at(json::json_pointer(ref.substr(1))), root, at, out);
  } else if (key == "type") {
    bool any = false;
    if (k.is_string()) any = has_type(v, k.get<std::string>());
    else
      for (const json& t : k) any = any || has_type(v, t.get<std::string>());
    if (!any) fault("not of type " + k.dump());
  } else if (key == "enum") {
    bool any = false;
    for (const json& e : k) any = any || same(v, e);
    if (!any) fault(v.dump() + " is none of " + k.dump());
  } else if (key == "const") {
    if (!same(v, k)) fault(v.dump() + " is not " + k.dump());
  } else if (key == "properties") {
    // Object keywords say nothing about other values; a wrong kind of value is for type to report.
    // The array, number and string keywords below keep to the same rule.
    if (!v.is_object()) return;
    for (auto it = k.begin(); it != k.end(); ++it)
      if (v.contains(it.key())) check(v.at(it.key()), it.value(), root, at + "/" + it.key(), out);
  } else if (key == "required") {
    if (!v.is_object()) return;
    for (const json& r : k)
      if (!v.contains(r.get<std::string>())) fault("lacks " + r.get<std::string>());
  } else if (key == "additionalProperties") {
    if (!v.is_object()) return;
    // A named object, so that props can refer to it or to the real properties without a copy.
    const json none = json::object();
    const json& props = s.contains("properties") ? s.at("properties") : none;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (props.contains(it.key())) continue;
      // false forbids every extra member and true allows them; a schema here is applied to each
      // extra member instead.
      if (k.is_boolean()) {
        if (!k.get<bool>()) fault("has " + it.key() + ", which the schema does not allow");
      } else {
        check(it.value(), k, root, at + "/" + it.key(), out);
      }
    }
  } else if (key == "items") {
    if (!v.is_array()) return;
    for (size_t i = 0; i < v.size(); ++i) check(v[i], k, root, at + "/" + std::to_string(i), out);
  } else if (key == "minItems") {
    if (v.is_array() && v.size() < k.get<size_t>()) fault("fewer than " + k.dump() + " items");
  } else if (key == "minimum") {
    if (v.is_number() && v.get<double>() < k.get<double>()) fault(v.dump() + " is below " + k.dump());
  } else if (key == "maximum") {
    if (v.is_number() && v.get<double>() > k.get<double>()) fault(v.dump() + " is above " + k.dump());
  } else if (key == "pattern") {
    // regex_search accepts a match anywhere in the string, so a pattern meant for the whole of it
    // needs its own ^ and $.
    if (v.is_string() && !std::regex_search(v.get<std::string>(), regex_of(k.get<std::string>())))
      fault(v.dump() + " does not match " + k.get<std::string>());
  } else if (key == "oneOf" || key == "anyOf") {
    int holding = 0;
    std::vector<std::string> why;
    for (const json& alt : k) {
      // Each alternative gets its own list, so the faults of a branch that fails do not reach out
      // when another branch holds.
      std::vector<std::string> faults;
      check(v, alt, root, at, faults);
      if (faults.empty()) ++holding;
      else why.push_back(faults.front());
    }
    // Only the first fault of the first alternative is quoted, to keep the message to one line.
    if (holding == 0) fault("matches none of " + key + " (" + (why.empty() ? "" : why.front()) + ")");
    else if (key == "oneOf" && holding > 1) fault("matches more than one of oneOf");
  } else {
    // Found only where the value leads: an unknown keyword in a $defs entry that no $ref reaches
    // is not seen.
    fault("the schema uses " + key + ", which this check does not know");
  }
}

void check(const json& v, const json& s, const json& root, const std::string& at, std::vector<std::string>& out) {
  if (s.is_boolean()) {
    if (!s.get<bool>()) out.push_back(at + ": the schema allows nothing here");
    return;
  }
  // nlohmann::json keeps object members sorted by name, so faults come in alphabetical order of
  // keyword, not in the order the schema is written.
  for (auto it = s.begin(); it != s.end(); ++it) check_keyword(it.key(), it.value(), v, s, root, at, out);
}

}  // namespace

std::vector<std::string> schema_faults(const json& value, const json& schema, const json& root) {
  std::vector<std::string> out;
  check(value, schema, root, "", out);
  return out;
}

}  // namespace gvtest
