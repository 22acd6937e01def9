#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Slurm example, run by hand as Slurm would run it.

examples/slurm/submit.sh is run as written, with a stand-in for sbatch on the search path that
does what Slurm does with the two scripts: it reads their #SBATCH lines (refusing an option it
does not know, as sbatch does), runs every task of the array in the submit folder with the
variables Slurm sets and the CPUs it binds, writes each task's output to its --output file, and
runs the merge only when the job it depends on has ended well. The merged result must be exactly
the run on one machine: with the scripts as written (--cpus-per-task=2), without
--cpus-per-task, and on a site that binds no CPUs."""

import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

# sbatch as Slurm runs it, for one submission. Its state (the jobs and how they ended) is kept
# in jobs.json beside it. Written out as a program of its own: submit.sh calls it.
SBATCH = r'''
import json, os, re, subprocess, sys

here = os.path.dirname(os.path.abspath(__file__))
state_file = os.path.join(here, "jobs.json")
jobs = json.load(open(state_file)) if os.path.exists(state_file) else {}

# The options this stand-in knows, with the form of their values.
KNOWN = {"job-name": r".+", "array": r"\d+-\d+", "cpus-per-task": r"[1-9]\d*",
         "output": r"[^ ]+", "parsable": None, "dependency": r"afterok:\d+",
         "kill-on-invalid-dep": r"yes|no"}

def option(text, where):
    m = re.fullmatch(r"--([a-z-]+)(?:=(.*))?", text)
    if not m or m.group(1) not in KNOWN:
        sys.exit(f"sbatch: {where}: unrecognized option '{text}'")
    name, value = m.groups()
    form = KNOWN[name]
    if (form is None) != (value is None) or (form and not re.fullmatch(form, value)):
        sys.exit(f"sbatch: {where}: bad value in '{text}'")
    return name, value

args = sys.argv[1:]
opts = {}
while args and args[0].startswith("--"):
    name, value = option(args.pop(0), "command line")
    opts[name] = value
(script,) = args
# The script's #SBATCH lines up to its first command; the command line's options win.
directives = {}
for line in open(script).read().splitlines()[1:]:
    if line.startswith("#SBATCH"):
        name, value = option(line[len("#SBATCH"):].strip(), script)
        directives[name] = value
    elif line.strip() and not line.startswith("#"):
        break
opts = {**directives, **opts}

job = str(100 + len(jobs))
ended = "COMPLETED"
dependency = opts.get("dependency")
if dependency and jobs.get(dependency.split(":")[1]) != "COMPLETED":
    ended = "CANCELLED" if opts.get("kill-on-invalid-dep") == "yes" else "PENDING"
else:
    first, last = map(int, opts.get("array", "0-0").split("-"))
    tasks = range(first, last + 1) if "array" in opts else [None]
    cpus = int(opts.get("cpus-per-task", "1"))
    binds = os.environ.get("STAND_IN_BINDS", "yes") == "yes"
    for task in tasks:
        env = dict(os.environ, SLURM_JOB_ID=job, SLURM_SUBMIT_DIR=os.getcwd(),
                   SLURM_JOB_NAME=opts.get("job-name", "sbatch"))
        if task is not None:
            env.update(SLURM_ARRAY_JOB_ID=job, SLURM_ARRAY_TASK_ID=str(task),
                       SLURM_ARRAY_TASK_COUNT=str(len(tasks)),
                       SLURM_ARRAY_TASK_MIN=str(first), SLURM_ARRAY_TASK_MAX=str(last),
                       SLURM_JOB_ID=str(int(job) + 1 + task - first))
        if "cpus-per-task" in opts:
            env["SLURM_CPUS_PER_TASK"] = str(cpus)
        out = opts.get("output", "slurm-%A_%a.out" if task is not None else "slurm-%j.out")
        out = (out.replace("%A", job).replace("%a", str(task))
                  .replace("%j", env["SLURM_JOB_ID"]))
        # The task's CPUs, as Slurm's affinity or cgroup plugin binds them.
        bind = (lambda: os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:cpus])
                if binds else None)
        with open(out, "wb") as log:
            r = subprocess.run(["sh", script], stdout=log, stderr=subprocess.STDOUT, env=env,
                               preexec_fn=bind)
        if r.returncode != 0:
            ended = "FAILED"
jobs[job] = ended
json.dump(jobs, open(state_file, "w"))
print(job if "parsable" in opts else f"Submitted batch job {job}")
'''

# vostrel-sim as the tasks call it: each call's arguments noted, then the program itself.
RECORDER = '''#!/bin/sh
printf '%s\\n' "$*" >> "{calls}"
exec "{sim}" "$@"
'''


def submit(examples, sim, variant):
    """Runs submit.sh in a fresh submit folder; the folder's files, the calls of vostrel-sim and
    how the jobs ended."""
    scratch = tempfile.mkdtemp(prefix="vostrel-slurm-")
    try:
        scripts = os.path.join(scratch, "slurm")
        shutil.copytree(examples, scripts)
        if variant["without_cpus"]:
            path = os.path.join(scripts, "shards.sh")
            text = open(path, encoding="utf-8").read()
            lines = [l for l in text.splitlines(True) if not l.startswith("#SBATCH --cpus")]
            assert len(lines) == len(text.splitlines(True)) - 1, "one --cpus-per-task line"
            open(path, "w", encoding="utf-8").writelines(lines)
        tools = os.path.join(scratch, "bin")
        os.mkdir(tools)
        with open(os.path.join(tools, "sbatch"), "w", encoding="utf-8") as f:
            f.write(f"#!{sys.executable}\n{SBATCH}")
        calls = os.path.join(scratch, "calls")
        with open(os.path.join(tools, "vostrel-sim"), "w", encoding="utf-8") as f:
            f.write(RECORDER.format(calls=calls, sim=sim))
        for name in ("sbatch", "vostrel-sim"):
            os.chmod(os.path.join(tools, name), stat.S_IRWXU)
        work = os.path.join(scratch, "work")
        os.mkdir(work)
        env = {k: v for k, v in os.environ.items() if not k.startswith("SLURM_")}
        env.update(PATH=os.pathsep.join([tools, "/usr/bin", "/bin"]),
                   STAND_IN_BINDS=variant["binds"])
        r = subprocess.run(["sh", os.path.join(scripts, "submit.sh")], cwd=work,
                           capture_output=True, env=env)
        assert r.returncode == 0 and r.stderr == b"", (variant, r)
        assert re.fullmatch(rb"Submitted batch job \d+\n", r.stdout), r.stdout
        files = {}
        for name in os.listdir(work):
            with open(os.path.join(work, name), "rb") as f:
                files[name] = f.read()
        called = []
        if os.path.exists(calls):  # none when no task reached vostrel-sim
            with open(calls, encoding="utf-8") as f:
                called = f.read().splitlines()
        with open(os.path.join(tools, "jobs.json"), encoding="utf-8") as f:
            jobs = json.load(f)
        return files, called, jobs
    finally:
        shutil.rmtree(scratch)


def first_difference(a, b):
    """Where two outputs part, with a little of each around it."""
    i = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return f"byte {i}: {a[max(0, i - 40):i + 40]!r} against {b[max(0, i - 40):i + 40]!r}"


def one_machine(sim, call):
    """A shard's call of vostrel-sim as the run on one machine: without its threads, shard and
    partial file."""
    words = call.split()
    one = [sim]
    i = 0
    while i < len(words):
        if words[i] in ("--threads", "--shard", "--partial"):
            i += 2
        else:
            one.append(words[i])
            i += 1
    return one


def main(sim, examples):
    sim = os.path.abspath(sim)
    with open(os.path.join(examples, "shards.sh"), encoding="utf-8") as f:
        first, last = map(int, re.search(r"^#SBATCH --array=(\d+)-(\d+)$", f.read(), re.M).groups())
    tasks = last - first + 1
    variants = [
        {"what": "as written", "without_cpus": False, "binds": "yes", "threads": "2"},
        {"what": "without --cpus-per-task", "without_cpus": True, "binds": "yes",
         "threads": None},
        {"what": "on a site that binds no CPUs", "without_cpus": False, "binds": "no",
         "threads": "2"},
    ]
    for v in variants:
        files, called, jobs = submit(examples, sim, v)
        what = v["what"]
        assert sorted(jobs.values()) == ["COMPLETED", "COMPLETED"], (what, jobs)
        shards_job, merge_job = sorted(jobs, key=int)
        parts = [f"part-{k}.json" for k in range(tasks)]
        logs = [f"shards-{shards_job}_{k}.log" for k in range(tasks)]
        merge_log = [n for n in files if n.startswith("merge-")]
        assert sorted(files) == sorted(parts + logs + merge_log + ["result.json"]), (what, files)
        for log in logs:
            assert files[log] == b"", (what, log, files[log])
        # Threads: passed on only when the job asked for CPUs.
        shard_calls = [c for c in called if "--shard" in c]
        assert len(shard_calls) == tasks, (what, called)
        one = one_machine(sim, shard_calls[0])
        # "threads" tells the CPUs of the process that wrote the result (the merge's here).
        threads = str(json.loads(files["result.json"])["threads"])
        whole = subprocess.run(one + ["--json", "--threads", threads], capture_output=True,
                               check=True).stdout
        summary = subprocess.run(one + ["--threads", threads], capture_output=True,
                                 check=True).stdout
        for c in shard_calls:
            given = re.search(r"--threads (\S+)", c)
            assert (given.group(1) if given else None) == v["threads"], (what, c)
            assert one_machine(sim, c) == one, (what, c)
        assert files["result.json"] == whole, (what, first_difference(files["result.json"], whole))
        (log,) = merge_log
        assert files[log] == summary, (what, files[log])
        print(f"{what}: {tasks} tasks merged to the run on one machine")

    # A task that fails: the merge is cancelled, not left waiting.
    broken = {"what": "a failing task", "without_cpus": False, "binds": "yes"}
    with tempfile.TemporaryDirectory(prefix="vostrel-slurm-broken-") as d:
        shutil.copytree(examples, os.path.join(d, "slurm"))
        path = os.path.join(d, "slurm", "shards.sh")
        text = open(path, encoding="utf-8").read().replace("--seed 7", "--seed x")
        open(path, "w", encoding="utf-8").write(text)
        files, _, jobs = submit(os.path.join(d, "slurm"), sim, broken)
        assert sorted(jobs.values()) == ["CANCELLED", "FAILED"], jobs
        assert "result.json" not in files, sorted(files)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
