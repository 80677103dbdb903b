#!/usr/bin/env python3
"""Measures the program against a bare Qt panel; scripts/bench.sh builds both and runs this.

Each run starts one program under a private X server and a private session bus, with a fresh
HOME and no sound server. Every figure of the program counts all its processes (the web helper it
starts included). The scenarios:

first-run   the first-run tiles:
  launch       process start to the program's first-show line on standard error
  collapsed    CPU share (every thread's schedstat, ns) and wake-ups (every thread's voluntary and
               involuntary context switches) per second, and the bus daemon's wake-ups
  expanded     the same while pinned open (a click on the collapsed panel pins it; the trace shows it)
  cycle        CPU of one expand + collapse (SIGUSR1, SIGUSR2), windows of equal length for both;
               each half waits for the panel's frame to settle
  memory       RSS and PSS fresh and after 1, 10 and the last cycle; the helper's on their own.
               RSS counts each resident page once, also one that several processes share
all-kinds   every kind at its default size, placed by the benchmark over six pages: collapsed,
            then each page pinned open (a table per page; the reference, which has no pages, is
            measured pinned open as often), memory once every page was shown, the pages flicked
            through pinned open every 2.7 s and every 1.7 s (CPU per change), the cycles on the
            fullest page, the quick ones showing the pages in turn, the main process's peak in use,
            and after --rest seconds closed its resting memory and the closed panel's cost.
openings    every kind placed, the hover delay 0, the program, the reference and the reference
            keeping its window between openings (as the program does; `--keep-window`) each in a
            desktop of its own, started together, their openings in turn: openings by hover as a
            person makes them (3 s open, 5 s closed), quick ones (1.2 s, 1.2 s) and a person's with
            a click on the next page's dot in each (after a first round through the pages, left out
            as each pace's first opening is), CPU of each whole opening and closing; and the
            time from the pointer's arrival on the panel to the first change on screen below the
            closed panel (bench_first_frame) at the first opening after the start, after 1.2 s and
            5 s closed, and the program's after 59, 60 and 61 s closed (around the closed panel's
            release after a minute).
reduce-motion  every page pinned open while a stand-in for the desktop's settings portal asks for
            reduced motion (wake-ups per page against the reference's 1 s tick; the goal counts
            the panel's own thread, as Qt's raster threads wake with the reference's repaints).
long        every page pinned open for --long-seconds, each in a desktop of its own beside a
            reference of its own, all at once: CPU per minute (creep: the median of the last
            minutes against the early ones), wake-ups, how many web helpers started, and whether
            each window began settled and saw no change (the program's trace lines).
render      `--render-widgets` (every kind at every size, to PNG) against the reference writing plain
            tiles of the same sizes (`--render-plain`): CPU of the whole process per tile written.
Every window starts once the panel's frame has settled and --settle-window seconds more, after the
tiles' entrance and their own motions. A goals table with pass/fail per goal, each judged on what
was measured, ends the output.
The reference opens to the size of the program's open panel with the same layout (the first-run
tiles, or every kind), which a first run of the program, pinned open, reads from its trace.
The two programs run alternately, several times; every figure is printed with min/median/max over
the runs and the ratio of the medians to the reference.
"""
import argparse
import glob
import json
import os
import re
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

SCREEN = (1920, 1080)
AWAY = (10, 700)  # a pointer position outside the panel, collapsed and expanded


PAGE = os.sysconf("SC_PAGE_SIZE")


class Failure(Exception):
    pass


# --- /proc readings ------------------------------------------------------------------------------

def process_tree(pid):
    """`pid` and every live process below it (the program's helpers)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except (FileNotFoundError, ProcessLookupError):
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    tree, todo = [], [pid]
    while todo:
        p = todo.pop()
        tree.append(p)
        todo.extend(children.get(p, []))
    return tree


def per_thread(pid, read):
    """{(process id, thread id): value} for every live thread of `pid` and of its descendants."""
    values = {}
    for proc in process_tree(pid):
        try:
            tids = os.listdir(f"/proc/{proc}/task")
        except (FileNotFoundError, ProcessLookupError):
            continue  # a process that ended meanwhile
        for tid in tids:
            try:
                values[(proc, tid)] = read(f"/proc/{proc}/task/{tid}")
            except (FileNotFoundError, ProcessLookupError):
                pass  # a thread that ended meanwhile
    return values


def thread_cpu_ns(task):
    with open(f"{task}/schedstat") as f:
        return int(f.read().split()[0])


def thread_switches(task):
    total = 0
    with open(f"{task}/status") as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                total += int(line.split()[1])
    return total


class Counter:
    """Time on CPU (ns) and wake-ups (voluntary and involuntary context switches) of every thread
    of the process and of its descendants (the web helper) between start and now. A thread or
    process that began meanwhile counts from zero; one that ended meanwhile is lost, and is not
    counted as negative."""

    def __init__(self, pid):
        self.pid = pid
        self.cpu0 = per_thread(pid, thread_cpu_ns)
        self.wake0 = per_thread(pid, thread_switches)

    def cpu_ns(self):
        return sum(v - self.cpu0.get(t, 0) for t, v in per_thread(self.pid, thread_cpu_ns).items())

    def wakeups(self):
        return sum(v - self.wake0.get(t, 0) for t, v in per_thread(self.pid, thread_switches).items())

    def main_wakeups(self):
        """Wake-ups of the main process's own thread alone (the panel's event loop), without those
        of Qt's raster and helper threads."""
        key = (self.pid, str(self.pid))
        try:
            return thread_switches(f"/proc/{self.pid}/task/{self.pid}") - self.wake0.get(key, 0)
        except (FileNotFoundError, ProcessLookupError):
            return 0


def memory_kib(pid):
    """(RSS, PSS) of one process in KiB; zeros for one that ended."""
    rss = pss = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Rss:"):
                    rss = int(line.split()[1])
                elif line.startswith("Pss:"):
                    pss = int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return rss, pss


