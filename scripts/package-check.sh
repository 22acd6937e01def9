#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package and checks it as Debian and an installer would see it: two builds
# from the same commit in separate folders with Debian's hardening flags must give the same
# bytes; then the control fields and the file list, lintian, the AppStream metadata and the
# desktop entry, the programs unpacked from the package (against the system's Qt libraries), an
# install and removal with dpkg into a scratch root, and last the README's install command in a
# fresh minimal Debian system, where a screenshot of the installed window is taken.
#   bash scripts/package-check.sh BUILD_DIR
# The package is left in BUILD_DIR/package/, with the screenshot installed-window.png beside it.
# Needs root and Debian's mirror for the fresh system. JOBS sets the build's parallel jobs.
# Exits non-zero when any check fails; the last line counts the checks.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -f "$1/CMakeCache.txt" ]; then
  echo "usage: $0 BUILD_DIR   (a configured build folder of this project)" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc)}
passed=0
failed=0
failures=()

pass() { passed=$((passed + 1)); echo "PASS  $1"; }
fail() {
  failed=$((failed + 1)); failures+=("$1"); echo "FAIL  $1"
  if [ $# -gt 1 ] && [ -n "$2" ]; then printf '%s\n' "$2" | sed 's/^/      | /' | head -40; fi
}
# check NAME COMMAND...: runs the command, passes when it exits 0, shows its output otherwise.
check() {
  local name=$1 out
  shift
  if out=$("$@" 2>&1); then pass "$name"; else fail "$name" "$out"; fi
}
finish() {
  echo
  if [ "$failed" -ne 0 ]; then
    echo "Failed checks:"
    printf '  - %s\n' "${failures[@]}"
  fi
  echo "package-check: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}

# stable_shot DISPLAY WINDOW OUT.png: a screenshot of the window once it has stopped changing
# (two in a row alike, half a second apart), so that a late first paint cannot be caught.
stable_shot() {
  local display=$1 window=$2 out=$3 try
  DISPLAY=$display import -window "$window" "$out.prev.png" 2>/dev/null || return 1
  for try in $(seq 10); do
    sleep 0.5
    DISPLAY=$display import -window "$window" "$out" 2>/dev/null || return 1
    if [ "$(compare -metric AE "$out" "$out.prev.png" null: 2>&1)" = 0 ]; then
      rm -f "$out.prev.png"
      return 0
    fi
    mv "$out" "$out.prev.png"
  done
  mv "$out.prev.png" "$out"
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vostrel-package-check.XXXXXX")
mounts=()
pids=()
cleanup() {
  local pid m
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null; done
  rm -rf --one-file-system "$scratch"
}
trap cleanup EXIT

# start_xvfb NAME: starts a private X server, stopped at exit, and sets display to it (empty
# when it did not start); its log is $scratch/xvfb-NAME.log.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display-$1" \
    >"$scratch/xvfb-$1.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$scratch/display-$1" ] && break; sleep 0.1; done
  display=$(head -n1 "$scratch/display-$1" 2>/dev/null)
  display=${display:+:$display}
}

echo "== Build the package twice ($build/package-build)"
# The date of the commit stands for every time stamp in the package.
if ! SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) ||
  [ -z "$SOURCE_DATE_EPOCH" ]; then
  fail "the commit's date is known (git log)"
  finish
