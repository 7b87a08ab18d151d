# Shared set-up of ./run and ./test: installs the Debian packages that are missing, then
# configures and builds one build directory from its preset in CMakePresets.json, which also
# names the Python interpreter the tests run under. Sourced, not run.

# Packages to build and run the editor.
RUN_PACKAGES=(cmake ninja-build g++ pkgconf qt6-base-dev qt6-base-dev-tools
    qt6-translations-l10n qt6-wayland libxcb1-dev libxcb-xfixes0-dev libx11-dev libfontconfig-dev
    libwayland-dev libwayland-bin fonts-liberation)
# Packages that only the tests need.
TEST_PACKAGES=(clang libclang-rt-14-dev xvfb xauth openbox xdotool xclip x11-utils
    x11-xkb-utils x11-xserver-utils imagemagick python3 python3-pyatspi at-spi2-core dbus dbus-x11
    python3-xlib util-linux libjpeg-turbo-progs desktop-file-utils appstream dpkg-dev file
    acl strace sway wtype xfwm4 metacity mutter kwin-x11 kwin-style-breeze qt6-gtk-platformtheme
    gnome-themes-extra kwin-wayland xwayland wl-clipboard xfce4-settings stress-ng gdb
    fonts-dejavu-core i3-wm)

# Installs whichever of the named Debian packages are not installed yet.
install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    # Another apt (an update of the desktop's own) may hold the lock: wait for it.
    local wait=(-o DPkg::Lock::Timeout=600)
    "${sudo[@]}" apt-get "${wait[@]}" update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait[@]}" install -y -q --no-install-recommends \
        "${missing[@]}"
}

# Configures (once) and builds the tree of a preset in CMakePresets.json, build/PRESET.
build_preset() {
    local preset=$1
    if [ ! -f "$ROOT/build/$preset/build.ninja" ]; then
        (cd "$ROOT" && cmake --preset "$preset")
    fi
    (cd "$ROOT" && cmake --build --preset "$preset" -j"$(nproc)")
}
