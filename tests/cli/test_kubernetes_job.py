#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Kubernetes example, checked as the API server would read it and then played here.

Every object of the manifest is held to the Kubernetes API's own types (the models of the
Kubernetes Python client): each field by its name and type, so that a misspelt or misplaced
field fails, and the fields the API requires. Then the pods' commands run as the cluster would
run them, in a folder standing for the shared volume: each shard with its completion index, the
merge job's wait (which must wait for a missing part) and the merge, which must give exactly the
run on one machine."""

import json
import os
import re
import shlex
import stat
import subprocess
import sys
import tempfile

import yaml
from kubernetes import client

# The objects the example may hold, by apiVersion and kind: the model that types each one.
MODELS = {
    ("v1", "PersistentVolumeClaim"): "V1PersistentVolumeClaim",
    ("batch/v1", "Job"): "V1Job",
}
PRIMITIVES = {"str": str, "int": int, "bool": bool, "float": (int, float)}


def check_fields(value, type_name, where):
    """Fails on any field that the type does not have, or a value not of its field's type."""
    if type_name.startswith("list["):
        assert isinstance(value, list), f"{where}: a list, not {value!r}"
        for i, item in enumerate(value):
            check_fields(item, type_name[5:-1], f"{where}[{i}]")
    elif type_name.startswith("dict("):
        assert isinstance(value, dict), f"{where}: a mapping, not {value!r}"
        item_type = type_name[len("dict(str, "):-1]
        for key, item in value.items():
            assert isinstance(key, str), f"{where}: key {key!r}"
            check_fields(item, item_type, f"{where}.{key}")
    elif type_name == "object":
        pass  # int-or-string and free-form values
    elif type_name in PRIMITIVES:
        kind = PRIMITIVES[type_name]
        ok = isinstance(value, kind) and not (type_name != "bool" and isinstance(value, bool))
        assert ok, f"{where}: a {type_name}, not {value!r}"
    else:
        model = getattr(client, type_name)
        assert isinstance(value, dict), f"{where}: a {type_name} mapping, not {value!r}"
        by_name = {name: attr for attr, name in model.attribute_map.items()}
        for key, item in value.items():
            assert key in by_name, f"{where}: {type_name} has no field {key!r}"
            check_fields(item, model.openapi_types[by_name[key]], f"{where}.{key}")


class Body:
    """A parsed JSON text, as the client's deserializer takes a response."""

    def __init__(self, obj):
        self.data = json.dumps(obj)


def check_object(obj):
    """The object's model, after checking every field of obj against it."""
    key = (obj.get("apiVersion"), obj.get("kind"))
    assert key in MODELS, f"an object the example does not use: {key}"
    name = obj.get("metadata", {}).get("name")
    check_fields(obj, MODELS[key], f"{key[1]} {name}")
    # The required fields: the client's models refuse to be built without them.
    return client.ApiClient().deserialize(Body(obj), MODELS[key])


def test_check_fields_catches_faults():
    """The checks themselves: a misspelt or misplaced field, a wrong type, a missing image."""
    good = {"apiVersion": "batch/v1", "kind": "Job", "metadata": {"name": "j"},
            "spec": {"template": {"spec": {"containers": [{"name": "c", "image": "i"}]}}}}
    check_object(good)
    faults = [("spec", "spce"), ("containers", "container"), ("image", "images")]
    for right, wrong in faults:
        bad = json.loads(json.dumps(good).replace(f'"{right}"', f'"{wrong}"', 1))
        try:
            check_object(bad)
        except (AssertionError, ValueError):
            continue
        raise AssertionError(f"{right!r} spelt {wrong!r} passed")
    for path, value in [(("spec", "template", "spec", "containers"), {"name": "c"}),
                        (("spec", "completions"), "10"),
                        # A pod's field in a container's security context.
                        (("spec", "template", "spec", "containers", 0, "securityContext"),
                         {"fsGroup": 65534}),
                        (("spec", "template", "spec", "containers", 0, "image"), None)]:
        bad = json.loads(json.dumps(good))
        place = bad
        for step in path[:-1]:
            place = place[step]
        place[path[-1]] = value
        try:
            check_object(bad)
        except (AssertionError, ValueError):
            continue
        raise AssertionError(f"{path} = {value!r} passed")


def image_user(containerfile):
    """The numeric user and group the image runs as (its last USER)."""
    with open(containerfile, encoding="utf-8") as f:
        users = re.findall(r"^USER\s+(\d+):(\d+)\s*$", f.read(), re.M)
    assert users, "the image names its user by number, which runAsNonRoot can check"
    return tuple(int(n) for n in users[-1])


