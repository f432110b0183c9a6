#!/usr/bin/env bash
# Runs .ci/run as CI runs it (as root, CI=true, no standard input) on a clean clone of a commit,
# inside a fresh Debian 12 root made with debootstrap: nothing installed beyond what a new machine
# of this project's kind comes with. Prints .ci/run's output, then the time of each of its steps.
#
#   tools/ci/fresh-root.sh [COMMIT [ROOT]]     (as root)
#
# COMMIT: a commit of this clone (default HEAD). ROOT: the folder for the new root (default
# /var/tmp/kessaria-fresh-root), removed and made anew; it is left in place afterwards for a look.
# The mirror is the one this machine's own apt sources name. /proc, /sys, /dev, /dev/pts and
# /dev/shm are mounted in a private mount namespace and unmounted on exit, also on failure;
# processes still running in the root then are ended first.
# FRESH_ROOT_BASE_FROM names a root this script made that no run has used (no ci/ folder in it,
# e.g. one whose run stopped before the clone): copied, instead of debootstrap and the base
# packages.
# FRESH_ROOT_BASE overrides the packages the new machine is taken to come with; FRESH_ROOT_SHARED
# the shared/ folder copied beside the clone (default: the one beside this clone, if any).
set -euo pipefail

# In braces, so that bash reads the whole script before running it: an edit to this file while a
# run is going on does not change that run.
{
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-root: run as root (debootstrap, chroot and mounts need it)" >&2
  exit 1
fi
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
root=${2:-/var/tmp/kessaria-fresh-root}
suite=bookworm
# What a new machine of this kind has (a C++ toolchain with CMake, GoogleTest, Google Benchmark,
# git, Python and Node.js; Node.js is this machine's own package, copied over below).
base=${FRESH_ROOT_BASE:-build-essential cmake git ca-certificates python3 libgtest-dev
libgmock-dev libbenchmark-dev googletest clang-format}
case "$root" in
  /*/*) ;;
  *) echo "fresh-root: ROOT must be an absolute path below a folder, not $root" >&2; exit 1 ;;
esac

# Mounts made in a private mount namespace vanish with it, whatever happens to this script.
if [ -z "${FRESH_ROOT_NAMESPACE:-}" ]; then
  FRESH_ROOT_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$commit" "$root"
fi

log() { echo "fresh-root: [$(date -u +%H:%M:%S)] $*" >&2; }

# The first "deb" mirror for the suite in the machine's deb822 sources, else its one-line sources.
mirror() {
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v suite="$suite" 'BEGIN { RS = ""; FS = "\n" }
      {
        types = uris = suites = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/) types = $i
          if ($i ~ /^URIs:/) uris = $i
          if ($i ~ /^Suites:/) suites = $i
        }
        if (types ~ /[ \t]deb([ \t]|$)/ && (" " suites " ") ~ ("[ \t]" suite "[ \t]")) {
          split(uris, u, /[ \t]+/); print u[2]; exit
        }
      }' "$file"
  done
  if [ -f /etc/apt/sources.list ]; then
    awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2 }' /etc/apt/sources.list
  fi
}
url=$(mirror | head -n 1)
[ -n "$url" ] || { echo "fresh-root: no $suite mirror in this machine's apt sources" >&2; exit 1; }

mounts=(proc sys dev dev/pts dev/shm)
# shellcheck disable=SC2317 # run by the trap
cleanup() {
  local status=$? pid target left
  # Whatever the run left running inside the root (a wineserver, an Xvfb) holds its mounts.
  for pid in /proc/[0-9]*; do
    pid=${pid#/proc/}
    if [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ]; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    target=$root/${mounts[i]}
    if mountpoint -q "$target"; then
      umount "$target" 2>/dev/null || umount -l "$target" || status=1
    fi
  done
  left=$(findmnt -rn -o TARGET | grep -F "$root/" || true)
  if [ -n "$left" ]; then
    echo "fresh-root: still mounted: $left" >&2
    status=1
  fi
  exit "$status"
}
trap cleanup EXIT

if findmnt -rn -o TARGET | grep -qF "$root/"; then
  echo "fresh-root: something is mounted under $root; not removing it" >&2
  exit 1
fi
rm -rf "$root"

mount_all() {
  mount -t proc proc "$root/proc"
  mount -t sysfs sys "$root/sys"
  mount --bind /dev "$root/dev"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
  mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
}

started=$(date +%s)
base_from=${FRESH_ROOT_BASE_FROM:-}
if [ -n "$base_from" ]; then
  # A copy of a base that an earlier run made (a new machine's state, before the clone).
  { [ -f "$base_from/etc/debian_version" ] && [ ! -e "$base_from/ci" ]; } ||
    { echo "fresh-root: $base_from is not a base root made by this script" >&2; exit 1; }
  log "copying the base root $base_from into $root"
  cp -a "$base_from" "$root"
  mount_all
else
mkdir -p "$root"
log "debootstrap $suite from $url into $root"
debootstrap --variant=minbase "$suite" "$root" "$url" >"$root.debootstrap.log" 2>&1 ||
  { tail -n 20 "$root.debootstrap.log" >&2; exit 1; }
mount_all

# The machine's own apt sources and settings, in place of debootstrap's one-line list.
rm -f "$root/etc/apt/sources.list"
cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" 2>/dev/null || true
[ ! -f /etc/apt/sources.list ] || cp /etc/apt/sources.list "$root/etc/apt/"
grep -l '^Acquire::' /etc/apt/apt.conf.d/* 2>/dev/null | xargs -r cp -t "$root/etc/apt/apt.conf.d/"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

in_root() { chroot "$root" env -i HOME=/root LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
log "installing what a new machine comes with: $(tr -s '[:space:]' ' ' <<<"$base")"
# shellcheck disable=SC2086
{ in_root apt-get update && in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y \
    --no-install-recommends $base; } >"$root.base.log" 2>&1 ||
  { tail -n 20 "$root.base.log" >&2; exit 1; }
# Node.js as this machine has it (its own package, which may not come from the mirror).
if dpkg-query -W -f='${Status}' nodejs 2>/dev/null | grep -q "install ok installed"; then
  mkdir -p "$root/var/tmp/node-deb"
  # Uncompressed: compressing Node.js's 100 MB takes minutes, and the package goes no further.
  (cd "$root/var/tmp/node-deb" && dpkg-repack --deb-option=-Znone nodejs >/dev/null 2>&1) ||
    { echo "fresh-root: dpkg-repack nodejs failed (apt-get install dpkg-repack)" >&2; exit 1; }
  in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    /var/tmp/node-deb/"$(ls "$root/var/tmp/node-deb")" >>"$root.base.log" 2>&1 ||
    { tail -n 20 "$root.base.log" >&2; exit 1; }
  rm -rf "$root/var/tmp/node-deb"
fi
in_root apt-get clean
fi

# npm as this machine has it: an npm updated in place leaves files that the package's list does
# not name, so the repacked package alone gives a broken npm. Also for a copied base.
if [ -d /usr/lib/node_modules/npm ] && [ -d "$root/usr/lib/node_modules" ]; then
  rm -rf "$root/usr/lib/node_modules/npm"
  cp -a /usr/lib/node_modules/npm "$root/usr/lib/node_modules/"
fi
# The machine's own trust: the certificate authorities it adds (a network may reach the outside
# only through a proxy that signs with its own) and npm's global settings that point at them.
if compgen -G "/usr/local/share/ca-certificates/*" >/dev/null; then
  cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin update-ca-certificates >/dev/null
fi
for npmrc in /etc/npmrc /usr/etc/npmrc; do
  if [ -f "$npmrc" ]; then
    mkdir -p "$root$(dirname "$npmrc")"
    cp "$npmrc" "$root$npmrc"
  fi
done

# A clean clone of the commit, with a read-only copy of shared/ beside it as CI has.
git clone --quiet --no-checkout "$repo" "$root/ci/kessaria"
git -C "$root/ci/kessaria" checkout --quiet --detach "$commit"
shared=${FRESH_ROOT_SHARED:-$repo/../shared}
if [ -d "$shared" ]; then
  cp -r "$shared" "$root/ci/shared"
  chmod -R a-w "$root/ci/shared"
fi
log "root ready in $(($(date +%s) - started)) s; running .ci/run on $(git -C "$repo" log -1 --format='%h %s' "$commit")"

status=0
# Made before the run starts, so that tail finds it.
: >"$root.ci.log"
chroot "$root" env -i HOME=/root LANG=C.UTF-8 TERM=dumb CI=true \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  /bin/bash -c 'cd /ci/kessaria && exec bash .ci/run' </dev/null >"$root.ci.log" 2>&1 &
ci=$!
tail -n +1 -f --pid="$ci" "$root.ci.log" || true
wait "$ci" || status=$?

echo "== fresh root: .ci/run ended with status $status (log: $root.ci.log)"
sed -n '/^== step times/,$p' "$root.ci.log"
exit "$status"
}
