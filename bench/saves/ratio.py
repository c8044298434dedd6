#!/usr/bin/env python3
"""Runs bench_saves with repetitions and prints the medians, the reader's ratio to a plain read
of the same card, and what the safety copy before a play costs against a durable write of the
same card (wall-clock time: the copy waits for the disk). Usage: ratio.py <bench_saves> [repetitions]"""
import json
import subprocess
import sys

exe = sys.argv[1]
reps = sys.argv[2] if len(sys.argv) > 2 else "15"
out = subprocess.run([exe, f"--benchmark_repetitions={reps}", "--benchmark_report_aggregates_only=true",
                      "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
rows = [b for b in json.loads(out)["benchmarks"] if b.get("aggregate_name") == "median"]
for b in rows:
    b["run_name"] = b["run_name"].split("/")[0]
for kind in ("real_time", "cpu_time"):
    medians = {b["run_name"]: b[kind] for b in rows}
    for name, ms in medians.items():
        print(f"{name}: median {kind} {ms:.3f} ms")
    print(f"read / plain read ({kind}): {medians['BM_ReadCard'] / medians['BM_PlainRead']:.2f}x")
rows = {b["run_name"]: b["real_time"] for b in rows}
base = rows.get("BM_DurableWrite")
for name in ("BM_SafetyCopySameAsNewest", "BM_SafetyCopyNewCard", "BM_SafetyCopySameAsOlder"):
    if base and name in rows:
        print(f"{name}: {rows[name]:.2f} ms added to PLAY = {rows[name] / base:.2f}x a durable write of the card")
