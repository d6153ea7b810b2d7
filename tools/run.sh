#!/usr/bin/env bash
# `make run`: opens the window when a display is there; otherwise plays the
# bundled demo headless and writes its picture.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
sys="$top/$build/sys"
data="$HOME/Pictra"
mkdir -p "$data"
cd "$data"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$top/$build/pictra" --sys "$sys" "$@"
fi
out="$data/demo.png"
demo=()
[ -f "$sys/DEMO.ANM" ] && demo=("$sys/DEMO.ANM")
echo "No display: playing the demo headless."
"$top/$build/pictra" --headless --sys "$sys" --snapshot "$out" --screen-dump "$data/demo-screen.txt" "${demo[@]}"
echo "Picture written to $out (text screen in $data/demo-screen.txt)."
