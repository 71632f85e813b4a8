#!/usr/bin/env bash
# Runs a command on an X display of its own (private_servers.sh), then ends
# the server; the command's exit status is the script's.
#   with_private_display.sh COMMAND [ARGUMENTS...]
set -u
. "$(dirname "$(readlink -f "$0")")/private_servers.sh"
dir=$(mktemp -d "${TMPDIR:-/tmp}/kalvero-display.XXXXXX") || exit 1
trap 'stop_private_servers; rm -rf "$dir"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
private_display "$dir" || exit 1
"$@"
exit $?
