#!/usr/bin/env bash
# The launcher's CPU use while idle in front (Home, pointer still, no game) against the embers
# alone in an empty window of the same size (bench-ventana-vacia --ascuas), each over N seconds
# (default 30), measured in the same run; then the embers over the window's background alone
# (--ascuas --fondo: under a software renderer every pixel behind the embers is drawn again each
# frame, so no picture costs less), and the launcher with the background animation switched off. Run it inside xvfb-run (software rendering: LIBGL_ALWAYS_SOFTWARE=1).
# Both windows draw at the same pace, the launcher's frame timing (src/ritmo_cuadros.h), and on the
# same surface, without depth and stencil buffers (src/superficie_ventana.h): the baseline takes
# both; the script prints the frames a second each reached. It also prints the median time the
# scene graph took for one frame (its render loop's own timing) for both: the cost of one idle
# frame, whatever the frame rate.
# Usage: cpu_reposo.sh <bin-dir> [seconds]
set -euo pipefail
bin="$(cd "$1" && pwd)"; segundos="${2:-30}"
work="$(mktemp -d)"; pid=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$work"' EXIT
"$bin/kal-demo-checkout" "$work/demo" >/dev/null
mkdir -p "$work/demo/launcher"
cp -f "$bin/kal-launcher" "$bin/kal-session" "$work/demo/launcher/"
tics=$(getconf CLK_TCK)

medir() { # <label> <settings lines> <program> [args...] -> percent of one core; frame times in $work/<label>.log,
          # frames a second in $work/<label>.fps
  local etiqueta="$1" ajustes="$2"; shift 2
  local casa="$work/casa-$etiqueta"
  mkdir -p "$casa/c/kal-native-pc"
  printf '[ajustes]\n%b' "$ajustes" > "$casa/c/kal-native-pc/Launcher.conf"
  (cd "$work/demo" && HOME="$casa" XDG_CONFIG_HOME="$casa/c" XDG_DATA_HOME="$casa/d" \
     QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true" exec "$@") >"$work/$etiqueta.log" 2>&1 &
  pid=$!
  sleep 8
  # Without a window manager nobody gives the window the focus: the player clicked it.
  for w in $(xdotool search --pid "$pid" 2>/dev/null); do xdotool windowfocus "$w" 2>/dev/null || true; done
  xdotool mousemove 5 5 >/dev/null 2>&1 || true
  sleep 2
  local a b na nb
  a=$(awk '{print $14+$15}' "/proc/$pid/stat"); na=$(grep -c 'frame rendered' "$work/$etiqueta.log" || true)
  sleep "$segundos"
  b=$(awk '{print $14+$15}' "/proc/$pid/stat"); nb=$(grep -c 'frame rendered' "$work/$etiqueta.log" || true)
  echo $(( (nb - na) / segundos )) > "$work/$etiqueta.fps"
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
  awk -v d=$((b - a)) -v t="$tics" -v s="$segundos" 'BEGIN {printf "%.1f", 100*d/t/s}'
}

cuadro() { # <label> -> median milliseconds of one frame over the last 300 frames
  grep -o 'frame rendered in [0-9]*ms' "$work/$1.log" | tail -n 300 | grep -o '[0-9]*' | sort -n \
    | awk '{v[NR]=$1} END {if (NR) print v[int((NR+1)/2)]; else print 0}'
}

lanzador=$(medir lanzador "" "$work/demo/launcher/kal-launcher")
ascuas=$(medir ascuas "" "$bin/bench-ventana-vacia" --ascuas)
suelo=$(medir suelo "" "$bin/bench-ventana-vacia" --ascuas --fondo)
quieto=$(medir quieto "animacionFondo=false\n" "$work/demo/launcher/kal-launcher")
awk -v l="$lanzador" -v a="$ascuas" -v f="$suelo" -v q="$quieto" -v s="$segundos" -v cl="$(cuadro lanzador)" -v ca="$(cuadro ascuas)" \
    -v fl="$(cat "$work/lanzador.fps")" -v fa="$(cat "$work/ascuas.fps")" 'BEGIN {
  printf "idle in front: launcher %.1f %%, embers alone %.1f %% of one core: %.2fx (%d s each)\n", l, a, (a > 0 ? l/a : 0), s
  printf "embers over the window background alone (the least any picture behind them costs): %.1f %%: %.2fx\n", f, (a > 0 ? f/a : 0)
  printf "frames a second: launcher %d, embers alone %d\n", fl, fa
  if (fl > 0 && fa > 0)
    printf "processor time per frame (all threads): launcher %.1f ms, embers alone %.1f ms: %.2fx\n", 10*l/fl, 10*a/fa, (l/fl)/(a/fa)
  printf "one idle frame: launcher %d ms, embers alone %d ms (median)\n", cl, ca
  printf "background animation off: launcher %.1f %% of one core\n", q }'
