#!/usr/bin/env bash
# Drives the real velistra binary on a real X server (Xvfb) the way a user
# would: the splash window, its enter button, a pinyin search typed into the
# main window, and the exit button. Run twice: with a database present and
# with ADR.mdb missing (five error boxes come first).
#
# usage: end-to-end.sh <velistra> <ADR.mdb>
set -uo pipefail

velistra=$1
database=$2

for tool in Xvfb xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
passes=0
check() { # description, then a command that must succeed
  local what=$1; shift
  if "$@"; then passes=$((passes + 1)); echo "ok: $what"
  else failures=$((failures + 1)); echo "FAILED: $what"; fi
}

# A free display number.
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display"; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
unset QT_QPA_PLATFORM

# Waits until a visible window with this exact name exists; prints its id.
wait_window() {
  local name=$1 id=""
  for _ in $(seq 1 150); do
    id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
wait_gone() {
  local id=$1
  for _ in $(seq 1 100); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
    sleep 0.1
  done
  return 1
}
geometry() { # id -> "x y w h"
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
                            /^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print x, y, w, h}'
}
visible_count() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
# The error boxes carry the application's title, "velistra"; the main window
# ("Velistra", matched too: xdotool ignores case) is told apart by its size.
wait_box() {
  for _ in $(seq 1 "${1:-50}"); do
    for id in $(xdotool search --onlyvisible --name '^velistra$' 2>/dev/null); do
      read -r _ _ w _ < <(geometry "$id")
      [ "$w" -lt 1000 ] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
dismiss_box() { # id: press Enter with the pointer over the box
  read -r x y w h < <(geometry "$1")
  xdotool mousemove --sync $((x + w / 2)) $((y + h / 2))
  xdotool key Return
  wait_gone "$1"
}

run_session() { # label, folder
  local label=$1 folder=$2
  echo "== $label"
  (cd "$folder" && exec "$velistra") >"$work/$label.out" 2>&1 &
  app_pid=$!

  if [ "$label" = missing ]; then
    local boxes=0
    for _ in $(seq 1 5); do
      local box
      box=$(wait_box 150) || break
      boxes=$((boxes + 1))
      dismiss_box "$box"
    done
    check "$label: five error boxes before the splash" test "$boxes" -eq 5
  fi

  local splash
  splash=$(wait_window frmSplash)
  check "$label: the splash window appears" test -n "$splash"
  if [ -n "$splash" ]; then
    check "$label: splash at (0, 0), 792 x 573" test "$(geometry "$splash")" = "0 0 792 573"
    check "$label: splash has no frame" bash -c "xprop -id $splash _MOTIF_WM_HINTS | grep -Eq '0x2, 0x[0-9a-f]+, 0x0'"
    check "$label: main window not shown with the splash" test "$(visible_count Velistra)" -eq 0
    # The enter button: (360, 504), 89 x 25.
    xdotool mousemove --sync 404 516 click 1
    check "$label: the enter button closes the splash" wait_gone "$splash"
  fi

  local main
  main=$(wait_window Velistra)
  check "$label: the main window appears" test -n "$main"
  if [ -n "$main" ]; then
    check "$label: main window maximized" bash -c "xprop -id $main _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ"
    # Type into the pinyin box (left column 8 + 112, 8 + 16) and press Enter.
    read -r mx my _ _ < <(geometry "$main")
    xdotool mousemove --sync $((mx + 130)) $((my + 33)) click 1
    xdotool type --delay 20 "F"
    xdotool key Return
    sleep 0.5
    if [ "$label" = missing ]; then
      # The closed store answers every search with an error box.
      local box
      box=$(wait_box 50)
      check "$label: the search reports the closed store in a box" test -n "$box"
      [ -n "$box" ] && dismiss_box "$box"
    fi
    if [ "$label" = present ]; then
      check "$label: a search with hits shows no box" bash -c "! $(declare -f geometry wait_box); wait_box 10"
    fi
    check "$label: still running after the search" kill -0 "$app_pid"
    # The exit button: left column (8, 464), 81 x 25.
    xdotool mousemove --sync $((mx + 48)) $((my + 476)) click 1
  fi

  local code=124
  for _ in $(seq 1 100); do
    if ! kill -0 "$app_pid" 2>/dev/null; then wait "$app_pid"; code=$?; break; fi
    sleep 0.1
  done
  app_pid=""
  check "$label: exit code 0 (got $code)" test "$code" -eq 0
  [ "$code" -eq 0 ] || cat "$work/$label.out"
}

mkdir -p "$work/present" "$work/missing"
cp "$database" "$work/present/ADR.mdb"
run_session present "$work/present"
run_session missing "$work/missing"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
