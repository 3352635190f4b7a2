#!/usr/bin/env bash
# The remote's page in a real headless browser against a real headless
# console (tests/remote/remote_browser.py). Debian's chromium, chromedriver
# and python3-selenium come from scripts/deps.sh test.
set -u
bin=$1; src=$2
[ -f "$src/demo/Options.wri" ] || { echo "demo organ missing"; exit 77; }
for tool in /usr/bin/chromium /usr/bin/chromedriver; do
  [ -x "$tool" ] || { echo "$tool missing (scripts/deps.sh test)"; exit 77; }
done
# Debian's python has Debian's selenium.
/usr/bin/python3 -c 'import selenium' 2>/dev/null || { echo "python3-selenium missing (scripts/deps.sh test)"; exit 77; }
exec timeout 280 /usr/bin/python3 "$src/tests/remote/remote_browser.py" "$bin" "$src"
