#!/usr/bin/env python3
# Stand-in for the checkout's pipeline script tools/pipeline/build.ps1, run by the stand-in
# pwsh. It takes the pipeline's command line (-Game -Stages -Discs -Xdelta -Config -Toolchain
# -Ltcg), prints the line protocol ("=== step ===", "@@progress done total", "@@status text",
# other lines as log) for each stage in order and leaves the files each stage leaves in a real
# checkout, so the launcher finds tools, runtime, discs, a build and its runner afterwards.
#
# Behaviour is chosen in <checkout>/tools/standin.json (or the file named by
# KAL_STANDIN_CONFIG), object "build":
#   pace        seconds between lines (default 0.12; KAL_STANDIN_PACE overrides)
#   failStage   stage at which the run fails; exit   its exit code (default 1)
#   feed        [[text, pause ms], ...]: write exactly these chunks, then exit with "exit"
#   spawn       true: start a child that starts a grandchild, write their process ids to
#               tools/pipeline/spawned.json and wait to be killed
#   deleteSelf  true: delete this script while running, then fail with "exit"
#   catFile     path: copy that file to standard output and exit 0
# Every run records its arguments and working folder in tools/pipeline/last-run.json.
import json
import os
import shutil
import struct
import subprocess
import sys
import time

SCRIPT = os.path.abspath(__file__)
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(SCRIPT)))
GAME_FOLD = 0x5A3C96E1  # word fold of the supported disc's executable (see Lanzador)


def load_config():
    path = os.environ.get("KAL_STANDIN_CONFIG") or os.path.join(ROOT, "tools", "standin.json")
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f).get("build", {})
    except (OSError, ValueError):
        return {}


def parse_args(argv):
    args = {"Game": "kal1", "Stages": "", "Discs": "", "Xdelta": "", "Config": "Release",
            "Toolchain": "clang", "Ltcg": False}
    i = 0
    while i < len(argv):
        name = argv[i].lstrip("-")
        if name == "Ltcg":
            args["Ltcg"] = True
            i += 1
        elif name in args and i + 1 < len(argv):
            args[name] = argv[i + 1]
            i += 2
        else:
            print("build.ps1: unknown argument %s" % argv[i], file=sys.stderr)
            sys.exit(2)
    return args


CONFIG = load_config()
PACE = float(os.environ.get("KAL_STANDIN_PACE", CONFIG.get("pace", 0.12)))


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()
    if PACE > 0:
        time.sleep(PACE)


