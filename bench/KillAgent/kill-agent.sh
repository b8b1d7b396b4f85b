#!/usr/bin/env bash
# Kills the recording agent with SIGKILL at random moments, round after round,
# on a container of its own, and checks after every kill that the history
# still opens, passes SQLite's integrity check and holds every reading it held
# before the round. Run by hand, never as a test:
#
#   bench/KillAgent/kill-agent.sh path/to/QuillmereAgent [rounds (1000)] [longest life in ms (3000)]
#
# The agent reads the simulated Mac unless QUILLMERE_SYSTEM_ROOT says otherwise.
set -euo pipefail

agent=$(realpath -- "${1:?the agent program}")
rounds=${2:-1000}
longest=${3:-3000}
here=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data"
export QUILLMERE_SYSTEM_ROOT="${QUILLMERE_SYSTEM_ROOT:-$here/Platform/SimulatedMac}"
export QUILLMERE_SIMULATED_END="${QUILLMERE_SIMULATED_END:-$(date +%s)}"
mkdir -p "$HOME"
database="$XDG_DATA_HOME/group.app.quillmere/Quillmere.sqlite"

# Every stored reading, one "ts charge" line each; nothing when there is no file yet.
readings() {
    [ -f "$database" ] || return 0
    sqlite3 -batch "$database" "SELECT ts || ' ' || charge FROM readings ORDER BY ts"
}

failures=0
kept="$work/kept"
: > "$kept"
started=$(date +%s)
for ((round = 1; round <= rounds; round++)); do
    "$agent" >>"$work/agent.log" 2>&1 &
    pid=$!
    # A moment anywhere in the agent's life: its start, the first step with
    # the power log's import and the backfill, or a later step.
    sleep "$(( RANDOM % longest / 1000 )).$(printf '%03d' $(( RANDOM % 1000 )))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true

    if [ -f "$database" ]; then
        check=$(sqlite3 -batch "$database" "PRAGMA integrity_check" 2>&1 || true)
        if [ "$check" != "ok" ]; then
            echo "round $round: the history does not pass its check: $check"
            failures=$((failures + 1))
            break
        fi
    fi
    now="$work/now"
    if ! readings > "$now" 2>"$work/error"; then
        echo "round $round: the history does not open: $(cat "$work/error")"
        failures=$((failures + 1))
        break
    fi
    lost=$(comm -23 "$kept" "$now" | head -3)
    if [ -n "$lost" ]; then
        echo "round $round: readings lost: $lost"
        failures=$((failures + 1))
    fi
    mv "$now" "$kept"
    if (( round % 100 == 0 )); then
        echo "$round rounds, $(wc -l < "$kept") readings kept, $(( $(date +%s) - started )) s"
    fi
done

sessions=$(sqlite3 -batch "$database" "SELECT COUNT(*) FROM sessions" 2>/dev/null || echo "?")
echo "$((round - 1)) rounds: $failures failures; $(wc -l < "$kept") readings and $sessions sessions at the end"
echo "histories set aside as damaged: $(grep -c "was damaged" "$work/agent.log" || true)"
[ "$failures" -eq 0 ]
