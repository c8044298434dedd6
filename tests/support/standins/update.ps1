#!/usr/bin/env python3
# Stand-in for the checkout's tools/pipeline/update.ps1, run by the stand-in pwsh.
#   -Check: prints a progress line, then the newest release as one JSON object on the last line.
#   -Apply -Url u -Sha256 s -Version v -WaitPid p: waits for process p to end, then records
#           the update in data/update-applied.json (a real script would replace the launcher),
#           and appends it to data/update-applies.jsonl (one line per apply).
# Behaviour is chosen in <checkout>/tools/standin.json (or KAL_STANDIN_CONFIG), object "update":
#   release     the object printed by -Check (default: the launcher's own version, no package)
#   output      raw text printed by -Check instead; exit  its exit code (default 0)
import json
import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def load_config():
    path = os.environ.get("KAL_STANDIN_CONFIG") or os.path.join(ROOT, "tools", "standin.json")
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f).get("update", {})
    except (OSError, ValueError):
        return {}


def option(argv, name):
    return argv[argv.index(name) + 1] if name in argv and argv.index(name) + 1 < len(argv) else ""


def main():
    argv = sys.argv[1:]
    config = load_config()
    if "-Check" in argv:
        if "output" in config:
            sys.stdout.write(config["output"])
        else:
            release = config.get("release", {"version": "0.6.1", "url": "", "sha256": "",
                                             "page": "https://example.org/kal-native-pc/releases"})
            print("Checking the published releases...")
            print(json.dumps(release))
        sys.stdout.flush()
        return int(config.get("exit", 0))
    if "-Apply" in argv:
        pid = int(option(argv, "-WaitPid") or 0)
        waited = False
        for _ in range(3000):
            if pid <= 0 or not os.path.exists("/proc/%d" % pid):
                waited = True
                break
            with open("/proc/%d/stat" % pid) as f:
                if f.read().rsplit(")", 1)[-1].split()[0] == "Z":
                    waited = True
                    break
            time.sleep(0.01)
        record = {"url": option(argv, "-Url"), "sha256": option(argv, "-Sha256"),
                  "version": option(argv, "-Version"), "waitPid": pid, "waited": waited,
                  "cwd": os.getcwd()}
        os.makedirs(os.path.join(ROOT, "data"), exist_ok=True)
        with open(os.path.join(ROOT, "data", "update-applied.json"), "w", encoding="utf-8") as f:
            json.dump(record, f)
        with open(os.path.join(ROOT, "data", "update-applies.jsonl"), "a", encoding="utf-8") as f:
            f.write(json.dumps(record) + "\n")
        return 0 if waited else 1
    print("update.ps1: -Check or -Apply expected", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
