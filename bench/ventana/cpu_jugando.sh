#!/usr/bin/env bash
# The launcher's own CPU use while a game runs, over a window of N seconds (default 60): once
# with the window visible and once with it minimised. Run it inside xvfb-run. Without a window
# manager nobody iconifies a window, so the minimised case unmaps it as a window manager does.
# Usage: cpu_jugando.sh <bin-dir> [seconds]
set -euo pipefail
bin="$(cd "$1" && pwd)"; segundos="${2:-60}"
work="$(mktemp -d)"; trap 'kill $pid 2>/dev/null || true; rm -rf "$work"' EXIT
"$bin/kal-demo-checkout" "$work/demo" >/dev/null
mkdir -p "$work/demo/launcher"
cp -f "$bin/kal-launcher" "$bin/kal-session" "$work/demo/launcher/"
export PATH="$(dirname "$0")/../../tests/support/standins/bin:$PATH"
tics=$(getconf CLK_TCK)

medir() { # <label> <minimise: 0|1>
  local casa="$work/casa-$1"
  mkdir -p "$casa/c/kal-native-pc"
  printf '[ajustes]\nminimizarAlJugar=false\n' > "$casa/c/kal-native-pc/Launcher.conf"
  (cd "$work/demo" && HOME="$casa" XDG_CONFIG_HOME="$casa/c" XDG_DATA_HOME="$casa/d" \
     FAKE_RUNNER_COMMANDS="sleep $(( (segundos + 10) * 1000 ))" exec "$work/demo/launcher/kal-launcher" --jugar) >/dev/null 2>&1 &
  pid=$!
  sleep 6
  if [ "$2" = 1 ]; then
    for w in $(xdotool search --pid "$pid" 2>/dev/null); do xdotool windowunmap "$w" || true; done
    sleep 1
  fi
  pgrep -P "$pid" >/dev/null || echo "$1: the game did not start" >&2
  local a b
  a=$(awk '{print $14+$15}' "/proc/$pid/stat")
  sleep "$segundos"
  b=$(awk '{print $14+$15}' "/proc/$pid/stat")
  awk -v d=$((b - a)) -v t="$tics" -v s="$segundos" -v n="$1" \
    'BEGIN {printf "%s: %.2f s CPU in %d s = %.1f %% of one core\n", n, d/t, s, 100*d/t/s}'
  # The game ends by itself a few seconds later; then the launcher goes.
  sleep 12
  kill "$pid"; wait "$pid" 2>/dev/null || true
}
medir visible 0
medir minimised 1
