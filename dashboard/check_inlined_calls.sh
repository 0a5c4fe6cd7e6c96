#!/usr/bin/env bash
# Usage: check_inlined_calls.sh PREFIX COMPILER...
#        check_inlined_calls.sh --install-from BUILD_DIR COMPILER...
#
# Compiles inlined_calls_caller.cpp against the package installed under PREFIX (or, with
# --install-from, against BUILD_DIR installed into a scratch prefix first), with each COMPILER at
# -O2 and at -O3, as an application would, and reads the object code (objdump -dr) for every call
# its functions make. Fails when one of them calls, out of line, an operation the headers mean to
# be inlined into every caller: the card operations (the setters, card_for, find_card), TextMap's
# find and try_emplace, the search's home-group step (TextMap::search), the key's hash and the key
# compare. The table's cold paths (probe, growth, the keyed hash) are meant to be calls.
#
# First it shows that it sees such a call: on copies of the installed headers in which card_for,
# and then the home-group step, are made noinline, the same reading must find that call and fail.
# x86-64 object code only (the call relocations are R_X86_64_*).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: $0 PREFIX COMPILER... | $0 --install-from BUILD_DIR COMPILER..."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ ${1:-} == --install-from ]]; then
  (($# >= 3)) || { echo "$usage" >&2; exit 2; }
  prefix=$work/prefix
  cmake --install "$2" --prefix "$prefix" >/dev/null
  shift 2
else
  (($# >= 2)) || { echo "$usage" >&2; exit 2; }
  prefix=$1
  shift
fi
include=$prefix/include/dashboard_refresh
[[ -f $include/dashboard/dashboard_view_state.h ]] || { echo "no installed package under $prefix" >&2; exit 2; }

# The operations that must never be a call, as demangled names.
inlined='DashboardViewState::(card_for|set_card_[a-z_]*)\(|find_card\(|mark_card_[a-z_]*\(|TextMap<.*>::(find|try_emplace|search<.*>|hash_under)\(|HashedKey::HashedKey\(|same_bytes\(|TextHash::fast\(|mix_hash\('
# The caller's own functions, whose calls are read.
callers='^(refresh_started|refresh_ended|refresh_failed|refresh_all|is_refresh_disabled|most_frequent_count)\('

# Prints "caller -> callee" for every call in the object file $1.
calls() {
  objdump -dr --no-show-raw-insn -C "$1" | awk '
    /^[0-9a-f]+ <.*>:$/ { name = $0; sub(/^[0-9a-f]+ </, "", name); sub(/>:$/, "", name); next }
    /\tcall/ { pending = 1; target = $0; sub(/.*call[q]?[ \t]+/, "", target); next }
    pending && /R_X86_64_/ { t = $0; sub(/.*R_X86_64_[A-Z0-9]+[ \t]+/, "", t); sub(/-0x4$/, "", t)
                             print name " -> " t; pending = 0; next }
    pending { print name " -> " target; pending = 0 }'
}

# Compiles the caller against the headers under $1 with compiler $2 and flags $3; prints the calls
# of inlined operations it finds, and fails if there are any (or if the caller's code is missing).
check() {
  local headers=$1 compiler=$2 flags=$3 object found
  object=$work/caller.o
  # shellcheck disable=SC2086 # $flags is a list of flags
  if ! "$compiler" -std=c++20 $flags -DNDEBUG -isystem "$headers" -c "$here/inlined_calls_caller.cpp" \
      -o "$object"; then
    echo "the caller does not compile" >&2
    return 1
  fi
  calls "$object" >"$work/calls.txt"
  if ! grep -Eq "$callers" <(objdump -d -C "$object" | sed -n 's/^[0-9a-f]* <\(.*\)>:$/\1/p'); then
    echo "no code of the caller's functions in the object file" >&2
    return 1
  fi
  found=$(grep -E "$callers" "$work/calls.txt" | grep -E -- "-> .*($inlined)" || true)
  if [[ -n $found ]]; then
    echo "$found" | sed 's/^/  out-of-line call: /'
    return 1
  fi
}

# A copy of the installed headers in which the text $2 of header $1 becomes $3.
plant() {
  local file=$1 old=$2 new=$3 copy=$work/planted
  rm -rf "$copy"
  cp -R "$include" "$copy"
  grep -qF -- "$old" "$copy/$file" || { echo "nothing to plant: '$old' not in $file" >&2; exit 1; }
  OLD=$old NEW=$new perl -pi -e 's/\Q$ENV{OLD}\E/$ENV{NEW}/' "$copy/$file"
  echo "$copy"
}

# What is planted: a header, its text, the text put in its place, and the call the check must see.
plants=(
  "dashboard/dashboard_view_state.h|[[gnu::always_inline]] inline CardViewState& DashboardViewState::card_for(|[[gnu::noinline]] inline CardViewState& DashboardViewState::card_for(|DashboardViewState::card_for("
  "text_table/text_map.h|[[gnu::always_inline]] inline std::conditional_t<kFor == ProbeFor::kLookup|[[gnu::noinline]] std::conditional_t<kFor == ProbeFor::kLookup|::search<"
)

status=0
for compiler in "$@"; do
  # The check must see a planted call of card_for and of the home-group step.
  for planted in "${plants[@]}"; do
    IFS='|' read -r file old new expected <<<"$planted"
    copy=$(plant "$file" "$old" "$new")
    if output=$(check "$copy" "$compiler" -O2); then
      echo "$compiler: the check missed the out-of-line call planted in $file" >&2
      status=1
    elif ! grep -qF -- "$expected" <<<"$output"; then
      echo "$compiler: the planted $file failed the check, but not for its call of $expected:" >&2
      echo "$output" >&2
      status=1
    else
      echo "$compiler: sees the out-of-line call planted in $file"
    fi
  done
  for flags in -O2 -O3; do
    if check "$include" "$compiler" "$flags"; then
      echo "$compiler $flags: every card operation and table search is inlined into its caller"
    else
      echo "$compiler $flags: an operation the headers inline is called out of line" >&2
      status=1
    fi
  done
done
exit $status
