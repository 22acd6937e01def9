#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian source package and its two binary packages as a distribution would, and
# checks them as Debian, an installer and a user would see them. A minimal Debian 12 system is
# made once with debootstrap; in one copy of it the README's build commands (apt build-dep,
# dpkg-buildpackage -us -uc) build everything with the test suite, a second build in another
# folder must give the same bytes, and the packaged tests (debian/tests) run. Then, here: the
# control fields and file lists, lintian on every package, the AppStream metadata, the desktop
# entry and the file type, and the programs unpacked from the packages. Last, in a fresh copy
# of the minimal system, the README's install command: vostrel-sim on a plain search path, its
# manual page's examples, and the window opening a statistics file (screenshot).
#   bash scripts/package-check.sh BUILD_DIR
# The packages are left in BUILD_DIR/package/, with the screenshots beside them, and the logs of
# the builds in BUILD_DIR/package-logs/. Needs root and
# Debian's mirror. JOBS sets the build's parallel jobs.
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
# hardening_faults PROGRAM: what is missing of the marks Debian's hardening flags leave
# (position-independent, relocations read-only from the start, a stack protector, fortified
# calls); empty when none is.
hardening_faults() {
  local elf=$1 faults=() header segments dynamic symbols
  # Read whole first: grep -q stops early, and under pipefail readelf's broken pipe would count.
  header=$(readelf -h "$elf" 2>&1)
  segments=$(readelf -l -W "$elf" 2>&1)
  dynamic=$(readelf -d -W "$elf" 2>&1)
  symbols=$(readelf --dyn-syms -W "$elf" 2>&1)
  grep -q 'Type: *DYN' <<<"$header" || faults+=("not position-independent")
  grep -q GNU_RELRO <<<"$segments" || faults+=("no RELRO")
  grep -q 'BIND_NOW' <<<"$dynamic" || faults+=("no BIND_NOW")
  grep -q ' __stack_chk_fail' <<<"$symbols" || faults+=("no stack protector")
  grep -Eq ' __[a-z]+printf_chk| __mem[a-z]+_chk' <<<"$symbols" || faults+=("no fortified calls")
  echo "${faults[*]}"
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
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display-$1" \
    >"$scratch/xvfb-$1.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$scratch/display-$1" ] && break; sleep 0.1; done
  display=$(head -n1 "$scratch/display-$1" 2>/dev/null)
  display=${display:+:$display}
}


# in_root ROOT COMMAND: runs a shell command in a system made here, as root, without a terminal.
in_root() {
  chroot "$1" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive /bin/bash -c "$2" </dev/null
}
# make_root NAME [ptys]: a copy of the base system with /proc mounted, and with "ptys" a
# terminal device system of its own (the tests of the terminal's progress bar need one), as
# build systems have; both unmounted at exit. The instance is new: no terminal of this machine
# is reachable from inside.
make_root() {
  local dir=$scratch/$1
  cp -a "$scratch/base" "$dir" && mount -t proc proc "$dir/proc" && mounts+=("$dir/proc") ||
    return 1
  if [ "${2:-}" = ptys ]; then
    mkdir -p "$dir/dev/pts" &&
      mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$dir/dev/pts" &&
      mounts+=("$dir/dev/pts") && rm -f "$dir/dev/ptmx" && ln -s pts/ptmx "$dir/dev/ptmx"
  fi
}

project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version 2>&1)
[ "$version" = "$project_version" ] && pass "debian/changelog's latest entry is $version" ||
  fail "debian/changelog's latest entry is the project's version" \
    "changelog '$version', project '$project_version'"
arch=$(dpkg --print-architecture)

# The README's commands: the build with Debian's tools and the install of both packages.
installing=$(sed -n '/^## Installing/,/^## /p' "$source_dir/README.md")
readme_build_dep=$(grep -m1 '^sudo apt build-dep ' <<<"$installing")
readme_build=$(grep -m1 '^dpkg-buildpackage ' <<<"$installing")
readme_install=$(grep -m1 '^sudo apt install ' <<<"$installing")
for line in readme_build_dep readme_build readme_install; do
  [ -n "${!line}" ] && pass "the README shows: ${!line}" ||
    fail "the README's Installing section has its $line command"
done

# The logs of the builds and tests, kept for a person to read.
logs=$build/package-logs
rm -rf "$logs"
mkdir -p "$logs"

echo "== A minimal Debian 12 system (debootstrap)"
mirror=$(sed -n 's|^URIs: *\(http[^ ]*/debian\)/*$|\1|p; s|^deb \(http[^ ]*/debian\)/* .*|\1|p' \
  /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | head -n1)
