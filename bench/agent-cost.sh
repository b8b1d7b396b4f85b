#!/bin/bash
# What the agent costs the machine while it records: the real QuillmereAgent on
# a laptop root of its own (a battery and an adapter under sys/class/
# power_supply whose figures move every 10 seconds, the live /proc) with a year
# of history in its store, pinned to one core. After a warm-up that leaves out
# the start, the first step and the first crash-file scan, it measures the
# given minutes of steady state and prints CPU time an hour overall and by
# thread, resident memory, wake-ups, programs started and bytes written.
#
#   bench/agent-cost.sh [minutes] [core] [build folder]     (10, 5, build)
#
# Runs beside the power daemon when one is installed and running, so the two
# can be compared on the same battery; otherwise the agent alone. The goals
# stand in the table's last column. AGENT_COST_CYCLES sets the pack's cycle
# count (0 is how many a kernel says it does not know); the lines of failure
# the agent logged, and those it logged more than once, are counted at the end.
# The application runs beside the agent, as in a desktop session (its name
# held on the session bus, so the agent posts its signals to it); with
# AGENT_COST_APP=closed it does not, and the agent starts it to deliver them.
# With AGENT_COST_SYSCALLS set to a file, strace follows the agent through the
# measured minutes into it, and more tables count the agent's system calls a
# minute by kind and by thread, and the files it opens (the CPU figures then
# include strace's cost).
set -euo pipefail

minutes=${1:-10}
core=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${3:-$here/../build}" && pwd)
warmup=${AGENT_COST_WARMUP:-120}

agent=$build/Quillmere.app/Contents/MacOS/QuillmereAgent
history=$build/bench/agent-cost-history
app=$build/bench/agent-cost-app
for program in "$agent" "$history" "$app"; do
    [[ -x $program ]] || { echo "agent-cost: $program is not built" >&2; exit 1; }
done
command -v perf >/dev/null || { echo "agent-cost: needs perf (linux-perf)" >&2; exit 1; }
# The measuring runs on another core than the agent's.
helper_core=$(( core == 7 ? 6 : core + 1 ))

