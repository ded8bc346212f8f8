#!/usr/bin/env bash
# Runs the game binary as a player would, on fresh and on damaged data folders.
set -u
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }

# A fresh data folder: level 1, the store and the log are left behind, exit 0.
"$bin" --headless --frames 3 --data-dir "$work/fresh" 2>"$work/fresh.err"
check "fresh run exits 0" '[ $? -eq 0 ]'
check "fresh run logs the start scene" 'grep -qxF "[I] Start Scene:1" "$work/fresh.err"'
check "prefs.db written" '[ -f "$work/fresh/prefs.db" ]'
check "log.txt written" 'grep -qxF "[I] Start Scene:1" "$work/fresh/log.txt"'
check "data folder is private" '[ "$(stat -c %a "$work/fresh")" = 700 ]'

# A damaged store is moved aside, never deleted, and the game boots normally.
mkdir -p "$work/damaged"
head -c 4096 /dev/urandom >"$work/damaged/prefs.db"
cp "$work/damaged/prefs.db" "$work/original.db"
"$bin" --headless --frames 3 --data-dir "$work/damaged" 2>"$work/damaged.err"
check "damaged run exits 0" '[ $? -eq 0 ]'
check "damaged run still starts level 1" 'grep -qxF "[I] Start Scene:1" "$work/damaged.err"'
check "damaged run logs an error" 'grep -q "^\[E\]" "$work/damaged.err"'
check "damaged store kept aside" 'cmp -s "$work/original.db" "$work"/damaged/prefs.db.damaged-*'

# Bad options get a clear message and exit 2.
"$bin" --frames lots >/dev/null 2>"$work/opt.err"
check "bad option exits 2" '[ $? -eq 2 ]'
check "bad option is named" 'grep -q "frames" "$work/opt.err"'
"$bin" --help >"$work/help.out"
check "help lists the options" 'grep -q -- "--data-dir" "$work/help.out"'

[ $fail -eq 0 ] && echo "boot run: all checks passed"
exit $fail
