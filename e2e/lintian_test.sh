#!/usr/bin/env bash
# The Debian package passes lintian --pedantic: no error, warning, pedantic
# or experimental tag, and no info tag but those accepted below, each with
# its reason. Skips (77) where lintian is not installed (scripts/setup
# installs it).
#   usage: lintian_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: lintian_test.sh BUILD_DIR}
if ! command -v lintian >/dev/null 2>&1; then
  echo "lintian is not installed (scripts/setup installs it): skipped" >&2
  exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Info tags accepted, and why:
accepted=(
  # strings(1) reads across the pieces of texts that the compiler stores in
  # its instructions ("... are nam" + "ed ..."); no text the programs print
  # is misspelt.
  spelling-error-in-binary
)

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
shopt -s nullglob
debs=("$out"/grimvale-tools_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "no package in: $(ls "$out")" >&2; exit 1; }

# lintian warns on stderr when it runs as root (CI does); its tags go to stdout.
status=0
tags=$(lintian --pedantic --display-info --display-experimental --tag-display-limit 0 \
  --fail-on error,warning,pedantic,experimental "${debs[0]}" 2>"$out/lintian.err") || status=$?
if [ $status -ne 0 ] && [ $status -ne 2 ]; then
  echo "lintian failed (exit $status):" >&2
  cat "$out/lintian.err" >&2
  exit 1
fi
fail=0
while IFS= read -r line; do
  [ -n "$line" ] || continue
  tag=$(awk '{print $3}' <<<"$line")
  case "$line" in
    I:*)
      ok=0
      for a in "${accepted[@]}"; do [ "$tag" = "$a" ] && ok=1; done
      [ $ok -eq 1 ] || { echo "not accepted: $line" >&2; fail=1; } ;;
    *) echo "$line" >&2; fail=1 ;;
  esac
done <<<"$tags"
[ $status -eq 0 ] || { echo "lintian --fail-on error,warning,pedantic,experimental exits $status" >&2; fail=1; }
[ $fail -eq 0 ] && echo "lintian --pedantic: clean (info tags accepted: ${accepted[*]})"
exit $fail
