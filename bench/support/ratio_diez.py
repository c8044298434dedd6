#!/usr/bin/env python3
"""Runs a benchmark whose cases are named <name>/<items> (bench_inicio_jugada,
bench_pagina_partidas) and prints every figure as a ratio to its 10-item case.
Usage: ratio_diez.py <program> [benchmark filter]"""
import json
import subprocess
import sys

args = [sys.argv[1], "--benchmark_format=json"]
if len(sys.argv) > 2:
    args.append(f"--benchmark_filter={sys.argv[2]}")
out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
rows = {}
for b in json.loads(out)["benchmarks"]:
    name, items = b["run_name"].split("/")[0:2]
    rows.setdefault(name, {})[int(items)] = b["real_time"]
for name, by_items in rows.items():
    base = by_items.get(10)
    for items in sorted(by_items):
        ratio = f"{by_items[items] / base:.2f}x" if base else "-"
        print(f"{name} {items:>6} items: {by_items[items]:10.2f} ms  {ratio} the 10-item case")