mirror=${mirror:-http://deb.debian.org/debian}
base=$scratch/base
if [ "$(id -u)" -ne 0 ] || ! command -v debootstrap >/dev/null; then
  fail "a minimal system can be made (needs root and debootstrap)"
  finish
fi
# A second try, so that one bad download from the mirror does not fail the check.
if ! out=$(debootstrap --variant=minbase --include=sudo bookworm "$base" "$mirror" 2>&1) &&
  ! out=$(rm -rf --one-file-system "$base" &&
          debootstrap --variant=minbase --include=sudo bookworm "$base" "$mirror" 2>&1); then
  fail "debootstrap makes a minimal bookworm system from $mirror" "$(tail -20 <<<"$out")"
  finish
fi
pass "debootstrap makes a minimal bookworm system from $mirror"
# The same archive areas as this machine (updates and security too); apt answers yes and
# tries a download again before it gives up.
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  rm -f "$base/etc/apt/sources.list"
  cp /etc/apt/sources.list.d/debian.sources "$base/etc/apt/sources.list.d/"
fi
printf 'APT::Get::Assume-Yes "true";\nAcquire::Retries "3";\n' \
  >"$base/etc/apt/apt.conf.d/90package-check"
check "apt-get update in the minimal system" in_root "$base" "apt-get update -q"

echo "== The source package and both binary packages, built there"
make_root builder ptys
builder=$scratch/builder
# The project as git knows it (with changes not yet committed), in two folders of other names.
for n in 1 2; do
  mkdir -p "$builder/build/$n/vostrel-$version"
  (cd "$source_dir" && git ls-files -z -co --exclude-standard | grep -zv '^build/' |
    tar --null -T - -cf - | tar -xf - -C "$builder/build/$n/vostrel-$version")
done
export_jobs="export DEB_BUILD_OPTIONS=parallel=$jobs"
if out=$(in_root "$builder" "apt-get install -q --no-install-recommends build-essential &&
         cd /build/1/vostrel-$version && ${readme_build_dep#sudo }" 2>&1); then
  pass "build dependencies install (${readme_build_dep#sudo })"
else fail "build dependencies install (${readme_build_dep#sudo })" "$(tail -30 <<<"$out")"; fi
started=$SECONDS
if in_root "$builder" "$export_jobs && cd /build/1/vostrel-$version && $readme_build" \
  >"$logs/build-1.log" 2>&1; then
  pass "$readme_build: source, binaries and the test suite ($((SECONDS - started)) s)"
else
  fail "$readme_build" "$(grep -E '\*\*\*Failed|   Failed|FAILED|: error|^dh_[a-z_]*: error' "$logs/build-1.log" | head -20; tail -12 "$logs/build-1.log")"
  finish
fi
started=$SECONDS
# The second build skips the tests, which change no byte of a package.
if in_root "$builder" "export DEB_BUILD_OPTIONS='parallel=$jobs nocheck' &&
   cd /build/2/vostrel-$version && dpkg-buildpackage -us -uc -b" >"$logs/build-2.log" 2>&1; then
  pass "a second build in another folder ($((SECONDS - started)) s)"
else fail "a second build in another folder" "$(tail -30 "$logs/build-2.log")"; fi
for name in vostrel vostrel-sim; do
  a=$builder/build/1/${name}_${version}_$arch.deb
  b=$builder/build/2/${name}_${version}_$arch.deb
  if [ -f "$a" ] && cmp -s "$a" "$b"; then
    pass "both builds give the same bytes of $name ($(sha256sum <"$a" | cut -c1-16))"
  else
    fail "both builds give the same bytes of $name" \
      "$(cmp "$a" "$b" 2>&1; diff <(dpkg-deb -c "$a" 2>&1) <(dpkg-deb -c "$b" 2>&1) | head)"
  fi
done
rm -rf "$build/package"
mkdir -p "$build/package"
cp "$builder/build/1/"*"_$version"* "$build/package/" 2>/dev/null
deb=$build/package/vostrel_${version}_$arch.deb
sim_deb=$build/package/vostrel-sim_${version}_$arch.deb
changes=$build/package/vostrel_${version}_$arch.changes
for file in "$deb" "$sim_deb" "$build/package/vostrel_$version.dsc" \
  "$build/package/vostrel_$version.tar.xz" "$changes"; do
  [ -f "$file" ] && pass "made $(basename "$file")" || fail "made $(basename "$file")"
done
[ -f "$deb" ] && [ -f "$sim_deb" ] || finish

echo "== debian/tests, as autopkgtest runs them, beside the installed packages"
if out=$(in_root "$builder" "apt-get install -q --no-install-recommends \
           /build/1/vostrel_${version}_$arch.deb /build/1/vostrel-sim_${version}_$arch.deb" 2>&1)
then pass "both packages install beside the build dependencies"; else
  fail "both packages install beside the build dependencies" "$(tail -20 <<<"$out")"; fi
for test in $(sed -n 's/^Tests: *//p' "$source_dir/debian/tests/control"); do
  started=$SECONDS
  if in_root "$builder" "$export_jobs && cd /build/2/vostrel-$version && mkdir -p /tmp/autopkgtest-$test &&
      AUTOPKGTEST_TMP=/tmp/autopkgtest-$test debian/tests/$test" >"$logs/test-$test.log" 2>&1
  then pass "debian/tests/$test ($((SECONDS - started)) s)"; else
    fail "debian/tests/$test" "$(tail -30 "$logs/test-$test.log")"; fi
done

echo "== Control fields"
field() { dpkg-deb -f "$1" "$2"; }
expect_field() {
  local file=$1 name=$2 want=$3 got
  got=$(field "$file" "$name")
  if [ "$got" = "$want" ]; then pass "$(basename "$file"): $name: $got"; else
    fail "$(basename "$file"): $name is '$want'" "got '$got'"; fi
}
for file in "$deb" "$sim_deb"; do
  expect_field "$file" Version "$version"
  expect_field "$file" Maintainer "Vostrel developers <vostrel@example.org>"
  description=$(field "$file" Description)
  if [ "$(wc -l <<<"$description")" -ge 2 ]; then pass "$(basename "$file"): a summary and a body"
  else fail "$(basename "$file"): a summary and a body" "$description"; fi
done
expect_field "$deb" Package vostrel
expect_field "$deb" Section games
expect_field "$sim_deb" Package vostrel-sim
depends=$(field "$deb" Depends)
echo "      vostrel Depends: $depends"
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins fonts-liberation; do
  if grep -Eq "(^|, )$lib( |,|$)" <<<"$depends"; then pass "vostrel Depends names $lib"; else
    fail "vostrel Depends names $lib" "$depends"; fi
done
sim_depends=$(field "$sim_deb" Depends)
echo "      vostrel-sim Depends: $sim_depends"
if grep -q libc6 <<<"$sim_depends" && ! grep -Eqi 'qt|libgl|libx|font' <<<"$sim_depends"; then
  pass "vostrel-sim depends on no Qt, graphics or fonts"
else fail "vostrel-sim depends on no Qt, graphics or fonts" "$sim_depends"; fi

echo "== File lists"
metainfo_path=usr/share/metainfo/org.example.vostrel.metainfo.xml
# expect_files DEB ALLOWED_REGEX WANTED...: the package holds every wanted file and nothing
# else than the allowed ones.
expect_files() {
  local file=$1 allowed=$2 listing path strays
  shift 2
  listing=$(dpkg-deb -c "$file" | awk '{print $NF}')
  for path in "$@"; do
    if grep -qxF "./$path" <<<"$listing"; then pass "$(basename "$file") holds /$path"; else
      fail "$(basename "$file") holds /$path"; fi
  done
  strays=$(grep -v '/$' <<<"$listing" | grep -Ev "^\./($allowed)$" || true)
  if [ -z "$strays" ]; then pass "$(basename "$file") holds nothing else"; else
    fail "$(basename "$file") holds nothing else" "$strays"; fi
  if dpkg-deb -c "$file" | awk '{print $2}' | grep -qvx 'root/root'; then
    fail "$(basename "$file"): every file belongs to root"
  else pass "$(basename "$file"): every file belongs to root"; fi
}
wanted=(usr/games/vostrel usr/share/applications/vostrel.desktop
        usr/share/applications/vostrel-study.desktop
        usr/share/mime/packages/vostrel.xml usr/share/man/man6/vostrel.6.gz
        usr/share/icons/hicolor/scalable/apps/vostrel.svg "$metainfo_path"
        usr/share/doc/vostrel/copyright usr/share/doc/vostrel/changelog.gz
        usr/share/doc/vostrel/README.md.gz usr/share/doc/vostrel/examples/statistics.rdat)
for size in 16 22 24 32 48 64 128 256; do
  wanted+=("usr/share/icons/hicolor/${size}x${size}/apps/vostrel.png")
done
expect_files "$deb" 'usr/games/vostrel|usr/share/applications/vostrel(-study)?\.desktop|usr/share/mime/packages/vostrel\.xml|usr/share/icons/hicolor/[^/]+/apps/vostrel\.(png|svg)|usr/share/man/man6/vostrel\.6\.gz|usr/share/metainfo/org\.example\.vostrel\.metainfo\.xml|usr/share/doc/vostrel/(copyright|changelog\.gz|README\.md\.gz|rules\.md(\.gz)?|examples/statistics\.rdat)' \
  "${wanted[@]}"
# The JSON schemas, as they are, in the tool's data folder.
schemas=()
for file in "$source_dir"/docs/schemas/*.schema.json; do
  schemas+=("usr/share/vostrel-sim/schemas/$(basename "$file")")
done
expect_files "$sim_deb" 'usr/bin/vostrel-sim|usr/share/man/man1/vostrel-sim\.1\.gz|usr/share/doc/vostrel-sim/(copyright|changelog\.gz|README\.md\.gz)|usr/share/vostrel-sim/schemas/[a-z-]+\.schema\.json' \
  usr/bin/vostrel-sim usr/share/man/man1/vostrel-sim.1.gz usr/share/doc/vostrel-sim/copyright \
  usr/share/doc/vostrel-sim/changelog.gz usr/share/doc/vostrel-sim/README.md.gz "${schemas[@]}"
for file in "$deb" "$sim_deb"; do
  echo "      $(basename "$file"): Installed-Size $(field "$file" Installed-Size) KiB"
done

echo "== Unpacked programs"
root=$scratch/root
mkdir -p "$root"
check "dpkg-deb -x both packages" sh -c "dpkg-deb -x '$deb' '$root' && dpkg-deb -x '$sim_deb' '$root'"
sim=$root/usr/bin/vostrel-sim
app=$root/usr/games/vostrel
for program in "$sim" "$app"; do
  name=$(basename "$program")
  info=$(file -b "$program" 2>&1)
  if [[ $info == ELF*executable* || $info == ELF*shared\ object* ]]; then pass "$name is an ELF program"
  else fail "$name is an ELF program" "$info"; fi
  if [[ $info == *"not stripped"* ]]; then fail "$name is stripped" "$info"; else
    pass "$name is stripped"; fi
  if [ "$name" = vostrel-sim ]; then
    faults=$(hardening_faults "$program")
    if [ -z "$faults" ]; then pass "$name is built with Debian's hardening flags"; else
      fail "$name is built with Debian's hardening flags" "$faults"; fi
  fi
  if libs=$(ldd "$program" 2>&1) && ! grep -q 'not found' <<<"$libs"; then
    pass "$name: ldd resolves every library"
  else fail "$name: ldd resolves every library" "$libs"; fi
done
if ldd "$sim" | grep -Eq 'libQt|libGL|libX|libfont'; then
  fail "vostrel-sim links no Qt or graphics library" "$(ldd "$sim")"
else pass "vostrel-sim links no Qt or graphics library"; fi

out=$("$sim" --version 2>&1)
rc=$?
if [ $rc -eq 0 ] && [ "$out" = "vostrel-sim $version" ]; then pass "vostrel-sim --version: $out"
else fail "vostrel-sim --version prints 'vostrel-sim $version'" "exit $rc: $out"; fi
out=$("$sim" --numbers 1,2,3,4,5,6,7,8,9,0,36 --json 2>&1)
rc=$?
if [ $rc -eq 0 ] && grep -q '^{.*}$' <<<"$out"; then pass "vostrel-sim plays a replay (--json)"
else fail "vostrel-sim plays a replay (--json)" "exit $rc: $out"; fi
out=$(cd "$scratch" && "$sim" --games 20 --spins 200 --seed 7 --threads 2 --plot mc.png 2>&1)
rc=$?
if [ $rc -eq 2 ] && grep -q 'built without Qt and draws no pictures' <<<"$out" &&
  [ ! -e "$scratch/mc.png" ]; then
  pass "vostrel-sim refuses --plot: $out"
else fail "vostrel-sim refuses --plot with a message and status 2" "exit $rc: $out"; fi
for program in "$sim" "$app"; do
  out=$("$program" --no-such-option 2>&1)
  rc=$?
  if [ $rc -eq 2 ] && [ -n "$out" ]; then pass "$(basename "$program") refuses a bad option: $out"
  else fail "$(basename "$program") refuses a bad option with status 2" "exit $rc: $out"; fi
done
out=$("$app" -V 2>&1)
[ "$out" = "vostrel $version" ] && pass "vostrel -V: $out" || fail "vostrel -V" "$out"

# The window program runs until its window is closed: it passes when it is still running after
# a few seconds under the offscreen platform with the example file open.
example=$root/usr/share/doc/vostrel/examples/statistics.rdat
QT_QPA_PLATFORM=offscreen timeout -s TERM 4 "$app" "$example" >"$scratch/app.log" 2>&1
rc=$?
if [ $rc -eq 124 ]; then pass "vostrel opens the example file and keeps running (offscreen, 4 s)"
else
  fail "vostrel opens the example file and keeps running (offscreen, 4 s)" \
    "exit $rc: $(cat "$scratch/app.log")"
fi

# shoot_windows DISPLAY PREFIX: screenshots of the windows "Vostrel" and "Statistics" once
# both are shown, as PREFIX-main.png and PREFIX-statistics.png. The statistics window opens
# over the main window, so the two are first moved apart.
shoot_windows() {
  local display=$1 prefix=$2 main stats
  main=$(DISPLAY=$display timeout 15 xdotool search --sync --onlyvisible --name '^Vostrel$' \
    2>/dev/null | head -n1)
  stats=$(DISPLAY=$display timeout 15 xdotool search --sync --onlyvisible --name '^Statistics$' \
    2>/dev/null | head -n1)
  [ -n "$main" ] && [ -n "$stats" ] || return 1
  DISPLAY=$display xdotool windowmove "$main" 0 0 windowmove "$stats" 0 540 || return 1
  stable_shot "$display" "$main" "$prefix-main.png" &&
    stable_shot "$display" "$stats" "$prefix-statistics.png"
}
# On a real X server (Xvfb) through the xcb platform a desktop session uses.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  start_xvfb here
  if [ -z "$display" ]; then
    fail "Xvfb starts" "$(cat "$scratch/xvfb-here.log")"
  else
    DISPLAY=$display QT_QPA_PLATFORM=xcb "$app" "$example" >"$scratch/app-x.log" 2>&1 &
    app_pid=$!
    if shoot_windows "$display" "$scratch/here"; then
      pass "vostrel FILE.rdat shows \"Vostrel\" and \"Statistics\" on an X server (xcb)"
    else
      fail "vostrel FILE.rdat shows \"Vostrel\" and \"Statistics\" on an X server (xcb)" \
        "$(cat "$scratch/app-x.log")"
    fi
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
else
  fail "Xvfb and xdotool are installed"
fi

echo "== Desktop entry, file type, icons, manual pages"
desktop=$root/usr/share/applications/vostrel.desktop
out=$(desktop-file-validate "$desktop" 2>&1)
if [ $? -eq 0 ] && [ -z "$out" ]; then pass "desktop-file-validate"; else
  fail "desktop-file-validate" "$out"; fi
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Name)" = "Vostrel" ] && pass "desktop entry Name=Vostrel" ||
  fail "desktop entry Name=Vostrel" "$(entry Name)"
[ "$(entry Exec)" = "vostrel %f" ] && [ -x "$root/usr/games/vostrel" ] &&
  pass "desktop entry Exec=$(entry Exec), a packaged program taking one file" ||
  fail "desktop entry Exec=vostrel %f" "Exec=$(entry Exec)"
icon=$(entry Icon)
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] &&
  pass "desktop entry Icon=$icon is in the package" ||
  fail "desktop entry Icon names a packaged icon" "Icon=$icon"
grep -q '^Categories=.*Game;' "$desktop" && pass "desktop entry is in the Game menu" ||
  fail "desktop entry is in the Game menu" "$(entry Categories)"
mime_type=$(entry MimeType)
mime_type=${mime_type%;}
mkdir -p "$scratch/mime/packages"
cp "$root/usr/share/mime/packages/vostrel.xml" "$scratch/mime/packages/"
if update-mime-database "$scratch/mime" >/dev/null 2>&1 &&
  grep -qx "[0-9]*:$mime_type:\*\.rdat" "$scratch/mime/globs2"; then
  pass "*.rdat is $mime_type, the type the desktop entry opens"
else fail "*.rdat is the type the desktop entry opens ($mime_type)" "$(cat "$scratch/mime/globs2" 2>&1)"; fi
for size in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/vostrel.png
  info=$(file -b "$png" 2>&1)
  if [[ $info == "PNG image data, $size x $size, 8-bit/color RGBA"* ]]; then
    pass "icon ${size}x${size} is an RGBA PNG of that size"
  else fail "icon ${size}x${size} is an RGBA PNG of that size" "$info"; fi
done
for page in man6/vostrel.6.gz man1/vostrel-sim.1.gz; do
  file=$root/usr/share/man/$page
  th=$(zcat "$file" 2>/dev/null | grep -m1 '^\.TH ')
  if [[ $th =~ ^\.TH\ [A-Z-]+\ [16]\ \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" ]]; then
    pass "manual page $page, dated: $th"
  else fail "manual page $page has a title line with a date" "$th"; fi
  for section in "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
    zcat "$file" | grep -qx "\.SH $section" && pass "$page has $section" ||
      fail "$page has $section"
  done
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  if [ -z "$out" ]; then pass "manual page $page formats without warnings"; else
    fail "manual page $page formats without warnings" "$out"; fi
done

echo "== Install and remove with dpkg (scratch root)"
# A root of its own with an empty package database; --force-depends because that database knows
# none of the libraries (the dependencies are checked in the fresh system below).
droot=$scratch/dpkg-root
mkdir -p "$droot/var/lib/dpkg/info" "$droot/var/lib/dpkg/updates"
touch "$droot/var/lib/dpkg/status" "$droot/var/lib/dpkg/available"
dpkg_root=(dpkg --root="$droot" --log=/dev/null --force-depends --force-not-root
           --force-script-chrootless --no-triggers)
check "dpkg --root -i both packages" "${dpkg_root[@]}" -i "$deb" "$sim_deb"
check "dpkg -L lists the installed files" \
  sh -c "dpkg --root='$droot' -L vostrel-sim | grep -qx /usr/bin/vostrel-sim &&
         dpkg --root='$droot' -L vostrel | grep -qx /usr/games/vostrel"
listed=$(dpkg --root="$droot" -L vostrel-sim 2>&1)
missing=""
for path in "${schemas[@]}"; do
  if ! grep -qx "/$path" <<<"$listed" ||
    ! cmp -s "$droot/$path" "$source_dir/docs/schemas/$(basename "$path")"; then
    missing+=" /$path"
  fi
done
if [ -z "$missing" ] && ! grep -q 'schema.*\.gz$' <<<"$listed"; then
  pass "dpkg -L vostrel-sim lists the ${#schemas[@]} schemas, uncompressed, as they are"
else fail "dpkg -L vostrel-sim lists the schemas, uncompressed, as they are" "missing:$missing
$listed"; fi
check "dpkg --root -r both packages" "${dpkg_root[@]}" -r vostrel vostrel-sim
left=$(find "$droot/usr" -type f 2>/dev/null)
if [ -z "$left" ]; then pass "removal leaves no file behind"; else
  fail "removal leaves no file behind" "$left"; fi

echo "== lintian, AppStream, the packages' documents"
# Every package of the upload (source, both binaries, their debug symbols) with every tag down
# to the pedantic ones shown; errors and warnings fail. lintian warns when run as root and says
# nothing else of use on stderr.
out=$(lintian --display-info --pedantic --tag-display-limit 0 "$changes" 2>/dev/null)
rc=$?
serious=$(grep -E '^[EW]: ' <<<"$out")
if [ $rc -eq 0 ] && [ -z "$serious" ]; then
  pass "lintian reports no error and no warning on $(basename "$changes")"
else fail "lintian reports no error and no warning" "exit $rc: $out"; fi
[ -n "$out" ] && printf '%s\n' "$out" | sed 's/^/      lintian: /'
metainfo=$root/$metainfo_path
check "appstreamcli validate (pedantic, offline)" \
  appstreamcli validate --no-net --pedantic --no-color "$metainfo"
# The whole tree: the metadata against the desktop entry and the icons it names.
check "appstreamcli validate-tree (offline)" appstreamcli validate-tree --no-net --no-color "$root"
grep -q "<mediatype>$mime_type</mediatype>" "$metainfo" &&
  pass "AppStream provides $mime_type" || fail "AppStream provides $mime_type"
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n1)
[ "$release" = "$version" ] && pass "AppStream's latest release is $version" ||
  fail "AppStream's latest release is the package's version" "first release '$release'"
for name in vostrel vostrel-sim; do
  copyright=$root/usr/share/doc/$name/copyright
  if grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" &&
    diff <(tac "$copyright" | sed '/^License: Expat$/q' | tac | tail -n +2 | sed 's/^ //; s/^\.$//') \
      <(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE") >/dev/null; then
    pass "$name: copyright file is machine-readable and holds the licence of LICENSE"
  else fail "$name: copyright file is machine-readable and holds the licence of LICENSE"; fi
  cmp -s <(zcat "$root/usr/share/doc/$name/README.md.gz") "$source_dir/README.md" &&
    pass "$name: the README is installed" || fail "$name: the README is installed"
done

echo "== The README's install command on a fresh minimal Debian system"
# A copy of the minimal system: none of the packages of this machine or of the build system,
# the fonts among them. The packages must bring everything the programs need.
make_root fresh
fresh=$scratch/fresh
if ls "$fresh"/usr/share/fonts/truetype/liberation* >/dev/null 2>&1; then
  fail "the fresh system has no Liberation fonts"
else pass "the fresh system has no Liberation fonts"; fi
readme_dir=$(awk '{sub(/^\.\//, "", $NF); print $NF}' <<<"$readme_install" | xargs -n1 dirname | head -n1)
mkdir -p "$fresh/src/$readme_dir"
cp "$deb" "$sim_deb" "$fresh/src/$readme_dir/"
# What vostrel-sim alone brings into a minimal system.
installed() { in_root "$fresh" "dpkg-query -W -f '\${db:Status-Abbrev} \${Installed-Size}\n'" |
  awk '$1 == "ii" {n++; kib += $2} END {printf "%d %d", n, kib}'; }
read -r count_before kib_before <<<"$(installed)"
if out=$(in_root "$fresh" "cd /src && apt-get install -q ./$readme_dir/$(basename "$sim_deb")" 2>&1)
then
  read -r count_after kib_after <<<"$(installed)"
  pass "vostrel-sim alone installs: $((count_after - count_before)) packages, $((kib_after - kib_before)) KiB"
else fail "vostrel-sim alone installs" "$(tail -20 <<<"$out")"; fi
# A container's search path has no /usr/games.
minimal_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
out=$(chroot "$fresh" /usr/bin/env -i PATH=$minimal_path /bin/sh -c \
  'cd /tmp && vostrel-sim --games 100 --spins 10 --seed 1 --json' 2>&1)
rc=$?
if [ $rc -eq 0 ] && grep -q '"games": 100' <<<"$out"; then
  pass "vostrel-sim runs on the plain search path $minimal_path"
else fail "vostrel-sim runs on the plain search path $minimal_path" "exit $rc: $out"; fi
cp "$source_dir/packaging/tests/man-examples.sh" "$fresh/tmp/"
check "the examples of vostrel-sim(1) run there as written" \
  chroot "$fresh" /bin/sh /tmp/man-examples.sh /usr/bin /usr/share/man/man1/vostrel-sim.1.gz
if out=$(in_root "$fresh" "cd /src && $readme_install" 2>&1); then
  pass "$readme_install"
else fail "$readme_install" "$(tail -20 <<<"$out")"; fi
read -r count_all kib_all <<<"$(installed)"
echo "      both packages: $((count_all - count_before)) packages, $((kib_all - kib_before)) KiB"
check "vostrel is installed at /usr/games/vostrel" test -x "$fresh/usr/games/vostrel"
check "the fresh system now has Liberation Sans" \
  test -f "$fresh/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"

# The window on an X server of this machine; the fresh system reaches it through its abstract
# socket, which a chroot shares. The screenshots are kept for a person to look at.
rm -f "$build/package/"*.png
start_xvfb fresh
if [ -z "$display" ]; then
  fail "Xvfb starts" "$(cat "$scratch/xvfb-fresh.log")"
else
  chroot "$fresh" /usr/bin/env -i PATH=$minimal_path DISPLAY="$display" QT_QPA_PLATFORM=xcb \
    /usr/games/vostrel /usr/share/doc/vostrel/examples/statistics.rdat \
    >"$scratch/app-fresh.log" 2>&1 &
  pids+=($!)
  if shoot_windows "$display" "$build/package/installed"; then
    pass "the installed vostrel opens the example file: screenshots $build/package/installed-*.png"
    # Same libraries, same fonts: the windows must look exactly as they do here. A missing
    # font shows as other glyphs and clipped labels.
    for name in main statistics; do
      if [ -f "$scratch/here-$name.png" ]; then
        differ=$(compare -metric AE "$build/package/installed-$name.png" "$scratch/here-$name.png" null: 2>&1)
        if [ "$differ" = 0 ]; then
          pass "the installed $name window looks exactly as the one unpacked here"
        else
          cp "$scratch/here-$name.png" "$build/package/unpacked-$name.png"
          fail "the installed $name window looks exactly as the one unpacked here" \
            "$differ pixels differ: compare with $build/package/unpacked-$name.png"
        fi
      else fail "a screenshot of the $name window unpacked here to compare with"; fi
    done
  else
    fail "the installed vostrel opens the example file in its windows" "$(cat "$scratch/app-fresh.log")"
  fi
fi


echo "== The Containerfile, each stage a copy of the minimal system"
# No container engine is needed: debian:12-slim is the minimal Debian 12 system made above, so a
# stage is a copy of it in which RUN runs, and WORKDIR, COPY, USER and ENTRYPOINT act as an
# engine's do. The build context is the project as git knows it, less .dockerignore's folders.
containerfile=$source_dir/Containerfile
stage=0
declare -A stage_root=()
workdir=/
user=root
entrypoint=
ok=1
while IFS= read -r instruction && [ $ok -eq 1 ]; do
  read -r verb rest <<<"$instruction"
  root_now=$scratch/stage-$stage
  case $verb in
  FROM)
    stage=$((stage + 1))
    root_now=$scratch/stage-$stage
    [[ $rest == *debian:12-slim* ]] || { fail "the stages start from debian:12-slim" "$rest"; ok=0; }
    make_root "stage-$stage" ptys || ok=0
    [[ $rest =~ [Aa][Ss]\ +([a-z0-9_-]+) ]] && stage_root[${BASH_REMATCH[1]}]=$root_now
    workdir=/ user=root ;;
  WORKDIR) workdir=$rest; mkdir -p "$root_now$workdir" ;;
  COPY)
    if [[ $rest =~ ^--from=([a-z0-9_-]+)\ +([^ ]+)\ +([^ ]+)$ ]]; then
      from=${stage_root[${BASH_REMATCH[1]}]}
      mkdir -p "$(dirname "$root_now${BASH_REMATCH[3]}")"
      # A folder's contents go into the target, as an engine copies them.
      if [ -d "$from${BASH_REMATCH[2]}" ]; then
        mkdir -p "$root_now${BASH_REMATCH[3]}" &&
          cp -a "$from${BASH_REMATCH[2]}/." "$root_now${BASH_REMATCH[3]}" || ok=0
      else cp -a "$from${BASH_REMATCH[2]}" "$root_now${BASH_REMATCH[3]}" || ok=0; fi
    elif [ "$rest" = ". ." ]; then
      ignored=$(sed 's|/$||' "$source_dir/.dockerignore" | paste -sd'|')
      (cd "$source_dir" && git ls-files -z -co --exclude-standard | grep -zEv "^($ignored)/" |
        tar --null -T - -cf - | tar -xf - -C "$root_now$workdir") || ok=0
    else fail "the Containerfile's COPY is one the check knows" "$rest"; ok=0; fi ;;
  RUN)
    started=$SECONDS
    if in_root "$root_now" "export CMAKE_BUILD_PARALLEL_LEVEL=$jobs && cd $workdir && $rest" >"$logs/container-$stage.log" 2>&1; then
      pass "stage $stage: RUN ${rest:0:60}... ($((SECONDS - started)) s)"
    else fail "stage $stage: RUN $rest" "$(tail -20 "$logs/container-$stage.log")"; ok=0; fi ;;
  USER) user=$rest ;;
  ENTRYPOINT) entrypoint=$(sed 's/^\[//; s/\]$//; s/", *"/ /g; s/"//g' <<<"$rest") ;;
  CMD) ;;
  *) fail "the Containerfile's $verb is one the check knows"; ok=0 ;;
  esac
done < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$containerfile")
image=$scratch/stage-$stage
if [ $ok -eq 1 ] && [ -n "$entrypoint" ]; then
  # USER is USER:GROUP, or a user alone, whose group is its name's or nogroup.
  if [[ $user == *:* ]]; then identities=("$user"); else identities=("$user:$user" "$user:nogroup"); fi
  for identity in "${identities[@]}"; do
    out=$(chroot --userspec="$identity" "$image" /usr/bin/env -i PATH=$minimal_path /bin/sh -c \
      "cd $workdir && $entrypoint --games 100 --spins 10 --seed 1 --json" 2>&1) && break
  done
  if grep -q '"games": 100' <<<"$out"; then
    pass "the image runs its entry point as $user: $entrypoint --games 100 --spins 10 --seed 1 --json"
  else fail "the image runs its entry point as $user" "$out"; fi
  if chroot "$image" /usr/bin/ldd "/usr/bin/$entrypoint" | grep -q 'not found'; then
    fail "the image has every library of $entrypoint" "$(chroot "$image" /usr/bin/ldd "/usr/bin/$entrypoint")"
  else pass "the image has every library of $entrypoint"; fi
  program=$image/usr/bin/$entrypoint
  info=$(file -b "$program" 2>&1)
  if [[ $info == *"not stripped"* ]]; then fail "the image's $entrypoint is stripped" "$info"
  else pass "the image's $entrypoint is stripped"; fi
  faults=$(hardening_faults "$program")
  if [ -z "$faults" ]; then pass "the image's $entrypoint is built with Debian's hardening flags"
  else fail "the image's $entrypoint is built with Debian's hardening flags" "$faults"; fi
  missing=""
  for path in "${schemas[@]}"; do
    cmp -s "$image/$path" "$source_dir/docs/schemas/$(basename "$path")" || missing+=" /$path"
  done
  if [ -z "$missing" ]; then pass "the image holds the ${#schemas[@]} schemas, as they are"
  else fail "the image holds the schemas, as they are" "missing or changed:$missing"; fi
  for path in usr/share/man/man1/vostrel-sim.1 usr/share/doc/vostrel-sim/copyright; do
    [ -s "$image/$path" ] && pass "the image holds /$path" || fail "the image holds /$path"
  done
  # The schemas are read as the user the image runs as.
  out=$(chroot --userspec="$identity" "$image" /bin/sh -c \
    'cat /usr/share/vostrel-sim/schemas/*.schema.json' 2>&1 | head -c 100)
  [[ $out == "{"* ]] && pass "the image's user reads the schemas" ||
    fail "the image's user reads the schemas" "$out"
else fail "the Containerfile makes an image with an entry point"; fi

finish
