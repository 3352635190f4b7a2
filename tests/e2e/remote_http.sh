#!/usr/bin/env bash
# The remote over HTTP against a real headless console (tests/remote).
set -u
bin=$1; src=$2
[ -f "$src/demo/Options.wri" ] || { echo "demo organ missing"; exit 77; }
command -v python3 >/dev/null || { echo "python3 missing"; exit 77; }
exec python3 "$src/tests/remote/remote_http.py" "$bin" "$src"
