#!/usr/bin/env bash
# CI's background: installs the packages of the later steps and builds the Windows libraries and
# programs, the web libraries and the web page, at low priority, while the first steps run.
# Each part done leaves a file of its name in STATE, with the CPU seconds of all parts so far in
# cpu.<part> (bash's times); the web page waits for STATE/desktop-build, which CI leaves once
# make test is done with the desktop build, whose rsf tool packs the page.
#
#   tools/ci/background.sh STATE     (from the project root; tools/ci/steps.sh starts it)
set -e
state=$1

# Marks a part done, with the CPU seconds of all parts so far (for the table at the end).
done_part() {
  times >"$state/cpu.$1"
  touch "$state/$1"
}

# The kernel weighs each session's scheduling group as a whole, whatever the nice values inside:
# the group is set low, so the steps keep both cores and this takes what they leave idle (a test
# that waits for a window, a step on one core). It is above clang-tidy's group, as the Windows
# and web steps wait for it. nice still counts where the kernel has no such groups.
echo 15 >/proc/self/autogroup 2>/dev/null || true
nice -n 15 tools/setup-deps.sh ci
done_part packages
nice -n 15 tools/windows/setup.sh >/dev/null
done_part windows-libraries
nice -n 15 make windows
done_part windows-build
nice -n 15 tools/web/build-deps.sh >/dev/null
done_part web-libraries
while [ ! -e "$state/desktop-build" ]; do sleep 2; done
nice -n 15 make web-check-build
done_part web-page
