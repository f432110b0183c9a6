#!/bin/sh
# rsf end to end: pack every format, list, cat, extract, and the error exits.
# Usage: rsf_test.sh RSF [RUNNER] (RUNNER runs a cross-built rsf, e.g. wine64).
set -u
RSF="$1"
RUNNER="${2:-}"
rsf() { $RUNNER "$RSF" "$@"; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$T/res/img/text" "$T/res/se"
head -c 70000 /dev/urandom > "$T/res/se/noise.wav"
i=0; while [ $i -lt 2000 ]; do echo "line $i of the title"; i=$((i+1)); done > "$T/res/img/title_bg.png"
printf 'how' > "$T/res/img/text/How.png"
: > "$T/res/se/empty.wav"

for f in 0 1 2 3; do
  rsf pack "$T/res" "$T/r$f.rsf" --format $f 2>/dev/null || fail "pack format $f"
  rsf extract "$T/r$f.rsf" "$T/out$f" || fail "extract format $f"
  for p in se/noise.wav img/title_bg.png img/text/How.png se/empty.wav; do
    up=$(echo "$p" | tr '[:lower:]' '[:upper:]')
    cmp -s "$T/res/$p" "$T/out$f/$up" || fail "format $f extract $p"
    rsf cat "$T/r$f.rsf" "$p" | cmp -s - "$T/res/$p" || fail "format $f cat $p"
  done
done
rsf pack "$T/res" "$T/s.rsf" --store 2>/dev/null || fail "pack --store"
[ "$(wc -c < "$T/s.rsf")" -gt "$(wc -c < "$T/r3.rsf")" ] || fail "compression saves nothing"
rsf list "$T/r3.rsf" | tr -d "\r" | grep -q ' IMG/TEXT/HOW.PNG$' || fail "list"
rsf list "$T/r0.rsf" | tr -d "\r" | grep -q '70000 *- SE/NOISE.WAV$' || fail "list sizes"

# Errors: a clear message and a non-zero exit.
rsf list "$T/missing.rsf" 2>/dev/null && fail "missing archive accepted"
rsf list "$T/res/se/noise.wav" 2>/dev/null && fail "non-archive accepted"
rsf cat "$T/r3.rsf" img/nothere.png 2>/dev/null && fail "missing member accepted"
rsf cat "$T/r3.rsf" img 2>/dev/null && fail "directory printed as a member"
rsf pack "$T/nothere" "$T/x.rsf" 2>/dev/null && fail "missing folder packed"
rsf pack "$T/res" "$T/x.rsf" --format 4 2>/dev/null && fail "format 4 accepted"
rsf frobnicate 2>/dev/null && fail "unknown command accepted"

# A member name that climbs out of the target folder is refused, the others extracted.
mkdir -p "$T/evil"
printf 'x' > "$T/evil/AAAAAA"
printf 'y' > "$T/evil/ok"
rsf pack "$T/evil" "$T/evil.rsf" --format 0 2>/dev/null || fail "pack evil"
# Rename member AAAAAA to ../../E (same padded length) inside the scrambled file.
python3 - "$T/evil.rsf" <<'PY' || fail "patch"
import sys
key = bytes.fromhex("948ad6948aad948a5b948ab6")
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
plain = bytearray(b ^ key[i % 12] for i, b in enumerate(data))
at = plain.find(b"AAAAAA\0\0")
plain[at:at + 8] = b"../../E\0"
plain[at - 2:at] = sum(b"../../E").to_bytes(2, "little")
open(path, "wb").write(bytes(b ^ key[i % 12] for i, b in enumerate(plain)))
PY
mkdir -p "$T/x/y"
rsf extract "$T/evil.rsf" "$T/x/y" 2>/dev/null && fail "escaping member accepted"
[ -e "$T/E" ] || [ -e "$T/x/E" ] && fail "file written outside the folder"
[ -f "$T/x/y/OK" ] || fail "safe member not extracted"
echo "rsf: all good"
