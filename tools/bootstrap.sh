#!/usr/bin/env bash
# Installs what the build needs on a Debian 12 (bookworm) machine, and nothing else:
#  - the build tools (clang with libFuzzer for the fuzz targets included), test libraries, Mesa's
#    software OpenGL and Xvfb from the machine's own suite;
#  - SDL3, built from the Debian source package of the newer stable release into a prefix inside
#    the checkout;
#  - Dear ImGui, unpacked from the Debian source package of the unstable suite beside it.
# The newer suites are added as source-only suites in a private apt setup under the deps folder:
# their binaries are never installed (they would pull a newer C library).
#
# Idempotent: a run that finds everything in place only checks the installed packages and the
# stamp files and finishes in a few seconds.
#
# Environment:
#   HOVRA_DEPS_DIR   where SDL3 and Dear ImGui go (default: .deps in the checkout)
#   HOVRA_JOBS       parallel compile jobs for SDL3 (default: nproc)
set -euo pipefail

# The versions we build against. When a pinned version is no longer in its suite, the suite's
# current one is taken and a message says so.
SDL3_SOURCE=libsdl3
SDL3_VERSION=3.2.10+ds-1
SDL3_SUITE=trixie     # the stable release after bookworm
IMGUI_SOURCE=imgui
IMGUI_VERSION=1.92.2b+ds-1
IMGUI_SUITE=unstable

# Packages from the machine's own suite. SDL3 is built with X11, OpenGL (GLX and EGL), Vulkan
# (headers bundled, loaded at run time), ALSA and PulseAudio, udev for gamepad hot-plug, and its
# dummy and offscreen drivers. clang and libclang-rt-dev (libFuzzer and clang's sanitizer
# runtimes) build the fuzz targets of tests/fuzz.
APT_PACKAGES=(
  build-essential g++ cmake ninja-build pkgconf clang libclang-rt-dev
  dpkg-dev patch xz-utils debian-archive-keyring gpgv
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libstb-dev
  xvfb xauth
  libgl1-mesa-dri libglx-mesa0 libegl1 libegl-mesa0 libgl-dev libegl-dev libgles-dev
  libx11-dev libxext-dev libxcursor-dev libxi-dev libxfixes-dev libxrandr-dev libxss-dev
  libasound2-dev libpulse-dev libudev-dev
)

# SDL3's configuration: lean, but everything the program uses on a desktop. X11, ALSA and
# PulseAudio are linked rather than loaded at run time, so SDL_Quit never unloads them: a leak
# report can then name the library an allocation came from.
SDL3_CMAKE_FLAGS=(
  -DCMAKE_BUILD_TYPE=Release
  -DSDL_SHARED=ON -DSDL_STATIC=OFF
  -DSDL_TEST_LIBRARY=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF
  -DSDL_INSTALL_DOCS=OFF -DSDL_INSTALL_CPACK=OFF -DSDL_UNINSTALL=OFF
  -DSDL_X11=ON -DSDL_X11_SHARED=OFF -DSDL_OPENGL=ON -DSDL_OPENGLES=ON -DSDL_VULKAN=ON
  -DSDL_OFFSCREEN=ON -DSDL_DUMMYVIDEO=ON -DSDL_DUMMYAUDIO=ON -DSDL_DISKAUDIO=ON
  -DSDL_WAYLAND=OFF -DSDL_KMSDRM=OFF -DSDL_RPI=OFF -DSDL_ROCKCHIP=OFF -DSDL_VIVANTE=OFF
  -DSDL_ALSA=ON -DSDL_ALSA_SHARED=OFF -DSDL_PULSEAUDIO=ON -DSDL_PULSEAUDIO_SHARED=OFF -DSDL_PIPEWIRE=OFF -DSDL_JACK=OFF -DSDL_SNDIO=OFF -DSDL_OSS=OFF
  -DSDL_DBUS=OFF -DSDL_IBUS=OFF -DSDL_LIBURING=OFF -DSDL_CAMERA=OFF
  -DSDL_HIDAPI_LIBUSB=OFF -DSDL_LIBUDEV=ON
  -DSDL_RPATH=OFF
)

say() { echo "[bootstrap] $*" >&2; }
die() { echo "[bootstrap] error: $*" >&2; exit 1; }

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DEPS=${HOVRA_DEPS_DIR:-$ROOT/.deps}
mkdir -p "$DEPS" || die "cannot create the deps folder $DEPS"
DEPS=$(cd "$DEPS" && pwd)
JOBS=${HOVRA_JOBS:-$(nproc)}
export DEBIAN_FRONTEND=noninteractive

