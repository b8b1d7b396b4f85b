#!/usr/bin/env bash
# Installs and starts the recording agent as a systemd user service, written
# from the launch-agent description in the built application bundle: the
# service runs the bundle's agent and starts it again whenever it exits (the
# agent counts on that after replacing itself and after its watchdog fires).
#
# Usage: scripts/install-agent-service.sh [--write-only] [path/to/Quillmere.app]
# --write-only writes the unit file and prints its path, without telling systemd.
# QUILLMERE_SYSTEM_ROOT and QUILLMERE_SIMULATED_END, when set, are passed on to the service.
set -euo pipefail

write_only=false
if [ "${1:-}" = --write-only ]; then
    write_only=true
    shift
fi
# A bundle named on the command line is taken from where the caller stands.
if [ -n "${1:-}" ]; then
    bundle="$(realpath -- "$1")"
fi
root="${QUILLMERE_SYSTEM_ROOT:+$(realpath -- "$QUILLMERE_SYSTEM_ROOT")}"
cd "$(dirname "$0")/.."
bundle="${bundle:-$(realpath build/run/Quillmere.app)}"
description="$bundle/Contents/Library/LaunchAgents/app.quillmere.Quillmere.tracker.plist"
[ -f "$description" ] || { echo "No launch-agent description at $description: build first" >&2; exit 1; }

# The value of a <string> that follows <key>$1</key> in the description.
value() {
    awk -v key="<key>$1</key>" '
        found { sub(/.*<string>/, ""); sub(/<\/string>.*/, ""); print; exit }
        index($0, key) { found = 1 }' "$description"
}

label="$(value Label)"
program="$bundle/$(value BundleProgram)"
[ -x "$program" ] || { echo "No agent at $program: build first" >&2; exit 1; }
# systemd refuses these in the name of a program, however quoted.
case "$program" in
*[\"\\\'[:cntrl:]]*) echo "systemd cannot run a program whose path holds quotes, backslashes or control characters: $program" >&2; exit 1 ;;
esac

# A value in double quotes as a unit file reads it: backslash and quote
# escaped, and "%" doubled so that it is not taken for a specifier.
quoted() {
    local text="$1"
    text="${text//\\/\\\\}"
    text="${text//\"/\\\"}"
    text="${text//%/%%}"
    printf '"%s"' "$text"
}

units="${XDG_CONFIG_HOME:-$HOME/.config}/systemd/user"
mkdir -p "$units"
{
    echo "[Unit]"
    echo "Description=Quillmere battery recorder"
    # An agent that fails at start (status 1) is started again a few times,
    # then left failed rather than restarted every few seconds forever.
    echo "StartLimitIntervalSec=300"
    echo "StartLimitBurst=5"
    echo
    echo "[Service]"
    echo "ExecStart=$(quoted "$program")"
    # A replaced agent (status 0) and one its watchdog ended (status 2) come
    # back at once; a second agent on the same container (status 3) does not.
    echo "Restart=always"
    echo "RestartSec=1"
    echo "RestartPreventExitStatus=3"
    if [ -n "$root" ]; then
        echo "Environment=$(quoted "QUILLMERE_SYSTEM_ROOT=$root")"
    fi
    if [ -n "${QUILLMERE_SIMULATED_END:-}" ]; then
        echo "Environment=$(quoted "QUILLMERE_SIMULATED_END=$QUILLMERE_SIMULATED_END")"
    fi
    echo
    echo "[Install]"
    echo "WantedBy=default.target"
} > "$units/$label.service"

if $write_only; then
    echo "$units/$label.service"
    exit 0
fi
systemctl --user daemon-reload
systemctl --user enable --now "$label.service"
echo "Installed $units/$label.service; its log: journalctl --user -u $label"
