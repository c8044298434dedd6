#!/usr/bin/env bash
# The launcher's start as a player meets it, against a bare window measured in the same run:
# kal-launcher on the demo checkout and bench-ventana-vacia (a frameless window of the same size
# with a gradient and a text) started in turn, N times each, interleaved so that both see the same
# machine. Reports the median time from process start to the first frame and the resident memory
# at that frame, and their ratios launcher / bare window, for two kinds of start:
#   first start   every run with an empty cache folder, as on a new machine: Qt's compiled shader
#                 programs and Mesa's compiled shaders are all made anew;
#   later starts  each program keeps its own cache folder from run to run, filled by one start
#                 that is not counted, as every start after the first.
# Both programs get the folder as XDG_CACHE_HOME, which Qt and Mesa both follow; without it Mesa
# would use the account's own cache, warm or cold depending on the machine's past.
# Run it inside xvfb-run (software rendering: LIBGL_ALWAYS_SOFTWARE=1).
# Usage: inicio.sh <bin-dir> [runs]
set -euo pipefail
bin="$(cd "$1" && pwd)"; veces="${2:-9}"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
"$bin/kal-demo-checkout" "$work/demo" >/dev/null
mkdir -p "$work/demo/launcher"
cp -f "$bin/kal-launcher" "$bin/kal-session" "$work/demo/launcher/"
lanzador="$work/demo/launcher/kal-launcher"; vacia="$bin/bench-ventana-vacia"

# Each run in a session of its own, and the next one starts only when nothing of that session is
# left: the launcher quits at its first frame, right after starting what waits for it (the Python
# probe), and a probe left running, orphaned (a pyenv shim's children, for one), would slow the
# next run down and make the launcher look faster against the window after it.
dejar_acabar() { # <session id>
  local i
  for i in $(seq 200); do pgrep -s "$1" >/dev/null || return 0; sleep 0.05; done
  pkill -KILL -s "$1" || true
}

una() { # <program> <cache folder> -> "<ms> <rss-kb>"
  local casa="$work/casa" inicio linea
  rm -rf "$casa"; mkdir -p "$casa"
  inicio=$(date +%s%3N)
  linea=$(cd "$work/demo" && HOME="$casa" XDG_DATA_HOME="$casa/d" XDG_CONFIG_HOME="$casa/c" XDG_CACHE_HOME="$2" \
          VELKARN_MEDIR_ARRANQUE=1 setsid sh -c 'echo $$ > "$1"; shift; exec "$@"' sh "$work/sesion" "$1" \
          2>&1 >/dev/null | grep -m1 '^first-frame-epoch-ms' || true)
  dejar_acabar "$(cat "$work/sesion")"
  [ -n "$linea" ] || { echo "$1: no frame reported" >&2; exit 1; }
  set -- $linea
  echo "$(( $2 - inicio )) $4"
}

mediana() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
informe() { # <title> <launcher results> <bare window results>
  local lt vt lm vm
  lt=$(cut -d' ' -f1 "$2" | mediana); vt=$(cut -d' ' -f1 "$3" | mediana)
  lm=$(cut -d' ' -f2 "$2" | mediana); vm=$(cut -d' ' -f2 "$3" | mediana)
  awk -v t="$1" -v lt="$lt" -v vt="$vt" -v lm="$lm" -v vm="$vm" -v n="$veces" 'BEGIN {
    printf "%s (medians of %d interleaved runs)\n", t, n
    printf "  first frame:   launcher %d ms, bare window %d ms: %.2fx\n", lt, vt, lt/vt
    printf "  resident mem:  launcher %.0f MB, bare window %.0f MB: %.2fx\n", lm/1024, vm/1024, lm/vm }'
}

# First start: a new, empty cache folder for every run.
: > "$work/l1"; : > "$work/v1"
for _ in $(seq "$veces"); do
  rm -rf "$work/cache"; una "$lanzador" "$work/cache" >> "$work/l1"
  rm -rf "$work/cache"; una "$vacia" "$work/cache" >> "$work/v1"
done
# Later starts: each program's own folder, kept; the first start fills it and is not counted.
una "$lanzador" "$work/cache-lanzador" >/dev/null; una "$vacia" "$work/cache-vacia" >/dev/null
: > "$work/l2"; : > "$work/v2"
for _ in $(seq "$veces"); do
  una "$lanzador" "$work/cache-lanzador" >> "$work/l2"
  una "$vacia" "$work/cache-vacia" >> "$work/v2"
done
informe "first start, empty caches" "$work/l1" "$work/v1"
informe "later starts, caches kept" "$work/l2" "$work/v2"
