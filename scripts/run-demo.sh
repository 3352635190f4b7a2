#!/usr/bin/env bash
# Builds the console and starts it on the demo organ. Without a display it
# says so and runs the demo headless with a short script instead, leaving a
# snapshot of the stop panel.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake --preset release >/dev/null
cmake --build --preset release --target orgue
bin=$PWD/build/release/orgue
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" -C demo "$@"
fi
echo "Pas d'affichage (DISPLAY vide) : la console tourne sans fenêtre sur l'orgue de démonstration."
out=$PWD/build/demo-snapshot.png
script=$(mktemp)
printf 'wait 1000\nsnapshot 0 %s\nquit\n' "$out" > "$script"
status=0
"$bin" -C demo --headless --script "$script" || status=$?
rm -f "$script"
# Closing the main window ends the program with code 801 (33 for the shell).
if [ "$status" -ne 33 ]; then
  echo "La console s'est arrêtée avec le code $status." >&2
  exit 1
fi
echo "Instantané de l'écran principal : $out"
