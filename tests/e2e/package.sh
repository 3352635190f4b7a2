#!/usr/bin/env bash
# The Debian package of the console: built with CPack from this build folder,
# unpacked into a scratch root, it holds every file where the README and the
# manual page say, depends on the runtime libraries (never on -dev packages),
# installs no developer program, and the console it installs runs the demo
# organ it installs, copied to a folder of the organist's own.
set -u
bin=$1; src=$2
build=$(dirname "$bin")
[ -f "$build/CPackConfig.cmake" ] || { echo "no CPackConfig.cmake: test skipped"; exit 77; }
for tool in cpack dpkg-deb; do
  command -v $tool >/dev/null || { echo "$tool missing: test skipped"; exit 77; }
done
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(tail -5 "$work/cpack.log")"
debs=("$work"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "exactly one package expected: ${debs[*]}"
deb=${debs[0]}
version=$("$bin" --version) || fail "--version failed"
[ "$version" = "orgue $(dpkg-deb -f "$deb" Version)" ] ||
  fail "program version ($version) and package version ($(dpkg-deb -f "$deb" Version)) differ"
[ "$(dpkg-deb -f "$deb" Package)" = orgue ] || fail "package name: $(dpkg-deb -f "$deb" Package)"

# Dependencies: the libraries the console runs on, by their runtime names.
depends=$(dpkg-deb -f "$deb" Depends)
for p in libsdl2-2.0-0 libcairo2 librtmidi fonts-liberation2 xdg-utils adduser; do
  [[ ", $depends" == *", $p"* ]] || fail "dependency $p missing: $depends"
done
[[ "$depends" == *-dev* ]] && fail "development dependency: $depends"

dpkg-deb -x "$deb" "$work/root" || fail "unreadable package"
root=$work/root
# Every installed path the README and the manual page name is in the package.
# (groff writes a hyphen \-).
paths=$(sed 's/\\-/-/g' "$src/README.md" "$src/packaging/orgue.1" |
        grep -oE '(/usr|/etc)/[A-Za-z0-9_./-]+[A-Za-z0-9_]' | sort -u)
[ -n "$paths" ] || fail "the README names no installed file"
for p in $paths /usr/bin/orgue /usr/share/orgue/demo/help.rtf /usr/share/man/man1/orgue.1 \
         /usr/lib/systemd/user/orgue.service /usr/share/orgue/orgue-autostart.desktop \
         /usr/lib/udev/rules.d/60-orgue-parport.rules /usr/share/polkit-1/rules.d/60-orgue.rules \
         /etc/security/limits.d/orgue.conf; do
  [ -e "$root$p" ] || fail "$p missing from the package"
done
[ -x "$root/usr/bin/orgue" ] || fail "/usr/bin/orgue is not executable"
# Only the console and its MIDI tool: no test program, benchmark or picture tool.
extra=$(ls "$root/usr/bin" | grep -vxE 'orgue|midi-dump')
[ -z "$extra" ] || fail "development programs installed: $extra"
left=$(cd "$root/usr/share/orgue/demo" && ls registre.dat O_MOVES.H *.ORG 2>/dev/null)
[ -z "$left" ] || fail "files from a run in the installed demo: $left"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles 2>/dev/null | grep -qx /etc/security/limits.d/orgue.conf ||
  fail "the limits file is not a conffile of the package"
dpkg-deb --ctrl-tarfile "$deb" | tar -tv ./postinst 2>/dev/null | grep -q '^-rwx' || fail "postinst missing or not executable"

# The start-ups start the installed console, and only the console.
grep -qx 'ExecStart=/usr/bin/orgue -C %h/orgue --kiosk' "$root/usr/lib/systemd/user/orgue.service" ||
  fail "orgue.service: unexpected ExecStart"
grep -qx 'Restart=on-failure' "$root/usr/lib/systemd/user/orgue.service" || fail "orgue.service without Restart=on-failure"
grep -q '^Exec=.*exec orgue -C "$HOME/orgue" --kiosk' "$root/usr/share/orgue/orgue-autostart.desktop" ||
  fail "session launcher: unexpected Exec"
# The manual page formats without a warning.
if command -v groff >/dev/null; then
  warn=$(groff -k -man -Tutf8 -ww -z "$root/usr/share/man/man1/orgue.1" 2>&1)
  [ -z "$warn" ] || fail "man page: $warn"
fi

# The organist's own folder from the installed demo, run by the installed console.
cp -r "$root/usr/share/orgue/demo" "$work/orgue"
printf 'wait 100\nsnapshot 0 %s/panel.png\n' "$work" > "$work/script.txt"
"$root/usr/bin/orgue" -C "$work/orgue" --headless --script "$work/script.txt" 2>"$work/err"; rc=$?
[ $rc -eq 33 ] || fail "installed console: exit code $rc instead of 801 (33): $(tail -3 "$work/err")"
[ -s "$work/panel.png" ] || fail "installed console: no snapshot"
[ -s "$work/orgue/Options.ORG" ] && [ -s "$work/orgue/registre.dat" ] ||
  fail "installed console: combinations or load log missing"
echo "package: package, installed files and demo checked"
