#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the command lines under EXAMPLES of vostrel-sim's manual page as they are written, one
# after the other in an empty folder (a later one may read what an earlier one wrote), with only
# the given folder and the system's on the search path. Fails on the first that fails.
#   sh man-examples.sh PROGRAM_DIR MANUAL_PAGE      (the page as roff, or gzipped)
set -eu
bin=$1
page=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case $page in
*.gz) gzip -dc "$page" >"$work/page" ;;
*) cp "$page" "$work/page" ;;
esac
# The lines of the .nf blocks of the EXAMPLES section, with roff's \- as a plain minus.
sed -n '/^\.SH EXAMPLES/,/^\.SH /{/^\.nf/,/^\.fi/{/^\./!p}}' "$work/page" | sed 's/\\-/-/g' \
  >"$work/examples"
count=$(grep -c '^vostrel-sim ' "$work/examples" || true)
[ "$count" -ge 3 ] || { echo "the page shows $count examples of vostrel-sim"; exit 1; }
mkdir "$work/run"
while IFS= read -r line; do
  echo "\$ $line"
  if ! (cd "$work/run" && env -i PATH="$bin:/usr/bin:/bin" sh -c "$line" >"$work/out" 2>&1); then
    cat "$work/out"
    echo "FAILED: $line"
    exit 1
  fi
done <"$work/examples"
echo "$count examples ran"
