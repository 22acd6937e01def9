#!/bin/sh
# SPDX-License-Identifier: MIT
# The Containerfile's install step, replayed against this build: its RUN line that installs the
# tool's component is run as written, with its build folder this one and its image folder a
# temporary one; the image's stage must copy that folder, and it must then hold the program
# (stripped), its manual page naming the schemas, the README, the licence and every JSON schema
# of docs/schemas as it is, uncompressed, in /usr/share/vostrel-sim/schemas, and nothing else.
#   sh sim-install.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
src=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vostrel-sim-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

step=$(grep '^RUN DESTDIR=/image cmake --install build/qt-free --component vostrel-sim ' \
  "$src/Containerfile") || fail "the Containerfile installs the component vostrel-sim into /image"
grep -qx 'COPY --from=build /image/ /' "$src/Containerfile" ||
  fail "the image's stage copies /image/ as its root"
step=${step#RUN }
step=$(printf '%s\n' "$step" | sed "s|/image|$tmp/image|g; s|build/qt-free|$build|g")
(cd "$src" && sh -c "$step" >"$tmp/log" 2>&1) || fail "$step: $(cat "$tmp/log")"
image=$tmp/image

schemas=$(cd "$src/docs/schemas" && ls ./*.schema.json | sed 's|^\./||')
[ -n "$schemas" ] || fail "no schema in docs/schemas"
expected=$( (printf '%s\n' usr/bin/vostrel-sim usr/share/man/man1/vostrel-sim.1 \
  usr/share/doc/vostrel-sim/README.md usr/share/doc/vostrel-sim/copyright
  for s in $schemas; do echo "usr/share/vostrel-sim/schemas/$s"; done) | sort)
got=$(cd "$image" && find . -type f | sed 's|^\./||' | sort)
[ "$got" = "$expected" ] || fail "the image's files:
$got
wanted:
$expected"
for s in $schemas; do
  cmp -s "$src/docs/schemas/$s" "$image/usr/share/vostrel-sim/schemas/$s" ||
    fail "usr/share/vostrel-sim/schemas/$s is not docs/schemas/$s as it is"
done
if readelf -S -W "$image/usr/bin/vostrel-sim" | grep -q '\.symtab'; then
  fail "usr/bin/vostrel-sim is not stripped"
fi
grep -q '^\.I /usr/share/vostrel\\-sim/schemas/$' "$image/usr/share/man/man1/vostrel-sim.1" ||
  fail "the manual page names /usr/share/vostrel-sim/schemas/"
cmp -s "$src/debian/copyright" "$image/usr/share/doc/vostrel-sim/copyright" ||
  fail "the licence is not Debian's copyright file"
echo "the Containerfile's install step gives the program, its manual page, README, licence and $(echo "$schemas" | wc -l) schemas"
