#!/usr/bin/env bash
# The stand-in table against the linked program.
#   tools/standin-check.sh [program] [table]    (defaults: build/QVMP, docs/ARCHITECTURE.md)
#
# A stand-in that answers in place of real code is a weak definition that
# wins the link. Every such definition in the program must be named, in
# backticks, in the first column of the table under "## Stand-ins", and
# every name there must still be one; either difference fails and is named. Left out: what C++
# emits weak on its own (inline functions and variables, found as COMDAT
# groups in the program's object files; members and templates, whose names
# hold "::" or "<") and the C runtime's names.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$top/build/QVMP}
table=${2:-$top/docs/ARCHITECTURE.md}
objects=${QV_STANDIN_OBJECTS:-$(dirname "$program")/CMakeFiles}

for tool in nm readelf c++filt; do
  command -v "$tool" >/dev/null || { echo "standin-check: $tool is missing"; exit 2; }
done
[ -f "$program" ] || { echo "standin-check: no program at $program"; exit 2; }
[ -f "$table" ] || { echo "standin-check: no table at $table"; exit 2; }
[ -d "$objects" ] || { echo "standin-check: no object folder at $objects"; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Inline code: the signatures of the COMDAT groups of the program's objects
# (the test and benchmark programs' objects lie in folders of their own).
find "$objects" -name '*.o' -print0 | xargs -0 -r readelf -gW 2>/dev/null |
  sed -n 's/^COMDAT group section .*\[\([^]]*\)\].*/\1/p' | sort -u >"$tmp/inline"

# Winning weak definitions (W: code, V: data), demangled, without the left-outs.
nm "$program" | awk '$2 == "W" || $2 == "V" { print $3 }' | sort -u |
  comm -23 - "$tmp/inline" | c++filt | sed 's/(.*//; s/@.*//' |
  grep -v -e '::' -e '<' -e '^_' -e '^environ$' -e '^data_start$' | sort -u >"$tmp/weak" || true

# The table's names: backticked words of the first column of its rows.
awk '
  /^## / { inside = ($0 == "## Stand-ins"); next }
  inside && /^\|/ && !/^\|---/ {
    split($0, cells, "|")
    cell = cells[2]
    while (match(cell, /`[A-Za-z_][A-Za-z0-9_.]*`/)) {
      print substr(cell, RSTART + 1, RLENGTH - 2)
      cell = substr(cell, RSTART + RLENGTH)
    }
  }' "$table" | sort -u >"$tmp/listed"

unlisted=$(comm -23 "$tmp/weak" "$tmp/listed")
stale=$(comm -13 "$tmp/weak" "$tmp/listed")
if [ -z "$unlisted$stale" ]; then
  echo "standin-check: the table names the $(wc -l <"$tmp/weak") weak definitions that win in $(basename "$program")"
  exit 0
fi
if [ -n "$unlisted" ]; then
  echo "standin-check: weak definitions that win in $(basename "$program") but are not in the stand-in table"
  echo "(delete the stand-in if its real code exists, else add it to a row's first column):"
  printf '  %s\n' $unlisted
fi
if [ -n "$stale" ]; then
  echo "standin-check: names in the stand-in table that no weak definition in $(basename "$program") answers for"
  echo "(the real code replaced them, or they are no longer weak: correct the row):"
  printf '  %s\n' $stale
fi
exit 1
