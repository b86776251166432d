/*
 * Builds a bash completion script as one string from a program's option table. Each name and
 * choice passes through word before it enters the script, so a bad table entry throws instead of
 * producing broken shell code. The script first works out which option the cursor's word belongs
 * to, then offers that option's choices, the option names, or files and folders, in that order.
 */
#include "platform/completion.h"

#include <stdexcept>
#include <string_view>

namespace platform {

namespace {

// The words of the script come from the tables: each must be a plain word,
// which bash takes as it stands.
std::string word(std::string_view w) {
  for (char c : w)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      throw std::logic_error("completion: not a plain word: " + std::string(w));
  return std::string(w);
}

std::string words(std::string_view list) {
  std::string out;
  size_t at = 0;
  while (at < list.size()) {
    // Runs of spaces give empty pieces, which are skipped, so the result has single spaces between
    // words.
    size_t end = list.find(' ', at);
    if (end == std::string_view::npos) end = list.size();
    if (end > at) out += (out.empty() ? "" : " ") + word(list.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The case patterns of an option: "--kind|-k".
std::string patterns(const Option& o) {
  std::string p = "--" + word(o.name);
  if (o.letter) p += "|-" + word(std::string(1, o.letter));
  return p;
}

}  // namespace

std::string bash_completion(const ProgramInfo& info) {
  const std::string name = word(info.name);
  const std::string fn = "_" + name + "_complete";
  std::string names;
  for (const std::span<const Option> table : {info.options, common_options()})
    for (const Option& o : table) names += (names.empty() ? "--" : " --") + word(o.name);

  std::string s = "# bash completion for " + name + ", made by " + name + " --bash-completion\n";
  s += fn + "() {\n";
  s += "  local cur=${COMP_WORDS[COMP_CWORD]} prev= pre= i ended=0\n";
  s += "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD-1]}\n";
  s += "  COMPREPLY=()\n";
  // Only words before the cursor count: a -- still being typed does not end the options.
  s += "  for ((i = 1; i < COMP_CWORD; i++)); do [[ ${COMP_WORDS[i]} == -- ]] && ended=1; done\n";
  s += "  if ((!ended)); then\n";
  s += "    # --opt=VALUE: bash makes '=' a word of its own (COMP_WORDBREAKS), or keeps it in one.\n";
  s += "    if [[ $cur == = ]]; then\n";
  s += "      cur=\n";
  // With --kind=it split into three words, the word before the cursor is =, so the option is one
  // further back.
  s += "    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n";
  s += "      prev=${COMP_WORDS[COMP_CWORD-2]}\n";
  s += "    elif [[ $cur == --*=* ]]; then\n";
  // cur must be assigned last, since prev and pre are cut from its old value: --kind=it gives
  // --kind, --kind= and it.
  s += "      prev=${cur%%=*} pre=${cur%%=*}= cur=${cur#*=}\n";
  s += "    fi\n";
  s += "    case $prev in\n";
  for (const Option& o : info.options) {
    // An option without a value gets no case, so the word after it is completed like any other.
    if (!o.value) continue;
    s += "      " + patterns(o) + ")\n";
    if (o.choices) {
      s += "        mapfile -t COMPREPLY < <(compgen -W '" + words(o.choices) + "' -- \"$cur\")\n";
      s += "        COMPREPLY=(\"${COMPREPLY[@]/#/$pre}\")\n";
    }
    // Returns even without choices, leaving the list empty so that no file names are offered as
    // the value.
    s += "        return 0 ;;\n";
  }
  s += "    esac\n";
  s += "    if [[ $cur == -* ]]; then\n";
  s += "      mapfile -t COMPREPLY < <(compgen -W '" + names + "' -- \"$cur\")\n";
  s += "      return 0\n";
  s += "    fi\n";
  s += "  fi\n";
  if (info.max_operands > 0) {
    s += "  compopt -o filenames 2>/dev/null\n";
    s += std::string("  mapfile -t COMPREPLY < <(compgen ") + (info.folder_operands ? "-d" : "-f") + " -- \"$cur\")\n";
  }
  s += "  return 0\n";
  s += "}\n";
  s += "complete -F " + fn + " " + name + "\n";
  return s;
}

}  // namespace platform
