#!/bin/sh
# SPDX-License-Identifier: MIT
# One Monte Carlo run of vostrel-sim in 10 shares as a Slurm job array: task K plays share K of
# as many as the array has tasks and writes its counts to part-K.json in the folder it was
# submitted from. Submitted by submit.sh, with the merge after it.
# Each task runs as many threads as Slurm gives it CPUs: --cpus-per-task below, or one without
# it. vostrel-sim reads the CPUs Slurm binds it to; where a site binds none, the number asked
# for is passed on as --threads.
#SBATCH --job-name=vostrel-shards
#SBATCH --array=0-9
#SBATCH --cpus-per-task=2
#SBATCH --output=shards-%A_%a.log
set -eu
exec vostrel-sim --games 2000 --spins 1000 --seed 7 ${SLURM_CPUS_PER_TASK:+--threads "$SLURM_CPUS_PER_TASK"} \
  --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" --partial "part-$SLURM_ARRAY_TASK_ID.json"
