#!/usr/bin/env bash
# Builds the Debian package from a configured build folder and checks it as an installer would
# see it: the file list, the control fields and their dependencies, then the programs unpacked
# from the package itself (against the system's Qt libraries), and an install and removal with
# dpkg into a scratch root.
#   bash scripts/package-check.sh BUILD_DIR
# Exits non-zero when any check fails; the last line counts the checks.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -f "$1/CMakeCache.txt" ]; then
  echo "usage: $0 BUILD_DIR   (a configured build folder of this project)" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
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

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vostrel-package-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

echo "== Build and package ($build)"
# Only what the package holds; the rest of the build is no concern of the package.
if out=$(cmake --build "$build" --target vostrel vostrel-sim vostrel-icons vostrel-man 2>&1); then
  pass "the packaged programs, icons and manual pages are built"
else
  fail "the packaged programs, icons and manual pages are built" "$(tail -30 <<<"$out")"
  finish
fi
rm -rf "$build/package"
if out=$(cd "$build" && cpack -G DEB -B "$build/package" 2>&1); then pass "cpack -G DEB"; else
  fail "cpack -G DEB" "$out"; finish; fi
mapfile -t debs < <(find "$build/package" -maxdepth 1 -name 'vostrel_*.deb')
if [ ${#debs[@]} -ne 1 ]; then
  fail "exactly one vostrel_*.deb is made" "$(ls -l "$build/package")"
  finish
fi
deb=${debs[0]}
pass "package file $(basename "$deb")"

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
expect_field Maintainer "Vostrel developers"
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ -n "$version" ] && [ "$version" = "$project_version" ]; then pass "Version: $version"; else
  fail "Version is the project's version" "package '$version', project '$project_version'"; fi
depends=$(field Depends)
echo "      Depends: $depends"
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6; do
  if grep -Eq "(^|, )$lib( |,|$)" <<<"$depends"; then pass "Depends names $lib"; else
    fail "Depends names $lib" "$depends"; fi
done
description=$(field Description)
if [ "$(wc -l <<<"$description")" -ge 2 ]; then pass "Description has a summary and a body"; else
  fail "Description has a summary and a body" "$description"; fi

echo "== File list"
listing=$(dpkg-deb -c "$deb")
wanted=(./usr/bin/vostrel ./usr/bin/vostrel-sim ./usr/share/applications/vostrel.desktop
        ./usr/share/man/man6/vostrel.6.gz ./usr/share/man/man1/vostrel-sim.1.gz
        ./usr/share/icons/hicolor/scalable/apps/vostrel.svg)
for size in 16 22 24 32 48 64 128 256; do
  wanted+=("./usr/share/icons/hicolor/${size}x${size}/apps/vostrel.png")
done
for path in "${wanted[@]}"; do
  if awk '{print $NF}' <<<"$listing" | grep -qxF "$path"; then pass "holds ${path#.}"; else
    fail "holds ${path#.}"; fi
done
# Nothing but the programs and their data: no libraries, headers or build leftovers.
strays=$(awk '{print $NF}' <<<"$listing" | grep -v '/$' |
  grep -Ev '^\./usr/(bin/vostrel(-sim)?|share/applications/vostrel\.desktop|share/icons/hicolor/[^/]+/apps/vostrel\.(png|svg)|share/man/man[16]/vostrel(-sim)?\.[16]\.gz)$' || true)
if [ -z "$strays" ]; then pass "holds nothing else"; else fail "holds nothing else" "$strays"; fi
for program in usr/bin/vostrel usr/bin/vostrel-sim; do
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
sim=$root/usr/bin/vostrel-sim
app=$root/usr/bin/vostrel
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
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" \
    >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  display=:$(head -n1 "$scratch/display" 2>/dev/null)
  if [ "$display" = ":" ]; then
    fail "Xvfb starts" "$(cat "$scratch/xvfb.log")"
  else
    DISPLAY=$display QT_QPA_PLATFORM=xcb "$app" >"$scratch/app-x.log" 2>&1 &
    app_pid=$!
    if DISPLAY=$display timeout 15 xdotool search --sync --onlyvisible --name '^Vostrel$' \
      >/dev/null 2>&1; then
      pass "vostrel shows its window \"Vostrel\" on an X server (xcb)"
    else
      fail "vostrel shows its window \"Vostrel\" on an X server (xcb)" "$(cat "$scratch/app-x.log")"
    fi
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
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
[ -x "$root/usr/bin/$exec_cmd" ] && pass "desktop entry Exec=$exec_cmd is in the package" ||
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
for page in man6/vostrel.6.gz man1/vostrel-sim.1.gz; do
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
mkdir -p "$droot/var/lib/dpkg/info" "$droot/var/lib/dpkg/updates" "$droot/usr/bin"
touch "$droot/var/lib/dpkg/status" "$droot/var/lib/dpkg/available"
dpkg_root=(dpkg --root="$droot" --log=/dev/null --force-depends --force-not-root
           --force-script-chrootless --no-triggers)
check "dpkg --root -i" "${dpkg_root[@]}" -i "$deb"
listed=$(dpkg --root="$droot" -L vostrel 2>&1)
if grep -qx /usr/bin/vostrel-sim <<<"$listed" && [ -x "$droot/usr/bin/vostrel-sim" ]; then
  pass "dpkg -L lists the installed files"
else fail "dpkg -L lists the installed files" "$listed"; fi
check "dpkg --root -r" "${dpkg_root[@]}" -r vostrel
left=$(find "$droot/usr" -type f 2>/dev/null)
if [ -z "$left" ]; then pass "removal leaves no file behind"; else
  fail "removal leaves no file behind" "$left"; fi

# Every dependency must be a package of the archive in a version that apt can satisfy.
if command -v apt-get >/dev/null; then
  out=$(apt-get install -s -q "$deb" 2>&1)
  if [ $? -eq 0 ] && grep -q '^Inst vostrel ' <<<"$out"; then
    pass "apt-get resolves the dependencies (simulated install)"
  else fail "apt-get resolves the dependencies (simulated install)" "$out"; fi
fi

finish
