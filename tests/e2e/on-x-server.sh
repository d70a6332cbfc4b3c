#!/usr/bin/env bash
# Runs a command on a virtual X server of its own (Xvfb) with a window
# manager (openbox), as on a user's desktop; exits with the command's code.
# For what the headless platform cannot show, such as the X primary selection.
#
# usage: on-x-server.sh <command> [arguments...]
set -uo pipefail

for tool in xvfb-run openbox; do
  # scripts/install-deps.sh installs them; a skip would count as a pass.
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
  openbox >/dev/null 2>&1 &
  manager=$!
  sleep 1
  "$@"
  code=$?
  kill "$manager" 2>/dev/null
  exit "$code"' on-x-server "$@"
