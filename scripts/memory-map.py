#!/usr/bin/env python3
"""Where the program's resident memory goes: starts it as scripts/bench.py's all-kinds scenario
does (private X server and session bus, fresh HOME, every kind placed, every page shown), then
breaks /proc/PID/smaps of the program and of each process it started (the web helper) down per
mapped file: RSS, PSS, anonymous and private pages, in KiB, largest first.

  scripts/memory-map.py build-bench/ridgelark [--cycles N] [--env NAME=VALUE ...] [--top N]

--cycles runs that many expand + collapse cycles (through the pages) before the reading;
--env sets a variable for the program (to try a change without a rebuild).
"""
import argparse
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402


def smaps(pid):
    """{mapping name: {field: KiB}} summed over the mappings of that name."""
    out = {}
    current = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if "-" in parts[0] and not parts[0].endswith(":"):
                name = parts[5] if len(parts) > 5 else "[anon]"
                current = out.setdefault(name, {"maps": 0})
                current["maps"] += 1
            elif parts[0].endswith(":") and len(parts) >= 2 and parts[1].isdigit() and current is not None:
                key = parts[0][:-1]
                current[key] = current.get(key, 0) + int(parts[1])
    return out


def private(v):
    return v.get("Private_Clean", 0) + v.get("Private_Dirty", 0)


def report(pid, label, top):
    maps = smaps(pid)
    total = {k: sum(v.get(k, 0) for v in maps.values()) for k in ("Rss", "Pss", "Anonymous")}
    files = sum(v.get("Rss", 0) for n, v in maps.items() if n.startswith("/"))
    print(f"\n## {label} (pid {pid}): RSS {total['Rss'] / 1024:.1f} MiB, PSS {total['Pss'] / 1024:.1f} MiB, "
          f"anonymous {total['Anonymous'] / 1024:.1f} MiB, mapped files {files / 1024:.1f} MiB, "
          f"{sum(1 for n in maps if '.so' in n)} shared objects")
    print("| mapping | RSS KiB | PSS KiB | anon KiB | private KiB |")
    print("|---|---|---|---|---|")
    rows = sorted(maps.items(), key=lambda kv: -kv[1].get("Rss", 0))
    for name, v in rows[:top]:
        print(f"| {name} | {v.get('Rss', 0)} | {v.get('Pss', 0)} | {v.get('Anonymous', 0)} | {private(v)} |")
    rest = rows[top:]
    if rest:
        print(f"| ({len(rest)} more) | {sum(v.get('Rss', 0) for _, v in rest)} | "
              f"{sum(v.get('Pss', 0) for _, v in rest)} | {sum(v.get('Anonymous', 0) for _, v in rest)} | "
              f"{sum(private(v) for _, v in rest)} |")
    with open(f"/proc/{pid}/status") as f:
        threads = next(line.split()[1] for line in f if line.startswith("Threads:"))
    print(f"threads: {threads}")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("program")
    ap.add_argument("--cycles", type=int, default=0)
    ap.add_argument("--env", action="append", default=[])
    ap.add_argument("--top", type=int, default=40)
    ap.add_argument("--settle", type=float, default=0.4)
    args = ap.parse_args()

    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    grid = bench.all_kinds_grid(bench.kinds_with_default_sizes(source))
    pages = grid["pageCount"]
    program = bench.Program("ridgelark", args.program, "Notch panel ordered front", "Tap toggle pin -> pinned=true",
                            "Panel frame settled", pages)
    desktop = bench.Desktop(program, None, grid)
    desktop.page = 0
    for item in args.env:
        name, _, value = item.partition("=")
        desktop.env[name] = value
    try:
        desktop.start()
        desktop.launch()
        desktop.wait_line(program.shown_line, timeout=30)
        time.sleep(3)
        bench.pin_open(desktop, args.settle)
        for page in range(pages):
            bench.show_page(desktop, page)
            time.sleep(1)
        if args.cycles:
            bench.settle_change(desktop, signal.SIGUSR2, "COLLAPSED")
            for n in range(1, args.cycles + 1):
                bench.cycle(desktop, 0.3, n % pages)
        time.sleep(3)
        pid = desktop.app.pid
        rss, pss = bench.memory_mib(pid)
        print(f"program (every process, shared pages once): RSS {rss:.1f} MiB, PSS {pss:.1f} MiB; "
              f"main peak {bench.peak_rss_mib(pid):.1f} MiB")
        report(pid, "main", args.top)
        for child in bench.process_tree(pid)[1:]:
            with open(f"/proc/{child}/comm") as f:
                report(child, f"child {f.read().strip()}", args.top)
    finally:
        desktop.stop()


if __name__ == "__main__":
    main()
