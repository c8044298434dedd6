"""Stand-in for the checkout's mod tool, tools/mods/kal_mods_cli.py.

Tests copy it into a test checkout. It keeps a small real state below data/mods:

  mods/<package>            installed packages: folders or .zip files holding mod.json
  profiles/<name>.json      {"enabled": [mod ids]} per profile ("launcher" always exists)
  state.json                {"activePlan": ..., "staging": ..., "profile": ...}
  hooks/plan.json, hooks/data-patches.tsv, hooks/vfs-overrides.tsv   written by "apply"
  staging/<plan id>/        the staged overrides (and "textures" for a texture pack)
  exports/<mod>.zip         written by "export"

mod.json keys: id, name, version, type ("texture-pack" marks a texture pack), priority,
description, author, homepage, capabilities, issues, warnings, valid (default true),
exclude (a text: the plan leaves the mod out with it), files ({path: content}: file
overrides), patches (list of objects), env ({name: text or {"value": text}}; the plan's
object form also names the mod: {"value": text, "mod": id}).

Every run appends its arguments as one JSON line to tools/mods/calls.jsonl. A test chooses
misbehaviour in tools/mods/standin-control.json, keyed by command:
  {"<command>": {"sleep": seconds, "waitFile": path, "stderr": text, "stdout": text, "exit": code}}
"sleep" waits first; "waitFile" (a path below the checkout) waits until that file exists, so a
test holds the tool in its run for as long as it likes; "stderr" is printed; when "stdout" or "exit" is given the command prints
that text and exits with that code (default 0) without doing its work. Besides:
  {"plan": {"extra": {...}}}            keys merged into every plan object (plan and apply)
  {"apply": {"planId": value}}          hooks/plan.json gets this plan id instead
  {"apply": {"noStaging": true}}        apply leaves no staged plan in state.json
  {"apply": {"pause": seconds}}         apply waits after writing the hooks and the staging
                                        folder, before state.json names the plan: a run
                                        stopped there leaves a half-staged plan behind
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import sys
import time
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
MODS_DIR = ROOT / "data" / "mods"
PACKAGES = MODS_DIR / "mods"
PROFILES = MODS_DIR / "profiles"
STATE = MODS_DIR / "state.json"
HOOKS = MODS_DIR / "hooks"
STAGING = MODS_DIR / "staging"
EXPORTS = MODS_DIR / "exports"
CONTROL = ROOT / "tools" / "mods" / "standin-control.json"
CALLS = ROOT / "tools" / "mods" / "calls.jsonl"
PROFILE_NAME = re.compile(r"\A[a-z0-9_-]{1,32}\Z")


class ToolError(Exception):
    pass


def out(value):
    sys.stdout.write(json.dumps(value, ensure_ascii=False, sort_keys=True) + "\n")


def read_json(path, default):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return default


def write_json(path, value):
    path.parent.mkdir(parents=True, exist_ok=True)
    tmp = path.with_name(path.name + ".tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False, indent=2, sort_keys=True)
    os.replace(tmp, path)


def control():
    value = read_json(CONTROL, {})
    return value if isinstance(value, dict) else {}


# --- installed packages -------------------------------------------------------------------

def read_manifest(package):
    if package.is_dir():
        manifest = package / "mod.json"
        if manifest.is_file():
            return read_json(manifest, None)
        return None
    try:
        with zipfile.ZipFile(package) as z:
            return json.loads(z.read("mod.json").decode("utf-8"))
    except (OSError, KeyError, ValueError, zipfile.BadZipFile):
        return None


def installed():
    """Installed mods by id, in package-name order; the first package of an id wins."""
    mods = {}
    if not PACKAGES.is_dir():
        return mods
    for package in sorted(PACKAGES.iterdir(), key=lambda p: p.name):
        if package.name.startswith(".") or package.name == "README.txt":
            continue
        if not package.is_dir() and package.suffix.lower() != ".zip":
            continue
        base = package.name if package.is_dir() else package.stem
        manifest = read_manifest(package)
        if not isinstance(manifest, dict):
            manifest = {
                "id": base,
                "valid": False,
                "issues": [{"severity": "error", "message": "mod.json is missing or unreadable",
                            "mod": base}],
            }
        mod_id = str(manifest.get("id") or base)
        if mod_id not in mods:
            mods[mod_id] = {"manifest": manifest, "package": package}
    return mods


# --- profiles -----------------------------------------------------------------------------

def profile_path(name):
    return PROFILES / (name + ".json")


def profile_exists(name):
    return name == "launcher" or profile_path(name).is_file()


def enabled_of(name):
    if not profile_exists(name):
        raise ToolError(f"profile '{name}' does not exist")
    value = read_json(profile_path(name), {})
    return list(value.get("enabled", [])) if isinstance(value, dict) else []


def set_enabled_of(name, ids):
    write_json(profile_path(name), {"enabled": ids})


def profile_list():
    names = {"launcher"}
    if PROFILES.is_dir():
        names.update(p.stem for p in PROFILES.glob("*.json"))
    return [{"name": n, "enabled": len(enabled_of(n))}
            for n in sorted(names, key=lambda n: (n != "launcher", n))]


# --- plans --------------------------------------------------------------------------------

def diag(severity, message, mod):
    return {"severity": severity, "message": message, "mod": mod}


def compute_plan(profile, elf, runner):
    mods = installed()
    enabled = enabled_of(profile)
    chosen = []
    excluded = []
    for mod_id in enabled:
        entry = mods.get(mod_id)
        if entry is None:
            excluded.append(diag("warning", f"{mod_id} is enabled but not installed", mod_id))
            continue
        manifest = entry["manifest"]
        if manifest.get("valid", True) is False:
            excluded.append(diag("warning", f"{mod_id} is not a valid mod and was left out", mod_id))
            continue
        if manifest.get("exclude"):
            excluded.append(diag("warning", str(manifest["exclude"]), mod_id))
            continue
        chosen.append((mod_id, manifest))
    chosen.sort(key=lambda m: (int(m[1].get("priority", 0)), m[0]))

    plan = {
        "mods": [], "excluded": excluded, "issues": [], "warnings": [], "conflicts": [],
        "requiresRebuild": False, "textures": {}, "patches": [], "vfs": {}, "env": {},
        "profile": profile, "selectedElf": elf, "selectedRunner": runner,
    }
    owners = {}
    for mod_id, manifest in chosen:
        plan["mods"].append({"id": mod_id, "version": manifest.get("version", "")})
        plan["issues"] += [dict(d, mod=d.get("mod", mod_id)) for d in manifest.get("issues", [])]
        plan["warnings"] += [dict(d, mod=d.get("mod", mod_id)) for d in manifest.get("warnings", [])]
        if "data_patch" in manifest.get("capabilities", []):
            plan["requiresRebuild"] = True
        if manifest.get("type") == "texture-pack":
            plan["textures"] = {"mod": mod_id}
        for patch in manifest.get("patches", []):
            plan["patches"].append(dict(patch, mod=mod_id))
        for path, content in sorted(manifest.get("files", {}).items()):
            if path in owners:
                plan["conflicts"].append(diag(
                    "warning", f"{owners[path]} and {mod_id} both replace {path}; {mod_id} wins", mod_id))
            owners[path] = mod_id
            plan["vfs"][path] = {"mod": mod_id, "content": content}
        for name, value in manifest.get("env", {}).items():
            # The object form names the mod that set the variable.
            plan["env"][name] = dict(value, mod=value.get("mod", mod_id)) if isinstance(value, dict) else value

    identity = json.dumps([profile, elf, runner, [m for _, m in chosen]], sort_keys=True)
    plan["planId"] = hashlib.sha256(identity.encode("utf-8")).hexdigest()[:16]
    extra = control().get("plan", {}).get("extra", {})
    plan.update(extra)
    return plan


def load_state():
    state = read_json(STATE, None)
    if not isinstance(state, dict):
        state = {"activePlan": None, "staging": "", "profile": ""}
    return state


def remove_staged():
    shutil.rmtree(HOOKS, ignore_errors=True)
    shutil.rmtree(STAGING, ignore_errors=True)


# --- commands -----------------------------------------------------------------------------

def cmd_list(a):
    enabled = set(enabled_of(a.profile))
    result = []
    for mod_id, entry in installed().items():
        m = entry["manifest"]
        result.append({
            "mod": mod_id,
            "name": m.get("name", mod_id),
            "version": m.get("version", ""),
            "type": m.get("type", "mod"),
            "priority": m.get("priority", 0),
            "description": m.get("description", ""),
            "author": m.get("author", ""),
            "homepage": m.get("homepage", ""),
            "valid": m.get("valid", True) is not False,
            "enabled": mod_id in enabled,
            "capabilities": m.get("capabilities", []),
            "issues": m.get("issues", []),
            "warnings": m.get("warnings", []),
            "package": str(entry["package"]),
        })
    out(result)


def cmd_status(a):
    state = load_state()
    stale = False
    active = state.get("activePlan")
    if isinstance(active, dict) and profile_exists(state.get("profile", "")):
        current = compute_plan(state["profile"], active.get("selectedElf", ""),
                               active.get("selectedRunner", ""))
        stale = current["planId"] != active.get("planId")
    out({"stale": stale, "state": state})


def cmd_profiles(a):
    if a.create:
        if not PROFILE_NAME.match(a.create):
            raise ToolError(f"invalid profile name '{a.create}'")
        if profile_exists(a.create):
            raise ToolError(f"profile '{a.create}' already exists")
        set_enabled_of(a.create, enabled_of(a.source) if a.source else [])
    elif a.delete:
        if a.delete == "launcher":
            raise ToolError("the launcher profile cannot be deleted")
        if not profile_path(a.delete).is_file():
            raise ToolError(f"profile '{a.delete}' does not exist")
        profile_path(a.delete).unlink()
    out(profile_list())


def cmd_enable(a, enable):
    mods = installed()
    enabled = enabled_of(a.profile)
    for key in a.keys:
        if key not in mods:
            raise ToolError(f"unknown mod '{key}'")
        if enable and mods[key]["manifest"].get("valid", True) is False:
            raise ToolError(f"mod '{key}' is not valid and cannot be enabled")
        if enable and key not in enabled:
            enabled.append(key)
        if not enable and key in enabled:
            enabled.remove(key)
    set_enabled_of(a.profile, enabled)


def cmd_plan(a):
    out(compute_plan(a.profile, a.selected_elf or "", a.selected_runner or ""))


def cmd_apply(a):
    plan = compute_plan(a.profile, a.selected_elf or "", a.selected_runner or "")
    errors = [d for d in plan["issues"] if d.get("severity") == "error"]
    if errors:
        raise ToolError("cannot apply: " + errors[0].get("message", ""))
    if not plan["mods"]:
        raise ToolError("no mods to apply")
    behaviour = control().get("apply", {})
    remove_staged()
    staging = STAGING / str(plan["planId"])
    for path, override in plan["vfs"].items():
        target = staging / "vfs" / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(str(override["content"]), encoding="utf-8")
    if plan["textures"]:
        (staging / "textures").mkdir(parents=True, exist_ok=True)
    staging.mkdir(parents=True, exist_ok=True)
    HOOKS.mkdir(parents=True, exist_ok=True)
    written = dict(plan)
    if "planId" in behaviour:
        written["planId"] = behaviour["planId"]
    write_json(HOOKS / "plan.json", written)
    with open(HOOKS / "data-patches.tsv", "w", encoding="utf-8") as f:
        for p in plan["patches"]:
            f.write("\t".join(str(p.get(k, "")) for k in ("mod", "file", "offset", "bytes")) + "\n")
    with open(HOOKS / "vfs-overrides.tsv", "w", encoding="utf-8") as f:
        for path in sorted(plan["vfs"]):
            f.write(f"{path}\t{staging / 'vfs' / path}\n")
    if behaviour.get("pause"):
        time.sleep(float(behaviour["pause"]))
    if behaviour.get("noStaging"):
        write_json(STATE, {"activePlan": None, "staging": "", "profile": ""})
        return
    write_json(STATE, {
        "activePlan": {"planId": plan["planId"], "selectedElf": plan["selectedElf"],
                       "selectedRunner": plan["selectedRunner"],
                       "mods": [m["id"] for m in plan["mods"]]},
        "staging": str(staging),
        "profile": a.profile,
    })


def cmd_deactivate(a):
    remove_staged()
    write_json(STATE, {"activePlan": None, "staging": "", "profile": "",
                       "lastDeactivation": a.reason})


def cmd_export(a):
    entry = installed().get(a.key)
    if entry is None:
        raise ToolError(f"unknown mod '{a.key}'")
    EXPORTS.mkdir(parents=True, exist_ok=True)
    target = EXPORTS / (a.key + ".zip")
    package = entry["package"]
    if package.is_dir():
        with zipfile.ZipFile(target, "w") as z:
            for f in sorted(package.rglob("*")):
                if f.is_file():
                    z.write(f, f.relative_to(package).as_posix())
    else:
        shutil.copyfile(package, target)
    out({"path": str(target), "mod": a.key})


def cmd_import(a):
    source = Path(a.folder)
    if not source.is_dir():
        raise ToolError(f"{a.folder} is not a folder")
    manifest = read_manifest(source)
    if not isinstance(manifest, dict):
        raise ToolError(f"{a.folder} holds no readable mod.json")
    mod_id = str(manifest.get("id") or source.name)
    target = PACKAGES / mod_id
    if target.exists():
        if not a.replace:
            raise ToolError(f"mod '{mod_id}' is already installed; use --replace to replace it")
        shutil.rmtree(target)
    shutil.copytree(source, target, symlinks=True)
    sys.stdout.write(f"Imported {mod_id} into data/mods/mods/{mod_id}.\n")


def parser():
    p = argparse.ArgumentParser(prog="kal_mods_cli.py")
    sub = p.add_subparsers(dest="command", required=True)
    s = sub.add_parser("list")
    s.add_argument("-p", dest="profile", default="launcher")
    s.add_argument("--json", action="store_true")
    s = sub.add_parser("status")
    s.add_argument("--json", action="store_true")
    s = sub.add_parser("profiles")
    s.add_argument("--create")
    s.add_argument("--delete")
    s.add_argument("--from", dest="source")
    s.add_argument("--json", action="store_true")
    for name in ("enable", "disable"):
        s = sub.add_parser(name)
        s.add_argument("-p", dest="profile", default="launcher")
        s.add_argument("keys", nargs="+")
    for name in ("plan", "apply"):
        s = sub.add_parser(name)
        s.add_argument("-p", dest="profile", default="launcher")
        s.add_argument("--json", action="store_true")
        s.add_argument("--selected-elf")
        s.add_argument("--selected-runner")
    s = sub.add_parser("deactivate")
    s.add_argument("--reason", default="cli")
    s = sub.add_parser("export")
    s.add_argument("key")
    s.add_argument("--json", action="store_true")
    s = sub.add_parser("import")
    s.add_argument("folder")
    s.add_argument("--replace", action="store_true")
    return p


def main(argv):
    sys.stdout.reconfigure(encoding="utf-8")
    sys.stderr.reconfigure(encoding="utf-8")
    CALLS.parent.mkdir(parents=True, exist_ok=True)
    with open(CALLS, "a", encoding="utf-8") as f:
        f.write(json.dumps(argv, ensure_ascii=False) + "\n")

    args = parser().parse_args(argv)
    behaviour = control().get(args.command, {})
    if behaviour.get("sleep"):
        time.sleep(float(behaviour["sleep"]))
    if behaviour.get("waitFile"):
        gate = ROOT / behaviour["waitFile"]
        while not gate.exists():
            time.sleep(0.05)
    if behaviour.get("stderr"):
        sys.stderr.write(behaviour["stderr"] + "\n")
    if "stdout" in behaviour or "exit" in behaviour:
        sys.stdout.write(behaviour.get("stdout", ""))
        sys.stdout.flush()
        return int(behaviour.get("exit", 0))

    commands = {
        "list": cmd_list, "status": cmd_status, "profiles": cmd_profiles,
        "enable": lambda a: cmd_enable(a, True), "disable": lambda a: cmd_enable(a, False),
        "plan": cmd_plan, "apply": cmd_apply, "deactivate": cmd_deactivate,
        "export": cmd_export, "import": cmd_import,
    }
    try:
        commands[args.command](args)
    except ToolError as e:
        sys.stderr.write(f"error: {e}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
