#!/usr/bin/env bash
# Time from process start to the first frame of a window that reports it (kal-launcher with
# VELKARN_MEDIR_ARRANQUE, or the bare baseline bench-ventana-vacia), median of N runs, under
# the current display (run it inside xvfb-run). The runs share one cache folder (XDG_CACHE_HOME:
# Qt's and Mesa's compiled shaders), so all but the first are later starts; inicio.sh tells first
# and later starts apart. Usage: first_frame.sh <program> [runs]
set -euo pipefail
programa="$1"; veces="${2:-7}"
casa="$(mktemp -d)"; trap 'rm -rf "$casa" "$casa.sesion"' EXIT
tiempos=()
for _ in $(seq "$veces"); do
  inicio=$(date +%s%3N)
  # In a session of its own; the next run waits until nothing of it is left (what the launcher
  # starts after its first frame, orphaned when it quits, would slow that run down).
  linea=$(HOME="$casa" XDG_DATA_HOME="$casa/d" XDG_CONFIG_HOME="$casa/c" XDG_CACHE_HOME="$casa/cache" VELKARN_MEDIR_ARRANQUE=1 \
          setsid sh -c 'echo $$ > "$1"; shift; exec "$@"' sh "$casa.sesion" "$programa" \
          2>&1 >/dev/null | grep -m1 '^first-frame-epoch-ms' || true)
  sesion=$(cat "$casa.sesion")
  for _ in $(seq 200); do pgrep -s "$sesion" >/dev/null || break; sleep 0.05; done
  pkill -KILL -s "$sesion" || true
  [ -n "$linea" ] || { echo "no frame reported" >&2; exit 1; }
  set -- $linea # first-frame-epoch-ms <ms> rss-kb <kb>
  tiempos+=($(( $2 - inicio )))
done
printf '%s\n' "${tiempos[@]}" | sort -n | awk '{a[NR]=$1} END {printf "first frame: median %d ms over %d runs (min %d, max %d)\n", a[int((NR+1)/2)], NR, a[1], a[NR]}'
