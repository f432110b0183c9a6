#!/bin/sh
# The set-up scripts print only their result on stdout, also when they install packages: each
# runs with stand-ins early in PATH for apt-get (which prints to stdout, as the real one does),
# apt-cache and dpkg-query (nothing installed), and a temp cache. tools/setup-prefix.sh, which
# the Makefile captures a prefix through, refuses anything but one existing folder.
# Usage: setup_scripts_test.sh <source folder>
set -u
SRC=$1
. "$(dirname "$0")/../support/temp_folder.sh"

mkdir "$T/bin"
stand_in() {
  printf '#!/bin/sh\n%s\n' "$2" >"$T/bin/$1"
  chmod +x "$T/bin/$1"
}
# apt-get: noise on stdout; "source" downloads nothing, so a cold cache's build stops there.
# shellcheck disable=SC2016 # the stand-ins expand them when they run
stand_in apt-get 'echo "apt-get $*" >>"'"$T"'/apt.log"
echo "Get:1 http://mirror.invalid bookworm InRelease [151 kB]"
[ "$1" != source ]'
# shellcheck disable=SC2016 # as above
stand_in apt-cache '[ "$1" = showsrc ] && printf "Package: %s\nVersion: 1.0-1\n\n" "$2"'
stand_in dpkg-query 'exit 1'
stand_in sudo 'exec "$@"'
stand_in emcc 'echo "emcc (stand-in) 3.1.6"'
stand_in x86_64-w64-mingw32-g++-posix 'echo "x86_64-w64-mingw32-g++-posix (stand-in) 12"'
PATH="$T/bin:$PATH"
export PATH

# installed <script>: the script asked apt-get to install packages.
installed() {
  grep -Eq '^apt-get (.* )?install ' "$T/apt.log" || fail "$1 did not take the install path"
  rm -f "$T/apt.log"
}

# tools/setup-deps.sh installs and prints nothing on stdout.
for what in run test; do
  "$SRC/tools/setup-deps.sh" "$what" >"$T/out" 2>"$T/err" || fail "setup-deps.sh $what: $(cat "$T/err")"
  [ ! -s "$T/out" ] || fail "setup-deps.sh $what printed on stdout: $(head -n 3 "$T/out")"
  installed "setup-deps.sh $what"
done
echo "ok: setup-deps.sh prints nothing on stdout"

# prefix_script <script> <cold-cache message> <prefix> <marker> [<argument>]: a first run on an
# empty cache installs, names the folder it builds into and stops at the stand-in's failed
# download, printing nothing on stdout; with <marker> (under that folder) made, a second run
# through tools/setup-prefix.sh prints <prefix> (under that folder) alone.
prefix_script() {
  script=$1 message=$2 argument=${5:-}
  cache="$T/cache-$(basename "$script" .sh)$argument"
  # shellcheck disable=SC2086
  if KESSARIA_DEPS_CACHE="$cache" "$SRC/$script" $argument >"$T/out" 2>"$T/err"; then
    fail "$script succeeded with no sources to build"
  fi
  [ ! -s "$T/out" ] || fail "$script printed on stdout: $(head -n 3 "$T/out")"
  installed "$script"
  folder=$(sed -n "s|.*$message \\(/[^ ]*\\).*|\\1|p" "$T/err" | head -n 1)
  case "$folder" in
    "$cache"/*) ;;
    *) fail "$script named no folder in $cache: $(tail -n 5 "$T/err")" ;;
  esac
  prefix=$folder/$3
  mkdir -p "$prefix"
  touch "$folder/$4"
  # shellcheck disable=SC2086
  got=$(KESSARIA_DEPS_CACHE="$cache" "$SRC/tools/setup-prefix.sh" "$SRC/$script" $argument \
    2>"$T/err") ||
    fail "$script with a complete cache: $(tail -n 5 "$T/err")"
  [ "$got" = "${prefix%/.}" ] || fail "$script printed '$got', not '$prefix'"
  installed "$script"
  echo "ok: $script prints only $got"
}
prefix_script tools/web/build-deps.sh "cold cache: building into" prefix complete
prefix_script tools/windows/setup.sh "building the Windows libraries into" . .complete
# The wasm benchmark library: its version comes from the stand-in apt-cache, and its sources'
# download fails as above.
prefix_script tools/web/build-test-deps.sh "cold cache: building into" prefix complete benchmark

# tools/setup-prefix.sh: anything but one existing folder on stdout fails, naming the script.
mkdir "$T/folder"
while IFS='|' read -r name body; do
  stand_in "$name" "$body"
  if "$SRC/tools/setup-prefix.sh" "$name" >"$T/out" 2>"$T/err"; then
    fail "setup-prefix.sh accepted $name: $(cat "$T/out")"
  fi
  [ ! -s "$T/out" ] || fail "setup-prefix.sh printed on stdout for $name"
  grep -q "$name" "$T/err" || fail "setup-prefix.sh did not name $name: $(cat "$T/err")"
  echo "ok: $name refused"
done <<CASES
noise-then-folder|echo "Get:1 http://mirror.invalid bookworm InRelease"; echo "$T/folder"
missing-folder|echo "$T/no-such-folder"
a-file|echo "$T/bin/sudo"
nothing|true
failing|echo "$T/folder"; exit 1
CASES
echo "setup scripts: all checks passed"
