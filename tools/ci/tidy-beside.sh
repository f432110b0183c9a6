#!/usr/bin/env bash
# clang-tidy over the tree beside CI's steps, at the lowest priority: its output goes to STATE/log,
# its exit status to STATE/status and its CPU seconds (bash's times) to STATE/cpu.
#
#   tools/ci/tidy-beside.sh STATE     (from the project root; tools/ci/steps.sh starts it)
state=$1
# The processes of a session share one scheduling group, which the kernel weighs against the
# steps' group by the group's own priority, not by their nice values: the group is set to the
# lowest, so tidy runs on a core the steps leave idle.
echo 19 >/proc/self/autogroup 2>/dev/null || true
status=0
nice -n 19 tools/ci/run-clang-tidy.sh >"$state/log" 2>&1 || status=$?
times >"$state/cpu"
echo "$status" >"$state/status"
