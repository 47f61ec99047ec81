#!/usr/bin/env bash
# Installs a build into a scratch DESTDIR with the prefix /usr, checks that
# exactly the expected files land where the desktop looks for them (each
# theme icon of the size its folder says), and validates the installed
# desktop entry and AppStream metainfo, and that the command-line tool runs
# with no display. Any error or warning from the
# validators fails the test.
#   install_and_validate.sh BUILD_DIR [CMAKE]
set -euo pipefail

build="$1"
cmake="${2:-cmake}"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

require_tool() {
    command -v "$1" >/dev/null \
        || fail "$1 is missing; install the Debian package $2 (./test installs it)"
}
require_tool desktop-file-validate desktop-file-utils
require_tool appstreamcli appstream

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
dest="$root/dest"

if ! log="$(DESTDIR="$dest" "$cmake" --install "$build" --prefix /usr 2>&1)"; then
    echo "$log" >&2
    fail "cmake --install failed"
fi

id=org.vantrel.Vantrel
theme=usr/share/icons/hicolor
expected="$(sort <<END
usr/bin/vantrel
usr/bin/vantrel-batch
usr/share/applications/$id.desktop
usr/share/metainfo/$id.metainfo.xml
usr/share/man/man1/vantrel.1
usr/share/man/man1/vantrel-batch.1
$theme/16x16/apps/$id.png
$theme/32x32/apps/$id.png
$theme/48x48/apps/$id.png
$theme/64x64/apps/$id.png
$theme/128x128/apps/$id.png
$theme/256x256/apps/$id.png
$theme/scalable/apps/$id.svg
END
)"
installed="$(cd "$dest" && find . -type f -printf '%P\n' | sort)"
if [ "$installed" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$installed") >&2 || true
    fail "the installed files differ from the expected ones (< expected, > installed)"
fi

[ -x "$dest/usr/bin/vantrel" ] || fail "usr/bin/vantrel is not executable"

# The installed tool runs with no display at all.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$dest/usr/bin/vantrel-batch" --version | grep -q '^vantrel-batch ' \
    || fail "the installed vantrel-batch does not run without a display"

# The manual pages read without a warning.
for page in vantrel vantrel-batch; do
    if command -v man >/dev/null; then
        warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$dest/usr/share/man/man1/$page.1" 2>&1 >/dev/null)" || true
        [ -z "$warnings" ] || fail "$page.1: $warnings"
    fi
done

# A PNG's width and height are the 32-bit big-endian numbers at bytes
# 16 and 20 (in its IHDR chunk, right after the 8-byte signature).
png_size() {
    local b
    read -r -a b < <(od -An -tu1 -j16 -N8 "$1")
    echo "$(( b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3] ))x$(( b[4] << 24 | b[5] << 16 | b[6] << 8 | b[7] ))"
}
for size in 16x16 32x32 48x48 64x64 128x128 256x256; do
    icon="$theme/$size/apps/$id.png"
    [ "$(head -c 8 "$dest/$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is not a PNG"
    actual="$(png_size "$dest/$icon")"
    [ "$actual" = "$size" ] || fail "$icon is $actual pixels"
done
grep -q '<svg' "$dest/$theme/scalable/apps/$id.svg" || fail "$theme/scalable/apps/$id.svg is not an SVG document"

# desktop-file-validate prints nothing for an entry without errors,
# warnings or hints.
status=0
report="$(desktop-file-validate "$dest/usr/share/applications/$id.desktop" 2>&1)" || status=$?
if [ "$status" -ne 0 ] || [ -n "$report" ]; then
    echo "$report" >&2
    fail "desktop-file-validate found faults in the desktop entry"
fi

# appstreamcli marks errors E: and warnings W:; infos (I:) and pedantic
# remarks (P:) pass. validate checks the metainfo on its own; validate-tree
# checks it against the installed tree, which finds a launchable that names
# no installed desktop entry.
appstream_check() {
    local status=0 report
    report="$(appstreamcli "$@" 2>&1)" || status=$?
    echo "$report"
    if [ "$status" -ne 0 ] || grep -Eq '^[[:space:]]*[EW]: ' <<<"$report"; then
        fail "appstreamcli $1 found errors or warnings in the metainfo"
    fi
}
appstream_check validate --no-net --explain "$dest/usr/share/metainfo/$id.metainfo.xml"
appstream_check validate-tree --no-net --explain "$dest/usr"

echo "installed and validated: $(wc -l <<<"$installed") files"
