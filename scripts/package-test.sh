#!/usr/bin/env bash
# The Debian package as a user meets it. Builds it with CPack from the default build, has lintian
# judge it, checks what it holds, its desktop entry and its metainfo, installs it with dpkg into a
# throwaway root with a package database of its own, runs quarvo --version, quarvo inspect of a
# fixture, quarvo-sign and the window from the installed files alone, then removes it with dpkg
# and checks that nothing is left. The machine's own system is never touched and the package
# manager's lock never taken, so it runs alike as a user or as root, and while apt is busy.
# The window's screenshot stays in BUILD/package-test/window.png.
#   package-test.sh          after `cmake --build --preset default`; QUARVO_BUILD_DIR chooses another
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build="${QUARVO_BUILD_DIR:-build}"

fail() {
    echo "!! package test: $*" >&2
    exit 1
}

work=$(mktemp -d /tmp/quarvo-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "-- the icon's PNGs against a fresh rendering of its SVG"
bash packaging/render-icons.sh "$work/icons"
for png in "$work"/icons/*.png; do
    differing=$(compare -metric AE "$png" "packaging/icons/$(basename "$png")" null: 2>&1) || true
    [ "$differing" = 0 ] || fail "packaging/icons/$(basename "$png") is not the rendering of quarvo.svg ($differing pixels differ): run packaging/render-icons.sh"
done

echo "-- building the package"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# The program's version and the revision of the changelog's latest entry, as CMake makes it.
package_version=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
deb="$build/packages/quarvo_${package_version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
[ -f "$deb" ] || fail "cpack made no $deb"
[ "$(dpkg-deb -f "$deb" Version)" = "$package_version" ] || fail "the package's version is not $package_version"
echo "   $deb"

echo "-- lintian"
# Every tag shown, info and overridden ones too; an error or a warning (E:, W:) fails. An
# overridden tag (O:, with its reason) makes lintian's status 2 all the same, so the tags decide.
status=0
lintian --display-info --pedantic --show-overrides "$deb" >"$work/lintian.log" 2>"$work/lintian.err" || status=$?
[ $status -eq 0 ] || [ $status -eq 2 ] || { cat "$work/lintian.err" >&2; fail "lintian did not run (status $status)"; }
sed 's/^/   /' "$work/lintian.log"
! grep -q '^[EW]: ' "$work/lintian.log" || fail "lintian found errors or warnings"
for program in quarvo quarvo-sign; do
    # The hardening flags reached both programs: lintian does not count every checked call.
    dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/bin/$program" >"$work/$program"
    # grep reads the list to its end: with -q it would stop at the first match, and nm, still
    # writing, would end on a broken pipe that pipefail counts as a failure.
    nm -D --undefined-only "$work/$program" | grep '__[a-z]*_chk@' >/dev/null ||
        fail "$program calls none of the C library's checked functions: built without _FORTIFY_SOURCE?"
    ! readelf -S "$work/$program" | grep -q '\.comment' || fail "$program still has a .comment section"
done

echo "-- what the package holds"
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
outside=$(grep -v -e '^\./$' -e '^\./usr/' "$work/contents" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
# The only maintainer scripts are those that make the web service's user and its settings'
# folder, as packaging/debian has them; no conffile.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'preinst|postinst|prerm|postrm|conffiles' | sort | tr '\n' ' ' || true)
[ "$scripts" = "./postinst ./postrm " ] || fail "maintainer scripts or conffiles: $scripts"
for script in postinst postrm; do
    dpkg-deb --ctrl-tarfile "$deb" | tar -xO "./$script" | cmp -s - "packaging/debian/$script" ||
        fail "the package's $script is not packaging/debian/$script"
done
grep -qx './usr/lib/systemd/system/quarvo-web.service' "$work/contents" ||
    fail "the package lacks quarvo-web.service"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6serialport6 libqt6sql6-sqlite; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

echo "-- the desktop entry and the metainfo"
dpkg-deb -x "$deb" "$work/unpacked"
desktop="$work/unpacked/usr/share/applications/quarvo.desktop"
said=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $said"
[ -z "$said" ] || fail "desktop-file-validate: $said"
metainfo=$(ls "$work"/unpacked/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate refused $(basename "$metainfo")"; }
appstreamcli validate-tree --no-net "$work/unpacked" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate-tree refused the package's tree"; }
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"

echo "-- installing into a throwaway root"
system_state() {
    dpkg-query -W -f='${binary:Package} ${Version} ${db:Status-Abbrev}\n' | sort
    # A user cannot read every folder under /etc; what it can read is compared.
    { find /usr /etc /opt -xdev 2>/dev/null || true; } | sort
}
system_state >"$work/before"
# The programs use the machine's libraries, so what the package depends on must be installed
# here; the throwaway database knows nothing of them, so dpkg is told to go on without them.
installed_here() {  # one alternative of Depends, such as "libc6 (>= 2.34)"
    local name relation wanted have
    read -r name relation wanted <<<"$(printf '%s' "$1" | tr -d '()')"
    have=$(dpkg-query -W -f='${db:Status-Abbrev} ${Version}' "${name%:any}" 2>/dev/null) || return 1
    [[ "$have" == ii* ]] && { [ -z "$relation" ] || dpkg --compare-versions "${have##* }" "$relation" "$wanted"; }
}
IFS=',' read -r -a groups <<<"$(dpkg-deb -f "$deb" Depends)"
for group in "${groups[@]}"; do
    IFS='|' read -r -a alternatives <<<"$group"
    met=0
    for alternative in "${alternatives[@]}"; do installed_here "$alternative" && met=1; done
    [ $met -eq 1 ] || fail "the package depends on ${group# }, which this machine has not installed"
done
root="$work/root"
admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status" "$admin/available"
# The maintainer scripts run outside the throwaway root, which has no shell of its own; dpkg
# gives them the root as DPKG_ROOT, and they change nothing but what lies in it.
dpkg_here() {
    local as_user=()
    [ "$(id -u)" -ne 0 ] && as_user=(--force-not-root)
    env PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        dpkg --root="$root" --log="$work/dpkg-actions.log" --force-script-chrootless \
        "${as_user[@]}" "$@"
}
dpkg_here --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }
dpkg_here -s quarvo 2>/dev/null | grep -q '^Status: install ok installed' || fail "dpkg does not count quarvo installed"
prefix="$root/usr"
echo "   programs in $prefix/bin"

# The installed files alone: no build folder on PATH, a home of its own for the data folder,
# and the platform that a desktop session has rather than the tests' offscreen one.
home="$work/home"
mkdir -p "$home"
as_user() {
    env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" XDG_RUNTIME_DIR="$work" LANG=C.UTF-8 "$@"
}
resolved=$(as_user sh -c 'command -v quarvo') || fail "quarvo is not on PATH after installing"
[ "$resolved" = "$prefix/bin/quarvo" ] || fail "quarvo resolves to $resolved, not $prefix/bin/quarvo"
for program in quarvo quarvo-sign; do
    if readelf -d "$prefix/bin/$program" | grep -q -E 'RPATH|RUNPATH'; then
        fail "$program carries a library search path: $(readelf -d "$prefix/bin/$program" | grep -E 'RPATH|RUNPATH')"
    fi
done

echo "-- quarvo --version, quarvo inspect, quarvo-sign"
said=$(as_user quarvo --version 2>&1) || fail "quarvo --version failed: $said"
[ "$said" = "quarvo $version" ] || fail "quarvo --version said \"$said\""
as_user quarvo inspect "$source_dir/tests/fixtures/survey_small.log" >"$work/inspect.json" 2>"$work/inspect.err" ||
    { cat "$work/inspect.err" >&2; fail "quarvo inspect of survey_small.log failed"; }
grep -q '"Input_Batch_Number": "060901-A"' "$work/inspect.json" || fail "inspect: $(cat "$work/inspect.json")"
grep -q '"records": \[{"Offset": ' "$work/inspect.json" || fail "inspect: $(cat "$work/inspect.json")"
# The same as the build's own binary gives.
QT_QPA_PLATFORM=offscreen "$build/quarvo" inspect tests/fixtures/survey_small.log 2>/dev/null |
    cmp -s - "$work/inspect.json" || fail "the installed quarvo inspect differs from the built one"
as_user quarvo-sign --records 40 --out "$work/sign.log" || fail "quarvo-sign failed"
as_user quarvo inspect "$work/sign.log" >/dev/null 2>&1 || fail "quarvo inspect of quarvo-sign's dump failed"
for page in quarvo quarvo-sign; do
    gzip -dc "$prefix/share/man/man1/$page.1.gz" | grep -q "^\.TH ${page^^} 1 .*\"quarvo $version\"" ||
        fail "the manual page $page(1) is missing or not of version $version"
done

echo "-- the desktop entry's Exec and Icon"
desktop="$prefix/share/applications/quarvo.desktop"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
command=$(as_user sh -c "command -v ${exec_line%% *}") || fail "Exec=$exec_line does not resolve"
[ "$command" = "$prefix/bin/quarvo" ] || fail "Exec=$exec_line resolves to $command"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
for size in 16 22 24 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    [ -f "$png" ] || fail "no icon $png"
    [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "$png is not ${size}x${size}"
done

echo "-- the window, started as the menu starts it, under Xvfb"
shots="$build/package-test"
mkdir -p "$shots"
rm -f "$shots/window.png"
# The Exec line with its field codes (%f, %U, ...) dropped, as a launcher would run it.
launch=$(printf '%s' "$exec_line" | sed 's/ *%[a-zA-Z]//g')
cat >"$work/window.sh" <<EOF
$launch &
pid=\$!
window=\$(timeout 20 xdotool search --sync --onlyvisible --name 'Download Remote Sign Data' | head -n 1)
if [ -n "\$window" ]; then
    xdotool getwindowgeometry "\$window" | sed -n 's/^ *Geometry: //p' >"$work/geometry"
    import -window root "$shots/window.png"
fi
kill \$pid 2>/dev/null
wait \$pid 2>/dev/null
[ -n "\$window" ]
EOF
as_user xvfb-run -a -s "-screen 0 1024x768x24" sh "$work/window.sh" >"$work/window.log" 2>&1 ||
    { cat "$work/window.log" >&2; fail "the installed quarvo showed no window"; }
[ "$(cat "$work/geometry")" = "712x521" ] || fail "the window is $(cat "$work/geometry"), not 712x521"
[ -f "$home/quarvo/quarvo.db" ] || fail "the first start made no database in the data folder"
echo "   screenshot: $shots/window.png"

echo "-- removing"
dpkg_here --purge quarvo >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --purge failed"; }
! dpkg_here -s quarvo >/dev/null 2>&1 || fail "quarvo is still known to the throwaway database"
while read -r path; do
    [ "$path" = ./ ] && continue
    [ ! -e "$root${path#.}" ] || fail "${path#.} is left behind"
done <"$work/contents"
rm -rf "$root"
system_state >"$work/after"
if ! diff "$work/before" "$work/after" >"$work/left"; then
    cat "$work/left" >&2
    fail "the machine's packages or files under /usr, /etc or /opt changed while the package was tried"
fi
echo "   nothing left behind"
