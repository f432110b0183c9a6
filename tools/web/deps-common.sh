# What the web set-up scripts (build-deps.sh, build-test-deps.sh) share; sourced by them after
# they set LOG_NAME (the messages' prefix) and PACKAGES, and kept the caller's stdout as fd 3.
#   log MESSAGE           prints a message on stderr
#   as_root COMMAND...    runs a command as root (sudo unless root), with fd 3 closed
#   install_packages      installs the missing ones of PACKAGES (all output on stderr)
#   timed NAME FUNCTION   runs a build step; on failure shows the end of $WORK/NAME.log and exits
# shellcheck shell=bash

log() { echo "$LOG_NAME: $*" >&2; }

# fd 3 closed: a service that a package starts must not hold the caller's capture open.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@" 3>&-; else sudo "$@" 3>&-; fi
}

install_packages() {
  local missing="" package
  for package in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $package"
    fi
  done
  [ -z "$missing" ] && return 0
  log "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update >&2
  # shellcheck disable=SC2086
  as_root apt-get install -y --no-install-recommends $missing >&2
}

timed() {
  local name="$1" start
  shift
  start=$(date +%s)
  if ! "$@"; then
    log "$name failed; last lines of $WORK/$name.log:"
    tail -n 30 "$WORK/$name.log" >&2 || true
    exit 1
  fi
  log "$name built in $(($(date +%s) - start)) s"
}