def write(path, data, executable=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(path, mode) as f:
        f.write(data)
    if executable:
        os.chmod(path, 0o755)


def read_text(relative):
    try:
        with open(os.path.join(ROOT, relative), encoding="utf-8") as f:
            return f.read().strip()
    except OSError:
        return ""


def build_dir():
    root = read_text("data/build-root.txt").replace("\\", "/")
    if not root:
        root = os.path.join(os.path.expanduser("~"), "kal-build")
    return root if read_text("data/toolchain.txt") == "msvc" else root + "-clang"


def valid_elf(size=4096):
    data = bytearray(size)
    data[0:7] = b"\x7fELF\x02\x01\x01"
    fold = 0
    for i in range(0, size - 4, 4):
        fold ^= struct.unpack_from("<I", data, i)[0]
    struct.pack_into("<I", data, size - 4, fold ^ GAME_FOLD)
    return bytes(data)


def disc_header(path):
    """The small JSON description at the start of a stand-in disc image, if there is one."""
    try:
        with open(path, "rb") as f:
            head = f.read(2048).split(b"\0", 1)[0]
        return json.loads(head.decode("utf-8"))
    except (OSError, ValueError, UnicodeDecodeError):
        return {}


LANGUAGES = {"en": "English", "pt-BR": "Português (Brasil)", "es": "Español", "fr": "Français",
             "de": "Deutsch", "it": "Italiano"}


def disc_language(path):
    header = disc_header(path)
    if header.get("language") in LANGUAGES:
        return header["language"]
    name = os.path.basename(path).lower()
    for code, hint in (("pt-BR", "(pt"), ("es", "(es"), ("fr", "(fr"), ("de", "(de"), ("it", "(it")):
        if hint in name:
            return code
    return "en"


def steps(stage, count):
    for i in range(count + 1):
        say("@@progress %d %d" % (i, count))
        if i < count:
            say("  %s: item %d of %d" % (stage, i + 1, count))


class Failed(Exception):
    pass


def stage_tools(args):
    say("=== build tools ===")
    manifest = os.path.join(ROOT, "tools", "pipeline", "toolchains.json")
    try:
        with open(manifest, encoding="utf-8") as f:
            tools = json.load(f).get("tools", {})
    except (OSError, ValueError):
        tools = {}
    names = list(tools)
    for i, name in enumerate(names):
        say("@@status downloading %s" % name)
        entry = tools[name]
        write(os.path.join(ROOT, "data", "_tools", entry["dir"], entry["exe"]),
              "#!/bin/sh\necho %s stand-in\n" % name, executable=True)
        say("@@progress %d %d" % (i + 1, len(names) + 1))
    say("@@status downloading the portable Python")
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else shutil.which("python3")
    write(os.path.join(ROOT, "data", "_tools", "python", "bin", "python3"),
          '#!/bin/sh\nexec %s "$@"\n' % python, executable=True)
    say("@@progress %d %d" % (len(names) + 1, len(names) + 1))


def stage_verify(args):
    say("=== verify runtime and code generation ===")
    steps("verify", 3)


def stage_fetch(args):
    say("=== runtime sources (PS2Recomp) ===")
    steps("fetch", 4)
    write(os.path.join(ROOT, "engine", "runtime", "PS2Recomp", "CMakeLists.txt"),
          "cmake_minimum_required(VERSION 3.20)\nproject(PS2Recomp)\n")


def stage_discs(args):
    say("=== discs: preparing the game data ===")
    discs = [d for d in args["Discs"].split("|") if d]
    if not discs:
        say("no discs given; keeping the prepared discs")
        return
    path = os.path.join(ROOT, "data", args["Game"], "languages.json")
    try:
        with open(path, encoding="utf-8") as f:
            inventory = json.load(f)
    except (OSError, ValueError):
        inventory = {}
    languages = [e for e in inventory.get("languages", []) if isinstance(e, dict)]
    for i, disc in enumerate(discs):
        if not os.path.isfile(disc):
            say("ERROR: disc image not found: %s" % disc)
            raise Failed()
        language = disc_language(disc)
        say("@@status extracting %s" % os.path.basename(disc))
        folder = os.path.join(ROOT, "data", args["Game"], "discs", language)
        elf = os.path.join(folder, "SCUS_904.21").replace("\\", "/")
        write(elf, valid_elf())
        write(os.path.join(folder, ".disc_layout"), "SCUS_904.21\n")
        languages = [e for e in languages if e.get("language") != language]
        languages.append({"elf": elf, "language": language, "label": LANGUAGES[language],
                          "quality": "full", "disc": disc})
        inventory["recompile_elf"] = inventory.get("recompile_elf") or elf
        say("@@progress %d %d" % (i + 1, len(discs)))
    inventory["languages"] = languages
    write(path, json.dumps(inventory, indent=2, ensure_ascii=False))


def stage_vu1disc(args):
    say("=== VU1 microcode from the disc ===")
    steps("vu1disc", 3)
    write(os.path.join(ROOT, "data", args["Game"], "vu1_capture", "disc-report.json"),
          json.dumps({"complete": True, "files": 12, "blocks": 348}))


def write_cache(args, flags=""):
    folder = build_dir()
    home = os.path.join(ROOT, "engine", "runtime", "PS2Recomp").replace("\\", "/")
    write(os.path.join(folder, "CMakeCache.txt"),
          "# This is the CMakeCache file.\nCMAKE_BUILD_TYPE:STRING=%s\nCMAKE_CXX_FLAGS:STRING=%s\n"
          "CMAKE_HOME_DIRECTORY:INTERNAL=%s\n" % (args["Config"], flags, home))


def stage_configure(args):
    say("=== configure the build (%s, %s) ===" % (args["Config"], args["Toolchain"]))
    steps("configure", 2)
    write_cache(args)


def stage_recomp(args):
    say("=== recompile the executable ===")
    steps("recomp", 6)
    write(os.path.join(ROOT, "data", args["Game"], "recomp", "generated.cpp"), "// generated\n")


def stage_sync(args):
    say("=== generated code into the build ===")
    steps("sync", 2)
    write(os.path.join(build_dir(), "generated", "generated.cpp"), "// generated\n")


def place_runner():
    runner = os.path.join(build_dir(), "ve2rRuntime", "ps2EntryRunner")
    source = os.environ.get("KAL_STANDIN_RUNNER") or CONFIG.get("runner", "")
    os.makedirs(os.path.dirname(runner), exist_ok=True)
    if source and os.path.isfile(source):
        shutil.copyfile(source, runner)
        os.chmod(runner, 0o755)
    elif os.path.isfile(runner):
        os.utime(runner)  # a rebuild keeps the game that is already there (the demo's runner)
    else:
        write(runner, '#!/bin/sh\necho "ps2EntryRunner stand-in: $1"\nexit 0\n', executable=True)


def stage_build(args, title="build the game"):
    say("=== %s ===" % title)
    if not os.path.isfile(os.path.join(build_dir(), "CMakeCache.txt")):
        write_cache(args)
    steps("build", 8)
    place_runner()


def stage_native(args):
    say("=== native VU1 code ===")
    steps("native", 3)
    write(os.path.join(ROOT, "data", args["Game"], "native.stamp"), "%f\n" % time.time())
    stage_build(args, "rebuild")


def stage_optimize(args):
    say("=== record the game playing itself ===")
    steps("record", 4)
    stage_native(args)


def stage_tune(args):
    say("=== profile-guided optimisation: instrumented build ===")
    steps("pgo-build", 4)
    say("=== profile-guided optimisation: the game plays itself ===")
    steps("pgo-play", 4)
    say("=== native VU1 code ===")
    steps("native", 2)
    write(os.path.join(ROOT, "data", args["Game"], "native.stamp"), "%f\n" % time.time())
    say("=== rebuild with the profile ===")
    steps("pgo-rebuild", 4)
    write_cache(args, "-fprofile-instr-use=%s/default.profdata" % build_dir())
    place_runner()
    stale = os.path.join(ROOT, "data", "pgo-stale.txt")
    if os.path.exists(stale):
        os.remove(stale)


def stage_pgo(args):
    stage_tune(args)


def stage_xdelta(args):
    say("=== apply the ISO patch ===")
    base = [d for d in args["Discs"].split("|") if d]
    if not base or not args["Xdelta"]:
        say("ERROR: xdelta needs -Discs and -Xdelta")
        raise Failed()
    name = os.path.splitext(os.path.basename(args["Xdelta"].replace("\\", "/")))[0]
    steps("xdelta", 3)
    target = os.path.join(ROOT, "data", "mods", "isos", name + ".iso")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copyfile(base[0], target)


STAGES = {"tools": stage_tools, "verify": stage_verify, "fetch": stage_fetch, "discs": stage_discs,
          "vu1disc": stage_vu1disc, "configure": stage_configure, "recomp": stage_recomp,
          "sync": stage_sync, "build": stage_build, "optimize": stage_optimize, "tune": stage_tune,
          "pgo": stage_pgo, "native": stage_native, "xdelta": stage_xdelta}


def spawn_and_wait():
    marker = os.path.join(ROOT, "tools", "pipeline", "grandchild.pid")
    child = subprocess.Popen(["/bin/sh", "-c", 'sleep 600 & echo $! > "$1"; wait', "sh", marker])
    for _ in range(500):
        if os.path.exists(marker) and open(marker).read().strip():
            break
        time.sleep(0.01)
    grandchild = int(open(marker).read().strip())
    write(os.path.join(ROOT, "tools", "pipeline", "spawned.json"),
          json.dumps({"script": os.getpid(), "child": child.pid, "grandchild": grandchild}))
    say("@@status waiting for the child processes")
    time.sleep(600)
    return 1


def main():
    args = parse_args(sys.argv[1:])
    write(os.path.join(ROOT, "tools", "pipeline", "last-run.json"),
          json.dumps({"argv": sys.argv[1:], "cwd": os.getcwd(),
                      "pwsh": os.environ.get("KAL_STANDIN_PWSH_ARGV", "").split("\x1f")[:-1]}))
    exit_code = int(CONFIG.get("exit", 1))

    if "feed" in CONFIG:
        for text, pause in CONFIG["feed"]:
            sys.stdout.buffer.write(text.encode("utf-8"))
            sys.stdout.flush()
            time.sleep(pause / 1000.0)
        return int(CONFIG.get("exit", 0))
    if "catFile" in CONFIG:
        with open(CONFIG["catFile"], "rb") as f:
            shutil.copyfileobj(f, sys.stdout.buffer, 1 << 16)
        sys.stdout.flush()
        return 0
    if CONFIG.get("spawn"):
        return spawn_and_wait()
    if CONFIG.get("deleteSelf"):
        say("=== build tools ===")
        say("@@status the script is about to disappear")
        os.remove(SCRIPT)
        return exit_code

    stages = [s.strip() for s in args["Stages"].split(",") if s.strip()]
    total = len(stages)
    for index, stage in enumerate(stages):
        say("@@status stage %d of %d: %s" % (index + 1, total, stage))
        if stage == CONFIG.get("failStage"):
            say("ERROR: stage %s failed (stand-in)" % stage)
            return exit_code
        handler = STAGES.get(stage)
        if handler is None:
            say("ERROR: unknown stage %s" % stage)
            return 1
        try:
            handler(args)
        except Failed:
            return exit_code
    say("@@status done")
    say("All stages finished.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
