#!/bin/sh
# SPDX-License-Identifier: MIT
# Submits the shards' array and the merge after it; both work in the current folder, where the
# parts and result.json are written:
#   sh examples/slurm/submit.sh
# The merge waits until every task has ended well; when one fails, Slurm cancels the merge
# instead of leaving it waiting.
set -eu
here=$(dirname "$0")
# --parsable prints the job's ID, followed by ";CLUSTER" on a federation.
shards=$(sbatch --parsable "$here/shards.sh")
shards=${shards%%;*}
sbatch --dependency=afterok:"$shards" --kill-on-invalid-dep=yes "$here/merge.sh"
