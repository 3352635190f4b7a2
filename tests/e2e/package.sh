#!/usr/bin/env bash
# The Debian package of the console: built with CPack from this build folder,
# unpacked into a scratch root, it holds every file where the README and the
# manual page say, depends on the runtime libraries (never on -dev packages),
# installs no developer program, and the console it installs runs the demo
# organ it installs, copied to a folder of the organist's own. Its version is
# the tree's from git, the console's and the changelog's, and newer than the
# 1.0.0 of every build before; a release build's binaries are hardened, and
# lintian finds neither error nor warning in it.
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
debversion=$(dpkg-deb -f "$deb" Version)
# The package's version is the console's with the Debian revision -1.
[ "$version" = "orgue ${debversion%-1}" ] && [ "${debversion%-1}" != "$debversion" ] ||
  fail "program version ($version) and package version ($debversion) differ"
# From git: a tag vX.Y.Z on the commit, or the commit's short hash in it.
if git -C "$src" rev-parse HEAD >/dev/null 2>&1; then
  hash=$(git -C "$src" rev-parse --short=7 HEAD)
  [[ "$version" == *"$hash"* ]] || git -C "$src" describe --tags --exact-match --match 'v[0-9]*' >/dev/null 2>&1 ||
    fail "version $version does not come from commit $hash"
fi
dpkg --compare-versions "$debversion" gt 1.0.0 || fail "$debversion is not newer than 1.0.0"
[ "$(dpkg-deb -f "$deb" Package)" = orgue ] || fail "package name: $(dpkg-deb -f "$deb" Package)"

# Dependencies: the libraries the console runs on, by their runtime names.
depends=$(dpkg-deb -f "$deb" Depends)
for p in libsdl2-2.0-0 libcairo2 librtmidi fonts-liberation2 adduser polkitd; do
  [[ ", $depends" == *", $p"* ]] || fail "dependency $p missing: $depends"
done
# The help is shown by the console itself: no desktop opener is needed.
[[ "$depends" == *xdg-utils* ]] && fail "needless dependency on xdg-utils: $depends"
[[ "$depends" == *-dev* ]] && fail "development dependency: $depends"

dpkg-deb -x "$deb" "$work/root" || fail "unreadable package"
root=$work/root
# Every installed path the README and the manual page name is in the package.
# (groff writes a hyphen \-).
paths=$(sed 's/\\-/-/g' "$src/README.md" "$src/packaging/orgue.1" |
        grep -oE '(/usr|/etc)/[A-Za-z0-9_./-]+[A-Za-z0-9_]' | sort -u)
[ -n "$paths" ] || fail "the README names no installed file"
for p in $paths /usr/bin/orgue /usr/share/orgue/demo/help.rtf /usr/share/man/man1/orgue.1.gz \
         /usr/share/man/man1/midi-dump.1.gz /usr/share/man/man8/orgue-kiosque.8.gz /usr/sbin/orgue-kiosque \
         /usr/share/doc/orgue/copyright /usr/share/doc/orgue/changelog.Debian.gz \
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
for script in preinst postinst postrm; do
  dpkg-deb --ctrl-tarfile "$deb" | tar -tv ./$script 2>/dev/null | grep -q '^-rwx' || fail "$script missing or not executable"
done
[ "$(zcat "$root/usr/share/doc/orgue/changelog.Debian.gz" | head -1)" = "orgue ($debversion) unstable; urgency=medium" ] ||
  fail "changelog: $(zcat "$root/usr/share/doc/orgue/changelog.Debian.gz" | head -1)"

# The start-ups start the installed console, and only the console.
grep -qx 'ExecStart=/usr/bin/orgue -C %h/orgue --kiosk' "$root/usr/lib/systemd/user/orgue.service" ||
  fail "orgue.service: unexpected ExecStart"
grep -qx 'Restart=on-failure' "$root/usr/lib/systemd/user/orgue.service" || fail "orgue.service without Restart=on-failure"
grep -qF 'Exec=sh -c "exec orgue -C \\"\\$HOME/orgue\\" --kiosk"' "$root/usr/share/orgue/orgue-autostart.desktop" ||
  fail "session launcher: unexpected Exec"
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$root/usr/share/orgue/orgue-autostart.desktop" 2>&1) || fail "session launcher: $out"
fi
# The manual pages format without a warning, and each option of --help has
# its entry in the console's page.
if command -v groff >/dev/null; then
  for page in man1/orgue.1 man1/midi-dump.1 man8/orgue-kiosque.8; do
    warn=$(zcat "$root/usr/share/man/$page.gz" | groff -k -man -Tutf8 -ww -z 2>&1)
    [ -z "$warn" ] || fail "man page $page: $warn"
  done
  manual=$(zcat "$root/usr/share/man/man1/orgue.1.gz" | groff -k -man -Tutf8 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g; s/\xe2\x88\x92/-/g; s/\xe2\x80\x90/-/g')
  for option in $("$bin" --help | grep -oE '^ +-[-a-zA-Z]+' ); do
    grep -qe "$option" <<<"$manual" || fail "--help option $option missing from the man page"
  done
fi

# A release build: Debian's hardening in the installed binaries, and lintian
# finds nothing to say but what the overrides explain.
if grep -q '^ORGUE_HARDENING:BOOL=ON' "$build/CMakeCache.txt"; then
  for exe in usr/bin/orgue usr/bin/midi-dump; do
    readelf -d "$root/$exe" | grep -qE 'BIND_NOW|FLAGS.*NOW' || fail "$exe without BIND_NOW"
    readelf -lW "$root/$exe" | grep -q GNU_RELRO || fail "$exe without RELRO"
    readelf --dyn-syms -W "$root/$exe" | grep -q __stack_chk_fail || fail "$exe without stack protector"
  done
  readelf --dyn-syms -W "$root/usr/bin/orgue" | grep -qE '__[a-z]+_chk@' || fail "orgue without fortified functions"
  if command -v lintian >/dev/null; then
    lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 ||
      fail "lintian: $(grep -E '^(E|W):' "$work/lintian" || tail -5 "$work/lintian")"
  else
    echo "lintian missing: package not examined"
  fi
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
