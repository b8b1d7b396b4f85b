#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the recording agent and runs it in
# the foreground until interrupted (Ctrl-C): on this machine's own battery when
# it has one, else on the bundled simulated Mac. It records into the shared
# container and prints a line for every reading step.
set -euo pipefail
cd "$(dirname "$0")/.."

# The packages the agent's build needs; apt only when one of them is missing.
needed=(cmake ninja-build g++ qt6-base-dev libplist-dev nlohmann-json3-dev libsqlite3-dev)
installed="$(dpkg-query -W -f='${Status}\n' "${needed[@]}" 2>/dev/null | grep -c "install ok installed" || true)"
if [ "$installed" -ne "${#needed[@]}" ]; then
    ./scripts/setup-debian.sh
fi
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/run --parallel "$(nproc)" --target QuillmereAgent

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
        echo "No battery on this machine: recording the simulated Mac in Platform/SimulatedMac instead"
        export QUILLMERE_SYSTEM_ROOT="$PWD/Platform/SimulatedMac"
    fi
fi

container="${XDG_DATA_HOME:-$HOME/.local/share}/group.app.quillmere"
agent="build/run/Quillmere.app/Contents/MacOS/QuillmereAgent"
echo "Reading the machine under $QUILLMERE_SYSTEM_ROOT"
echo "Recording into $container/Quillmere.sqlite"
echo "What was recorded: sqlite3 $container/Quillmere.sqlite 'SELECT * FROM readings ORDER BY ts DESC LIMIT 5'"
echo "The machine now: $agent --reading    The container: $agent --check"
echo

export QT_LOGGING_RULES="app.quillmere.Quillmere.*.debug=true"
export QT_MESSAGE_PATTERN="%{time yyyy-MM-dd hh:mm:ss} %{category}: %{message}"
exec "$agent"
