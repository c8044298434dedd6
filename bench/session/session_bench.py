#!/usr/bin/env python3
"""Whole-program benchmarks of kal-session, each as a ratio against a baseline of the same run.

  a) recorder throughput on realistic runner output (kal-fake-runner's "flood" mix: per 40
     lines 31 plain, 5 warning and 4 tagged) against the same bytes piped into `cat > /dev/null`,
     kal-session's CPU per MB, and its CPU share while the runner prints 1 MB/s;
  b) kal-session's CPU while the runner is silent;
  c) kal-session's peak resident memory for that output volume;
  d) exporting a full session (`kal-session --export`) against `zip -0 -X` of the same files.

kal-session's own CPU time is read with `perf stat --no-inherit` (the runner is not counted);
without perf the script falls back to /proc/<pid>/stat polling, which misses the last tenth of
a second. Peak memory is VmHWM read from /proc/<pid>/status while it runs.

Usage: bench/session/session_bench.py <build dir> [--mb 200] [--idle-seconds 60] [--paced-seconds 20]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def make_session(root):
    sid = "20250301-142233-042-9f3a01bc"
    folder = os.path.join(root, "sessions", sid)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "session.json"), "w") as f:
        json.dump({"schema": 1, "id": sid, "state": "prepared", "settings": {}}, f)
    return folder


def run_session(bin_dir, root, script, perf):
    """Runs kal-session with the stand-in runner; returns (wall s, own cpu s, peak rss KiB, folder,
    steady share): the share of one core it used from its third second to two seconds before its
    end, without the start-up (machine facts, fingerprint) and the closing summary."""
    shutil.rmtree(os.path.join(root, "sessions"), ignore_errors=True)
    folder = make_session(root)
    env = dict(os.environ, FAKE_RUNNER_COMMANDS=script)
    args = [os.path.join(bin_dir, "kal-session"), folder, os.path.join(bin_dir, "kal-fake-runner"),
            os.path.join(root, "game.elf"), root]
    stat_file = os.path.join(root, "perf.csv")
    if perf:
        args = ["perf", "stat", "--no-inherit", "-x", ",", "-e", "task-clock", "-o", stat_file] + args
    start = time.monotonic()
    process = subprocess.Popen(args, env=env)
    session_pid = None
    peak = 0
    cpu_polled = 0.0
    samples = []
    ticks = os.sysconf("SC_CLK_TCK")
    while process.poll() is None:
        if session_pid is None:
            session_pid = find_session_pid(process.pid, perf)
        if session_pid:
            try:
                with open(f"/proc/{session_pid}/status") as f:
                    for line in f:
                        if line.startswith("VmHWM:"):
                            peak = max(peak, int(line.split()[1]))
                with open(f"/proc/{session_pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                    cpu_polled = (int(fields[11]) + int(fields[12])) / ticks
                    samples.append((time.monotonic() - start, cpu_polled))
            except (OSError, IndexError, ValueError):
                pass
        time.sleep(0.05)
    wall = time.monotonic() - start
    cpu = cpu_polled
    if perf:
        with open(stat_file) as f:
            for line in f:
                parts = line.strip().split(",")
                if len(parts) > 2 and parts[2] == "task-clock":
                    cpu = float(parts[0]) / 1000.0
    window = [(t, c) for t, c in samples if 3.0 <= t <= wall - 2.0]
    steady = (window[-1][1] - window[0][1]) / (window[-1][0] - window[0][0]) if len(window) > 1 and window[-1][0] > window[0][0] else float("nan")
    return wall, cpu, peak, folder, steady


def find_session_pid(pid, perf):
    if not perf:
        return pid
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            children = f.read().split()
        return int(children[0]) if children else None
    except OSError:
        return None


def median_time(command, runs=5, **kwargs):
    times = []
    for _ in range(runs):
        start = time.monotonic()
        subprocess.run(command, check=True, **kwargs)
        times.append(time.monotonic() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--mb", type=int, default=200)
    parser.add_argument("--idle-seconds", type=int, default=60)
    parser.add_argument("--paced-seconds", type=int, default=20)
    options = parser.parse_args()
    bin_dir = os.path.join(os.path.abspath(options.build), "bin")
    runner = os.path.join(bin_dir, "kal-fake-runner")
    perf = shutil.which("perf") is not None and subprocess.run(
        ["perf", "stat", "-e", "task-clock", "true"], capture_output=True).returncode == 0
    print(f"CPU time from: {'perf stat --no-inherit' if perf else '/proc polling'}")

    with tempfile.TemporaryDirectory(prefix="kal-session-bench-") as root:
        output = os.path.join(root, "runner-output.txt")
        with open(output, "wb") as f:
            subprocess.run([runner, "game.elf"], env=dict(os.environ, FAKE_RUNNER_COMMANDS=f"flood {options.mb} 0"),
                           stdout=f, check=True)
        size_mb = os.path.getsize(output) / 1e6
        print(f"runner output: {size_mb:.1f} MB, {sum(1 for _ in open(output, 'rb'))} lines")

        # a) throughput against the same bytes piped into cat.
        cat_env = dict(os.environ, FAKE_RUNNER_COMMANDS=f"cat {output}")
        baseline = median_time(["sh", "-c", f"'{runner}' game.elf | cat > /dev/null"], runs=3, env=cat_env)
        results = [run_session(bin_dir, root, f"cat {output}", perf) for _ in range(3)]
        wall = statistics.median(r[0] for r in results)
        cpu = statistics.median(r[1] for r in results)
        peak = max(r[2] for r in results)
        print(f"(a) pipe into cat: {baseline:.2f} s ({size_mb / baseline:.0f} MB/s); "
              f"kal-session: {wall:.2f} s ({size_mb / wall:.0f} MB/s); ratio {wall / baseline:.1f}x")
        print(f"(a) kal-session CPU: {cpu:.2f} s = {1000 * cpu / size_mb:.1f} ms per MB")
        print(f"(c) kal-session peak resident memory over {size_mb:.0f} MB: {peak / 1024:.1f} MiB")
        full_session = results[-1][3]
        keep = os.path.join(root, "full-session")
        shutil.copytree(full_session, keep)

        paced = run_session(bin_dir, root, f"flood {options.paced_seconds} 1", perf)
        print(f"(a) runner printing 1 MB/s for {paced[0]:.1f} s: kal-session CPU {paced[1]:.3f} s = "
              f"{100 * paced[1] / paced[0]:.2f} % of one core with start-up and summary; "
              f"steady {100 * paced[4]:.2f} % (aim < 2 %)")

        # b) a silent runner.
        idle = run_session(bin_dir, root, f"sleep {options.idle_seconds * 1000}", perf)
        print(f"(b) silent runner for {idle[0]:.1f} s: kal-session CPU {idle[1]:.3f} s = "
              f"{100 * idle[1] / idle[0]:.3f} % of one core with start-up and summary; "
              f"steady {100 * idle[4]:.3f} % (aim < 0.1 %); peak {idle[2] / 1024:.1f} MiB")

        # d) export of the full session against zip -0 -X of the same files.
        files = [name for name in ["session.json", "startup.log", "runtime.log", "runtime.1.log",
                                   "runtime.2.log", "metrics.jsonl", "events.jsonl", "summary.json",
                                   "RESUMO.txt"] if os.path.exists(os.path.join(keep, name))]
        total = sum(os.path.getsize(os.path.join(keep, name)) for name in files) / 1048576
        destination = os.path.join(root, "export.zip")

        def export():
            if os.path.exists(destination):
                os.remove(destination)
            subprocess.run([os.path.join(bin_dir, "kal-session"), "--export", keep, destination], check=True)

        export_times = []
        for _ in range(5):
            start = time.monotonic()
            export()
            export_times.append(time.monotonic() - start)
        zip_out = os.path.join(root, "zip0.zip")

        def zip0():
            if os.path.exists(zip_out):
                os.remove(zip_out)
            subprocess.run(["zip", "-0", "-X", "-q", zip_out] + files, cwd=keep, check=True)

        zip_times = []
        for _ in range(5):
            start = time.monotonic()
            zip0()
            zip_times.append(time.monotonic() - start)
        exported = statistics.median(export_times)
        zipped = statistics.median(zip_times)
        print(f"(d) full session ({total:.1f} MiB in {len(files)} files): kal-session --export "
              f"{exported * 1000:.0f} ms (summary included) vs zip -0 -X {zipped * 1000:.0f} ms; "
              f"ratio {exported / zipped:.2f}x")


if __name__ == "__main__":
    sys.exit(main())