def resident_frames(pid):
    """The physical frames of every resident page of one process (/proc/PID/pagemap), or None
    where the frame numbers cannot be read (they need CAP_SYS_ADMIN) or the process ended."""
    frames = set()
    try:
        with open(f"/proc/{pid}/maps") as maps, open(f"/proc/{pid}/pagemap", "rb") as pagemap:
            for line in maps:
                start, end = (int(x, 16) for x in line.split()[0].split("-"))
                if start >= 1 << 47:  # [vsyscall]
                    continue
                pagemap.seek(start // PAGE * 8)
                data = pagemap.read((end - start) // PAGE * 8)
                for (entry,) in struct.iter_unpack("<Q", data):
                    if entry >> 63 & 1:  # present
                        frames.add(entry & ((1 << 55) - 1))
    except (FileNotFoundError, ProcessLookupError, PermissionError, OSError):
        return None
    if frames and frames == {0}:
        return None  # frame numbers hidden from this user
    return frames


def memory_mib(pid):
    """(RSS, PSS) in MiB of the process and its descendants together. A page that several of
    them map (the libraries the web helper shares with the program) is resident once and counts
    once; where the frames cannot be read, the processes' RSS are added up instead."""
    tree = process_tree(pid)
    both = [memory_kib(p) for p in tree]
    pss = sum(p for _, p in both) / 1024
    frames = set()
    for p in tree:
        mine = resident_frames(p)
        if mine is None:
            return sum(r for r, _ in both) / 1024, pss
        frames |= mine
    return len(frames) * PAGE / (1 << 20), pss


def helper_memory_mib(pid):
    """(RSS, PSS) in MiB of the descendants alone (the web helper)."""
    both = [memory_kib(p) for p in process_tree(pid)[1:]]
    return sum(r for r, _ in both) / 1024, sum(p for _, p in both) / 1024


def peak_rss_mib(pid):
    """The highest RSS the process has had so far (VmHWM), in MiB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


# --- a private desktop ---------------------------------------------------------------------------

class Desktop:
    """A private Xvfb and session bus, a fresh HOME, and the program under test."""

    def __init__(self, program, keep_stderr, grid=None, portal=None, defaults=None):
        """`grid` is the program's grid file (None: the first-run tiles); the reference, which has
        no grid, opens to the size the program's panel opens to with the same grid."""
        self.program = program
        self.argv = [program.binary] + program.arguments(grid)
        grid = grid if program.pages > 1 else None
        self.portal = portal  # the desktop-settings stand-in that asks for reduced motion, or None
        self.keep_stderr = keep_stderr
        self.tmp = tempfile.mkdtemp(prefix="ridgelark-bench-")
        self.procs = []
        self.lines = []  # (monotonic time, line)
        self.lines_lock = threading.Lock()
        self.app = None
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "XDG_SESSION_TYPE"):
            self.env.pop(name, None)
        home = os.path.join(self.tmp, "home")
        self.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                        XDG_DATA_HOME=os.path.join(self.tmp, "data"), XDG_CACHE_HOME=os.path.join(self.tmp, "cache"),
                        XDG_RUNTIME_DIR=os.path.join(self.tmp, "runtime"), QT_QPA_PLATFORM="xcb",
                        RIDGELARK_DEBUG_SIGNALS="1", RIDGELARK_TRACE_DETAILS="1")
        for key in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            os.makedirs(self.env[key], mode=0o700, exist_ok=True)
        # First-run tiles without the welcome page.
        os.makedirs(os.path.join(self.env["XDG_CONFIG_HOME"], "Ridgelark"))
        stored = {"ridgelark.onboardingCompleted": {"bool": True}}
        stored.update(defaults or {})
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "Ridgelark", "defaults.json"), "w") as f:
            json.dump(stored, f)
        if grid is not None:
            os.makedirs(os.path.join(self.env["XDG_DATA_HOME"], "Ridgelark"))
            with open(os.path.join(self.env["XDG_DATA_HOME"], "Ridgelark", "grid.json"), "w") as f:
                json.dump(grid, f)

    def _fd_value(self, argv, what):
        r, w = os.pipe()
        proc = subprocess.Popen(argv(w), pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                env=self.env, start_new_session=True)
        os.close(w)
        self.procs.append(proc)
        data = b""
        deadline = time.monotonic() + 10
        while b"\n" not in data and time.monotonic() < deadline:
            chunk = os.read(r, 256)
            if not chunk:
                break
            data += chunk
        os.close(r)
        if b"\n" not in data:
            raise Failure(f"{what} did not start")
        return proc, data.decode().strip()

    def start(self):
        w, h = SCREEN
        self.xvfb, display = self._fd_value(
            lambda fd: ["Xvfb", "-displayfd", str(fd), "-screen", "0", f"{w}x{h}x24", "-nolisten", "tcp",
                        "+extension", "SHAPE"], "Xvfb")
        self.env["DISPLAY"] = ":" + display
        for _ in range(50):
            if subprocess.run(["xdpyinfo"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.1)
        else:
            raise Failure("Xvfb does not answer")
        self.bus, address = self._fd_value(
            lambda fd: ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={fd}"],
            "dbus-daemon")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        if self.portal:
            portal, _ = self._fd_value(lambda fd: [self.portal, "--ready-fd", str(fd)], "the settings portal")
        self.pointer(*AWAY)

    def pointer(self, x, y, click=False):
        argv = ["xdotool", "mousemove", str(x), str(y)] + (["click", "1"] if click else [])
        try:
            subprocess.run(argv, env=self.env, check=True, timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure(f"xdotool did not return from {' '.join(argv[1:])}")

    def launch(self):
        started = time.monotonic()
        self.app = subprocess.Popen(self.argv, env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, start_new_session=True)
        self.procs.append(self.app)
        threading.Thread(target=self._read_stderr, daemon=True).start()
        return started

    def _read_stderr(self):
        for raw in self.app.stderr:
            now = time.monotonic()
            with self.lines_lock:
                self.lines.append((now, raw.decode(errors="replace").rstrip("\n")))

    def mark(self):
        with self.lines_lock:
            return len(self.lines)

    def wait_line(self, text, since=0, timeout=10.0):
        """Time of the first line at or after index `since` that starts with `text`."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lines_lock:
                for when, line in self.lines[since:]:
                    if line.startswith(text):
                        return when
            if self.app.poll() is not None:
                raise Failure(f"{self.program.name} ended with status {self.app.returncode}")
            time.sleep(0.005)
        raise Failure(f"{self.program.name}: no line '{text}' within {timeout} s")

    def lines_since(self, since):
        with self.lines_lock:
            return [line for _, line in self.lines[since:]]

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        if self.keep_stderr and self.lines:
            with open(self.keep_stderr, "w") as f:
                f.write("\n".join(line for _, line in self.lines) + "\n")
        shutil.rmtree(self.tmp, ignore_errors=True)


class Program:
    """`settled_line` follows an expansion or collapse once the panel's frame has stopped moving
    (None: the panel does not move, its change line is enough). The program writes it, and the
    line of each page shown, only with RIDGELARK_TRACE_DETAILS=1, which every run here sets."""

    def __init__(self, name, binary, shown_line, pin_line, settled_line, pages, extra=()):
        self.name, self.binary, self.shown_line, self.pin_line = name, binary, shown_line, pin_line
        self.settled_line, self.pages, self.extra = settled_line, pages, list(extra)
        self.open_sizes = {}  # the reference's: the program's open size per grid ("first-run", "all-kinds")

    def arguments(self, grid):
        size = self.open_sizes.get("all-kinds" if grid is not None else "first-run")
        return (["--size", f"{size[0]}x{size[1]}"] if size else []) + self.extra


# --- the all-kinds grid --------------------------------------------------------------------------

ROWS_PER_PAGE = 4
SPANS = {"small": (1, 1), "wide": (2, 1), "tall": (1, 2), "large": (2, 2)}


def kinds_with_default_sizes(source):
    """[(kind, default size)] in the registry's order, read from the widget sources."""
    widgets = os.path.join(source, "RidgelarkKit", "Widgets")
    sources = {os.path.basename(p): p for p in glob.glob(os.path.join(widgets, "**", "*.cpp"), recursive=True)}
    with open(sources["WidgetRegistry.cpp"]) as f:
        entries = re.findall(r'\{"(\w+)", \[\] \{ return (\w+)::definition\(\); \}\}', f.read())
    kinds = []
    for kind, type_name in dict.fromkeys(entries):  # the file's comment shows one entry as an example
        with open(sources[type_name + ".cpp"]) as f:
            size = re.search(r"defaultSize = WidgetSize::(\w+);", f.read())
        kinds.append((kind, size.group(1) if size else "small"))
    return kinds


def all_kinds_grid(kinds):
    """Every kind at its default size, in order, each on the first page with room for it (six
    columns, ROWS_PER_PAGE rows), as the program's grid file."""
    pages = []  # per page: the set of taken (col, row)
    instances = []

    def slot(taken, cols, rows):
        for row in range(ROWS_PER_PAGE - rows + 1):
            for col in range(6 - cols + 1):
                cells = {(c, r) for c in range(col, col + cols) for r in range(row, row + rows)}
                if not cells & taken:
                    return col, row, cells
        return None

    for n, (kind, size) in enumerate(kinds):
        cols, rows = SPANS.get(size, (1, 1))
        for page, taken in enumerate(pages):
            found = slot(taken, cols, rows)
            if found:
                break
        else:
            pages.append(set())
            page, found = len(pages) - 1, slot(pages[-1], cols, rows)
        col, row, cells = found
        pages[page] |= cells
        instances.append({"id": f"00000000-0000-4000-8000-{n + 1:012d}", "kind": kind, "size": size,
                          "order": n, "page": page, "col": col, "row": row})
    return {"instances": instances, "pageCount": len(pages)}


def page_contents(grid):
    return [[i["kind"] for i in grid["instances"] if i["page"] == p] for p in range(grid["pageCount"])]


# --- one run -------------------------------------------------------------------------------------

def rates(desktop, seconds, main_thread=None):
    """CPU share in % of one core, and wake-ups per second of the program (every process) and of
    the bus daemon; with a dict `main_thread`, its "wake-ups/s" gets those of the program's main
    thread alone."""
    app, bus, t0 = Counter(desktop.app.pid), Counter(desktop.bus.pid), time.monotonic()
    time.sleep(seconds)
    cpu, wake, bus_wake, span = app.cpu_ns(), app.wakeups(), bus.wakeups(), time.monotonic() - t0
    if main_thread is not None:
        main_thread["wake-ups/s"] = app.main_wakeups() / span
    return 100 * cpu / 1e9 / span, wake / span, bus_wake / span


def settle_change(desktop, sig, line):
    """Sends `sig`, waits for `line` and then for the panel's frame to stop moving."""
    mark = desktop.mark()
    desktop.app.send_signal(sig)
    desktop.wait_line(line, mark)
    if desktop.program.settled_line:
        desktop.wait_line(desktop.program.settled_line, mark)


def cycle(desktop, settle, page=None):
    """One expand + collapse through the debug signals. Each half waits for its line and for the
    panel's frame to settle, then `settle` seconds; `page`, when given, is shown before the
    collapse."""
    settle_change(desktop, signal.SIGUSR1, "EXPANDED")
    if page is not None:
        show_page(desktop, page)
    time.sleep(settle)
    settle_change(desktop, signal.SIGUSR2, "COLLAPSED")
    time.sleep(settle)


EXPANDED_FRAME = re.compile(r"EXPANDED frame=\((-?\d+),")
EXPANDED_SIZE = re.compile(r"EXPANDED frame=\(-?\d+,-?\d+ (\d+)x(\d+)\)")
# The header's page dots, on its middle line: after the status dot (20 + 12) and the title
# ("Ridgelark", 56 points in the rounded bold 12-point font, then 12), each 6 points wide (16 for
# the page shown) and 6 apart. A click beside a dot would reach the panel's background and unpin
# it; the wait for the page line makes such a miss a failed run.
DOTS_LEFT, HEADER_Y = 100, 16


def show_page(desktop, page, leave=True):
    """Shows `page` of the expanded panel through a click on its dot in the header; the pointer
    then leaves (`leave`) or stays on the dot. A panel without pages stays as it is."""
    if desktop.program.pages <= 1:
        return False
    if desktop.page == page:
        return False
    lefts = [int(m.group(1)) for m in map(EXPANDED_FRAME.match, desktop.lines_since(0)) if m]
    if not lefts:
        raise Failure("no expanded frame to find the page dots in")
    x = lefts[-1] + DOTS_LEFT
    for i in range(page):
        x += (16 if i == desktop.page else 6) + 6
    x += (16 if page == desktop.page else 6) // 2
    mark = desktop.mark()
    desktop.pointer(x, HEADER_Y, click=True)
    desktop.wait_line(f"Page shown {page}/", mark, timeout=3)
    desktop.page = page
    if leave:
        desktop.pointer(*AWAY)
    return True


def pin_open(desktop, settle):
    """A click on the collapsed panel pins it open; the pointer then leaves."""
    program = desktop.program
    mark = desktop.mark()
    desktop.pointer(SCREEN[0] // 2, 16, click=True)
    desktop.wait_line(program.pin_line, mark)
    desktop.wait_line("EXPANDED", mark)
    if program.settled_line:
        desktop.wait_line(program.settled_line, mark)
    desktop.pointer(*AWAY)
    time.sleep(settle)
    return mark


def open_size(program, grid):
    """(width, height) of the program's open panel with `grid` (None: the first-run tiles), from
    its trace, pinned open once: the size the reference opens to beside it."""
    desktop = Desktop(program, None, grid)
    try:
        desktop.start()
        desktop.launch()
        desktop.wait_line(program.shown_line, timeout=30)
        mark = pin_open(desktop, 0)
        sizes = [m for m in map(EXPANDED_SIZE.match, desktop.lines_since(mark)) if m]
        if not sizes:
            raise Failure("no expanded frame in the trace to read the open size from")
        return int(sizes[-1].group(1)), int(sizes[-1].group(2))
    finally:
        desktop.stop()


def launch(desktop, args, out):
    desktop.start()
    started = desktop.launch()
    out["launch ms"] = 1000 * (desktop.wait_line(desktop.program.shown_line, timeout=30) - started)
    time.sleep(args.settle_start)
    out["RSS fresh MiB"], out["PSS fresh MiB"] = memory_mib(desktop.app.pid)
    cpu, wake, bus = rates(desktop, args.seconds)
    out["CPU collapsed %"], out["wake-ups/s collapsed"], out["bus wake-ups/s collapsed"] = cpu, wake, bus


def run_cycles(desktop, args, out, pages):
    """The measured cycles one by one, then quick ones up to the last; with several pages each
    quick cycle shows the next page before it collapses."""
    window = 2 * args.settle + 1.6
    costs = []
    done = 0
    pid = desktop.app.pid
    for n in range(1, args.cycles + 1):
        measured = n <= args.measured_cycles
        counter, t0 = Counter(pid), time.monotonic()
        cycle(desktop, args.settle if measured else args.fast_settle,
              None if measured or pages <= 1 else n % pages)
        if measured:
            # Equal windows for both programs, whatever their own animation takes.
            rest = window - (time.monotonic() - t0)
            if rest > 0:
                time.sleep(rest)
            costs.append(counter.cpu_ns() / 1e6)
        done = n
        if n in (1, 10):
            time.sleep(args.settle)
            out[f"RSS after {n} MiB"], _ = memory_mib(pid)
    time.sleep(args.settle_start)
    out[f"RSS after {done} MiB"], out[f"PSS after {done} MiB"] = memory_mib(pid)
    out[f"main RSS after {done} MiB"] = memory_kib(pid)[0] / 1024
    out["RSS drift after cycle 1 MiB"] = out[f"RSS after {done} MiB"] - out["RSS after 1 MiB"]
    out["RSS peak, main process MiB"] = peak_rss_mib(pid)
    out["helper RSS MiB"], out["helper PSS MiB"] = helper_memory_mib(pid)
    # The first cycle builds what later ones reuse; the steady cost is that of the others.
    out["CPU one expand+collapse ms"] = costs[1:] if len(costs) > 1 else costs
    out["CPU first expand+collapse ms"] = costs[:1]


def run_first_run(program, args, log):
    """The first-run tiles: collapsed, pinned open, then expand + collapse cycles."""
    desktop = Desktop(program, log)
    out = {}
    try:
        launch(desktop, args, out)
        mark = pin_open(desktop, args.settle_window)
        cpu, wake, _ = rates(desktop, args.seconds)
        if any(line.startswith("COLLAPSED") for line in desktop.lines_since(mark)):
            raise Failure(f"{program.name} collapsed while it should stay pinned")
        out["CPU expanded pinned %"], out["wake-ups/s expanded"] = cpu, wake
        settle_change(desktop, signal.SIGUSR2, "COLLAPSED")
        time.sleep(args.settle)
        run_cycles(desktop, args, out, 1)
    finally:
        desktop.stop()
    return out


def pinned_pages(desktop, args, pages, out, prefix=""):
    """Pins the panel open and measures each page in turn, each window starting once the page's
    tiles have come in and settled (the reference, which has no pages, is measured as often)."""
    mark = pin_open(desktop, args.settle_window)
    for page in range(pages):
        if show_page(desktop, page):
            time.sleep(args.settle_window)
        main = {}
        cpu, wake, _ = rates(desktop, args.seconds, main)
        out[f"{prefix}page {page} CPU expanded pinned %"], out[f"{prefix}page {page} wake-ups/s expanded"] = cpu, wake
        out[f"{prefix}page {page} main thread wake-ups/s expanded"] = main["wake-ups/s"]
    if any(line.startswith("COLLAPSED") for line in desktop.lines_since(mark)):
        raise Failure(f"{desktop.program.name} collapsed while it should stay pinned")


def run_all_kinds(program, args, log, grid):
    """Every kind placed: collapsed, then each page pinned open in turn (the reference, which has
    no pages, is measured pinned open as often), memory once every page was shown, then the
    cycles on the fullest page and quick ones through every page, and the closed panel after
    them."""
    pages = grid["pageCount"]
    desktop = Desktop(program, log, grid)
    desktop.page = 0
    out = {}
    try:
        launch(desktop, args, out)
        pinned_pages(desktop, args, pages, out)
        out["RSS every page shown MiB"], out["PSS every page shown MiB"] = memory_mib(desktop.app.pid)
        out["main RSS every page shown MiB"] = memory_kib(desktop.app.pid)[0] / 1024
        for pace in FLICK_PACES:
            flick_pages(desktop, pages, pace, args.flicks, out)
        fullest = max(range(pages), key=lambda p: len(page_contents(grid)[p]))
        show_page(desktop, fullest)
        settle_change(desktop, signal.SIGUSR2, "COLLAPSED")
        time.sleep(args.settle)
        run_cycles(desktop, args, out, pages)
        # The highest the main process held while in use (every page shown, the pages flicked
        # through, the cycles), then what it holds once it has stayed closed --rest seconds (what
        # a long-closed panel keeps), and the closed panel's cost after that.
        out["main RSS peak in use MiB"] = peak_rss_mib(desktop.app.pid)
        time.sleep(args.rest)
        out["main RSS after the rest closed MiB"] = memory_kib(desktop.app.pid)[0] / 1024
        cpu, wake, _ = rates(desktop, args.seconds)
        out["CPU closed after the cycles %"], out["wake-ups/s closed after the cycles"] = cpu, wake
    finally:
        desktop.stop()
    return out


FLICK_PACES = (2.7, 1.7)  # seconds between changes of page


def flick_pages(desktop, pages, pace, changes, out):
    """Pinned open, shows the next page every `pace` seconds, `changes` times: CPU per change (the
    page's own ticking between changes included) and the share of a core. The reference, which
    has no pages, is measured pinned open for as long."""
    counter, t0 = Counter(desktop.app.pid), time.monotonic()
    for n in range(1, changes + 1):
        show_page(desktop, (desktop.page + 1) % pages)
        rest = t0 + n * pace - time.monotonic()
        if rest > 0:
            time.sleep(rest)
    cpu, span = counter.cpu_ns(), time.monotonic() - t0
    out[f"flicking pages every {pace:g} s, CPU per change ms"] = cpu / 1e6 / changes
    out[f"flicking pages every {pace:g} s, CPU %"] = 100 * cpu / 1e9 / span


# The middle of the closed panel (200 x 32 at the top centre), and a strip just below it: the
# first thing an opening draws on screen.
NOTCH = (SCREEN[0] // 2, 16)
FIRST_FRAME_STRIP = (SCREEN[0] // 2 - 100, 33, 200, 3)
PERSON_PACE = (3.0, 5.0)  # seconds open, seconds closed: openings by hover as a person makes them
QUICK_PACE = (1.2, 1.2)


def hover(desktop, place, line):
    """Moves the pointer to `place` and waits for `line` and for the panel's frame to settle."""
    mark = desktop.mark()
    desktop.pointer(*place)
    desktop.wait_line(line, mark)
    if desktop.program.settled_line:
        desktop.wait_line(desktop.program.settled_line, mark)


def hover_in(desktop):
    """Moves the pointer onto the closed panel and waits for the opening to settle."""
    hover(desktop, NOTCH, "EXPANDED")


def hover_out(desktop):
    """Moves the pointer away from the open panel and waits for the closing to settle."""
    hover(desktop, AWAY, "COLLAPSED")


def opening(desktop, pace, page_change):
    """One opening by hover and its closing, `pace` = (seconds open, seconds closed) from the moves
    of the pointer; with `page_change`, a click on the next page's dot once the panel has opened
    (the pointer stays on the open panel; a panel without pages gets the move alone). CPU in ms
    of the whole opening and closing."""
    counter, t0 = Counter(desktop.app.pid), time.monotonic()
    hover_in(desktop)
    if page_change:
        if desktop.program.pages > 1:
            show_page(desktop, (desktop.page + 1) % desktop.program.pages, leave=False)
        else:
            desktop.pointer(NOTCH[0] - 100, HEADER_Y)
    time.sleep(max(0.0, t0 + pace[0] - time.monotonic()))
    t1 = time.monotonic()
    hover_out(desktop)
    time.sleep(max(0.0, t1 + pace[1] - time.monotonic()))
    return counter.cpu_ns() / 1e6


def first_frame(desktop, tool, closed):
    """Milliseconds from the pointer's arrival on the panel to the first change on screen below
    the closed panel, after `closed` seconds closed (from the end of the closing); the panel then
    opens fully and closes."""
    time.sleep(closed)
    mark = desktop.mark()
    argv = [tool, str(NOTCH[0]), str(NOTCH[1])] + [str(v) for v in FIRST_FRAME_STRIP] + ["3000"]
    try:
        r = subprocess.run(argv, env=desktop.env, capture_output=True, text=True, timeout=20)
    except subprocess.TimeoutExpired:
        raise Failure("the first-frame watch did not return")
    if r.returncode != 0:
        raise Failure(f"{desktop.program.name}: nothing drawn within 3 s of the hover ({r.stderr.strip()})")
    desktop.wait_line("EXPANDED", mark)
    if desktop.program.settled_line:
        desktop.wait_line(desktop.program.settled_line, mark)
    time.sleep(1.0)
    hover_out(desktop)
    return float(r.stdout)


OPENING_KEYS = {PERSON_PACE: "CPU per opening by hover, 3 s open, 5 s closed ms",
                QUICK_PACE: "CPU per opening by hover, 1.2 s open, 1.2 s closed ms"}
PAGE_CHANGE_KEY = "CPU per opening by hover with a page change, 3 s open, 5 s closed ms"
FIRST_FRAME_PAUSES = (1.2, 5.0)       # seconds closed, every program, interleaved
RELEASE_PAUSES = (59.0, 60.0, 61.0)   # seconds closed around the closed panel's release, the program's


def first_frame_key(closed):
    return f"hover to first frame, {closed:g} s closed ms"


# The first opening after the start (--settle-start seconds after the launch), before any other.
START_KEY = "hover to first frame, first opening after the start ms"


def run_openings(programs, args, log_dir, grid, tool, repeat):
    """Every kind placed, the hover delay 0, the program and each reference in a desktop of its
    own, all started together; their openings come in turn (the order rotating), so the machine's
    load and clock weigh on each alike. Openings by hover at a person's pace and quickly, at a
    person's pace with a page change in each, and the time from the hover to the first frame at
    the first opening after the start and after 1.2 s and 5 s closed; the program's first frame
    also after 59, 60 and 61 s closed, around the closed panel's release. Returns one dict per program, in the order of `programs`."""
    desktops = []
    outs = [{} for _ in programs]
    try:
        for p in programs:
            log = os.path.join(log_dir, f"openings-{p.name}-{repeat}.log") if log_dir else None
            desktop = Desktop(p, log, grid, defaults={"ridgelark.hoverDelay": {"number": 0}})
            desktop.page = 0
            desktops.append(desktop)
            desktop.start()
            desktop.launch()
        for d in desktops:
            d.wait_line(d.program.shown_line, timeout=30)
        time.sleep(args.settle_start)
        for i, d in enumerate(desktops):
            outs[i][START_KEY] = [first_frame(d, tool, 0)]

        def turns(n):
            k = n % len(desktops)
            return list(enumerate(desktops))[k:] + list(enumerate(desktops))[:k]

        plans = [(OPENING_KEYS[PERSON_PACE], PERSON_PACE, False, args.openings),
                 (OPENING_KEYS[QUICK_PACE], QUICK_PACE, False, args.openings),
                 (PAGE_CHANGE_KEY, PERSON_PACE, True, args.page_openings)]
        for key, pace, page_change, count in plans:
            for out in outs:
                out[key] = []
            # The first opening of each builds what later ones reuse: left out. With a page change,
            # so is the first round through the pages (a page shown for the first time builds its
            # tiles once, for every later showing); every program gets as many left out.
            warm = max(d.program.pages for d in desktops) if page_change else 1
            for n in range(count + warm):
                for i, d in turns(n):
                    cost = opening(d, pace, page_change)
                    if n >= warm:
                        outs[i][key].append(cost)
        for closed in FIRST_FRAME_PAUSES:
            key = first_frame_key(closed)
            for out in outs:
                out[key] = []
            for n in range(args.openings):
                for i, d in turns(n):
                    outs[i][key].append(first_frame(d, tool, closed))
        for closed in RELEASE_PAUSES:
            for i, d in enumerate(desktops):
                if d.program.pages > 1:
                    outs[i][first_frame_key(closed)] = [first_frame(d, tool, closed)
                                                        for _ in range(args.rest_openings)]
    finally:
        for d in desktops:
            d.stop()
    return outs


def run_reduce_motion(program, args, log, grid, portal):
    """Every kind placed, each page pinned open with the desktop asking for reduced motion."""
    pages = grid["pageCount"]
    desktop = Desktop(program, log, grid, portal)
    desktop.page = 0
    out = {}
    try:
        launch(desktop, args, out)
        pinned_pages(desktop, args, pages, out, "reduce motion ")
    finally:
        desktop.stop()
    return out


CREEP_MINUTES = 3  # creep: the median of the last minutes against the median of as many early ones


def creep(minutes):
    """The median CPU of the last CREEP_MINUTES minutes against that of as many minutes from the
    second on (the first holds the start's own work); fewer when the run is short. None with
    fewer than two minutes after the first."""
    later = minutes[1:]
    k = min(CREEP_MINUTES, len(later) // 2)
    if k < 1:
        return None
    early, last = statistics.median(later[:k]), statistics.median(later[-k:])
    return last / early if early > 0 else None


MOVES = ("EXPANDED", "COLLAPSED", "Page shown")


def settled_window(lines, start, end, settled_line, settle):
    """Whether a window (monotonic `start` to `end`) began once the opening's frame had settled
    (its settled line, where the program writes one) and `settle` seconds after the last change of
    state or page and the last settling, and nothing changed in it."""
    before = [(when, line) for when, line in lines if when <= start]
    opened = max((i for i, (_, l) in enumerate(before) if l.startswith("EXPANDED")), default=None)
    if opened is None:
        return False
    if settled_line and not any(l.startswith(settled_line) for _, l in before[opened + 1:]):
        return False
    marks = [when for when, l in before if l.startswith(MOVES) or (settled_line and l.startswith(settled_line))]
    if marks and start - max(marks) < settle - 0.05:
        return False
    return not any(start < when <= end and l.startswith(MOVES) for when, l in lines)


def run_long(programs, args, log_dir, grid, repeat):
    """Every page pinned open for `--long-seconds`, each in a desktop of its own beside a
    reference of its own, all at the same time: CPU per minute, wake-ups, how often the web
    helper started, and whether each window was settled. Returns (program results, reference
    results), one dict each, a page's reference under the page's keys."""
    pages = grid["pageCount"]
    program, reference = programs
    desktops = []  # (page, program or reference, desktop)
    try:
        for page in range(pages):
            for p in (program, reference):
                name = f"page-{page}" + ("" if p is program else "-reference")
                log = os.path.join(log_dir, f"long-{name}-{repeat}.log") if log_dir else None
                desktop = Desktop(p, log, grid)
                desktops.append((page, p, desktop))
                desktop.page = 0
                desktop.start()
                desktop.launch()
                desktop.wait_line(p.shown_line, timeout=30)
        time.sleep(args.settle_start)
        for page, p, desktop in desktops:
            pin_open(desktop, 0)
            if page:
                show_page(desktop, page)
        time.sleep(args.settle_window)
        counters = [Counter(d.app.pid) for _, _, d in desktops]
        helpers = [set() for _ in desktops]
        minutes = [[] for _ in desktops]
        t0 = time.monotonic()
        last, previous = [0] * len(desktops), 0.0
        next_minute = min(60, args.long_seconds)
        while True:
            # A look at the helpers every 5 s (one lives at least its idle minute), and the CPU
            # of every minute.
            time.sleep(max(0.0, min(5.0, t0 + next_minute - time.monotonic())))
            elapsed = time.monotonic() - t0
            for i, (_, _, d) in enumerate(desktops):
                helpers[i].update(process_tree(d.app.pid)[1:])
            if elapsed >= next_minute:
                for i, c in enumerate(counters):
                    now = c.cpu_ns()
                    minutes[i].append((now - last[i]) / 1e9 / (elapsed - previous) * 100)
                    last[i] = now
                previous = elapsed
                if next_minute >= args.long_seconds:
                    break
                next_minute = min(next_minute + 60, args.long_seconds)
        t1 = time.monotonic()
        span = t1 - t0
        ours, ref = {}, {}
        for i, (page, p, d) in enumerate(desktops):
            if any(line.startswith("COLLAPSED") for line in d.lines_since(0)):
                raise Failure(f"{d.program.name} collapsed while it should stay pinned")
            with d.lines_lock:
                lines = list(d.lines)
            m = minutes[i]
            who = "reference beside page" if p is reference else "page"
            # Each minute's figure, so a trend shows apart from a refresh that fell in one minute.
            print(f"long run {repeat} {who} {page} CPU % per minute: " + " ".join(f"{v:.3f}" for v in m),
                  file=sys.stderr)
            figures = {"CPU %": counters[i].cpu_ns() / 1e9 / span * 100,
                       "wake-ups/s": counters[i].wakeups() / span,
                       f"CPU median of the early minutes %": statistics.median(m[1:1 + min(CREEP_MINUTES, len(m[1:]) // 2)])
                       if len(m) > 2 else None,
                       f"CPU median of the last minutes %": statistics.median(m[-min(CREEP_MINUTES, len(m[1:]) // 2):])
                       if len(m) > 2 else None,
                       "creep last/early minutes": creep(m),
                       "web helper starts": len(helpers[i]),
                       "seconds measured": span,
                       "settled window": 1.0 if settled_window(lines, t0, t1, p.settled_line, args.settle_window) else 0.0}
            (ref if p is reference else ours).update(
                {f"long page {page} {k}": v for k, v in figures.items() if v is not None})
        return ours, ref
    finally:
        for _, _, d in desktops:
            d.stop()


# --- the table -----------------------------------------------------------------------------------

def png_size(path):
    """(width, height) from a PNG's header."""
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def run_render(program, reference_sizes):
    """CPU (user + system, the process and any it waited for) per tile of one render run."""
    tmp = tempfile.mkdtemp(prefix="ridgelark-render-")
    try:
        out = os.path.join(tmp, "out")
        os.makedirs(out)
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "DISPLAY"):
            env.pop(name, None)
        env.update(HOME=os.path.join(tmp, "home"), XDG_CONFIG_HOME=os.path.join(tmp, "config"),
                   XDG_DATA_HOME=os.path.join(tmp, "data"), XDG_CACHE_HOME=os.path.join(tmp, "cache"),
                   XDG_RUNTIME_DIR=os.path.join(tmp, "runtime"), QT_QPA_PLATFORM="offscreen")
        for key in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            os.makedirs(env[key], mode=0o700, exist_ok=True)
        if program.pages > 1:
            argv = [program.binary, "--render-widgets", out]
        else:
            argv = [program.binary, "--render-plain", out] + [f"{w}x{h}" for w, h in reference_sizes]
        proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            raise Failure(f"{program.name} rendered with status {proc.returncode}")
        tiles = sorted(glob.glob(os.path.join(out, "*.png")))
        if not tiles:
            raise Failure(f"{program.name} rendered no tile")
        cpu_ms = (usage.ru_utime + usage.ru_stime) * 1000
        return {"render tiles": len(tiles), "render CPU ms": cpu_ms, "render CPU per tile ms": cpu_ms / len(tiles),
                "sizes": [png_size(t) for t in tiles]}
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def values(results, key):
    got = []
    for r in results:
        v = r.get(key)
        if v is None:
            continue
        got.extend(v if isinstance(v, list) else [v])
    return got


def fmt(v):
    if v is None:
        return "–"
    return f"{v:.3f}" if abs(v) < 1 else f"{v:.2f}" if abs(v) < 100 else f"{v:.0f}"


def table(keys, ours, ref):
    rows = ["| measure | program min / median / max | reference min / median / max | ratio |",
            "|---|---|---|---|"]
    for key in keys:
        a, b = values(ours, key), values(ref, key)
        sa = " / ".join(fmt(x) for x in (min(a), statistics.median(a), max(a))) if a else "–"
        sb = " / ".join(fmt(x) for x in (min(b), statistics.median(b), max(b))) if b else "–"
        ratio = "–"
        if a and b and statistics.median(b) > 0:
            ratio = f"{statistics.median(a) / statistics.median(b):.2f}×"
        rows.append(f"| {key} | {sa} | {sb} | {ratio} |")
    return "\n".join(rows)


GOAL_CPU_RATIO = 1.5        # every page pinned open, settled, against the reference
GOAL_CREEP = 1.10           # the last minutes pinned against the early ones
GOAL_LONG_SECONDS = 600     # how long the long run's windows must be
GOAL_CLOSED_CPU = 0.1       # % of one core, closed with every kind placed
GOAL_CLOSED_WAKEUPS = 1.0   # per second, the same
GOAL_MAIN_PEAK = 48.0       # MiB, the main process's highest while in use
GOAL_MAIN_REST = 45.0       # MiB, the main process once it has stayed closed a minute
GOAL_OPENING_RATIO = 2.0    # CPU per opening by hover at a person's pace, against the reference
GOAL_FIRST_FRAME = 50.0     # ms from the hover to the first frame of the opening
GOAL_PACE = 1.25            # flicking pages: CPU per change at the slower pace against the quicker


def median_of(results, key):
    got = values(results, key)
    return statistics.median(got) if got else None


def goals(args, results, pages):
    """Rows of (goal, what was measured, pass/fail or None when its scenario did not run). Every
    figure is a median over the runs, measured as the goal says."""
    rows = []
    get = lambda name, who, key: median_of(results.get((name, who), []), key)
    lowest = lambda name, who, key: min(values(results.get((name, who), []), key), default=None)

    def verdict(ok):
        return None if ok is None else ("pass" if ok else "FAIL")

    if ("long", "ridgelark") in results:
        # Measured: how long every page's window lasted, and that each began once the page had
        # settled and saw no change (from the program's own trace lines).
        spans = [lowest("long", "ridgelark", f"long page {p} seconds measured") for p in range(pages)]
        settled = [lowest("long", "ridgelark", f"long page {p} settled window") for p in range(pages)]
        ok = None if None in spans + settled else all(t >= GOAL_LONG_SECONDS for t in spans) and all(settled)
        rows.append((f"1 settled windows, {GOAL_LONG_SECONDS // 60} minutes pinned, every page",
                     f"shortest window {min(t for t in spans if t is not None):.0f} s; settled: "
                     + ", ".join("–" if v is None else ("yes" if v else "no") for v in settled)
                     if None not in spans else "–", verdict(ok)))
        # Creep on medians over several minutes. The page's own reference ran beside it on the same
        # machine and does the same work every minute: a rise it shows too is the machine's
        # (load, frequency), and is taken off; a fall of the machine's cost is not credited.
        creeps = []
        for p in range(pages):
            a = get("long", "ridgelark", f"long page {p} creep last/early minutes")
            b = get("long", "reference", f"long page {p} creep last/early minutes")
            creeps.append((a, b, a / max(b, 1.0) if a is not None and b is not None else None))
        ok = None if any(c is None for *_, c in creeps) else all(c <= GOAL_CREEP for *_, c in creeps)
        rows.append((f"2 no creep: median of the last minutes ≤ {GOAL_CREEP:.2f}× the early ones, every page, "
                     "less its own reference's rise",
                     ", ".join("–" if c is None else f"{c:.2f} ({a:.2f} raw, reference {b:.2f})"
                               for a, b, c in creeps), verdict(ok)))
        ratios = []
        for p in range(pages):
            a, b = get("long", "ridgelark", f"long page {p} CPU %"), get("long", "reference", f"long page {p} CPU %")
            ratios.append(a / b if a is not None and b else None)
        ok = None if None in ratios else all(r <= GOAL_CPU_RATIO for r in ratios)
        rows.append((f"3 every page ≤ {GOAL_CPU_RATIO}× its reference over the long run",
                     ", ".join("–" if r is None else f"{r:.2f}×" for r in ratios), verdict(ok)))
        starts = [get("long", "ridgelark", f"long page {p} web helper starts") for p in range(pages)]
        ok = None if None in starts else all(n <= 1 for n in starts)
        rows.append(("4 the web helper starts at most once per page pinned",
                     ", ".join("–" if n is None else f"{n:g}" for n in starts), verdict(ok)))
    else:
        for goal in ("1 settled windows, 10 minutes pinned", "2 no creep", "3 every page ≤ 1.5× its reference",
                     "4 the web helper starts at most once"):
            rows.append((goal, "needs --scenario long or all", None))
    if ("all-kinds", "ridgelark") in results:
        figures = [(get("all-kinds", "ridgelark", f"CPU {w} %"), get("all-kinds", "ridgelark", f"wake-ups/s {w}"))
                   for w in ("collapsed", "closed after the cycles")]
        ok = None if any(None in f for f in figures) else all(
            c <= GOAL_CLOSED_CPU and w <= GOAL_CLOSED_WAKEUPS for c, w in figures)
        rows.append((f"5 closed, every kind: ≤ {GOAL_CLOSED_CPU} % CPU, ≤ {GOAL_CLOSED_WAKEUPS:g} wake-up/s "
                     "(no sound server): fresh; after the cycles and the rest",
                     "; ".join("–" if None in f else f"{f[0]:.3f} %, {f[1]:.2f}/s" for f in figures), verdict(ok)))
        peak = get("all-kinds", "ridgelark", "main RSS peak in use MiB")
        rest = get("all-kinds", "ridgelark", "main RSS after the rest closed MiB")
        ok = None if None in (peak, rest) else peak <= GOAL_MAIN_PEAK and rest <= GOAL_MAIN_REST
        rows.append((f"7 main process: peak in use ≤ {GOAL_MAIN_PEAK:g} MiB; ≤ {GOAL_MAIN_REST:g} MiB after "
                     f"{args.rest:g} s closed",
                     "–" if None in (peak, rest) else f"{peak:.1f} MiB; {rest:.1f} MiB"
                     + ("" if args.rest >= 60 else " (rest shorter than a minute)"),
                     verdict(None if ok is None else ok and args.rest >= 60)))
        slow = get("all-kinds", "ridgelark", f"flicking pages every {FLICK_PACES[0]:g} s, CPU per change ms")
        quick = get("all-kinds", "ridgelark", f"flicking pages every {FLICK_PACES[1]:g} s, CPU per change ms")
        ok = None if None in (slow, quick) or not quick else slow <= GOAL_PACE * quick
        rows.append((f"8 flicking pages: CPU per change every {FLICK_PACES[0]:g} s ≤ {GOAL_PACE}× that every "
                     f"{FLICK_PACES[1]:g} s",
                     "–" if None in (slow, quick) else f"{slow:.0f} ms against {quick:.0f} ms", verdict(ok)))
    if ("reduce-motion", "ridgelark") in results:
        # With reduced motion nothing on a page moves between the changes it shows: its CPU stays
        # within the budget of a page pinned open, and its own thread wakes no more often than the
        # reference's, which changes its texts once a second (Qt's raster threads, which wake with
        # each of the reference's repaints, are left out of both).
        rows_ok, shown = [], []
        for p in range(pages):
            cpu = [get("reduce-motion", who, f"reduce motion page {p} CPU expanded pinned %")
                   for who in ("ridgelark", "reference")]
            wake = [get("reduce-motion", who, f"reduce motion page {p} main thread wake-ups/s expanded")
                    for who in ("ridgelark", "reference")]
            if None in cpu + wake or not cpu[1] or not wake[1]:
                rows_ok.append(None)
                shown.append("–")
                continue
            rows_ok.append(cpu[0] / cpu[1] <= GOAL_CPU_RATIO and wake[0] <= wake[1])
            shown.append(f"{cpu[0] / cpu[1]:.2f}× CPU, {wake[0]:.1f}/{wake[1]:.1f} wake-ups/s")
        ok = None if None in rows_ok else all(rows_ok)
        rows.append((f"6 reduce motion, every page: CPU ≤ {GOAL_CPU_RATIO}× the reference's, wake-ups of the "
                     "panel's own thread ≤ the reference's", ", ".join(shown), verdict(ok)))
    if ("openings", "ridgelark") in results:
        # Against the reference that keeps its window between openings, as the program does; the
        # openings of all three came in turn in the same runs.
        oks, shown = [], []
        for key, what in ((OPENING_KEYS[PERSON_PACE], "without"), (PAGE_CHANGE_KEY, "with")):
            a, b = get("openings", "ridgelark", key), get("openings", "reference-kept", key)
            c = get("openings", "reference", key)
            oks.append(None if a is None or not b else a / b <= GOAL_OPENING_RATIO)
            shown.append(f"{what} a page change " + ("–" if a is None or not b else
                         f"{a / b:.2f}× ({a:.0f} ms against {b:.0f} ms" +
                         ("" if not c else f"; {a / c:.2f}× the reference that remakes its window") + ")"))
        ok = None if None in oks else all(oks)
        rows.append((f"9 openings by hover at a person's pace (3 s open, 5 s closed), without and with a page change: "
                     f"CPU ≤ {GOAL_OPENING_RATIO:g}× the reference that keeps its window, interleaved",
                     "; ".join(shown), verdict(ok)))
        pauses = FIRST_FRAME_PAUSES + RELEASE_PAUSES
        waits = [(f"{w:g} s", first_frame_key(w)) for w in pauses] + [("the first after the start", START_KEY)]
        waits = [(w, get("openings", "ridgelark", key),
                  max(values(results.get(("openings", "ridgelark"), []), key), default=None))
                 for w, key in waits]
        ok = None if any(v is None for _, v, _ in waits) else all(v <= GOAL_FIRST_FRAME for _, v, _ in waits)
        rows.append((f"10 hover to the first frame ≤ {GOAL_FIRST_FRAME:g} ms after "
                     + ", ".join(f"{w:g}" for w in pauses) + " s closed, and at the first opening after the start "
                     "(hover delay 0)",
                     ", ".join(f"{w}: " + ("–" if v is None else f"{v:.0f} ms (highest {m:.0f})")
                               for w, v, m in waits), verdict(ok)))
    rows.sort(key=lambda r: int(r[0].split()[0]))
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("program", help="path to the ridgelark binary")
    ap.add_argument("reference", help="path to the bare_panel binary")
    ap.add_argument("--portal", help="the desktop-settings stand-in asking for reduced motion "
                                     "(default: bench_portal beside the reference)")
    ap.add_argument("--scenario", default="all",
                    help="the first-run tiles (first-run), every kind placed over several pages (all-kinds), "
                         "openings by hover (openings), the render mode (render), every page with reduced "
                         "motion (reduce-motion), every page pinned for --long-seconds (long); both panel "
                         "scenarios (both), or all of them (all, the default); several with commas")
    ap.add_argument("--repeats", type=int, default=3, help="runs of each program (default 3)")
    ap.add_argument("--long-repeats", type=int, default=1, help="runs of the long scenario (default 1)")
    ap.add_argument("--seconds", type=float, default=10, help="length of the collapsed and expanded windows")
    ap.add_argument("--long-seconds", type=float, default=600,
                    help="how long the long scenario keeps every page pinned (default 600, at least 180)")
    ap.add_argument("--cycles", type=int, default=300, help="expand + collapse cycles per run (default 300)")
    ap.add_argument("--measured-cycles", type=int, default=10, help="cycles whose CPU is measured one by one")
    ap.add_argument("--settle", type=float, default=0.4, help="seconds after each measured change of a cycle")
    ap.add_argument("--fast-settle", type=float, default=0.3, help="seconds after each change of the fast cycles")
    ap.add_argument("--settle-window", type=float, default=3,
                    help="seconds after the frame settled before a window starts: the tiles' entrance "
                         "(staggered by place, then a spring) and their own motions end (default 3)")
    ap.add_argument("--settle-start", type=float, default=3, help="seconds after the launch before measuring")
    ap.add_argument("--rest", type=float, default=65,
                    help="seconds closed before the resting memory, the closed panel after the cycles and the "
                         "last first-frame openings are measured (default 65: a panel closed a minute)")
    ap.add_argument("--openings", type=int, default=6,
                    help="openings by hover per pace, and first-frame openings per pause (default 6)")
    ap.add_argument("--rest-openings", type=int, default=1,
                    help="first-frame openings after 59, 60 and 61 s closed, each, per run (default 1)")
    ap.add_argument("--page-openings", type=int, default=12,
                    help="openings by hover with a page change in each, per run (default 12)")
    ap.add_argument("--flicks", type=int, default=8, help="changes of page per pace when flicking (default 8)")
    ap.add_argument("--logs", help="keep each run's standard error in this folder")
    args = ap.parse_args()
    if args.logs:
        os.makedirs(args.logs, exist_ok=True)
    if args.cycles < 10 or args.measured_cycles < 2:
        ap.error("at least 10 cycles, 2 of them measured")
    if args.long_seconds < 180:
        ap.error("--long-seconds: at least 180 (the minutes after the first are compared, early against last)")
    for tool in ("Xvfb", "dbus-daemon", "xdotool", "xdpyinfo"):
        if not shutil.which(tool):
            sys.exit(f"bench: {tool} is missing (scripts/setup.sh installs it)")
    portal = args.portal or os.path.join(os.path.dirname(os.path.abspath(args.reference)), "bench_portal")
    first_frame_tool = os.path.join(os.path.dirname(os.path.abspath(args.reference)), "bench_first_frame")

    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    grid = all_kinds_grid(kinds_with_default_sizes(source))
    pages = grid["pageCount"]
    programs = [Program("ridgelark", args.program, "Notch panel ordered front", "Tap toggle pin -> pinned=true",
                        "Panel frame settled", pages),
                Program("reference", args.reference, "Bare panel shown", "PINNED", "Bare panel settled", 1)]
    # The same reference keeping its window between openings, as the program does: what the
    # openings are judged against.
    kept = Program("reference-kept", args.reference, "Bare panel shown", "PINNED", "Bare panel settled", 1,
                   ["--keep-window"])
    # The reference writes plain tiles of the sizes the program writes; a first run finds them.
    sizes = []
    if any(name in ("render", "all") for name in args.scenario.split(",")):
        try:
            sizes = run_render(programs[0], None)["sizes"]
        except Failure as e:
            sys.exit(f"bench: {e}")
    scenarios = {"first-run": lambda p, log: run_first_run(p, args, log),
                 "all-kinds": lambda p, log: run_all_kinds(p, args, log, grid),
                 "render": lambda p, log: run_render(p, sizes),
                 "reduce-motion": lambda p, log: run_reduce_motion(p, args, log, grid, portal)}
    chosen = []
    for name in args.scenario.split(","):
        for one in {"both": ["first-run", "all-kinds"],
                    "all": list(scenarios) + ["openings", "long"]}.get(name, [name]):
            if one not in list(scenarios) + ["long", "openings"]:
                ap.error(f"--scenario: no scenario {one}")
            if one not in chosen:
                chosen.append(one)
    if "reduce-motion" in chosen and not os.access(portal, os.X_OK):
        sys.exit(f"bench: {portal} is missing (scripts/bench.sh builds it)")
    if "openings" in chosen and not os.access(first_frame_tool, os.X_OK):
        sys.exit(f"bench: {first_frame_tool} is missing (scripts/bench.sh builds it)")
    # The reference is a bare panel of the same size as the program's open one, per layout.
    try:
        if "first-run" in chosen:
            programs[1].open_sizes["first-run"] = open_size(programs[0], None)
        if any(name in ("all-kinds", "openings", "reduce-motion", "long") for name in chosen):
            programs[1].open_sizes["all-kinds"] = open_size(programs[0], grid)
    except Failure as e:
        sys.exit(f"bench: {e}")
    kept.open_sizes = programs[1].open_sizes
    for layout, (w, h) in programs[1].open_sizes.items():
        print(f"the reference opens to {w}x{h} with the {layout} layout, as the program does", file=sys.stderr)
    results = {(name, p.name): [] for name in chosen for p in programs}
    if "openings" in chosen:
        results[("openings", kept.name)] = []
    for r in range(args.repeats):
        order = programs if r % 2 == 0 else programs[::-1]  # alternate, so drift favours neither
        for name in chosen:
            if name == "long":
                continue
            if name == "openings":
                together = [programs[0], programs[1], kept]
                t = time.monotonic()
                try:
                    outs = run_openings(together, args, args.logs, grid, first_frame_tool, r + 1)
                except Failure as e:
                    print(f"openings run {r + 1} failed: {e}", file=sys.stderr)
                    continue
                for p, out in zip(together, outs):
                    results[(name, p.name)].append(out)
                print(f"openings run {r + 1}/{args.repeats}: {time.monotonic() - t:.0f} s", file=sys.stderr)
                continue
            for p in order:
                log = os.path.join(args.logs, f"{name}-{p.name}-{r + 1}.log") if args.logs else None
                t = time.monotonic()
                try:
                    results[(name, p.name)].append(scenarios[name](p, log))
                except Failure as e:
                    print(f"{name} run {r + 1} of {p.name} failed: {e}", file=sys.stderr)
                    continue
                print(f"{name} run {r + 1}/{args.repeats} {p.name}: {time.monotonic() - t:.0f} s", file=sys.stderr)
    if "long" in chosen:
        for r in range(args.long_repeats):
            t = time.monotonic()
            try:
                ours, ref = run_long(programs, args, args.logs, grid, r + 1)
            except Failure as e:
                print(f"long run {r + 1} failed: {e}", file=sys.stderr)
                continue
            results[("long", "ridgelark")].append(ours)
            results[("long", "reference")].append(ref)
            print(f"long run {r + 1}/{args.long_repeats}: {time.monotonic() - t:.0f} s", file=sys.stderr)

    cycle_keys = ["CPU first expand+collapse ms", "CPU one expand+collapse ms", "RSS after 1 MiB",
                  "RSS after 10 MiB", f"RSS after {args.cycles} MiB", f"PSS after {args.cycles} MiB",
                  f"main RSS after {args.cycles} MiB", "RSS drift after cycle 1 MiB", "RSS peak, main process MiB",
                  "helper RSS MiB", "helper PSS MiB"]
    failed = False
    contents = page_contents(grid)
    for name in chosen:
        ours, ref = results[(name, "ridgelark")], results[(name, "reference")]
        failed = failed or not ours or not ref
        print()
        if name == "render":
            print(f"## render: {len(ours)} runs of the program, {len(ref)} of the reference (plain tiles of "
                  f"the same sizes); CPU of the whole process, start-up included")
            print(table(["render tiles", "render CPU ms", "render CPU per tile ms"], ours, ref))
            continue
        if name == "long":
            print(f"## long: {len(ours)} runs; every page pinned open {args.long_seconds:g} s in a desktop of its "
                  f"own, all at once, the reference beside them; windows start {args.settle_window:g} s after "
                  f"the frame settled; every process of the program counted")
            for page in range(pages):
                print()
                print(f"### page {page}: {', '.join(contents[page])} (its reference beside it)")
                print(table([f"long page {page} {k}" for k in ("CPU %", "wake-ups/s",
                                                                "CPU median of the early minutes %",
                                                                "CPU median of the last minutes %",
                                                                "creep last/early minutes", "web helper starts",
                                                                "seconds measured", "settled window")], ours, ref))
            continue
        if name == "openings":
            print(f"## openings: {len(ours)} runs, the program and both references in each, their openings in "
                  f"turn; every kind placed, the hover delay 0; {args.openings} openings by hover per pace "
                  f"after one left out ({args.page_openings} with a page change, after a round through the pages "
                  f"left out), CPU of each whole opening and closing; hover to the first change on screen "
                  f"below the closed panel")
            print("Against the reference that remakes its window at each opening and closing:")
            keys = list(OPENING_KEYS.values()) + [PAGE_CHANGE_KEY] + [
                first_frame_key(w) for w in FIRST_FRAME_PAUSES + RELEASE_PAUSES] + [START_KEY]
            print(table(keys, ours, ref))
            print()
            print("Against the reference that keeps its window between openings, as the program does:")
            print(table(keys, ours, results.get(("openings", "reference-kept"), [])))
            continue
        if name == "reduce-motion":
            print(f"## reduce-motion: {len(ours)} runs of the program, {len(ref)} of the reference; every page "
                  f"pinned open with the desktop asking for reduced motion; {args.seconds:g} s windows")
            print(table([k for page in range(pages) for k in (f"reduce motion page {page} CPU expanded pinned %",
                                                               f"reduce motion page {page} wake-ups/s expanded",
                                                               f"reduce motion page {page} main thread wake-ups/s expanded")],
                        ours, ref))
            continue
        print(f"## {name}: {len(ours)} runs of the program, {len(ref)} of the reference; "
              f"{args.seconds:g} s windows starting {args.settle_window:g} s after the frame settled, "
              f"{args.cycles} cycles; every process of the program counted")
        if name == "first-run":
            keys = ["launch ms", "CPU collapsed %", "wake-ups/s collapsed", "bus wake-ups/s collapsed",
                    "CPU expanded pinned %", "wake-ups/s expanded", "RSS fresh MiB", "PSS fresh MiB"] + cycle_keys
            print(table(list(dict.fromkeys(keys)), ours, ref))
            continue
        fullest = max(range(pages), key=lambda p: len(contents[p]))
        keys = ["launch ms", "CPU collapsed %", "wake-ups/s collapsed", "bus wake-ups/s collapsed",
                "RSS fresh MiB", "PSS fresh MiB", "RSS every page shown MiB", "PSS every page shown MiB",
                "main RSS every page shown MiB"] + [
                    f"flicking pages every {pace:g} s, {k}" for pace in FLICK_PACES
                    for k in ("CPU per change ms", "CPU %")] + cycle_keys + [
                    "main RSS peak in use MiB", "main RSS after the rest closed MiB",
                    "CPU closed after the cycles %", "wake-ups/s closed after the cycles"]
        print(f"(cycles on page {fullest}, the fullest; the quick ones show the pages in turn)")
        print(table(list(dict.fromkeys(keys)), ours, ref))
        for page in range(pages):
            print()
            print(f"### page {page}: {', '.join(contents[page])}")
            print(table([f"page {page} CPU expanded pinned %", f"page {page} wake-ups/s expanded"], ours, ref))

    print()
    print("## goals")
    print("| goal | measured (medians) | result |")
    print("|---|---|---|")
    for goal, measured, verdict in goals(args, results, pages):
        print(f"| {goal} | {measured} | {verdict or 'not run'} |")
    if failed:
        sys.exit(1)


if __name__ == "__main__":
    main()