# On disk, not in memory: the bytes written are the disk's.
work=$(mktemp -d /var/tmp/agent-cost.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        # perf writes what it counted once the agent has ended.
        [[ $pid == "${agent_pid:-}" ]] && sleep 1
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The laptop: a pack that counts charge in µAh, discharging slowly.
root=$work/root
supplies=$root/sys/class/power_supply
mkdir -p "$supplies/AC" "$supplies/BAT0"
ln -s /proc "$root/proc"
set_attribute() { printf '%s\n' "$3" > "$supplies/$1/$2"; }
set_attribute AC type Mains
set_attribute AC online 0
for pair in type=Battery present=1 status=Discharging technology=Li-ion cycle_count=${AGENT_COST_CYCLES:-213} \
            voltage_min_design=11100000 charge_full_design=6249000 charge_full=5711000 \
            capacity_level=Normal model_name=BENCH01 manufacturer=SMP; do
    set_attribute BAT0 "${pair%%=*}" "${pair#*=}"
done
charge=3655000
move_battery() {
    set_attribute BAT0 charge_now "$charge"
    set_attribute BAT0 capacity $(( charge * 100 / 5711000 ))
    set_attribute BAT0 voltage_now $(( 11300000 + charge / 10 ))
    set_attribute BAT0 current_now $(( 1180000 + RANDOM * 4 ))
}
move_battery

home=$work/home
data=$work/data
mkdir -p "$home" "$data/group.app.quillmere"
chmod 700 "$data/group.app.quillmere"
"$history" "$data/group.app.quillmere/Quillmere.sqlite" 365

(
    while sleep 10; do
        charge=$(( charge - 3300 ))
        move_battery
    done
) &
pids+=($!)
taskset -pc "$helper_core" $! >/dev/null

# A session bus of its own, as the agent has one in a desktop session.
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
pids+=("$(sed -n 2p <<<"$bus")")
if [[ ${AGENT_COST_APP:-running} != closed ]]; then
    DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$bus")" taskset -c "$helper_core" "$app" &
    pids+=($!)
fi

daemon=none
if daemon_pid=$(pgrep -x upowerd); then
    daemon=upowerd
fi


echo "agent-cost: measuring ${minutes} min after ${warmup} s of warm-up, agent on core $core, in $work" >&2
# perf counts the programs the agent starts, in 10-second intervals so that
# those of the warm-up can be left out. With AGENT_COST_PROFILE set to a file,
# perf records where the agent's time goes into it instead (the table's CPU
# figures then include perf's own sampling).
perf_command=(perf stat -x, -I 10000 -o "$work/perf.csv" -e task-clock,sched:sched_process_exec)
[[ -n ${AGENT_COST_PROFILE:-} ]] && perf_command=(perf record -F 2000 -g -o "$AGENT_COST_PROFILE")
env -i PATH="$PATH" HOME="$home" XDG_DATA_HOME="$data" QUILLMERE_SYSTEM_ROOT="$root" \
    DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$bus")" LANG=C.UTF-8 \
    "${perf_command[@]}" -- taskset -c "$core" "$agent" >"$work/agent.log" 2>&1 &
perf_pid=$!
pids+=("$perf_pid")
agent_pid=
for _ in $(seq 50); do
    agent_pid=$(pgrep -P "$perf_pid" -x QuillmereAgent || true)
    [[ -n $agent_pid ]] && break
    sleep 0.1
done
[[ -n $agent_pid ]] || { echo "agent-cost: the agent did not start" >&2; cat "$work/agent.log" >&2; exit 1; }
# The agent first, then perf, which prints its counts once the agent ended.
pids=("$agent_pid" "${pids[@]}")

taskset -c "$helper_core" python3 - "$agent_pid" "$warmup" "$minutes" "$work/perf.csv" "$daemon" \
    "${daemon_pid:-}" "$data/group.app.quillmere/Quillmere.sqlite" "${AGENT_COST_SYSCALLS:-}" <<'PY'
import collections, os, re, signal, sqlite3, subprocess, sys, time

pid, warmup, minutes, perf_csv, daemon, daemon_pid, store, strace_out = sys.argv[1:9]
warmup, minutes = float(warmup), float(minutes)

def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None

def threads(process):
    seen = {}
    try:
        tids = os.listdir(f"/proc/{process}/task")
    except OSError:
        return seen
    for tid in tids:
        base = f"/proc/{process}/task/{tid}"
        comm, sched, status = read(base + "/comm"), read(base + "/schedstat"), read(base + "/status")
        if comm is None or sched is None or status is None:
            continue
        voluntary = next(int(l.split()[1]) for l in status.splitlines() if l.startswith("voluntary_ctxt"))
        seen[tid] = (comm.strip(), int(sched.split()[0]), voluntary)
    return seen

def field(path, key):
    text = read(path) or ""
    for line in text.splitlines():
        if line.startswith(key):
            return int(line.split()[1])
    return 0

def children_ticks(process):
    text = read(f"/proc/{process}/stat") or ""
    fields = text[text.rfind(")") + 2:].split()
    return int(fields[13]) + int(fields[14]) if len(fields) > 14 else 0

def process_ns(process):
    return sum(ns for _, ns, _ in threads(process).values())

started = time.monotonic()
time.sleep(warmup)
if not os.path.exists(f"/proc/{pid}"):
    sys.exit("agent-cost: the agent ended during the warm-up")

# tid -> [name, ns at the start (0 for later threads), last ns, switches at start, last switches]
table = {tid: [name, ns, ns, vol, vol] for tid, (name, ns, vol) in threads(pid).items()}
rss_start = field(f"/proc/{pid}/status", "VmRSS")
rss_peak = rss_start
io_start = {key: field(f"/proc/{pid}/io", key) for key in ("wchar", "write_bytes")}
child_start = children_ticks(pid)
daemon_start = process_ns(daemon_pid) if daemon_pid else 0
strace = None
if strace_out:
    names_at_start = {tid: name for tid, (name, _, _) in threads(pid).items()}
    strace = subprocess.Popen(["strace", "-f", "-qq", "-ttt", "-y", "-o", strace_out, "-p", pid])
    time.sleep(1)
window_start = time.monotonic() - started
wall_start = time.time()
last_total, awake_polls = None, 0
minute_totals, next_minute = [], time.monotonic()
end = time.monotonic() + minutes * 60
while time.monotonic() < end:
    now = threads(pid)
    if not now:
        sys.exit("agent-cost: the agent ended while measured")
    for tid, (name, ns, vol) in now.items():
        row = table.setdefault(tid, [name, 0, 0, 0, 0])
        row[0], row[2], row[4] = name, ns, vol
    total_ns = sum(row[2] for row in table.values())
    if time.monotonic() >= next_minute:
        minute_totals.append(total_ns)
        next_minute += 60
    if last_total is not None and total_ns > last_total:
        awake_polls += 1
    last_total = total_ns
    rss_peak = max(rss_peak, field(f"/proc/{pid}/status", "VmRSS"))
    time.sleep(0.1)
if strace:
    strace.send_signal(signal.SIGINT)
    strace.wait()
rss_end = field(f"/proc/{pid}/status", "VmRSS")
io_end = {key: field(f"/proc/{pid}/io", key) for key in io_start}
ticks = os.sysconf("SC_CLK_TCK")
child_ms = (children_ticks(pid) - child_start) * 1000 / ticks
daemon_ms = (process_ns(daemon_pid) - daemon_start) / 1e6 if daemon_pid else None
window_end = time.monotonic() - started
wall_end = time.time()
# What the agent recorded meanwhile, read from its store beside it.
with sqlite3.connect(f"file:{store}?mode=ro", uri=True) as history:
    stored = history.execute("SELECT count(*) FROM readings WHERE ts >= ? AND ts <= ?",
                             (int(wall_start), int(wall_end))).fetchone()[0]
    checks = history.execute("SELECT count(*) FROM health_checks WHERE ts >= ?", (int(wall_start) - 3600,)).fetchone()[0]
    times = [ts for (ts,) in history.execute("SELECT ts FROM readings WHERE ts >= ? AND ts <= ? ORDER BY ts",
                                             (int(wall_start), int(wall_end)))]
gaps = [b - a for a, b in zip(times, times[1:])]

# The programs started, from perf's intervals inside the window.
programs = 0
for line in (open(perf_csv) if os.path.exists(perf_csv) else []):
    parts = line.strip().split(",")
    if len(parts) > 3 and parts[3] == "sched:sched_process_exec":
        stamp = float(parts[0])
        if window_start + 10 <= stamp <= window_end + 0.5:
            try:
                programs += int(float(parts[1]))
            except ValueError:
                pass  # "<not counted>": no program ran in that interval

hour = 60 / minutes
by_name = {}
for name, ns0, ns1, vol0, vol1 in table.values():
    entry = by_name.setdefault(name, [0, 0, 0])
    entry[0] += (ns1 - ns0) / 1e6
    entry[1] += vol1 - vol0
    entry[2] += 1
own_ms = sum(entry[0] for entry in by_name.values())
minute_ms = sorted((b - a) / 1e6 for a, b in zip(minute_totals, minute_totals[1:]))
median_ms = minute_ms[len(minute_ms) // 2] if minute_ms else float("nan")
switches = sum(entry[1] for entry in by_name.values())

print(f"\nagent, {minutes:g} min of steady state, a year of history, Linux root")
print("| | agent | " + ("power daemon (" + daemon + ") | " if daemon_ms is not None else "") + "goal |")
print("|---|---|" + ("---|" if daemon_ms is not None else "") + "---|")
def row(label, value, other="", goal=""):
    print(f"| {label} | {value} |" + (f" {other} |" if daemon_ms is not None else "") + f" {goal} |")
row("CPU ms an hour, own threads", f"{own_ms * hour:.0f}", f"{daemon_ms * hour:.0f}" if daemon_ms is not None else "",
    "≤ 250")
row("CPU ms a minute, median", f"{median_ms:.1f}")
row("CPU ms an hour, child programs", f"{child_ms * hour:.0f}", goal="0")
row("resident memory start / end / peak", f"{rss_start / 1024:.1f} / {rss_end / 1024:.1f} / {rss_peak / 1024:.1f} MB",
    goal="≤ 15 MB, flat")
row("wake-ups a minute (100-ms polls with CPU)", f"{awake_polls / minutes:.1f}", goal="≤ 1 beyond the step")
row("voluntary switches a minute", f"{switches / minutes:.1f}")
row("programs started", f"{programs}", goal="none on Linux")
row("readings stored / health checks of the last hour", f"{stored} / {checks}", goal=f"{minutes:g} / 1")
row("seconds between readings, fewest / most", f"{min(gaps)} / {max(gaps)}" if gaps else "-", goal="60 / 60")
row("written an hour (write calls / to disk)",
    f"{(io_end['wchar'] - io_start['wchar']) * hour / 1e6:.2f} / {(io_end['write_bytes'] - io_start['write_bytes']) * hour / 1e6:.2f} MB")
print("\n| thread | threads seen | CPU ms an hour | switches a minute |\n|---|---|---|---|")
for name, (ms, vol, count) in sorted(by_name.items(), key=lambda item: -item[1][0]):
    print(f"| {name} | {count} | {ms * hour:.0f} | {vol / minutes:.1f} |")

if strace:
    # "<tid> <time> <call>(<arguments>) = <result>", a call another thread
    # interrupted written as "<unfinished ...>" and resumed later: counted once.
    call = re.compile(r"^(\d+)\s+[\d.]+\s+(?!<\.\.\.)([a-z_0-9]+)\(")
    opened = re.compile(r'open(?:at)?\((?:[^,]+, )?"([^"]*)"')
    names = {tid: name for tid, (name, _, _) in threads(pid).items()}
    names = {**names, **names_at_start}
    kinds, by_thread, files = collections.Counter(), collections.Counter(), collections.Counter()
    for line in open(strace_out, errors="replace"):
        match = call.match(line)
        if not match:
            continue
        tid, kind = match.groups()
        kinds[kind] += 1
        by_thread[names.get(tid, "(ended) " + tid)] += 1
        if kind in ("open", "openat") and (path := opened.search(line)):
            files[re.sub(r"(^|/)\d+(?=/)", r"\1N", path.group(1))] += 1
    total = sum(kinds.values())
    print(f"\nsystem calls a minute: {total / minutes:.0f}\n\n| call | a minute |\n|---|---|")
    for kind, count in kinds.most_common():
        print(f"| {kind} | {count / minutes:.1f} |")
    print("\n| thread | calls a minute |\n|---|---|")
    for name, count in by_thread.most_common():
        print(f"| {name} | {count / minutes:.1f} |")
    print("\n| file opened | a minute |\n|---|---|")
    for path, count in files.most_common(40):
        print(f"| {path} | {count / minutes:.1f} |")
PY
status=$?
grep -ciE "failed|critical|unavailable|invalid" "$work/agent.log" | sed 's/^/agent-cost: lines of failure in the agent'"'"'s log: /' >&2 || true
# The same failure said again and again: each line without its time stamp.
grep -iE "failed|critical|unavailable|invalid" "$work/agent.log" | sed -E 's/[0-9]{9,}//g' | sort | uniq -c | awk '$1 > 1' \
    | sed 's/^/agent-cost: repeated: /' >&2 || true
exit $status
