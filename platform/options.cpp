/*
 * Turns a list of argument words into options and operands by looking each word up in the
 * program's table and then in a small built-in one. The table is checked for clashes first, then
 * one pass over the words fills an Arguments, which ends early at a built-in option. Options are
 * recorded as pointers to their table rows, and the lookups by name compare those pointers, so the
 * table must outlive the Arguments. Bad input leaves through usage_error, a faulty table or a
 * wrong name in the program through std::logic_error.
 */
#include "platform/options.h"

#include <algorithm>
#include <stdexcept>

#include "platform/program.h"

namespace platform {

namespace {

// Every program's own, after its table.
constexpr Option kBuiltIn[] = {
    {.name = "help", .letter = 'h', .help = "show this help and end"},
    {.name = "version", .letter = 'V', .help = "show the version and the licence and end"},
    {.name = "bash-completion"},  // not in --help: for the build, which installs its output
};
// These refer to rows of kBuiltIn by position, as does kListed below, so the order of that array
// must not change without them.
constexpr const Option& kHelp = kBuiltIn[0];
constexpr const Option& kVersion = kBuiltIn[1];
constexpr const Option& kCompletion = kBuiltIn[2];
constexpr std::span<const Option> kListed(kBuiltIn, 2);  // in --help and the completion

// Only a whole name matches, never a prefix. The pointer returned leads into table or kBuiltIn,
// not to a copy; nullptr means neither has the name.
const Option* find_name(std::span<const Option> table, std::string_view name) {
  for (const Option& o : table)
    if (name == o.name) return &o;
  for (const Option& o : kBuiltIn)
    if (name == o.name) return &o;
  return nullptr;
}

const Option* find_letter(std::span<const Option> table, char letter) {
  for (const Option& o : table)
    if (o.letter == letter) return &o;
  for (const Option& o : kBuiltIn)
    if (o.letter == letter) return &o;
  return nullptr;
}

// A table that names an option twice, or one of the built-in ones, is a
// fault of the program, found by its first run.
void check_table(std::span<const Option> table) {
  for (size_t i = 0; i < table.size(); ++i) {
    const Option& o = table[i];
    // Only the rows before i are searched, so a row is never compared with itself.
    if (find_name(table.subspan(0, i), o.name) || find_name({}, o.name))
      throw std::logic_error(std::string("option table: --") + o.name + " twice");
    // Letter 0 means none and is skipped; otherwise two options without letters would count as a
    // clash.
    if (o.letter && (find_letter(table.subspan(0, i), o.letter) || find_letter({}, o.letter)))
      throw std::logic_error(std::string("option table: -") + o.letter + " twice");
  }
}

std::string long_form(const Option& o) { return std::string("--") + o.name; }

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

Arguments parse_arguments(std::span<const Option> table, std::span<const std::string> args, size_t max_operands) {
  check_table(table);
  Arguments out;
  out.table = table;
  // Takes the option's value from the rest of its word or the next argument.
  auto take = [&](size_t& i, std::string_view rest, const std::string& as_given) {
    // i is the caller's loop index, moved on when the next argument is used so that it is not read
    // again. That argument is taken whatever it looks like: --kind -f gives kind the value "-f".
    if (!rest.empty()) return std::string(rest);
    if (i + 1 >= args.size()) usage_error("option " + quoted(as_given) + " needs a value");
    return args[++i];
  };
  // Records the option; false when it asks the run to stop (--help, --version).
  auto given = [&](const Option& o, std::string value) {
    // Compared by address, which works because find_name and find_letter return the rows of
    // kBuiltIn themselves.
    if (&o == &kHelp || &o == &kVersion || &o == &kCompletion) {
      out.ask = &o == &kHelp      ? Arguments::Ask::Help
                : &o == &kVersion ? Arguments::Ask::Version
                                  : Arguments::Ask::Completion;
      return false;
    }
    out.given.push_back({&o, std::move(value)});
    return true;
  };

  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The size test makes "" and "-" operands, and guards the arg[1] read below.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      out.operands.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg[1] == '-') {
      // Only the first '=' splits: --kind=a=b has eq 6, name "kind" and value "a=b".
      const size_t eq = arg.find('=');
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const Option* o = find_name(table, name);
      if (!o) usage_error("unknown option " + quoted("--" + name));
      std::string value;
      // With an '=' the value is what follows it, even if empty; the next argument is used only
      // when there is no '='.
      if (o->value) value = eq == std::string::npos ? take(i, {}, long_form(*o)) : arg.substr(eq + 1);
      else if (eq != std::string::npos) usage_error("option " + quoted(long_form(*o)) + " takes no value");
      if (!given(*o, std::move(value))) return out;
    } else {
      // One or more letters; a letter that takes a value ends the word.
      for (size_t j = 1; j < arg.size(); ++j) {
        const Option* o = find_letter(table, arg[j]);
        if (!o) usage_error("unknown option " + quoted(std::string("-") + arg[j]));
        std::string value;
        // In -fkitems, k stands at j = 2 and the rest is "items". For the last letter the rest is
        // empty, so take goes to the next argument.
        if (o->value) value = take(i, std::string_view(arg).substr(j + 1), std::string("-") + arg[j]);
        if (!given(*o, std::move(value))) return out;
        if (o->value) break;
      }
    }
  }
  // Counted only after the whole line is read, so a --help after too many operands is still
  // answered. The operand named is the first one over the limit.
  if (out.operands.size() > max_operands) usage_error("unexpected argument " + quoted(out.operands[max_operands]));
  return out;
}

