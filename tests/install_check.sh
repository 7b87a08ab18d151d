#!/usr/bin/env bash
# Installs the project from a build directory into a fresh temporary prefix and checks that the
# program and its desktop integration land below that prefix, named after the application id.
# Usage: install_check.sh BUILD_DIR APP_ID ICON_SIZES (comma-separated)
set -euo pipefail
build=$1 id=$2
IFS=, read -ra icon_sizes <<<"$3"

work=$(mktemp -d "${TMPDIR:-/tmp}/vivuradu-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/usr

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log" >&2
    fail "cmake --install failed"
}

# Every installed path lies below the prefix: no destination is absolute.
while read -r line; do
    case $line in
    "-- Installing: "* | "-- Up-to-date: "*) path=${line#-- *: } ;;
    *) continue ;;
    esac
    case $path in
    "$prefix"/*) ;;
    *) fail "installed outside the prefix: $path" ;;
    esac
done <"$work/install.log"

expect_file() {
    [ -f "$prefix/$1" ] && [ -s "$prefix/$1" ] || fail "missing or empty: $1"
}

expect_file bin/vivuradu
[ -x "$prefix/bin/vivuradu" ] || fail "bin/vivuradu is not executable"
# The clipboard keeper lies where the installed program looks for it.
expect_file libexec/vivuradu/clipboard-keeper
[ -x "$prefix/libexec/vivuradu/clipboard-keeper" ] || fail "the clipboard keeper is not executable"

# Every library comes from the system: neither the built nor the installed program names a
# folder of its own to load them from.
for program in "$build/app/vivuradu" "$prefix/bin/vivuradu"; do
    if readelf -d "$program" | grep -E '\((RPATH|RUNPATH)\)'; then
        fail "$program carries a library search path"
    fi
done
expect_file "share/applications/$id.desktop"
expect_file "share/metainfo/$id.metainfo.xml"
expect_file "share/icons/hicolor/scalable/apps/$id.svg"
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"

# Each PNG icon is a PNG of the size its directory names (width and height from the IHDR chunk).
for size in "${icon_sizes[@]}"; do
    icon=share/icons/hicolor/${size}x${size}/apps/$id.png
    expect_file "$icon"
    header=$(od -An -v -tx1 -N24 "$prefix/$icon" | tr -d ' \n')
    signature=${header:0:16} width=${header:32:8} height=${header:40:8}
    [ "$signature" = 89504e470d0a1a0a ] || fail "$icon is no PNG"
    [ $((16#$width))x$((16#$height)) = ${size}x${size} ] ||
        fail "$icon is $((16#$width))x$((16#$height)), not ${size}x${size}"
done

# The desktop entry starts the installed program and names the installed icon.
desktop=$prefix/share/applications/$id.desktop
exec_line=$(grep -m1 '^Exec=' "$desktop") || fail "no Exec line"
[ -x "$prefix/bin/${exec_line#Exec=}" ] || fail "$exec_line names no installed program"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's icon is not $id"

# The installed tree as software centres read it: the metainfo's launchable desktop entry and
# its icon must be found.
appstreamcli validate-tree --no-net --pedantic "$work" || fail "appstreamcli validate-tree"

echo "installed correctly below $prefix"
