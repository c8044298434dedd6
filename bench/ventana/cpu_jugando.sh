#!/usr/bin/env bash
# The launcher's own CPU use while a game runs, over a window of N seconds (default 60): once
# with the window visible and in front, once visible behind the game (the focus elsewhere) and
# once minimised. Run it inside xvfb-run. Without a window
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

medir() { # <label> <0: in front with the focus | 1: minimised | 2: behind the game (focus elsewhere)>
  local casa="$work/casa-$1"
  mkdir -p "$casa/c/kal-native-pc"
  printf '[ajustes]\nminimizarAlJugar=false\n' > "$casa/c/kal-native-pc/Launcher.conf"
  (cd "$work/demo" && HOME="$casa" XDG_CONFIG_HOME="$casa/c" XDG_DATA_HOME="$casa/d" \
     FAKE_RUNNER_COMMANDS="sleep $(( (segundos + 10) * 1000 ))" exec "$work/demo/launcher/kal-launcher" --jugar) >/dev/null 2>&1 &
  pid=$!
  sleep 6
  if [ "$2" = 0 ]; then
    # Without a window manager nobody gives the window the focus: the player clicked it.
    for w in $(xdotool search --pid "$pid" 2>/dev/null); do xdotool windowfocus "$w" 2>/dev/null || true; done
    sleep 1
  elif [ "$2" = 1 ]; then
    for w in $(xdotool search --pid "$pid" 2>/dev/null); do xdotool windowunmap "$w" || true; done
    sleep 1
  elif [ "$2" = 2 ]; then
    # The game's window would take the focus; here the root window takes it.
    xdotool windowfocus "$(xwininfo -root | awk '/Window id:/ {print $4}')" || true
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
medir behind 2
medir minimised 1
