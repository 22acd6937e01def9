#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets (clang-14, ASan + UBSan) and runs each for SECONDS (default 20)
# from its seed corpus fuzz/*/corpus-<name>, where the target is fuzz_<name>. New inputs go to a
# scratch folder, so the repository is never written. Inputs that crash a target are kept in
# build/fuzz/artifacts/ (and named in the output). Exits non-zero if any target failed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target fuzzers
artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Longest input worth trying, where a target gains nothing from longer ones.
max_len() {
  case "$1" in
    fuzz_statistics_file) echo 780 ;; # three blocks of at most 260 bytes
    fuzz_script) echo 1024 ;;
    *) echo 4096 ;;
  esac
}

status=0
for bin in build/fuzz/bin/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  seeds=$(ls -d fuzz/*/corpus-"${name#fuzz_}" 2>/dev/null | head -n 1 || true)
  mkdir -p "$scratch/$name"
  echo "-- $name for ${seconds}s (seeds: ${seeds:-none})"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len="$(max_len "$name")" \
      -artifact_prefix="$artifacts/$name-" "$scratch/$name" ${seeds:+"$seeds"} \
      >"$scratch/$name.log" 2>&1; then
    tail -n 40 "$scratch/$name.log"
    echo "fuzz: $name FAILED; kept inputs:" >&2
    ls -1 "$artifacts/$name-"* >&2 2>/dev/null || true
    status=1
  else
    grep -E '^#[0-9]+.*(DONE|pulse)' "$scratch/$name.log" | tail -n 1 || true
  fi
done
exit $status
