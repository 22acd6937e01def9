#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Kubernetes Indexed Job of the examples, played here: the manifest is loaded, its command is
run once per completion index with JOB_COMPLETION_INDEX set, in a folder standing for the shared
volume, and the shares are merged. The merge must give exactly the run on one machine."""

import os
import shlex
import subprocess
import sys
import tempfile

import yaml


def body(obj):
    """A Kubernetes object's body: its one mapping besides its metadata."""
    (inner,) = [v for k, v in obj.items() if isinstance(v, dict) and k != "metadata"]
    return inner


def main(sim, manifest):
    sim = os.path.abspath(sim)
    with open(manifest, encoding="utf-8") as f:
        job = yaml.safe_load(f)
    assert job["apiVersion"] == "batch/v1" and job["kind"] == "Job", job
    wanted = body(job)
    assert wanted["completionMode"] == "Indexed"
    completions = wanted["completions"]
    assert 1 <= completions <= 100
    pod = body(wanted["template"])
    assert pod["restartPolicy"] == "Never"
    (container,) = pod["containers"]
    res = container["resources"]
    # A CPU request and a limit, equal, so that the pod gets whole CPUs.
    assert res["requests"]["cpu"] == res["limits"]["cpu"], res
    mounts = {m["name"]: m["mountPath"] for m in container["volumeMounts"]}
    assert container["workingDir"] in mounts.values(), "the shares go to the shared volume"
    assert {v["name"] for v in pod["volumes"]} == set(mounts)
    command = container["command"]
    assert command[:2] == ["sh", "-c"] and len(command) == 3, command
    script = command[2]
    words = shlex.split(script)
    assert words[0] == "vostrel-sim"
    assert f'"$JOB_COMPLETION_INDEX/{completions}"' in script, "the shares are the completions"

    env = dict(os.environ)
    env["PATH"] = os.path.dirname(sim) + os.pathsep + env.get("PATH", "")
    with tempfile.TemporaryDirectory(prefix="vostrel-k8s-") as volume:
        for k in range(completions):
            run = subprocess.run(["sh", "-c", script], cwd=volume, capture_output=True,
                                 env=dict(env, JOB_COMPLETION_INDEX=str(k)))
            assert run.returncode == 0 and run.stdout == b"", (k, run)
        parts = sorted(os.listdir(volume))
        assert parts == sorted(f"part-{k}.json" for k in range(completions)), parts
        merged = subprocess.run(["sh", "-c", "vostrel-sim --merge part-*.json --json"],
                                cwd=volume, capture_output=True, env=env)
        assert merged.returncode == 0, merged
    # The same run on one machine: the command without its shard and partial file.
    one = [sim]
    i = 1
    while i < len(words):
        if words[i] in ("--shard", "--partial"):
            i += 2
            continue
        one.append(words[i])
        i += 1
    whole = subprocess.run(one + ["--json"], capture_output=True)
    assert whole.returncode == 0, whole
    assert merged.stdout == whole.stdout, (merged.stdout, whole.stdout)
    print(f"{completions} shares merged to the run on one machine")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
