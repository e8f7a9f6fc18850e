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

# Where the save folder's Browse and the browser's Up are on the 1100 x 880 window.
savefolder_browse_y=756
browser_up=746,320
script=""
for size in 1100x880 820x600 500x380; do
  script+="size:$size;wait:10;"
  name=$size
  [ "$size" = 500x380 ] && name=narrow
  for view in dashboard settings controller; do
    script+="view:$view;wait:6;shot:$out/launcher_${name}_$view.png;"
  done
done
script+="quit"
(cd "$scratch" && HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
  XDG_DATA_HOME="$scratch/home/.local/share" ZPT_SCRIPT="$script" xvfb "$build/hovra" >"$scratch/launcher.log" 2>&1) ||
  { cat "$scratch/launcher.log" >&2; exit 1; }

# Once more with a remembered ROM that is gone: the game card says so; then the save folder's
# Browse (the launcher's own browser, with no desktop dialog under Xvfb) and its Up.
support="$scratch/home/.local/share/HovraZevaze"
mkdir -p "$support/saves"
echo "$scratch/gone/Game.sfc" >"$support/rom.cfg"
script="size:820x600;wait:10;view:dashboard;wait:6;shot:$out/launcher_820x600_missing_rom.png;"
script+="size:1100x880;wait:10;shot:$out/launcher_1100x880_missing_rom.png;"
script+="click:251,$savefolder_browse_y;wait:6;shot:$out/launcher_save_folder_browser.png;"
script+="click:$browser_up;wait:6;shot:$out/launcher_save_folder_browser_up.png;quit"
(cd "$scratch" && HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
  XDG_DATA_HOME="$scratch/home/.local/share" ZPT_SCRIPT="$script" xvfb "$build/hovra" >"$scratch/launcher.log" 2>&1) ||
  { cat "$scratch/launcher.log" >&2; exit 1; }

# The ROM browser over a large folder (no desktop dialog under Xvfb): "Browse For ROM", then a
# click on a row and the mouse wheel down to the list's last entry; at the narrow size too.
big="$scratch/home/roms"
rm -f "$support/rom.cfg"
mkdir -p "$big/saves" "$big/more"
(cd "$big" && seq -f "game_%05g.sfc" 0 19996 | xargs touch && touch zz_my_game.sfc notes.txt)
browse_for_rom=224,541
browse_for_rom_narrow=313,389
browser_row=300,436
script="size:1100x880;wait:10;view:dashboard;wait:6;click:$browse_for_rom;wait:10;shot:$out/launcher_rom_browser_large.png;"
script+="click:$browser_row;wait:4;wheel:-8000;wait:10;shot:$out/launcher_rom_browser_large_end.png;key:escape;wait:6;"
script+="size:500x380;wait:10;click:$browse_for_rom_narrow;wait:10;shot:$out/launcher_rom_browser_narrow.png;quit"
(cd "$scratch" && HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" ZEVAZE_DISC_HINT="$big/game_00000.sfc" \
  XDG_DATA_HOME="$scratch/home/.local/share" ZPT_SCRIPT="$script" xvfb "$build/hovra" >"$scratch/launcher.log" 2>&1) ||
  { cat "$scratch/launcher.log" >&2; exit 1; }

(cd "$build/tests" && HOVRA_UI_SHOTS="$out" xvfb ./test_host \
  --gtest_filter='OverlayTest.MenuTextsFitTheirRowsAtEverySize:OverlayTest.AFailedSaveIsShownAsNotSaved' \
  >"$scratch/overlay.log" 2>&1) ||
  { cat "$scratch/overlay.log" >&2; exit 1; }

ls -1 "$out"/*.png
