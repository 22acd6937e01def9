#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every commit subject after BASE up to HEAD (default: the current commit) is at most 72
# characters. BASE defaults to the parent of the commit that added this script: the subjects
# before it are history and stay as they are. Commits of merged branches count when they were
# committed after BASE.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8 # ${#s} counts characters, not bytes
limit=72
head=${2:-HEAD}
# A shallow clone (as some CI systems make) lacks the history to check; say so and pass.
if [ "$(git rev-parse --is-shallow-repository)" = true ] && [ $# -eq 0 ]; then
  echo "check-subjects: a shallow clone holds no history to check; skipped"
  exit 0
fi
if [ $# -ge 1 ]; then
  base=$1
else
  added=$(git log --diff-filter=A --format=%H -- scripts/check-subjects.sh | tail -n 1)
  if [ -z "$added" ]; then
    echo "check-subjects: this script is not committed yet; give a base commit" >&2
    exit 2
  fi
  base="$added^"
fi
if ! git merge-base --is-ancestor "$base" "$head" 2>/dev/null; then
  echo "check-subjects: $base is not an ancestor of $head" >&2
  exit 2
fi
since=$(git log -1 --format=%ct "$base")
status=0
count=0
while IFS=' ' read -r hash time subject; do
  [ "$time" -lt "$since" ] && continue
  count=$((count + 1))
  if [ "${#subject}" -gt "$limit" ]; then
    echo "check-subjects: ${hash:0:12}: subject of ${#subject} characters (at most $limit): $subject" >&2
    status=1
  fi
done < <(git log --format='%H %ct %s' "$base..$head")
[ $status -eq 0 ] && echo "check-subjects: $count subjects after $(git rev-parse --short "$base"), all within $limit characters"
exit $status
