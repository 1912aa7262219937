#!/bin/bash
# wizard-screenshots.sh [OUTDIR]
# Photographs each of the scoring wizard's six pages, filled with a small
# class, as OUTDIR/wizard-page-<n>.png (default OUTDIR: build/screenshots);
# the configuration and Scan Tests pages again with the window enlarged to
# 1200 x 900 (wizard-enlarged-page-<n>.png); and the configuration page after
# Tab presses typed with xdotool, the focus on the first answer label
# (wizard-page-0-tabs.png).
# Uses the X display $DISPLAY when set; otherwise starts Xvfb with openbox
# for the run on a display number nobody else holds. Needs the desktop packages (scripts/packages/desktop.txt)
# and a built build/bin/wizard_pages.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/build/screenshots}
tool=$here/build/bin/wizard_pages
[ -x "$tool" ] || { echo "build the wizard_pages target first" >&2; exit 1; }
mkdir -p "$out"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  n=$((50 + RANDOM % 50))
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n % 99 + 1)); done
  export DISPLAY=:$n
  Xvfb "$DISPLAY" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi
xset r off 2>/dev/null || true
home=$(mktemp -d /tmp/wizard-shots-XXXXXX)

# shoot PAGE NAME [SIZE [KEYS...]]: shows the page (at SIZE), types KEYS
# into it with xdotool and saves the screen as NAME.png.
shoot() {
  local page=$1 name=$2 size=${3:-}
  shift 3 2>/dev/null || shift $#
  local log=$home/$name.log
  OMR_HOME=$home QT_QPA_PLATFORM=xcb "$tool" "$page" $size >"$log" 2>&1 &
  local app=$!
  for _ in $(seq 100); do grep -q "page $page shown" "$log" && break; sleep 0.1; done
  sleep 1
  if [ $# -gt 0 ]; then
    local window
    window=$(xdotool search --sync --onlyvisible --pid "$app" 2>/dev/null | head -n 1)
    [ -n "$window" ] && xdotool windowactivate --sync "$window" 2>/dev/null || true
    for key in "$@"; do
      xdotool key --clearmodifiers "$key"
      sleep 0.1
    done
    sleep 0.5
  fi
  "$here/scripts/screen-shot.sh" "$out/$name.png"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  echo "$out/$name.png"
}

for page in 0 1 2 3 4 5; do
  shoot "$page" "wizard-page-$page"
done
shoot 0 wizard-enlarged-page-0 1200x900
shoot 3 wizard-enlarged-page-3 1200x900
# From the test name: test ID, date (its three parts), form number, number
# of questions, then the first odd-question label.
shoot 0 wizard-page-0-tabs "" Tab Tab Tab Tab Tab Tab Tab
rm -rf "$home"