# One bootstrap at a time per deps folder.
exec 9>"$DEPS/.bootstrap.lock"
flock 9

# The stamp key changes whenever a pin or SDL3's configuration changes; the packages are checked
# on every run.
STAMP_KEY=$(printf '%s\n' "$SDL3_SOURCE=$SDL3_VERSION" "$IMGUI_SOURCE=$IMGUI_VERSION" \
  "${SDL3_CMAKE_FLAGS[@]}" | sha256sum | cut -c1-16)
SDL3_PREFIX=$DEPS/sdl3
IMGUI_DIR=$DEPS/imgui

# --- apt helpers --------------------------------------------------------------------------------

# Root for apt: the user itself, else sudo. At a terminal sudo may ask for the password (it reads
# it from the terminal, not from the apt commands' standard input); without one (CI, a pipe) it
# is never asked, so that set-up stops at once instead of waiting for an answer nobody gives.
AT_TERMINAL=0
if [ -t 0 ]; then AT_TERMINAL=1; fi
as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"
  elif ! command -v sudo >/dev/null; then die "need root to run: $* (run set-up as root)"
  elif [ "$AT_TERMINAL" = 1 ]; then sudo env DEBIAN_FRONTEND=noninteractive "$@"
  elif sudo -n true 2>/dev/null; then sudo -n env DEBIAN_FRONTEND=noninteractive "$@"
  else
    die "need root to run: $* (sudo wants a password and there is no terminal to ask at: run" \
      "set-up at a terminal, as root, or with a sudo that asks no password)"
  fi
}

# apt_retry CMD...: runs an apt command, waiting while another process holds the apt or dpkg lock.
apt_retry() {
  local try out rc
  for try in $(seq 1 60); do
    out=$(mktemp)
    set +e
    "$@" -o DPkg::Lock::Timeout=120 </dev/null 2>&1 | tee "$out" >&2
    rc=${PIPESTATUS[0]}
    set -e
    if [ "$rc" = 0 ]; then rm -f "$out"; return 0; fi
    if grep -qiE 'could not get lock|unable to lock|is another process using it' "$out"; then
      rm -f "$out"
      say "apt is busy (another process holds its lock); retrying in 10 s"
      sleep 10
      continue
    fi
    rm -f "$out"
    return "$rc"
  done
  die "apt stayed locked for too long"
}

missing_packages() {
  local p status
  for p in "${APT_PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = installed ] || echo "$p"
  done
}

install_packages() {
  local missing
  missing=$(missing_packages)
  [ -z "$missing" ] && return 0
  say "installing: $(echo $missing)"
  apt_retry as_root apt-get update
  # shellcheck disable=SC2086
  apt_retry as_root apt-get install -y --no-install-recommends $missing
  missing=$(missing_packages)
  [ -z "$missing" ] || die "packages still missing after apt-get install: $(echo $missing)"
}

# --- fast path ----------------------------------------------------------------------------------

deps_in_place() {
  [ -f "$DEPS/.bootstrap-stamp" ] && [ "$(cat "$DEPS/.bootstrap-stamp")" = "$STAMP_KEY" ] &&
    [ -f "$SDL3_PREFIX/lib/cmake/SDL3/SDL3Config.cmake" ] && [ -f "$IMGUI_DIR/imgui.h" ]
}

install_packages
if deps_in_place; then
  say "SDL3 $(cat "$SDL3_PREFIX/.version") and Dear ImGui $(cat "$IMGUI_DIR/.version") are in place in $DEPS"
  exit 0
fi

# --- private apt setup for the source suites ----------------------------------------------------

. /etc/os-release
OWN=${VERSION_CODENAME:-}
[ -n "$OWN" ] || die "cannot tell this machine's Debian release from /etc/os-release"

# find_archive: prints "URI KEYRING" of the machine's main Debian archive: the first deb entry
# whose suites include this release's codename, read from the deb822 .sources files and the
# one-line .list files.
find_archive() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v own="$OWN" '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " own " ") && uris != "") {
          split(uris, u, " "); print u[1], (signed == "" ? "-" : signed); found = 1; exit
        }
        types = ""; uris = ""; suites = ""; signed = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      { line = $0; key = tolower(line); sub(/:.*/, "", key); val = line; sub(/^[^:]*:[ \t]*/, "", val)
        if (key == "types") types = val; else if (key == "uris") uris = val
        else if (key == "suites") suites = val; else if (key == "signed-by") signed = val }
      END { if (!found) flush() }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v own="$OWN" '
      $1 == "deb" {
        i = 2; signed = "-"
        if ($2 ~ /^\[/) {
          opts = ""
          for (; i <= NF; i++) { opts = opts " " $i; if ($i ~ /\]$/) { i++; break } }
          if (match(opts, /signed-by=[^] ]+/)) signed = substr(opts, RSTART + 10, RLENGTH - 10)
        }
        if ($(i + 1) == own) { print $i, signed; exit }
      }' "$f"
  done
}

