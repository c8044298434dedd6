#!/usr/bin/env bash
# Compiles the launcher's Windows code with MinGW-w64 (x86_64-w64-mingw32-g++), syntax only:
# every src/platform/*_win.cpp and every source with a Windows branch (Q_OS_WIN, _WIN32),
# against Debian's Qt headers. Debian ships no Qt for Windows, so nothing is linked and the
# Linux build's qconfig stands in for the Windows one: this catches wrong Win32 calls, types and
# headers, not what only a real Windows build would show.
# Exits 77 (skipped) when MinGW-w64 is not installed (scripts/setup.sh installs it).
#   scripts/check-windows.sh [--include "<dir>;<dir>..."] [file...]
# --include adds the project's own include folders, the generated ones among them (ctest passes
# those of kal_platform); without it the build folder's ($KAL_BUILD_DIR, default build/) are used.
set -euo pipefail
cd "$(dirname "$0")/.."

CXX=x86_64-w64-mingw32-g++
if ! command -v "$CXX" >/dev/null 2>&1; then
  echo "$CXX is not installed (package g++-mingw-w64-x86-64-posix): Windows code not checked"
  exit 77
fi
QT="$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)"

INCLUDES=()
if [ "${1:-}" = "--include" ]; then
  IFS=';' read -ra carpetas <<< "$2"
  for c in "${carpetas[@]}"; do
    if [ -n "$c" ]; then INCLUDES+=("-I$c"); fi
  done
  shift 2
else
  INCLUDES=(-Isrc "-I${KAL_BUILD_DIR:-build}/src/generated")
fi

if [ $# -gt 0 ]; then
  archivos=("$@")
else
  mapfile -t archivos < <(
    { ls src/platform/*_win.cpp
      grep -rlE --include='*.cpp' 'Q_OS_WIN|_WIN32' src | grep -vE '_(linux|sdl)\.cpp$'
    } | sort -u)
fi

fallos=0
for f in "${archivos[@]}"; do
  if "$CXX" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -DUNICODE -D_UNICODE \
       -isystem "$QT" -isystem "$QT/QtCore" -isystem "$QT/QtGui" \
       "${INCLUDES[@]}" -Isrc/platform -Isrc/session_diagnostics "$f"; then
    echo "ok   $f"
  else
    echo "FAIL $f"
    fallos=$((fallos + 1))
  fi
done
echo "${#archivos[@]} file(s) checked, $fallos failed"
[ "$fallos" -eq 0 ]
