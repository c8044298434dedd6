#!/usr/bin/env python3
# Stand-in for the checkout's disc identifier tools/disc/identify.py, run with "python -I".
# Prints one JSON array with a record per image path (path, label, compatible, problems,
# reason_code, region, elf_crc, text_sha1) and diagnostic lines on standard error.
#
# A stand-in disc image may start with a small JSON object (ended by a NUL byte or the end of
# the file) that describes it: label, region, elf_crc, text_sha1, compatible, reason_code,
# problems, language. Any other file is read for a disc executable name and fingerprinted.
# <checkout>/tools/standin.json (or KAL_STANDIN_CONFIG), object "identify":
#   output  raw text printed instead of the records; exit  the exit code (default 0)
#   delay   milliseconds to wait before answering
import hashlib
import json
import os
import sys
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXECUTABLES = {b"SCUS_904.21": "NTSC-U", b"SLES_": "PAL", b"SLPS_": "NTSC-J"}


def load_config():
    path = os.environ.get("KAL_STANDIN_CONFIG") or os.path.join(ROOT, "tools", "standin.json")
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f).get("identify", {})
    except (OSError, ValueError):
        return {}


def header(data):
    try:
        value = json.loads(data[:2048].split(b"\0", 1)[0].decode("utf-8"))
        return value if isinstance(value, dict) else None
    except (ValueError, UnicodeDecodeError):
        return None


def identify(path):
    label = os.path.splitext(os.path.basename(path))[0]
    if not os.path.isfile(path):
        return {"path": path, "label": label, "compatible": False,
                "problems": ["the file does not exist"], "reason_code": "missing_file"}
    with open(path, "rb") as f:
        data = f.read(1 << 20)
    described = header(data)
    if described is not None:
        supported = described.get("region") == "NTSC-U"
        record = {"label": label, "compatible": supported, "problems": [], "reason_code": ""}
        if not supported:
            record.update(problems=["this regional edition is not ported yet"],
                          reason_code="region_not_ported")
        record.update(described)
        record["path"] = path
        return record
    region = next((r for marker, r in EXECUTABLES.items() if marker in data), "")
    record = {"path": path, "label": label, "region": region,
              "elf_crc": "%08x" % zlib.crc32(data), "text_sha1": hashlib.sha1(data).hexdigest(),
              "compatible": False, "problems": [], "reason_code": ""}
    if not region:
        record.update(problems=["no game executable found on the disc"], reason_code="unknown_disc")
    elif "demo" in label.lower():
        record.update(problems=["demo discs cannot be installed"], reason_code="demo_excluded")
    elif region != "NTSC-U":
        record.update(problems=["this regional edition is not ported yet"],
                      reason_code="region_not_ported")
    else:
        record["compatible"] = True
    return record


def main():
    config = load_config()
    for path in sys.argv[1:]:
        print("identify: reading %s" % path, file=sys.stderr, flush=True)
    time.sleep(config.get("delay", 0) / 1000.0)
    if "output" in config:
        sys.stdout.write(config["output"])
        return int(config.get("exit", 0))
    print(json.dumps([identify(p) for p in sys.argv[1:]], indent=1, ensure_ascii=False))
    return int(config.get("exit", 0))


if __name__ == "__main__":
    sys.exit(main())
