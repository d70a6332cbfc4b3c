#!/usr/bin/env bash
# Installs what is missing, builds, and starts Velistra on the bundled sample ADR.mdb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build   # the program reads ADR.mdb from its working directory
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Velistra under a virtual X display (xvfb-run)." >&2
  echo "Nothing will be visible; run this from a desktop session to see the windows." >&2
  exec xvfb-run -a ./velistra
fi
exec ./velistra
