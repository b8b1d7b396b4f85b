#!/usr/bin/env python3
"""Where a running process's resident memory is: each mapping's resident size
from /proc/<pid>/smaps, split into shared and private, clean and dirty, and
anonymous, grouped by the file mapped (the heap, thread stacks and other
anonymous memory on rows of their own), largest first. With a number of
minutes it also counts the minor page faults a minute over them, from
/proc/<pid>/stat.

    bench/agent-memory.py <pid> [minutes]

Run it beside bench/agent-cost.sh on the agent it started.
"""
import collections
import sys
import time


def mappings(pid):
    """(name, {field: kB}) for each mapping of the process."""
    current = None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            head = line.split()
            if not head:
                continue
            if "-" in head[0] and ":" not in head[0]:
                if current:
                    yield current
                name = head[5] if len(head) > 5 else "[anonymous]"
                current = (name, collections.Counter())
            elif head[0].endswith(":") and len(head) >= 2 and head[1].isdigit():
                current[1][head[0][:-1]] += int(head[1])
    if current:
        yield current


def minor_faults(pid):
    with open(f"/proc/{pid}/stat") as stat:
        text = stat.read()
    return int(text[text.rfind(")") + 2:].split()[7])


def breakdown(pid):
    groups = collections.OrderedDict()
    for name, fields in mappings(pid):
        short = name.rsplit("/", 1)[-1] if name.startswith("/") else name
        # Anonymous maps by size: a thread's stack is one of its own (8 MB
        # unless set), malloc's arenas other than the main one 64 MB each.
        if name == "[anonymous]":
            short = f"[anonymous {fields['Size']} kB]"
        group = groups.setdefault(short, collections.Counter())
        group.update(fields)
        group["mappings"] += 1
    columns = ("Rss", "Shared_Clean", "Shared_Dirty", "Private_Clean", "Private_Dirty", "Anonymous")
    rows = sorted(groups.items(), key=lambda item: -item[1]["Rss"])
    total = collections.Counter()
    print("| mapping | maps | " + " | ".join(columns) + " |")
    print("|---|---|" + "---|" * len(columns))
    for name, fields in rows:
        if fields["Rss"] == 0:
            continue
        total.update(fields)
        print(f"| {name} | {fields['mappings']} | " + " | ".join(str(fields[c]) for c in columns) + " |")
    print("| total (kB) | | " + " | ".join(str(total[c]) for c in columns) + " |")


def main():
    pid = sys.argv[1]
    minutes = float(sys.argv[2]) if len(sys.argv) > 2 else 0
    breakdown(pid)
    if minutes > 0:
        start = minor_faults(pid)
        time.sleep(minutes * 60)
        print(f"\nminor page faults a minute over {minutes:g} min: {(minor_faults(pid) - start) / minutes:.0f}")


if __name__ == "__main__":
    main()
