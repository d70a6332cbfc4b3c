#!/usr/bin/env bash
# Drives the real velistra binary on a real X server (Xvfb, managed by
# openbox) the way a user would: the splash window, its enter button, a
# pinyin search typed into the maximized main window, and the exit button.
# Run twice: with a database present and with ADR.mdb missing (five error
# boxes come first).
#
# usage: end-to-end.sh <velistra> <ADR.mdb>
# With VELISTRA_E2E_SHOTS set to a folder, screenshots of the splash window
# and of the main window after the search are saved there (needs import).
set -uo pipefail

velistra=$1
database=$2
shots=${VELISTRA_E2E_SHOTS:-}

for tool in Xvfb openbox xdotool xwininfo xprop; do
  # scripts/install-deps.sh installs them; a skip would count as a pass.
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
if [ -n "$shots" ] && ! command -v import >/dev/null; then
  echo "note: import is not installed; no screenshots"
  shots=""
fi
[ -n "$shots" ] && mkdir -p "$shots"

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
app_pid=""
watch_pid=""
cleanup() {
  [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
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
for _ in $(seq 1 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
unset QT_QPA_PLATFORM

# The window manager, with its own empty configuration and cache folders so
# that nothing of the user's leaks in or out. It has taken over once the
# root names a check window that names itself.
mkdir -p "$work/xdg-config" "$work/xdg-cache"
XDG_CONFIG_HOME="$work/xdg-config" XDG_CACHE_HOME="$work/xdg-cache" openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_ready() {
  local check_window
  check_window=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/{print $NF}')
  [ -n "$check_window" ] &&
    xprop -id "$check_window" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id # $check_window\$"
}
for _ in $(seq 1 100); do wm_ready && break; sleep 0.1; done
wm_ready || { echo "openbox did not take over the display"; cat "$work/openbox.log"; exit 1; }

# Visible windows whose title is exactly this one (xdotool's own match
# ignores case, and the error boxes are captioned "velistra" while the main
# window is "Velistra").
titled() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && echo "$id"
  done
}
wait_window() { # title [tenths of a second]; prints the id
  local id
  for _ in $(seq 1 "${2:-150}"); do
    id=$(titled "$1" | head -n 1)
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
geometry() { # id -> "x y w h" of the client area, in screen coordinates
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
                            /^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print x, y, w, h}'
}
frame_extents() { # id -> "left right top bottom" of the frame the WM put around it
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | awk -F' = ' '/=/{gsub(/,/, "", $2); print $2}'
}
undecorated() { # the window asked for no decorations and got none
  local hints
  hints=$(xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null | awk -F' = ' '/=/{gsub(/,/, "", $2); print $2}')
  read -r flags _ decorations _ <<<"$hints"
  [ -n "$hints" ] && (( (flags & 2) != 0 && decorations == 0 )) && [ "$(frame_extents "$1")" = "0 0 0 0" ]
}
maximized() {
  local state
  state=$(xprop -id "$1" _NET_WM_STATE)
  grep -q _NET_WM_STATE_MAXIMIZED_HORZ <<<"$state" && grep -q _NET_WM_STATE_MAXIMIZED_VERT <<<"$state"
}
covers_work_area() { # id: client plus frame is the work area; the client is large
  local x y w h left right top bottom wx wy ww wh
  read -r x y w h < <(geometry "$1")
  read -r left right top bottom < <(frame_extents "$1")
  read -r wx wy ww wh _ < <(xprop -root _NET_WORKAREA | awk -F' = ' '{gsub(/,/, "", $2); print $2}')
  [ -n "$bottom" ] && [ -n "$wh" ] &&
    [ $((x - left)) -eq "$wx" ] && [ $((y - top)) -eq "$wy" ] &&
    [ $((w + left + right)) -eq "$ww" ] && [ $((h + top + bottom)) -eq "$wh" ] &&
    [ "$w" -ge 1200 ] && [ "$h" -ge 900 ]
}
has_title_bar() {
  local top
  read -r _ _ top _ < <(frame_extents "$1")
  [ "${top:-0}" -gt 0 ]
}
eventually() { # command...: true within three seconds
  for _ in $(seq 1 30); do "$@" && return 0; sleep 0.1; done
  return 1
}
wait_box() { # [tenths of a second]; prints the id of an error box
  wait_window velistra "${1:-50}"
}
dismiss_box() { # id: press Enter in the box, which the WM has made active
  xdotool windowactivate --sync "$1" 2>/dev/null
  xdotool key Return
  wait_gone "$1"
}
screenshot() { # name
  [ -n "$shots" ] && import -window root "$shots/$1.png" && echo "screenshot: $shots/$1.png"
}

# Notes every moment at which the splash window and the main window are
# both on screen, until it is stopped. The main window is looked for first:
# the splash never shows again once the main window has, so a splash seen
# after a main window was seen was on screen together with it.
watch_overlap() { # file
  local main
  while :; do
    main=$(titled Velistra)
    if [ -n "$main" ] && [ -n "$(titled frmSplash)" ]; then echo "both, main window $main" >>"$1"; fi
    sleep 0.02
  done
}

run_session() { # label, folder
  local label=$1 folder=$2
  echo "== $label"
  (cd "$folder" && exec "$velistra") >"$work/$label.out" 2>&1 &
  app_pid=$!
  watch_overlap "$work/$label.overlap" &
  watch_pid=$!

  if [ "$label" = missing ]; then
    local boxes=0 box seen=" "
    for _ in $(seq 1 5); do
      box=$(wait_box 150) || break
      # Each one a box of its own, gone on Enter.
      case $seen in *" $box "*) break ;; esac
      seen+="$box "
      dismiss_box "$box" || break
      boxes=$((boxes + 1))
    done
    check "$label: five error boxes captioned \"velistra\" before the splash" test "$boxes" -eq 5
  fi

  local splash
  splash=$(wait_window frmSplash)
  check "$label: the splash window appears" test -n "$splash"
  if [ -n "$splash" ]; then
    check "$label: splash at (0, 0), 792 x 573" test "$(geometry "$splash")" = "0 0 792 573"
    check "$label: splash has no frame and the WM added none" eventually undecorated "$splash"
    check "$label: the main window is not shown with the splash" test -z "$(titled Velistra)"
    [ "$label" = present ] && screenshot "$label-splash"
    # The enter button: (360, 504), 89 x 25.
    xdotool mousemove --sync 404 516 click 1
    check "$label: the enter button closes the splash" wait_gone "$splash"
  fi

  local main
  main=$(wait_window Velistra)
  check "$label: the main window appears" test -n "$main"
  if [ -n "$main" ]; then
    check "$label: main window maximized" eventually maximized "$main"
    check "$label: main window covers the work area" eventually covers_work_area "$main"
    check "$label: main window has the WM's title bar" has_title_bar "$main"
    # Type into the pinyin box (left column 8 + 112, 8 + 16) and press Enter.
    local mx my
    read -r mx my _ _ < <(geometry "$main")
    xdotool mousemove --sync $((mx + 130)) $((my + 33)) click 1
    xdotool type --delay 20 "F"
    xdotool key Return
    sleep 0.5
    local box
    if [ "$label" = missing ]; then
      # The closed store answers every search with an error box.
      box=$(wait_box 50)
      check "$label: the search reports the closed store in a box" test -n "$box"
      [ -n "$box" ] && dismiss_box "$box"
    else
      box=$(wait_box 10)
      check "$label: a search with hits shows no box" test -z "$box"
      screenshot "$label-main"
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
  [ "$code" -eq 124 ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  app_pid=""
  kill "$watch_pid" 2>/dev/null
  wait "$watch_pid" 2>/dev/null
  watch_pid=""
  check "$label: the splash and the main window never on screen together" test ! -s "$work/$label.overlap"
  check "$label: exit code 0 (got $code)" test "$code" -eq 0
  [ "$code" -eq 0 ] || cat "$work/$label.out"
}

mkdir -p "$work/present" "$work/missing"
cp "$database" "$work/present/ADR.mdb"
run_session present "$work/present"
run_session missing "$work/missing"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
