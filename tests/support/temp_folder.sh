# shellcheck shell=sh
# What the tests' shell scripts share: a temporary folder in $T, removed at exit, and fail.
# Sourced by POSIX sh scripts. A script with more to undo at exit traps its own function, which
# ends with remove_temp_folder.
#   fail MESSAGE   reports the failure on stdout and exits 1

T=$(mktemp -d)
remove_temp_folder() { rm -rf "$T"; }
trap remove_temp_folder EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
