#!/bin/sh
# Runs a command in a session of its own (its own scheduler autogroup, raised to nice -10 so that the
# other sessions' builds do not starve it) and a private network namespace with loopback up.
exec setsid sh -c 'echo -10 > /proc/self/autogroup; exec unshare -n sh -c "ip link set lo up && exec \"\$0\" \"\$@\"" "$0" "$@"' "$@"
