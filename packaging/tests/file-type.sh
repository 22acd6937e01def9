#!/bin/sh
# SPDX-License-Identifier: MIT
# The file type of statistics files as the desktop sees it: the shared-mime-info description
# builds a database in which *.rdat is that type, and the desktop entry and the AppStream
# metadata name the same type.
#   sh file-type.sh PACKAGING_SOURCE_DIR
set -eu
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mime/packages"
cp "$src/vostrel-mime.xml" "$work/mime/packages/vostrel.xml"
update-mime-database "$work/mime" >/dev/null 2>&1
type=$(sed -n 's/^[0-9]*:\([^:]*\):\*\.rdat$/\1/p' "$work/mime/globs2")
[ "$type" = application/x-vostrel-statistics ] || { echo "*.rdat is '$type'"; exit 1; }
grep -qx "MimeType=$type;" "$src/vostrel.desktop" || { echo "the desktop entry lacks $type"; exit 1; }
grep -qx 'Exec=vostrel %f' "$src/vostrel.desktop" || { echo "Exec takes no file"; exit 1; }
grep -q "<mediatype>$type</mediatype>" "$src/vostrel.metainfo.xml" ||
  { echo "the AppStream metadata lacks $type"; exit 1; }
echo "*.rdat is $type"
