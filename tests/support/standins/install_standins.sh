#!/usr/bin/env bash
# Puts the stand-in pipeline scripts into a checkout so that the launcher can run a full fake
# install there: tools/pipeline/build.ps1, update.ps1, toolchains.json, tools/disc/identify.py,
# the mod tool tools/mods/kal_mods_cli.py (every play asks it for the enabled mods), and a
# demo disc image "demo-discs/Kaldrith (USA).iso" to pick on the Install page.
# The stand-in pwsh must be first on PATH when the launcher runs:
#   PATH="<repo>/tests/support/standins/bin:$PATH" kal-launcher
# Usage: install_standins.sh <checkout-root>
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 <checkout-root>" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
root="$1"
mkdir -p "$root/tools/pipeline" "$root/tools/disc" "$root/tools/mods" "$root/demo-discs"
install -m 0755 "$here/build.ps1" "$root/tools/pipeline/build.ps1"
install -m 0755 "$here/update.ps1" "$root/tools/pipeline/update.ps1"
install -m 0644 "$here/toolchains.json" "$root/tools/pipeline/toolchains.json"
install -m 0755 "$here/identify.py" "$root/tools/disc/identify.py"
install -m 0644 "$here/kal_mods_cli.py" "$root/tools/mods/kal_mods_cli.py"
disc="$root/demo-discs/Kaldrith (USA).iso"
if [ ! -f "$disc" ]; then
  printf '{"label": "Kaldrith (USA)", "region": "NTSC-U", "elf_crc": "5a3c96e1", "text_sha1": "demo", "language": "en"}\0' > "$disc"
  head -c 65536 /dev/zero >> "$disc"
  printf 'cdrom0:\\SCUS_904.21;1' >> "$disc"
fi
