#!/usr/bin/env bash
# Screenshots of the launcher and the in-game settings menu under Xvfb, for looking over the
# layout by eye: the launcher's dashboard, settings and controller pages at its default size
# (1100 x 880), at the smallest it opens (820 x 600) and at the smallest it can be made (a
# narrow window: a resize to 500 x 380 stops there), through the launcher's scripted driver
# (ZPT_SCRIPT), and every page of the settings menu at the game window's default size, at 2x
# and at the smallest, written by the overlay's layout test (with its last row selected), and
# the menu's footer after a change it could not save; the game card with a remembered ROM that
# is gone, and the save folder's built-in browser before and after "Up"; the ROM browser over a
# folder of 20,000 ROMs, at its start and at the list's end, at the default and the narrow size.
#
# Each shot is reached by the interface's own events (Tab to a control and Return, as a
# keyboard player does) or by the driver's view switch, and is preceded by checks of what is
# open (expect:...); the script fails, naming the check, when a shot would show something else.
#
# Usage: tools/ui_shots.sh [BUILD_DIR [OUT_DIR]]   (defaults: build/test, BUILD_DIR/ui-shots)
# The launcher runs with a scratch HOME and working folder, so no settings of yours are read
# or written.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/test}" && pwd)
out=${2:-$build/ui-shots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
for f in "$build/hovra" "$build/tests/test_host"; do
  [ -x "$f" ] || { echo "ui_shots: $f is missing (build it first)" >&2; exit 1; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home"
export ASAN_OPTIONS=detect_leaks=0
xvfb() { xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp -noreset" "$@"; }

# One launcher run of a script (extra environment first, as NAME=VALUE words); fails with the
# run's log when the launcher fails, a check of the script fails or a shot is not written.
run_launcher() {
  local script=$1
  shift
  local status=0
  (cd "$scratch" && export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
    XDG_DATA_HOME="$scratch/home/.local/share" "$@" && ZPT_SCRIPT="$script" xvfb "$build/hovra" \
    >"$scratch/launcher.log" 2>&1) || status=$?
  if [ $status -ne 0 ] || grep -q "expect FAILED\|shot FAILED\|unknown command" "$scratch/launcher.log"; then
    grep "expect FAILED\|shot FAILED\|unknown command" "$scratch/launcher.log" >&2 || cat "$scratch/launcher.log" >&2
    echo "ui_shots: a shot would not show what it meant to" >&2
    exit 1
  fi
  local shots
  shots=$(grep -o 'shot:[^;]*' <<<"$script" | cut -d: -f2-)
  for f in $shots; do
    [ -s "$f" ] || { echo "ui_shots: $f was not written" >&2; cat "$scratch/launcher.log" >&2; exit 1; }
  done
}

# The pages of the dashboard, settings and controller views, nothing open over them.
script=""
for size in 1100x880 820x600 500x380; do
  script+="size:$size;wait:10;"
  name=$size
  [ "$size" = 500x380 ] && name=narrow
  for view in dashboard settings controller; do
    script+="view:$view;wait:6;expect:view:$view;expect:popup:none;expect:browser:none;shot:$out/launcher_${name}_$view.png;"
  done
done
script+="quit"
run_launcher "$script"

# Once more with a remembered ROM that is gone: the game card says so; then the save folder's
# Browse (the launcher's own browser, with no desktop dialog under Xvfb) and its Up.
support="$scratch/home/.local/share/HovraZevaze"
mkdir -p "$support/saves"
echo "$scratch/gone/Game.sfc" >"$support/rom.cfg"
dashboard="expect:view:dashboard;expect:popup:none;expect:browser:none"
script="size:820x600;wait:10;view:dashboard;wait:6;$dashboard;shot:$out/launcher_820x600_missing_rom.png;"
script+="size:1100x880;wait:10;$dashboard;shot:$out/launcher_1100x880_missing_rom.png;"
script+="tab:/game_|Browse##savefolder;key:Return;wait:6;expect:browser:folder;expect:folder:$support/saves;"
script+="shot:$out/launcher_save_folder_browser.png;"
script+="tab:Select Hovra save folder##builtin|Up;key:Return;wait:6;expect:browser:folder;expect:folder:$support;"
script+="shot:$out/launcher_save_folder_browser_up.png;quit"
run_launcher "$script"

# The ROM browser over a large folder (no desktop dialog under Xvfb): "Browse For ROM", then a
# click on a row and the mouse wheel down to the list's last entry; at the narrow size too.
big="$scratch/home/roms"
rm -f "$support/rom.cfg"
mkdir -p "$big/saves" "$big/more"
(cd "$big" && seq -f "game_%05g.sfc" 0 19996 | xargs touch && touch zz_my_game.sfc notes.txt)
browser_row=300,436
rom_browser="expect:browser:file;expect:folder:$big"
script="size:1100x880;wait:10;view:dashboard;wait:6;$dashboard;tab:/game_|Browse For ROM;key:Return;wait:10;"
script+="$rom_browser;shot:$out/launcher_rom_browser_large.png;"
script+="click:$browser_row;wait:4;wheel:-8000;wait:10;$rom_browser;shot:$out/launcher_rom_browser_large_end.png;"
script+="key:escape;wait:6;$dashboard;"
script+="size:500x380;wait:10;tab:/game_|Browse For ROM;key:Return;wait:10;$rom_browser;"
script+="shot:$out/launcher_rom_browser_narrow.png;quit"
run_launcher "$script" ZEVAZE_DISC_HINT="$big/game_00000.sfc"

(cd "$build/tests" && HOVRA_UI_SHOTS="$out" xvfb ./test_host \
  --gtest_filter='OverlayTest.MenuTextsFitTheirRowsAtEverySize:OverlayTest.AFailedSaveIsShownAsNotSaved' \
  >"$scratch/overlay.log" 2>&1) ||
  { cat "$scratch/overlay.log" >&2; exit 1; }

ls -1 "$out"/*.png