# prepare_sources: writes the private apt setup for the source suites and reads their indices,
# once per run (only a run that has something to fetch needs it).
APT_READY=
APTDIR=$DEPS/apt
prepare_sources() {
  [ -z "$APT_READY" ] || return 0
  local ARCHIVE KEYRING
  read -r ARCHIVE KEYRING < <(find_archive | head -n 1) || true
  [ -n "${ARCHIVE:-}" ] || die "no apt source for '$OWN' found in /etc/apt; cannot locate the Debian archive"
  if [ "$KEYRING" = - ] || [ ! -f "$KEYRING" ]; then
    KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg
  fi

  mkdir -p "$APTDIR/lists/partial" "$APTDIR/cache/archives/partial" "$APTDIR/etc/preferences.d" \
    "$APTDIR/etc/sources.list.d" "$APTDIR/src"
  cat >"$APTDIR/etc/sources.list.d/hovra-src.sources" <<EOF
# Written by tools/bootstrap.sh: source packages only, for SDL3 and Dear ImGui.
Types: deb-src
URIs: $ARCHIVE
Suites: $SDL3_SUITE $IMGUI_SUITE
Components: main
Signed-By: $KEYRING
EOF
  : >"$APTDIR/etc/sources.list"
  APT_OPTS=(
    -o "Dir::Etc::SourceList=$APTDIR/etc/sources.list"
    -o "Dir::Etc::SourceParts=$APTDIR/etc/sources.list.d"
    -o "Dir::Etc::Preferences=$APTDIR/etc/preferences"
    -o "Dir::Etc::PreferencesParts=$APTDIR/etc/preferences.d"
    -o "Dir::State::Lists=$APTDIR/lists"
    -o "Dir::Cache=$APTDIR/cache"
    -o "APT::Sandbox::User=root"
  )

  say "reading the source indices of $SDL3_SUITE and $IMGUI_SUITE from $ARCHIVE"
  apt-get "${APT_OPTS[@]}" -q update </dev/null >&2 ||
    die "could not read the $SDL3_SUITE/$IMGUI_SUITE source indices (check that debian-archive-keyring carries their signing keys: apt-get install debian-archive-keyring)"
  APT_READY=1
}

