#!/bin/sh
# SPDX-License-Identifier: MIT
# The merge of the shards' parts, once every task of the array has ended well (submit.sh makes
# it wait for them): result.json, renamed into place when whole, and the summary in the log.
#SBATCH --job-name=vostrel-merge
#SBATCH --output=merge-%j.log
set -eu
vostrel-sim --merge part-*.json --json > result.json.new
mv result.json.new result.json
vostrel-sim --merge part-*.json
