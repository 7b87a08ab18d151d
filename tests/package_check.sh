#!/usr/bin/env bash
# Builds the Debian package from a built build directory into a fresh temporary directory and
# inspects it: control fields, run-time dependencies and the files it installs.
# Usage: package_check.sh BUILD_DIR APP_ID VERSION ICON_SIZES (comma-separated)
set -euo pipefail
build=$1 id=$2 version=$3
IFS=, read -ra icon_sizes <<<"$4"

work=$(mktemp -d "${TMPDIR:-/tmp}/vivuradu-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

(cd "$build" && cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake") >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack failed"
}
arch=$(dpkg --print-architecture)
deb=$work/vivuradu_${version}_$arch.deb
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work")"

dpkg-deb -I "$deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vivuradu ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is $(field Architecture)"
[ "$(field Section)" = utils ] || fail "Section is $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

# Depends: the libraries dpkg-shlibdeps found in the binary, then the plug-ins and data that Qt
# loads at run time.
depends=$(field Depends)
echo "Depends: $depends"
# Qt's core library is named by the package that holds it here: libqt6core6 on Debian 12,
# libqt6core6t64 since Debian 13's move to a 64-bit time_t.
qtcore=$(ldd "$build/app/vivuradu" | awk '$1 == "libQt6Core.so.6" {print $3}')
[ -n "$qtcore" ] || fail "the program does not load libQt6Core.so.6"
qtcore_package=$(dpkg-query -S "$(realpath "$qtcore")" | cut -d: -f1)
for package in libc6 libstdc++6 "$qtcore_package" libqt6gui6 libqt6widgets6 qt6-qpa-plugins \
    qt6-wayland qt6-translations-l10n fonts-liberation; do
    tr ',' '\n' <<<"$depends" | sed -E 's/^ *//; s/[ (].*//' | grep -qx "$package" ||
        fail "Depends lacks $package"
done
# The shared libraries carry versions, so they came from dpkg-shlibdeps rather than a hand list.
grep -Eq 'libqt6widgets6 \(>= [0-9]' <<<"$depends" || fail "libqt6widgets6 has no version bound"

# The Wayland keeper speaks to the compositor itself: nothing else is needed for the clipboard.
[ -z "$(field Recommends)" ] || fail "Recommends is $(field Recommends)"
tr ',' '\n' <<<"$depends" | sed -E 's/^ *//; s/[ (].*//' | grep -qx libwayland-client0 ||
    fail "Depends lacks libwayland-client0"

# Contents: all below /usr, owned by root, the program and the clipboard keepers executable and
# the rest plain files.
programs=(./usr/bin/vivuradu ./usr/libexec/vivuradu/clipboard-keeper
    ./usr/libexec/vivuradu/clipboard-keeper-wayland)
is_program() { [[ " ${programs[*]} " == *" $1 "* ]]; }
dpkg-deb -c "$deb" >"$work/contents"
cat "$work/contents"
while read -r mode owner _ _ _ path _; do
    [ "$owner" = root/root ] || fail "$path is owned by $owner"
    case $path in
    ./ | ./usr/*) ;;
    *) fail "$path lies outside /usr" ;;
    esac
    case $mode in
    d*) ;;
    -rwxr-xr-x) is_program "$path" || fail "$path is executable" ;;
    -rw-r--r--) ! is_program "$path" || fail "$path is not executable" ;;
    *) fail "$path has mode $mode" ;;
    esac
done <"$work/contents"

files=$(awk '$1 !~ /^d/ { print $6 }' "$work/contents")
for path in "${programs[@]}" \
    "./usr/share/applications/$id.desktop" \
    "./usr/share/metainfo/$id.metainfo.xml" \
    "./usr/share/icons/hicolor/scalable/apps/$id.svg" \
    ./usr/share/doc/vivuradu/copyright; do
    grep -qxF "$path" <<<"$files" || fail "the package lacks $path"
done
for size in "${icon_sizes[@]}"; do
    path=./usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    grep -qxF "$path" <<<"$files" || fail "the package lacks $path"
done

# The packaged program is stripped.
dpkg-deb -x "$deb" "$work/root"
if readelf -S "$work/root/usr/bin/vivuradu" | grep -q '\.debug_info'; then
    fail "the packaged program carries debug information"
fi
# Debian's policy allows no RPATH in a package; every library is a system library.
if readelf -d "$work/root/usr/bin/vivuradu" | grep -E '\((RPATH|RUNPATH)\)'; then
    fail "the packaged program carries a library search path"
fi
# The metainfo's newest release is the package's version: both come from the project's version.
release=$(grep -oE '<release version="[^"]*"' "$work/root/usr/share/metainfo/$id.metainfo.xml" |
    head -n 1 | cut -d'"' -f2)
[ "$release" = "$version" ] || fail "the metainfo's release is $release, the package's $version"

echo "package $(basename "$deb") is complete"