# resolve_version NAME SUITE WANTED: prints the version to fetch: WANTED when SUITE still has it,
# otherwise SUITE's current version (with a message).
resolve_version() {
  local name=$1 suite=$2 wanted=$3 dsc current
  if apt-get "${APT_OPTS[@]}" source --print-uris -qq "$name=$wanted" </dev/null 2>/dev/null |
      grep -q "\.dsc'"; then
    echo "$wanted"; return 0
  fi
  dsc=$(apt-get "${APT_OPTS[@]}" source --print-uris -qq "$name/$suite" </dev/null 2>/dev/null |
    awk '{print $2}' | grep '\.dsc$' | head -n 1) || true
  [ -n "$dsc" ] || die "the source package $name is not in $suite"
  current=${dsc#"${name}_"}; current=${current%.dsc}
  current=${current#*:}
  say "NOTE: $name $wanted is no longer in $suite; using $suite's current version $current"
  echo "$current"
}

# fetch_source NAME VERSION DEST: downloads the source package (checked against the signed index)
# and unpacks it, with Debian's patches applied, into DEST.
fetch_source() {
  local name=$1 version=$2 dest=$3 work
  work=$APTDIR/src/$name
  rm -rf "$work" "$dest.new"
  mkdir -p "$work"
  (cd "$work" && apt-get "${APT_OPTS[@]}" source --download-only -q "$name=$version" \
     </dev/null >"$work.log" 2>&1) ||
    { cat "$work.log" >&2; die "could not download the source package $name $version"; }
  # apt has checked the files against the signed source index; dpkg-source checks them against
  # the .dsc (the maintainer's own signature needs the debian-keyring package, which we skip).
  (cd "$work" && dpkg-source --no-copy -x "${name}_${version#*:}.dsc" "$dest.new" \
     >>"$work.log" 2>&1) ||
    { cat "$work.log" >&2; die "could not unpack the source package $name $version"; }
  rm -f "$work.log"
  rm -rf "$work"
  echo "$version" >"$dest.new/.version"
}

# --- SDL3 ---------------------------------------------------------------------------------------

SDL3_KEY="$SDL3_VERSION $(printf '%s\n' "${SDL3_CMAKE_FLAGS[@]}" | sha256sum | cut -c1-16)"
if [ -f "$SDL3_PREFIX/.stamp" ] && [ "$(cat "$SDL3_PREFIX/.stamp")" = "$SDL3_KEY" ] &&
   [ -f "$SDL3_PREFIX/lib/cmake/SDL3/SDL3Config.cmake" ]; then
  say "SDL3 $(cat "$SDL3_PREFIX/.version") is in place"
else
  src=$DEPS/src/sdl3
  if [ -f "$src/.version" ] && [ "$(cat "$src/.version")" = "$SDL3_VERSION" ] &&
     [ -f "$src/CMakeLists.txt" ]; then
    version=$SDL3_VERSION
  else
    prepare_sources
    version=$(resolve_version "$SDL3_SOURCE" "$SDL3_SUITE" "$SDL3_VERSION")
    mkdir -p "$DEPS/src"
    say "fetching $SDL3_SOURCE $version"
    fetch_source "$SDL3_SOURCE" "$version" "$src"
    rm -rf "$src"; mv "$src.new" "$src"
  fi
  say "building SDL3 $version with $JOBS jobs"
  rm -rf "$DEPS/build/sdl3" "$SDL3_PREFIX"
  mkdir -p "$DEPS/build"
  cmake -S "$src" -B "$DEPS/build/sdl3" -G Ninja -Wno-dev -DCMAKE_INSTALL_PREFIX="$SDL3_PREFIX" \
    -DCMAKE_INSTALL_LIBDIR=lib "${SDL3_CMAKE_FLAGS[@]}" >"$DEPS/build/sdl3.configure.log" 2>&1 ||
    { tail -n 40 "$DEPS/build/sdl3.configure.log" >&2; die "SDL3's configuration failed (log: $DEPS/build/sdl3.configure.log)"; }
  cmake --build "$DEPS/build/sdl3" -j "$JOBS" >&2 || die "SDL3's build failed"
  cmake --install "$DEPS/build/sdl3" >/dev/null || die "SDL3's installation failed"
  echo "$version" >"$SDL3_PREFIX/.version"
  echo "$SDL3_KEY" >"$SDL3_PREFIX/.stamp"
  rm -rf "$DEPS/build/sdl3"
fi

# --- Dear ImGui ---------------------------------------------------------------------------------

if [ -f "$IMGUI_DIR/.stamp" ] && [ "$(cat "$IMGUI_DIR/.stamp")" = "$IMGUI_VERSION" ] &&
   [ -f "$IMGUI_DIR/imgui.h" ]; then
  say "Dear ImGui $(cat "$IMGUI_DIR/.version") is in place"
else
  prepare_sources
  version=$(resolve_version "$IMGUI_SOURCE" "$IMGUI_SUITE" "$IMGUI_VERSION")
  say "fetching $IMGUI_SOURCE $version"
  fetch_source "$IMGUI_SOURCE" "$version" "$IMGUI_DIR"
  for f in imgui.h imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp \
           backends/imgui_impl_sdl3.cpp backends/imgui_impl_opengl3.cpp \
           backends/imgui_impl_sdlrenderer3.cpp; do
    [ -f "$IMGUI_DIR.new/$f" ] || die "Dear ImGui $version lacks $f"
  done
  # Debian's tarball leaves out the extra TTF fonts (the default font is built into
  # imgui_draw.cpp). When it also leaves out the OpenGL3 backend's loader, the build uses the
  # system's OpenGL headers instead (cmake/deps.cmake).
  [ -f "$IMGUI_DIR.new/backends/imgui_impl_opengl3_loader.h" ] ||
    say "NOTE: Dear ImGui $version has no bundled OpenGL loader; the build uses the system's OpenGL headers"
  echo "$IMGUI_VERSION" >"$IMGUI_DIR.new/.stamp"
  rm -rf "$IMGUI_DIR"; mv "$IMGUI_DIR.new" "$IMGUI_DIR"
fi

rm -rf "$APTDIR/lists" "$APTDIR/cache" "$APTDIR/src"
echo "$STAMP_KEY" >"$DEPS/.bootstrap-stamp"
say "SDL3 $(cat "$SDL3_PREFIX/.version") and Dear ImGui $(cat "$IMGUI_DIR/.version") are ready in $DEPS"
