#!/bin/bash
# window-shots.sh [BUILD_DIR] [OUT_DIR]   (default: build, BUILD_DIR/screenshots)
# Starts the program under Xvfb with the scanner simulator and saves
# screenshots of its windows, so anyone can look at them: the first start
# (Setup opening by itself and finding the scanner), Setup, calibration,
# the welcome window and the About box in both brands, and the report
# preview window with a class's score list (its menu bar, tool-bar
# icons, the page at 100 and 90 percent, the File menu open) and the
# student score reports' second page at 100 percent. Uses display
# :11 (OMR_SHOTS_DISPLAY chooses another), started with openbox when no
# server answers there. Needs Xvfb, openbox,
# xdotool, xset, xwd, xprop, xwininfo and imagemagick (convert).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
mkdir -p "${2:-$build/screenshots}"
out=$(cd "${2:-$build/screenshots}" && pwd)
display=${OMR_SHOTS_DISPLAY:-11}
export DISPLAY=:$display
work=$(mktemp -d /tmp/omr-shots.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if ! xset q >/dev/null 2>&1; then
  Xvfb :$display -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do xset q >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi
# Key auto-repeat off: a key held by a slow step must not flood the program.
xset r off

shot() { sleep "${2:-0.8}"; "$here/screen-shot.sh" "$out/$1.png"; echo "saved $out/$1.png"; }
# A shot with the open pop-up menus pasted in (they are not managed
# windows, so the screen capture leaves them black).
shot_with_popups() {
  shot "$1" "${2:-0.8}"
  local w x y
  for w in $(xwininfo -root -children | awk '/^ +0x/{print $1}'); do
    xwininfo -id "$w" -all 2>/dev/null | grep -q "Override Redirect State: yes" || continue
    [ "$(xwininfo -id "$w" | awk -F': ' '/Map State/{print $2}')" = IsViewable ] || continue
    read -r x y < <(xwininfo -id "$w" | awk -F': *' '/Absolute upper-left X/{x=$2}/Absolute upper-left Y/{y=$2}END{print x,y}')
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] || continue
    xwd -id "$w" -silent | convert "$out/$1.png" xwd:- -geometry "+$x+$y" -composite "$out/$1.png"
  done
}
# Waits (up to $2 seconds, default 15) for a shown window titled exactly $1
# that is not $3; prints its id.
window() {
  local limit=$(( ${2:-15} * 10 )) id
  for _ in $(seq "$limit"); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "${3:-none}" | tail -1 || true)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
  echo "no window \"$1\"" >&2
  return 1
}
# Clicks at client coordinates of a window; presses a key in a window.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
press() { xdotool windowactivate --sync "$1" 2>/dev/null || true; xdotool key "$2"; }

# One run of the program under the name $1 (a link to the executable: the
# brand follows the name), with its own program folder and port folder and
# the simulator on port 3.
start() {
  local name=$1 home="$work/$1"
  mkdir -p "$home/ports"
  ln -sf "$build/bin/Scorvane" "$home/$name"
  "$build/bin/scansim" --com 3 --ports "$home/ports" --feed 700 >"$home/scansim.log" 2>&1 &
  sim=$!
  pids+=($sim)
  sleep 0.5
  OMR_HOME="$home" OMR_PORTS="$home/ports" "$home/$name" >"$home/program.log" 2>&1 &
  program=$!
  pids+=($program)
}
stop() {
  kill "$program" "$sim" 2>/dev/null || true
  wait "$program" "$sim" 2>/dev/null || true
}

# Veltrane, first start: the set-up dialog opens by itself and finds the
# simulated scanner on port 3; then calibration and the About box.
start Scorvane
first=$(window Information)
shot first-start
press "$first" Return
found=$(window Information 30 "$first")
shot setup-found
press "$found" Return
setup=$(window "Veltmach Setup")
shot setup
click "$setup" 160 130                      # Calibrate
cal=$(window "Calibrate Veltmach")
shot calibration 2.5
shot calibration-complete 5                 # in the pause after the last sheet
stored=$(window Information 40 "$found")    # after the pause and the store
shot calibration-stored
press "$stored" Return
sleep 0.5
click "$(window "Veltmach Setup")" 190 176  # OK
main=$(window "Veltrane Scorvane")
shot welcome-veltrane
click "$main" 456 26                        # About
about=$(window "About Veltrane Wizard")
shot about-veltrane
press "$about" Return
stop

# Ombrix, with its port already stored: straight to the welcome window.
mkdir -p "$work/OMBXscore"
printf '[Main]\r\nPortNo=3\r\n' >"$work/OMBXscore/OmbrixSettings.ini"
start OMBXscore
main=$(window "Ombrix Scorvane")
shot welcome-ombrix
click "$main" 456 26
about=$(window "About Ombrix")
shot about-ombrix
press "$about" Return
stop

# The report preview window: a small class's score list, shown by the
# report_preview tool.
mkdir -p "$work/preview"
OMR_HOME="$work/preview" QT_QPA_PLATFORM=xcb "$build/bin/report_preview" >"$work/preview/tool.log" 2>&1 &
program=$!
sim=$program
pids+=($program)
for _ in $(seq 150); do grep -q "preview shown" "$work/preview/tool.log" && break; sleep 0.1; done
preview=$(window "Report Preview" 30)
xdotool windowactivate --sync "$preview" 2>/dev/null || true
shot report-preview 1.5
press "$preview" minus                      # Zoom Out: 90 percent
shot report-preview-90
press "$preview" alt+f                      # the File menu
shot_with_popups report-preview-menu
press "$preview" Escape
stop

# The wizard's student score reports in the preview at 100 percent: the
# second student's page, top and bottom, where the second column of
# questions stands beside the first, each text inside its cell.
OMR_HOME="$work/preview" QT_QPA_PLATFORM=xcb "$build/bin/report_preview" students >"$work/preview/students.log" 2>&1 &
program=$!
sim=$program
pids+=($program)
for _ in $(seq 150); do grep -q "preview shown" "$work/preview/students.log" && break; sleep 0.1; done
preview=$(window "Report Preview" 30)
xdotool windowactivate --sync "$preview" 2>/dev/null || true
shot student-report-page1 1.5
press "$preview" ctrl+Next                  # Next page
shot student-report-page2 1.5
press "$preview" Next                       # scrolled down a screen
shot student-report-page2-lower 1.5
stop