fi
export SOURCE_DATE_EPOCH
# Debian's build flags with every hardening feature; CMake reads no CPPFLAGS, so they go with
# the compiler flags. Each build folder is mapped away so that the two builds can agree.
flags=$(cd "$source_dir" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)
build_package() {
  local dir=$1
  rm -rf "$dir"
  (
    eval "$flags"
    export CFLAGS="$CFLAGS $CPPFLAGS -ffile-prefix-map=$dir=."
    export CXXFLAGS="$CXXFLAGS $CPPFLAGS -ffile-prefix-map=$dir=."
    export LDFLAGS
    cmake -S "$source_dir" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      -DVOSTREL_BENCH=OFF -DCMAKE_STRIP="$source_dir/packaging/strip.sh" &&
      cmake --build "$dir" -j "$jobs" --target vostrel vostrel-sim vostrel-icons vostrel-man \
        vostrel-doc &&
      (cd "$dir" && cpack -G DEB -B "$dir/package")
  ) >"$dir.log" 2>&1
}
mkdir -p "$build/package-build"
built=()
for n in 1 2; do
  dir=$build/package-build/$n
  if build_package "$dir"; then
    mapfile -t debs < <(find "$dir/package" -maxdepth 1 -name 'vostrel_*.deb')
    if [ ${#debs[@]} -eq 1 ]; then
      pass "build $n makes $(basename "${debs[0]}")"
      built+=("${debs[0]}")
    else fail "build $n makes exactly one vostrel_*.deb" "$(ls -l "$dir/package")"; fi
  else
    fail "build $n (configure, build, cpack)" "$(tail -30 "$dir.log")"
  fi
done
[ ${#built[@]} -eq 2 ] || finish
if cmp -s "${built[0]}" "${built[1]}"; then
  pass "both builds give the same bytes ($(sha256sum <"${built[0]}" | cut -c1-16))"
else
  for n in 1 2; do dpkg-deb -R "${built[$((n - 1))]}" "$scratch/repro-$n"; done
  fail "both builds give the same bytes" \
    "$(cmp "${built[@]}"; diff -r "$scratch/repro-1" "$scratch/repro-2" 2>&1 | head -20
       diff <(dpkg-deb -c "${built[0]}") <(dpkg-deb -c "${built[1]}"))"
fi
rm -rf "$build/package"
mkdir -p "$build/package"
cp "${built[0]}" "$build/package/"
deb=$build/package/$(basename "${built[0]}")
pass "package file $deb"

echo "== Control fields"
field() { dpkg-deb -f "$deb" "$1"; }
version=$(field Version)
expect_field() {
  local name=$1 want=$2 got
  got=$(field "$name")
  if [ "$got" = "$want" ]; then pass "$name: $got"; else fail "$name is '$want'" "got '$got'"; fi
}
expect_field Package vostrel
expect_field Section games
expect_field Maintainer "Vostrel developers <vostrel@example.org>"
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/package-build/1/CMakeCache.txt")
if [ -n "$version" ] && [ "$version" = "$project_version" ]; then pass "Version: $version"; else
  fail "Version is the project's version" "package '$version', project '$project_version'"; fi
depends=$(field Depends)
echo "      Depends: $depends"
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins fonts-liberation; do
  if grep -Eq "(^|, )$lib( |,|$)" <<<"$depends"; then pass "Depends names $lib"; else
    fail "Depends names $lib" "$depends"; fi
done
description=$(field Description)
if [ "$(wc -l <<<"$description")" -ge 2 ]; then pass "Description has a summary and a body"; else
  fail "Description has a summary and a body" "$description"; fi

echo "== File list"
listing=$(dpkg-deb -c "$deb")
metainfo_path=usr/share/metainfo/org.example.vostrel.metainfo.xml
wanted=(./usr/games/vostrel ./usr/games/vostrel-sim ./usr/share/applications/vostrel.desktop
        ./usr/share/man/man6/vostrel.6.gz ./usr/share/man/man6/vostrel-sim.6.gz
        ./usr/share/icons/hicolor/scalable/apps/vostrel.svg ./$metainfo_path
        ./usr/share/doc/vostrel/copyright ./usr/share/doc/vostrel/changelog.gz)
for size in 16 22 24 32 48 64 128 256; do
  wanted+=("./usr/share/icons/hicolor/${size}x${size}/apps/vostrel.png")
done
for path in "${wanted[@]}"; do
  if awk '{print $NF}' <<<"$listing" | grep -qxF "$path"; then pass "holds ${path#.}"; else
    fail "holds ${path#.}"; fi
done
# Nothing but the programs and their data: no libraries, headers or build leftovers.
strays=$(awk '{print $NF}' <<<"$listing" | grep -v '/$' |
  grep -Ev '^\./usr/(games/vostrel(-sim)?|share/applications/vostrel\.desktop|share/icons/hicolor/[^/]+/apps/vostrel\.(png|svg)|share/man/man6/vostrel(-sim)?\.6\.gz|share/metainfo/org\.example\.vostrel\.metainfo\.xml|share/doc/vostrel/(copyright|changelog\.gz))$' || true)
if [ -z "$strays" ]; then pass "holds nothing else"; else fail "holds nothing else" "$strays"; fi
for program in usr/games/vostrel usr/games/vostrel-sim; do
  mode=$(awk -v p="./$program" '$NF == p {print $1}' <<<"$listing")
  if [[ $mode == -rwxr-xr-x ]]; then pass "/$program is executable"; else
    fail "/$program is executable" "mode '$mode'"; fi
done
if awk '{print $2}' <<<"$listing" | grep -qvx 'root/root'; then
  fail "every file belongs to root" "$(awk '$2 != "root/root"' <<<"$listing")"
else pass "every file belongs to root"; fi

echo "== Unpacked programs"
root=$scratch/root
mkdir -p "$root"
check "dpkg-deb -x" dpkg-deb -x "$deb" "$root"
sim=$root/usr/games/vostrel-sim
app=$root/usr/games/vostrel
for program in "$sim" "$app"; do
  name=$(basename "$program")
  info=$(file -b "$program" 2>&1)
  if [[ $info == ELF*executable* || $info == ELF*shared\ object* ]]; then pass "$name is an ELF program"
  else fail "$name is an ELF program" "$info"; fi
  if [[ $info == *"not stripped"* ]]; then fail "$name is stripped" "$info"; else
    pass "$name is stripped"; fi
  if libs=$(ldd "$program" 2>&1) && ! grep -q 'not found' <<<"$libs"; then
    pass "$name: ldd resolves every library"
  else fail "$name: ldd resolves every library" "$libs"; fi
  if grep -q "$build" <<<"$(readelf -d "$program" 2>/dev/null)"; then
    fail "$name has no run path into the build folder" "$(readelf -d "$program" | grep -i path)"
  else pass "$name has no run path into the build folder"; fi
done

out=$("$sim" --version 2>&1)
rc=$?
if [ $rc -eq 0 ] && [ "$out" = "vostrel-sim $version" ]; then pass "vostrel-sim --version: $out"
else fail "vostrel-sim --version prints 'vostrel-sim $version'" "exit $rc: $out"; fi
out=$("$sim" --help 2>&1)
rc=$?
if [ $rc -eq 0 ] && grep -q -- '--numbers' <<<"$out" && grep -q '^Usage: vostrel-sim' <<<"$out"
then pass "vostrel-sim --help"; else fail "vostrel-sim --help" "exit $rc: $out"; fi
out=$("$sim" --numbers 1,2,3,4,5,6,7,8,9,0,36 --json 2>&1)
rc=$?
if [ $rc -eq 0 ] && grep -q '^{.*}$' <<<"$out"; then pass "vostrel-sim plays a replay (--json)"
else fail "vostrel-sim plays a replay (--json)" "exit $rc: $out"; fi
out=$("$sim" --games 20 --spins 200 --seed 7 --threads 2 --plot "$scratch/mc.png" 2>&1)
rc=$?
if [ $rc -eq 0 ] && [[ $(file -b "$scratch/mc.png" 2>&1) == PNG* ]]; then
  pass "vostrel-sim Monte Carlo run writes its PNG plot"
else fail "vostrel-sim Monte Carlo run writes its PNG plot" "exit $rc: $out"; fi
out=$("$sim" --no-such-option 2>&1)
rc=$?
if [ $rc -eq 2 ]; then pass "vostrel-sim rejects a bad option with exit status 2"; else
  fail "vostrel-sim rejects a bad option with exit status 2" "exit $rc: $out"; fi

# The window program takes no options and runs until its window is closed: it passes when it is
# still running after a few seconds under the offscreen platform, and has not crashed.
QT_QPA_PLATFORM=offscreen timeout -s TERM 4 "$app" >"$scratch/app.log" 2>&1
rc=$?
if [ $rc -eq 124 ]; then pass "vostrel starts and keeps running (offscreen, 4 s)"; else
  fail "vostrel starts and keeps running (offscreen, 4 s)" "exit $rc: $(cat "$scratch/app.log")"
fi

# On a real X server (Xvfb) through the xcb platform a desktop session uses: the main window
# must appear with its caption.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  start_xvfb here
  if [ -z "$display" ]; then
    fail "Xvfb starts" "$(cat "$scratch/xvfb-here.log")"
  else
    DISPLAY=$display QT_QPA_PLATFORM=xcb "$app" >"$scratch/app-x.log" 2>&1 &
    app_pid=$!
    if window=$(DISPLAY=$display timeout 15 xdotool search --sync --onlyvisible --name '^Vostrel$' \
      2>/dev/null | head -n1) && [ -n "$window" ]; then
      pass "vostrel shows its window \"Vostrel\" on an X server (xcb)"
      # Kept to compare the window installed on a fresh system with.
      stable_shot "$display" "$window" "$scratch/window-here.png"
    else
      fail "vostrel shows its window \"Vostrel\" on an X server (xcb)" "$(cat "$scratch/app-x.log")"
    fi
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
else
  echo "SKIP  window on an X server (Xvfb or xdotool is not installed)"
fi

echo "== Desktop entry, icons, manual pages"
desktop=$root/usr/share/applications/vostrel.desktop
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop" 2>&1)
  if [ $? -eq 0 ] && [ -z "$out" ]; then pass "desktop-file-validate"; else
    fail "desktop-file-validate" "$out"; fi
else
  echo "SKIP  desktop-file-validate (desktop-file-utils is not installed)"
fi
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Name)" = "Vostrel" ] && pass "desktop entry Name=Vostrel" ||
  fail "desktop entry Name=Vostrel" "$(entry Name)"
exec_cmd=$(entry Exec | awk '{print $1}')
[ -x "$root/usr/games/$exec_cmd" ] && pass "desktop entry Exec=$exec_cmd is in the package" ||
  fail "desktop entry Exec names a packaged program" "Exec=$(entry Exec)"
icon=$(entry Icon)
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] &&
  pass "desktop entry Icon=$icon is in the package" ||
  fail "desktop entry Icon names a packaged icon" "Icon=$icon"
grep -q '^Categories=.*Game;' "$desktop" && pass "desktop entry is in the Game menu" ||
  fail "desktop entry is in the Game menu" "$(entry Categories)"
for size in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/vostrel.png
  info=$(file -b "$png" 2>&1)
  if [[ $info == "PNG image data, $size x $size, 8-bit/color RGBA"* ]]; then
    pass "icon ${size}x${size} is an RGBA PNG of that size"
  else fail "icon ${size}x${size} is an RGBA PNG of that size" "$info"; fi
done
svg=$root/usr/share/icons/hicolor/scalable/apps/vostrel.svg
if grep -q '<svg ' "$svg" && grep -q '</svg>' "$svg"; then pass "scalable icon is an SVG"; else
  fail "scalable icon is an SVG"; fi
for page in man6/vostrel.6.gz man6/vostrel-sim.6.gz; do
  file=$root/usr/share/man/$page
  if gzip -t "$file" 2>/dev/null && zcat "$file" | grep -q '^\.TH '; then
    pass "manual page $page"
  else fail "manual page $page"; fi
  if command -v man >/dev/null; then
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
    if [ -z "$out" ]; then pass "manual page $page formats without warnings"; else
      fail "manual page $page formats without warnings" "$out"; fi
  fi
done

echo "== Install and remove with dpkg (scratch root)"
# A root of its own with an empty package database; --force-depends because that database knows
# none of the libraries (the dependencies are checked against the archive below).
droot=$scratch/dpkg-root
mkdir -p "$droot/var/lib/dpkg/info" "$droot/var/lib/dpkg/updates" "$droot/usr/games"
touch "$droot/var/lib/dpkg/status" "$droot/var/lib/dpkg/available"
dpkg_root=(dpkg --root="$droot" --log=/dev/null --force-depends --force-not-root
           --force-script-chrootless --no-triggers)
check "dpkg --root -i" "${dpkg_root[@]}" -i "$deb"
listed=$(dpkg --root="$droot" -L vostrel 2>&1)
if grep -qx /usr/games/vostrel-sim <<<"$listed" && [ -x "$droot/usr/games/vostrel-sim" ]; then
  pass "dpkg -L lists the installed files"
else fail "dpkg -L lists the installed files" "$listed"; fi
check "dpkg --root -r" "${dpkg_root[@]}" -r vostrel
left=$(find "$droot/usr" -type f 2>/dev/null)
if [ -z "$left" ]; then pass "removal leaves no file behind"; else
  fail "removal leaves no file behind" "$left"; fi

echo "== lintian, AppStream, the package's documents"
if command -v lintian >/dev/null; then
  # Every tag down to the pedantic ones is shown; errors and warnings fail. lintian warns when
  # run as root and says nothing else of use on stderr.
  out=$(lintian --display-info --pedantic --tag-display-limit 0 "$deb" 2>/dev/null)
  rc=$?
  serious=$(grep -E '^[EW]: ' <<<"$out")
  if [ $rc -eq 0 ] && [ -z "$serious" ]; then pass "lintian reports no error and no warning"; else
    fail "lintian reports no error and no warning" "exit $rc: $out"; fi
  [ -n "$out" ] && printf '%s\n' "$out" | sed 's/^/      lintian: /'
else
  fail "lintian is installed"
fi
metainfo=$root/$metainfo_path
if command -v appstreamcli >/dev/null; then
  check "appstreamcli validate (pedantic, offline)" \
    appstreamcli validate --no-net --pedantic --no-color "$metainfo"
  # The whole tree: the metadata against the desktop entry and the icons it names.
  check "appstreamcli validate-tree (offline)" appstreamcli validate-tree --no-net --no-color "$root"
else
  fail "appstreamcli is installed"
fi
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n1)
[ "$release" = "$version" ] && pass "AppStream's latest release is $version" ||
  fail "AppStream's latest release is the package's version" "first release '$release'"
