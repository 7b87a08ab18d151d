#!/bin/sh
# Runs a test as root of a user and mount namespace of its own when a normal user starts it, where
# the kernel allows that: its rows that mount a small file system then run as well. Rows that need
# root of the whole machine (another user, a device node) still skip, and say why. Root runs the
# test as it is.
if [ "$(id -u)" -ne 0 ] && unshare --user --map-root-user --mount true 2>/dev/null; then
    exec unshare --user --map-root-user --mount -- "$@"
fi
exec "$@"
