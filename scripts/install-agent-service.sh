#!/usr/bin/env bash
# Installs and starts the recording agent as a systemd user service, written
# from the launch-agent description in the built application bundle: the
# service runs the bundle's agent and starts it again whenever it exits (the
# agent counts on that after replacing itself and after its watchdog fires).
#
# Usage: scripts/install-agent-service.sh [path/to/Quillmere.app]
# QUILLMERE_SYSTEM_ROOT, when set, is passed on to the service.
set -euo pipefail
cd "$(dirname "$0")/.."

bundle="$(realpath "${1:-build/run/Quillmere.app}")"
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

units="${XDG_CONFIG_HOME:-$HOME/.config}/systemd/user"
mkdir -p "$units"
{
    echo "[Unit]"
    echo "Description=Quillmere battery recorder"
    echo
    echo "[Service]"
    echo "ExecStart=$program"
    echo "Restart=always"
    echo "RestartSec=5"
    if [ -n "${QUILLMERE_SYSTEM_ROOT:-}" ]; then
        echo "Environment=QUILLMERE_SYSTEM_ROOT=$QUILLMERE_SYSTEM_ROOT"
    fi
    echo
    echo "[Install]"
    echo "WantedBy=default.target"
} > "$units/$label.service"

systemctl --user daemon-reload
systemctl --user enable --now "$label.service"
echo "Installed $units/$label.service; its log: journalctl --user -u $label"