namespace {

// Searches the program's own table only, so asking for a built-in name such as "help" throws too.
const Option& known(std::span<const Option> table, std::string_view name) {
  for (const Option& o : table)
    if (name == o.name) return o;
  throw std::logic_error("the program asks for --" + std::string(name) + ", which its table lacks");
}

}  // namespace

bool Arguments::has(std::string_view name) const {
  const Option& o = known(table, name);
  for (const Given& g : given)
    if (g.option == &o) return true;
  return false;
}

std::string Arguments::value(std::string_view name, std::string_view fallback) const {
  const Option& o = known(table, name);
  // Searched from the back, so the last one given wins. An option given with an empty value
  // returns "", not the fallback.
  for (auto g = given.rbegin(); g != given.rend(); ++g)
    if (g->option == &o) return g->value;
  return std::string(fallback);
}

std::vector<std::string> Arguments::values(std::string_view name) const {
  const Option& o = known(table, name);
  std::vector<std::string> out;
  for (const Given& g : given)
    if (g.option == &o) out.push_back(g.value);
  return out;
}

void bad_value(std::string_view option, std::string_view value, std::string_view expected) {
  usage_error("invalid value " + quoted(value) + " for --" + std::string(option) + " (" + std::string(expected) + ")");
}

std::span<const Option> common_options() { return kListed; }

std::string options_help(std::span<const Option> table) {
  auto left = [](const Option& o) {
    // Six spaces are as wide as "  -h, ", which lines up the long names of options with and
    // without a letter.
    std::string s = o.letter ? std::string("  -") + o.letter + ", " : std::string(6, ' ');
    s += long_form(o);
    if (o.value) s += std::string(" ") + o.value;
    return s;
  };
  size_t column = 0;
  for (const Option& o : table) column = std::max(column, left(o).size());
  for (const Option& o : kListed) column = std::max(column, left(o).size());
  // Two spaces part the longest left side from its help text. Since column was measured over both
  // lists, the subtraction in line cannot wrap: "  -k, --kind KIND" is 17 wide, so if it is the
  // longest, column is 19 and "  -f, --force" (13) gets 6 spaces.
  column += 2;
  std::string out;
  auto line = [&](const Option& o) {
    std::string s = left(o);
    s.append(column - s.size(), ' ');
    out += s + o.help + "\n";
  };
  for (const Option& o : table) line(o);
  for (const Option& o : kListed) line(o);
  return out;
}

}  // namespace platform
