#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every JSON that vostrel-sim writes, checked against its schema in docs/schemas: traces and games
that pass through every kind of event, loaded texts and errors, Monte Carlo runs, sweeps, partial
results and merges. A schema that let through the old form of a value (a number as a string)
would fail here too."""

import copy
import json
import os
import random
import subprocess
import sys
import tempfile

import jsonschema


def run(sim, args, cwd, stdin=b""):
    r = subprocess.run([sim] + args, cwd=cwd, input=stdin, capture_output=True)
    assert r.returncode in (0, 1), (args, r.returncode, r.stderr)
    return r.stdout


def statistics_file(rows):
    """A statistics file of three count rows, each its row text as the file holds it."""
    out = b""
    for text in rows:
        out += len(text).to_bytes(4, "little") + bytes([len(text)]) + text
    return out


def main(sim, schema_dir):
    sim = os.path.abspath(sim)
    schemas = {}
    for name in ("trace", "game", "monte-carlo", "sweep", "partial", "fairness"):
        with open(os.path.join(schema_dir, name + ".schema.json"), encoding="utf-8") as f:
            schemas[name] = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schemas[name])
    assert sorted(os.listdir(schema_dir)) == sorted(n + ".schema.json" for n in schemas)

    checked = {name: 0 for name in schemas}

    def check(name, doc, what):
        errors = list(jsonschema.Draft202012Validator(schemas[name]).iter_errors(doc))
        assert not errors, (what, [e.message for e in errors[:3]])
        checked[name] += 1

    def refused(name, doc, what):
        assert not jsonschema.Draft202012Validator(schemas[name]).is_valid(doc), what

    with tempfile.TemporaryDirectory(prefix="vostrel-schemas-") as d:
        with open(os.path.join(d, "odd.rdat"), "wb") as f:
            f.write(statistics_file([b"x\r\n\r\n\xff\r\n\xc3\xa9\r\n1,5\r\n", b"", b"7\r\n"]))
        script = ("set repeats 1\nspin 7\nspin 8\nspin\nspin 0\nback\nback\nforward\n"
                  "set max-bet 40\nspin 1\nspin 1\nspin 1\nsave s.rdat\nreset\nload s.rdat\n"
                  "load missing.rdat\nload odd.rdat\nspin 7\nset low-high off\nspin 20\n")
        for extra in ([], ["--seed", "3"]):
            lines = run(sim, ["--script", "-", "--trace", "jsonl"] + extra, d,
                        script.encode()).decode().splitlines()
            assert len(lines) == script.count("\n")
            for i, line in enumerate(lines):
                check("trace", json.loads(line), f"trace line {i + 1}")
        kinds = {json.dumps(v) for line in lines for v in json.loads(line)["counts"]["chances"]}
        assert {"null", '{"hex": "ff"}', '"x"'} <= kinds, kinds  # every kind of cell was seen
        for args, stdin in (
            (["--numbers", "17, 0 32 5 19"], b""),
            (["--spins", "2000", "--seed", "4", "--max-bet", "80"], b""),
            (["--spins", "30"], b""),
            (["--numbers", "7 7 7 1 1 1 1", "--bankroll", "40", "--target", "30"], b""),
            (["--script", "-"], script.encode()),
        ):
            game = json.loads(run(sim, args + ["--json"], d, stdin))
            check("game", game, args)
        assert game["errors"], "a game with event errors was checked"
        for args in (["--numbers", "17, 0 32 5 19", "--fairness"],
                     ["--spins", "3700", "--seed", "1", "--fairness"]):
            game = json.loads(run(sim, args + ["--json"], d))
            check("game", game, args)
            check("fairness", game["fairness"], args)
        for args in (["--game", "4", "--spins", "100", "--seed", "3"],
                     ["--games", "20", "--game", "19", "--spins", "100", "--seed", "3"]):
            check("game", json.loads(run(sim, args + ["--json"], d)), args)
        check("fairness", json.loads(run(sim, ["--counts", "s.rdat", "--json"], d)), "--counts")
        mc = ["--games", "40", "--spins", "500", "--seed", "8"]
        for args in (mc, ["--games", "1", "--spins", "50", "--seed", "2"],
                     mc + ["--pairs", "none"], mc + ["--max-bet", "2", "--start-bet", "1"],
                     mc + ["--bankroll", "300", "--target", "200"],
                     mc + ["--repeats", "20", "--spins-per-hour", "40"]):
            check("monte-carlo", json.loads(run(sim, args + ["--json"], d)), args)
        for sweep in (["--sweep", "repeats=1..3"],
                      ["--sweep", "max-bet=40,320", "--sweep", "pairs=low-high;none"]):
            check("sweep", json.loads(run(sim, mc + sweep + ["--json"], d)), sweep)
        for k in range(3):
            run(sim, mc + ["--shard", f"{k}/3", "--partial", f"p{k}.json"], d)
            with open(os.path.join(d, f"p{k}.json"), encoding="utf-8") as f:
                check("partial", json.load(f), k)
        check("partial", json.loads(run(sim, mc + ["--partial", "-"], d)), "--partial -")
        # A sweep's shard: one partial result for each combination, one after the other.
        text = run(sim, mc + ["--sweep", "repeats=2,3", "--sweep", "bankroll=100,400",
                              "--shard", "1/2", "--partial", "-"], d).decode()
        decoder, at, objects = json.JSONDecoder(), 0, 0
        while at < len(text):
            obj, at = decoder.raw_decode(text, at)
            check("partial", obj, f"sweep shard, object {objects}")
            objects += 1
            while at < len(text) and text[at].isspace():
                at += 1
        if objects != 4:
            raise SystemExit(f"a sweep shard of 4 combinations held {objects} objects")
        merged = json.loads(run(sim, ["--merge", "p0.json", "p1.json", "p2.json", "--json"], d))
        check("monte-carlo", merged, "--merge")

        # Random settings and options of every mode, the same on every run (a fixed seed).
        rng = random.Random(2027)
        pair_names = ["low-high", "even-odd", "red-black"]

        def settings():
            out = []
            if rng.random() < 0.6:
                out += ["--start-bet", str(rng.choice([1, 5, 10, 37, 100]))]
            if rng.random() < 0.6:
                out += ["--max-bet", str(rng.choice([2, 40, 320, 2000, 32760]))]
            if rng.random() < 0.6:
                out += ["--repeats", str(rng.randint(1, 20))]
            if rng.random() < 0.4:
                chosen = [n for n in pair_names if rng.random() < 0.5]
                out += ["--pairs", ",".join(chosen) if chosen else "none"]
            if rng.random() < 0.4:
                out += ["--bankroll", str(rng.choice([1, 50, 1000, 10**12]))]
            if rng.random() < 0.3:
                out += ["--target", str(rng.choice([1, 30, 500]))]
            return out

        for i in range(60):
            seed = ["--seed", str(rng.choice([0, 1, 77, 2**53 + 1, 2**64 - 1]))]
            kind = rng.choice(["numbers", "spins", "game", "monte-carlo", "sweep", "merge"])
            extra = settings()
            if kind == "numbers":
                numbers = " ".join(str(rng.randint(0, 36)) for _ in range(rng.randint(1, 300)))
                args = ["--numbers", numbers] + extra + (["--fairness"] if rng.random() < 0.5 else [])
                check("game", json.loads(run(sim, args + ["--json"], d)), args[2:])
            elif kind == "spins":
                args = ["--spins", str(rng.randint(1, 2000))] + seed + extra
                args += ["--fairness"] if rng.random() < 0.5 else []
                check("game", json.loads(run(sim, args + ["--json"], d)), args)
            elif kind == "game":
                args = ["--game", str(rng.randint(0, 9)), "--games", "10", "--spins",
                        str(rng.randint(1, 500))] + seed + extra
                check("game", json.loads(run(sim, args + ["--json"], d)), args)
            elif kind == "monte-carlo":
                args = ["--games", str(rng.randint(1, 60)), "--spins",
                        str(rng.randint(1, 400))] + seed + extra
                check("monte-carlo", json.loads(run(sim, args + ["--json"], d)), args)
            else:
                # Swept: a setting that is not fixed above, or a limit.
                values = {"repeats": "2,9", "max-bet": "40,320", "start-bet": "1,10",
                          "pairs": "none;low-high,red-black", "bankroll": "100,900",
                          "target": "20,300"}
                free = [n for n in values if "--" + n not in extra]
                if not free:
                    extra = []
                    free = list(values)
                axis = rng.choice(free)
                values = values[axis]
                args = ["--games", str(rng.randint(2, 40)), "--spins",
                        str(rng.randint(1, 300))] + seed + extra + ["--sweep", f"{axis}={values}"]
                if kind == "sweep":
                    check("sweep", json.loads(run(sim, args + ["--json"], d)), args)
                else:
                    files = []
                    for k in range(2):
                        files.append(f"r{i}-{k}.json")
                        run(sim, args + ["--shard", f"{k}/2", "--partial", files[-1]], d)
                    check("sweep", json.loads(run(sim, ["--merge"] + files + ["--json"], d)), args)
        # The fairness of a game is the fairness figures' own schema, not a copy that drifts.
        fairness = {k: v for k, v in schemas["fairness"].items() if k in
                    ("type", "properties", "required", "additionalProperties")}
        assert schemas["game"]["properties"]["fairness"] == fairness, "two fairness schemas"

        # The schemas hold the values to their types: the old quoted numbers are refused.
        record = json.loads(lines[-1])
        for path in (("rounds",), ("martingale", "actual_win"), ("board", 0, 0)):
            bad = copy.deepcopy(record)
            at = bad
            for key in path[:-1]:
                at = at[key]
            at[path[-1]] = "5"
            refused("trace", bad, path)
        bad = copy.deepcopy(record)
        bad["counts"]["numbers"].append(0)
        refused("trace", bad, "38 numbers")
        bad = copy.deepcopy(merged)
        bad["martingale"]["new_figure"] = 1
        refused("monte-carlo", bad, "an undocumented key")
        # A share outside 0..1, a loss per hour without its pace and a curve's point without its
        # interval are refused.
        for change in (lambda b: b["martingale"]["headline"]["ahead"].update(share=1.5),
                       lambda b: b["flat"]["headline"].update(loss_per_hour=b["flat"]["headline"]["mean_loss"]),
                       lambda b: b["martingale"]["survival"]["first_breakdown"]["share_without_after"].append([5, 0.5])):
            bad = copy.deepcopy(merged)
            change(bad)
            refused("monte-carlo", bad, "a malformed headline or curve")
    print(", ".join(f"{n}: {c}" for n, c in checked.items()))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
