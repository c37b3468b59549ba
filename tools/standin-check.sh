#!/usr/bin/env bash
# No stand-in left in the linked program.
#   tools/standin-check.sh [program]    (default: build/QVMP)
#
# A stand-in that answers in place of real code is a weak definition that
# wins the link. The program must have none. Left out, because the compiler
# and the C runtime emit them weak on their own and they answer for nothing
# of ours: inline functions and variables (found as COMDAT groups in the
# program's object files), members and templates (names holding "::" or
# "<"), the runtime's names (a leading "_", `environ`, `data_start`) and the
# compiler's references to the exception personality routine (`DW.ref.*`,
# which position-independent objects such as Debian's static Dear ImGui
# library carry). Anything else fails and is named.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$top/build/QVMP}
objects=${QV_STANDIN_OBJECTS:-$(dirname "$program")/CMakeFiles}

for tool in nm readelf c++filt; do
  command -v "$tool" >/dev/null || { echo "standin-check: $tool is missing"; exit 2; }
done
[ -f "$program" ] || { echo "standin-check: no program at $program"; exit 2; }
[ -d "$objects" ] || { echo "standin-check: no object folder at $objects"; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Inline code: the signatures of the COMDAT groups of the program's objects
# (the test and benchmark programs' objects lie in folders of their own).
find "$objects" -name '*.o' -print0 | xargs -0 -r readelf -gW 2>/dev/null |
  sed -n 's/^COMDAT group section .*\[\([^]]*\)\].*/\1/p' | sort -u >"$tmp/inline"

# Every weak definition that wins (W: code, V: data), and what is left of
# them once the compiler's and the runtime's own are taken out.
nm "$program" | awk '$2 == "W" || $2 == "V" { print $3 }' | sort -u >"$tmp/all"
comm -23 "$tmp/all" "$tmp/inline" | c++filt | sed 's/(.*//; s/@.*//' |
  grep -v -e '::' -e '<' -e '^_' -e '^environ$' -e '^data_start$' -e '^DW\.ref\.' |
  sort -u >"$tmp/weak" || true

name=$(basename "$program")
if [ ! -s "$tmp/weak" ]; then
  echo "standin-check: no stand-in in $name: of its $(wc -l <"$tmp/all") winning weak definitions, all are the compiler's or the runtime's own"
  exit 0
fi
echo "standin-check: weak definitions that win in $name and answer in place of real code"
echo "(delete the stand-in; its real code must answer):"
sed 's/^/  /' "$tmp/weak"
exit 1
