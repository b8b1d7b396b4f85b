#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Quillmere and starts it on this
# machine: on its own battery when it has one, else on the bundled simulated
# Mac. With a display it installs the application bundle for the user
# (~/.local/opt/Quillmere.app), and starts the tray application, which
# registers the recording agent with the systemd user manager. Without a
# display it says so and runs the agent in the foreground until interrupted
# (Ctrl-C), printing a line for every reading step.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-debian.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/run --parallel "$(nproc)" --target Quillmere QuillmereAgent

# A battery of the machine itself (not a mouse's or a keyboard's).
has_battery() {
    local supply
    for supply in /sys/class/power_supply/*; do
        [ "$(cat "$supply/type" 2>/dev/null)" = Battery ] || continue
        [ "$(cat "$supply/scope" 2>/dev/null)" = Device ] && continue
        return 0
    done
    return 1
}

if [ -z "${QUILLMERE_SYSTEM_ROOT:-}" ]; then
    if has_battery; then
        export QUILLMERE_SYSTEM_ROOT=/
    else
        export QUILLMERE_SYSTEM_ROOT="$PWD/Platform/SimulatedMac"
    fi
fi
# The simulated Mac's recorded history ends now, at the demo's start, rather
# than on the day it was written.
if [ -f "$QUILLMERE_SYSTEM_ROOT/System/Library/CoreServices/SystemVersion.plist" ]; then
    export QUILLMERE_SIMULATED_END="${QUILLMERE_SIMULATED_END:-$(date +%s)}"
fi

container="${XDG_DATA_HOME:-$HOME/.local/share}/group.app.quillmere"
export QT_LOGGING_RULES="app.quillmere.Quillmere.*.debug=true"
export QT_MESSAGE_PATTERN="%{time yyyy-MM-dd hh:mm:ss} %{category}: %{message}"
echo "Reading the machine under $QUILLMERE_SYSTEM_ROOT"
echo "Recording into $container/Quillmere.sqlite"
echo "What was recorded: sqlite3 $container/Quillmere.sqlite 'SELECT * FROM readings ORDER BY ts DESC LIMIT 5'"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    agent="build/run/Quillmere.app/Contents/MacOS/QuillmereAgent"
    echo "No display: the tray application cannot show, so the recording agent runs here in the foreground."
    echo "The machine now: $agent --reading    The container: $agent --check"
    echo
    exec "$agent"
fi

# Installed where the application counts itself installed: the agent's
# service and the login item then point at a bundle that stays.
bundle="$HOME/.local/opt/Quillmere.app"
mkdir -p "$(dirname "$bundle")"
rm -rf "$bundle.new"
cp -a build/run/Quillmere.app "$bundle.new"
rm -rf "$bundle"
mv "$bundle.new" "$bundle"
echo "Installed $bundle"
echo "The machine now: $bundle/Contents/MacOS/QuillmereAgent --reading"

if ! systemctl --user show-environment >/dev/null 2>&1; then
    # Without a user manager the application cannot register the agent:
    # it runs beside the application instead, for as long as this script.
    echo "No systemd user manager: the agent runs beside the application until it quits."
    "$bundle/Contents/MacOS/QuillmereAgent" &
    trap 'kill $!' EXIT
else
    echo "The agent's service: systemctl --user status app.quillmere.Quillmere.tracker"
fi
echo "Starting the tray application (Ctrl-C ends it; the agent keeps recording)"
echo
"$bundle/Contents/MacOS/Quillmere"