def check_pod(pod, claim, user):
    """What every pod of the example needs: to run as the image's user, able to write the
    shared volume, with the image that was built here and loaded onto the nodes."""
    assert pod["restartPolicy"] == "Never"
    sec = pod["securityContext"]
    assert (sec["runAsUser"], sec["runAsGroup"]) == user, sec
    assert sec["runAsNonRoot"] is True and sec["fsGroup"] == user[1], sec
    volumes = {v["name"]: v for v in pod["volumes"]}
    claims = {n: v["persistentVolumeClaim"]["claimName"] for n, v in volumes.items()}
    assert set(claims.values()) == {claim}, claims
    for c in pod.get("initContainers", []) + pod["containers"]:
        assert c["image"] == "vostrel-sim:latest", c["image"]
        assert c["imagePullPolicy"] == "Never", "a locally built image is never pulled"
        assert c["securityContext"]["allowPrivilegeEscalation"] is False
        res = c["resources"]
        assert set(res["limits"]) == {"cpu", "memory"}, res
        mounts = {m["name"]: m["mountPath"] for m in c["volumeMounts"]}
        assert set(mounts) <= set(volumes), mounts
        assert c["workingDir"] in mounts.values(), f"{c['name']} works on the shared volume"
        command = c["command"]
        assert command[:2] == ["sh", "-c"] and len(command) == 3, command


def run(script, cwd, env, **extra):
    return subprocess.run(["sh", "-c", script], cwd=cwd, capture_output=True,
                          env=dict(env, **extra))


def main(sim, manifest, containerfile):
    test_check_fields_catches_faults()
    sim = os.path.abspath(sim)
    with open(manifest, encoding="utf-8") as f:
        objects = [o for o in yaml.safe_load_all(f) if o is not None]
    for obj in objects:
        check_object(obj)
    named = {(o["kind"], o["metadata"]["name"]): o for o in objects}
    assert len(named) == len(objects) == 3, sorted(named)
    user = image_user(containerfile)

    claim = named[("PersistentVolumeClaim", "vostrel-results")]["spec"]
    assert claim["accessModes"] == ["ReadWriteMany"], "pods on many nodes share the volume"
    assert "storageClassName" not in claim, "the cluster's default storage class"
    assert claim["resources"]["requests"]["storage"]

    shards = named[("Job", "vostrel-shards")]["spec"]
    assert shards["completionMode"] == "Indexed"
    completions = shards["completions"]
    assert 1 <= completions <= 100 and shards["parallelism"] <= completions
    shard_pod = shards["template"]["spec"]
    check_pod(shard_pod, "vostrel-results", user)
    (shard,) = shard_pod["containers"]
    res = shard["resources"]
    # A CPU request and a limit, equal, so that the pod gets whole CPUs.
    assert res["requests"]["cpu"] == res["limits"]["cpu"], res
    shard_script = shard["command"][2]
    words = shlex.split(shard_script)
    assert words[0] == "vostrel-sim"
    assert f'"$JOB_COMPLETION_INDEX/{completions}"' in shard_script, "the shares are the completions"

    merge_job = named[("Job", "vostrel-merge")]["spec"]
    assert "completions" not in merge_job and "parallelism" not in merge_job, "one merge"
    assert merge_job["activeDeadlineSeconds"] > 0, "a merge whose shards failed gives up"
    merge_pod = merge_job["template"]["spec"]
    check_pod(merge_pod, "vostrel-results", user)
    (wait,) = merge_pod["initContainers"]
    (merge,) = merge_pod["containers"]
    assert wait["volumeMounts"] == merge["volumeMounts"] == shard["volumeMounts"]
    assert wait["workingDir"] == merge["workingDir"] == shard["workingDir"]

    env = dict(os.environ)
    with tempfile.TemporaryDirectory(prefix="vostrel-k8s-") as scratch:
        volume = os.path.join(scratch, "volume")
        tools = os.path.join(scratch, "bin")
        os.mkdir(volume)
        os.mkdir(tools)
        # The wait's pause: each one counted, and the last shard finishes during the first.
        last = completions - 1
        with open(os.path.join(tools, "sleep"), "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\necho >> \"$SLEPT\"\n"
                    f"[ -e part-{last}.json ] || JOB_COMPLETION_INDEX={last} "
                    f"sh -c {shlex.quote(shard_script)}\n")
        os.chmod(os.path.join(tools, "sleep"), stat.S_IRWXU)
        env["PATH"] = os.pathsep.join([tools, os.path.dirname(sim), env.get("PATH", "")])
        slept = os.path.join(scratch, "slept")
        env["SLEPT"] = slept

        for k in range(completions - 1):
            r = run(shard_script, volume, env, JOB_COMPLETION_INDEX=str(k))
            assert r.returncode == 0 and r.stdout == b"" and r.stderr == b"", (k, r)
        r = run(wait["command"][2], volume, env)
        assert r.returncode == 0, r
        assert os.path.exists(slept), "the wait waits for a missing part"
        with open(slept, encoding="utf-8") as f:
            assert f.read() == "\n", "the wait waits once, for the one part missing"
        parts = sorted(os.listdir(volume))
        assert parts == sorted(f"part-{k}.json" for k in range(completions)), parts
        os.remove(slept)
        r = run(wait["command"][2], volume, env)
        assert r.returncode == 0 and not os.path.exists(slept), "every part there: no wait"

        merged = run(merge["command"][2], volume, env)
        assert merged.returncode == 0 and merged.stderr == b"", merged
        with open(os.path.join(volume, "result.json"), "rb") as f:
            result = f.read()
        assert sorted(os.listdir(volume)) == sorted(parts + ["result.json"])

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
    assert result == whole.stdout, (result, whole.stdout)
    summary = subprocess.run(one, capture_output=True)
    assert merged.stdout == summary.stdout, "the merge's log holds the run's summary"
    print(f"{completions} shares merged to the run on one machine")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3])