changelog_version=$(zcat "$root/usr/share/doc/vostrel/changelog.gz" | dpkg-parsechangelog -l- -S Version 2>&1)
[ "$changelog_version" = "$version" ] && pass "changelog's latest entry is $version" ||
  fail "changelog's latest entry is the package's version" "$changelog_version"
copyright=$root/usr/share/doc/vostrel/copyright
if grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" &&
  diff <(tac "$copyright" | sed '/^License: Expat$/q' | tac | tail -n +2 | sed 's/^ //; s/^\.$//') \
    <(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE") >/dev/null; then
  pass "copyright file is machine-readable and holds the licence of LICENSE"
else fail "copyright file is machine-readable and holds the licence of LICENSE" "$(cat "$copyright")"
fi

echo "== The README's install command on a fresh minimal Debian system"
# A system made by debootstrap has none of the packages the development machine has, the fonts
# among them: the package must bring everything the window needs.
readme_install=$(sed -n '/^## Installing/,/^## /{/^sudo apt install /p}' "$source_dir/README.md")
readme_deb=$(awk '{sub(/^\.\//, "", $NF); print $NF}' <<<"$readme_install")
if [ "$build" = "$source_dir/build/release" ]; then
  # shellcheck disable=SC2086 # the README's path is a pattern
  if [ -n "$readme_deb" ] && [ "$(cd "$source_dir" && ls $readme_deb 2>/dev/null)" = "${deb#"$source_dir/"}" ]; then
    pass "the README's install command names the package just made"
  else fail "the README's install command names the package just made" "README: '$readme_install'"; fi
fi
mirror=$(sed -n 's|^URIs: *\(http[^ ]*/debian\)/*$|\1|p; s|^deb \(http[^ ]*/debian\)/* .*|\1|p' \
  /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | head -n1)
mirror=${mirror:-http://deb.debian.org/debian}
fresh=$scratch/fresh
if [ -z "$readme_install" ]; then
  fail "the README has an install command (sudo apt install ...)"
elif [ "$(id -u)" -ne 0 ] || ! command -v debootstrap >/dev/null; then
  fail "a fresh system can be made (needs root and debootstrap)"
# debootstrap gets a second try, so that one bad download from the mirror does not fail it.
elif ! out=$(debootstrap --variant=minbase --include=sudo bookworm "$fresh" "$mirror" 2>&1) &&
  ! out=$(rm -rf --one-file-system "$fresh" &&
          debootstrap --variant=minbase --include=sudo bookworm "$fresh" "$mirror" 2>&1); then
  fail "debootstrap makes a minimal bookworm system from $mirror" "$(tail -20 <<<"$out")"
else
  pass "debootstrap makes a minimal bookworm system from $mirror"
  # The same archive areas as this machine (updates and security too); apt answers yes and
  # tries a download again before it gives up.
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    rm -f "$fresh/etc/apt/sources.list"
    cp /etc/apt/sources.list.d/debian.sources "$fresh/etc/apt/sources.list.d/"
  fi
  printf 'APT::Get::Assume-Yes "true";\nAcquire::Retries "3";\n' \
    >"$fresh/etc/apt/apt.conf.d/90package-check"
  mount -t proc proc "$fresh/proc" && mounts+=("$fresh/proc")
  if ls "$fresh"/usr/share/fonts/truetype/liberation* >/dev/null 2>&1; then
    fail "the fresh system has no Liberation fonts"
  else pass "the fresh system has no Liberation fonts"; fi
  mkdir -p "$fresh/src/$(dirname "$readme_deb")"
  cp "$deb" "$fresh/src/$(dirname "$readme_deb")/"
  if out=$(chroot "$fresh" /bin/bash -c "cd /src && export DEBIAN_FRONTEND=noninteractive &&
           apt-get update -q && $readme_install" </dev/null 2>&1); then
    pass "$readme_install"
  else fail "$readme_install" "$(tail -20 <<<"$out")"; fi
  check "vostrel is installed at /usr/games/vostrel" test -x "$fresh/usr/games/vostrel"
  check "the fresh system now has Liberation Sans" \
    test -f "$fresh/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"
  check "vostrel-sim runs there" chroot "$fresh" /usr/games/vostrel-sim --numbers 1,2,3 --json

  # The window on an X server of this machine; the fresh system reaches it through its abstract
  # socket, which a chroot shares. The screenshot is kept for a person to look at.
  shot=$build/package/installed-window.png
  rm -f "$shot" "$build/package/unpacked-window.png"
  start_xvfb fresh
  if [ -z "$display" ]; then
    fail "Xvfb starts" "$(cat "$scratch/xvfb-fresh.log")"
  else
    chroot "$fresh" /usr/bin/env DISPLAY="$display" QT_QPA_PLATFORM=xcb /usr/games/vostrel \
      >"$scratch/app-fresh.log" 2>&1 &
    pids+=($!)
    if window=$(DISPLAY=$display timeout 15 xdotool search --sync --onlyvisible --name '^Vostrel$' 2>/dev/null | head -n1) &&
      [ -n "$window" ]; then
      pass "the installed vostrel shows its window"
      if stable_shot "$display" "$window" "$shot"; then
        pass "screenshot of the installed window: $shot"
        # Same libraries, same fonts: the window must look exactly as it does here. A missing
        # font shows as other glyphs and clipped labels.
        if [ -f "$scratch/window-here.png" ]; then
          differ=$(compare -metric AE "$shot" "$scratch/window-here.png" null: 2>&1)
          if [ "$differ" = 0 ]; then
            pass "the installed window looks exactly as the one unpacked here"
          else
            cp "$scratch/window-here.png" "$build/package/unpacked-window.png"
            fail "the installed window looks exactly as the one unpacked here" \
              "$differ pixels differ: compare $shot with $build/package/unpacked-window.png"
          fi
        else fail "a screenshot of the window unpacked here to compare with"; fi
      else fail "screenshot of the installed window (import)"; fi
    else
      fail "the installed vostrel shows its window" "$(cat "$scratch/app-fresh.log")"
    fi
  fi
fi

finish
