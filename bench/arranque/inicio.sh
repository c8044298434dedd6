#!/usr/bin/env bash
# The launcher's start as a new user meets it, against a bare window measured in the same run:
# kal-launcher on the demo checkout and bench-ventana-vacia (a frameless window of the same size
# with a gradient and a text) started in turn, N times each, interleaved so that both see the same
# machine. Reports the median time from process start to the first frame and the resident memory
# at that frame, and their ratios launcher / bare window. Run it inside xvfb-run (software
# rendering: LIBGL_ALWAYS_SOFTWARE=1). Usage: inicio.sh <bin-dir> [runs]
set -euo pipefail
bin="$(cd "$1" && pwd)"; veces="${2:-9}"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
"$bin/kal-demo-checkout" "$work/demo" >/dev/null
mkdir -p "$work/demo/launcher"
cp -f "$bin/kal-launcher" "$bin/kal-session" "$work/demo/launcher/"

# Each run in a session of its own, and the next one starts only when nothing of that session is
# left: the launcher quits at its first frame, right after starting what waits for it (the Python
# probe), and a probe left running, orphaned (a pyenv shim's children, for one), would slow the
# next run down and make the launcher look faster against the window after it.
dejar_acabar() { # <session id>
  local i
  for i in $(seq 200); do pgrep -s "$1" >/dev/null || return 0; sleep 0.05; done
  pkill -KILL -s "$1" || true
}

una() { # <program> -> "<ms> <rss-kb>"
  local casa="$work/casa" inicio linea
  rm -rf "$casa"; mkdir -p "$casa"
  inicio=$(date +%s%3N)
  linea=$(cd "$work/demo" && HOME="$casa" XDG_DATA_HOME="$casa/d" XDG_CONFIG_HOME="$casa/c" \
          VELKARN_MEDIR_ARRANQUE=1 setsid sh -c 'echo $$ > "$1"; shift; exec "$@"' sh "$work/sesion" "$1" \
          2>&1 >/dev/null | grep -m1 '^first-frame-epoch-ms' || true)
  dejar_acabar "$(cat "$work/sesion")"
  [ -n "$linea" ] || { echo "$1: no frame reported" >&2; exit 1; }
  set -- $linea
  echo "$(( $2 - inicio )) $4"
}

: > "$work/lanzador"; : > "$work/vacia"
for _ in $(seq "$veces"); do
  una "$work/demo/launcher/kal-launcher" >> "$work/lanzador"
  una "$bin/bench-ventana-vacia" >> "$work/vacia"
done
mediana() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
lt=$(cut -d' ' -f1 "$work/lanzador" | mediana); vt=$(cut -d' ' -f1 "$work/vacia" | mediana)
lm=$(cut -d' ' -f2 "$work/lanzador" | mediana); vm=$(cut -d' ' -f2 "$work/vacia" | mediana)
awk -v lt="$lt" -v vt="$vt" -v lm="$lm" -v vm="$vm" -v n="$veces" 'BEGIN {
  printf "first frame:   launcher %d ms, bare window %d ms: %.2fx (medians of %d interleaved runs)\n", lt, vt, lt/vt, n
  printf "resident mem:  launcher %.0f MB, bare window %.0f MB: %.2fx\n", lm/1024, vm/1024, lm/vm }'
