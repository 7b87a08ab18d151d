#!/usr/bin/env bash
# Runs ./test on another Debian release before a change goes in: makes a Debian root of the named
# release with debootstrap from Debian's archive, clones the current commit into it and runs
# ./test there, as a newcomer on that release would, with nothing installed by hand.
#
#   tools/test-release.sh [-k ROOT_DIR] RELEASE     RELEASE by its code name: trixie, bookworm
#
# Needs root (debootstrap, chroot, mounts). By default the root is made afresh in a temporary
# folder under /var/tmp and removed at the end. With -k the root is kept in ROOT_DIR: made there
# the first time, reused (with the packages ./test installed into it) the next; only the clone is
# new each run. The mounts live in a mount namespace of their own, so they end with the run
# however it ends, and the root is removed only once nothing is mounted below it.
set -euo pipefail
# Read whole before it runs: the script may change on disk (a checkout) while ./test runs.
main() {
    ROOT=$(cd "$(dirname "$0")/.." && pwd)
    MIRROR=http://deb.debian.org/debian

    keep=
    while getopts k: option; do
        case $option in
        k) keep=$(realpath -m "$OPTARG") ;;
        *) echo "usage: $0 [-k ROOT_DIR] RELEASE" >&2; exit 2 ;;
        esac
    done
    shift $((OPTIND - 1))
    [ $# -eq 1 ] || { echo "usage: $0 [-k ROOT_DIR] RELEASE" >&2; exit 2; }
    release=$1
    [ "$(id -u)" -eq 0 ] || { echo "$0: needs root (debootstrap, chroot, mounts)" >&2; exit 2; }
    command -v debootstrap >/dev/null ||
        { echo "$0: debootstrap is missing (apt-get install debootstrap)" >&2; exit 2; }

    commit=$(git -C "$ROOT" rev-parse HEAD)
    [ -z "$(git -C "$ROOT" status --porcelain --untracked-files=no)" ] ||
        echo "$0: note: uncommitted changes are not tested, only commit $commit" >&2

    if [ -n "$keep" ]; then
        target=$keep
    else
        target=$(mktemp -d /var/tmp/vivuradu-"$release".XXXXXX)
    fi
    # The root's / as a system's: the tests run compositors as nobody.
    mkdir -p "$target"
    chmod 755 "$target"

    # Removes the root unless it is kept: never while anything is mounted below it, and never past
    # the file system it lies on.
    cleanup() {
        local status=$?
        trap - EXIT INT TERM HUP
        if [ -z "$keep" ] && [ -d "$target" ]; then
            if findmnt -rn -o TARGET | grep -q "^$target\(/\|$\)"; then
                echo "$0: $target still has mounts below it; left in place" >&2
            else
                rm -rf --one-file-system "$target"
            fi
        fi
        exit "$status"
    }
    trap cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP

    if [ ! -x "$target/usr/bin/apt-get" ]; then
        echo "Making a Debian $release root in $target"
        debootstrap --variant=minbase "$release" "$target" "$MIRROR"
    fi
    made=$(. "$target/etc/os-release" && echo "${VERSION_CODENAME:-}")
    [ "$made" = "$release" ] ||
        { echo "$0: $target holds Debian ${made:-of no name}, not $release" >&2; exit 2; }
    cp /etc/resolv.conf "$target/etc/resolv.conf"

    rm -rf --one-file-system "$target/src"
    mkdir -p "$target/src"
    git clone -q --no-checkout "$ROOT" "$target/src/vivuradu"
    git -C "$target/src/vivuradu" checkout -q --detach "$commit"
    echo "Running ./test on Debian $release, commit $commit"

    # In a private mount namespace: the root bind-mounted onto itself, so that the tests' own mount
    # namespaces (unshare --propagation private) find a mount point at /, then what the tests need
    # below it. Every process still running in the root at the end is ended before the namespace,
    # and with it every mount, goes.
    unshare --mount --propagation private -- /bin/bash -euo pipefail -c '
    target=$1
    mount --bind "$target" "$target"
    mount -t proc proc "$target/proc"
    mount -t sysfs sysfs "$target/sys"
    mount --bind /dev "$target/dev"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$target/dev/pts"
    mount --bind "$target/dev/pts/ptmx" "$target/dev/ptmx"
    mount -t tmpfs -o mode=1777 tmpfs "$target/dev/shm"
    mount -t tmpfs -o mode=0755 tmpfs "$target/run"
    end_left() {
        local pid
        for pid in $(ls /proc | grep -E "^[0-9]+$"); do
            [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$target" ] &&
                kill -KILL "$pid" 2>/dev/null
        done
        return 0
    }
    trap end_left EXIT
    chroot "$target" /usr/bin/env -i PATH=/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" /bin/bash -c "cd /src/vivuradu && ./test"
    ' namespaced "$target"
}
main "$@"
exit
