#!/usr/bin/env python3
"""Measures the program against a bare Qt panel; scripts/bench.sh builds both and runs this.

Each run starts one program under a private X server and a private session bus, with a fresh
HOME, and measures:
  launch       process start to the program's first-show line on standard error
  collapsed    CPU share (every thread's schedstat, ns) and wake-ups (every thread's voluntary and
               involuntary context switches) per second, and the bus daemon's wake-ups
  expanded     the same while pinned open (a click on the collapsed panel pins it; the trace shows it)
  cycle        CPU of one expand + collapse (SIGUSR1, SIGUSR2), windows of equal length for both
  memory       RSS and PSS fresh and after 1, 10 and the last cycle
The two programs run alternately, several times; every figure is printed with min/median/max over
the runs and the ratio of the medians to the reference.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SCREEN = (1920, 1080)
AWAY = (10, 700)  # a pointer position outside the panel, collapsed and expanded


class Failure(Exception):
    pass


# --- /proc readings ------------------------------------------------------------------------------

def per_thread(pid, read):
    """{thread id: value} for every live thread of `pid`."""
    values = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            values[tid] = read(f"/proc/{pid}/task/{tid}")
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
    between start and now. A thread that began meanwhile counts from zero; one that ended
    meanwhile is lost, and is not counted as negative."""

    def __init__(self, pid):
        self.pid = pid
        self.cpu0 = per_thread(pid, thread_cpu_ns)
        self.wake0 = per_thread(pid, thread_switches)

    def cpu_ns(self):
        return sum(v - self.cpu0.get(t, 0) for t, v in per_thread(self.pid, thread_cpu_ns).items())

    def wakeups(self):
        return sum(v - self.wake0.get(t, 0) for t, v in per_thread(self.pid, thread_switches).items())


def memory_mib(pid):
    """(RSS, PSS) in MiB."""
    rss = pss = 0
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Rss:"):
                rss = int(line.split()[1])
            elif line.startswith("Pss:"):
                pss = int(line.split()[1])
    return rss / 1024, pss / 1024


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

    def __init__(self, program, keep_stderr):
        self.program = program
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
                        RIDGELARK_DEBUG_SIGNALS="1")
        for key in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            os.makedirs(self.env[key], mode=0o700, exist_ok=True)
        # First-run tiles without the welcome page.
        os.makedirs(os.path.join(self.env["XDG_CONFIG_HOME"], "Ridgelark"))
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "Ridgelark", "defaults.json"), "w") as f:
            f.write('{"ridgelark.onboardingCompleted":{"bool":true}}\n')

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
        self.pointer(*AWAY)

    def pointer(self, x, y, click=False):
        argv = ["xdotool", "mousemove", str(x), str(y)] + (["click", "1"] if click else [])
        subprocess.run(argv, env=self.env, check=True)

    def launch(self):
        started = time.monotonic()
        self.app = subprocess.Popen([self.program.binary], env=self.env, stdout=subprocess.DEVNULL,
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
    def __init__(self, name, binary, shown_line, pin_line):
        self.name, self.binary, self.shown_line, self.pin_line = name, binary, shown_line, pin_line


# --- one run -------------------------------------------------------------------------------------

def rates(desktop, seconds):
    """CPU share in % of one core, and wake-ups per second of the program and of the bus daemon."""
    app, bus, t0 = Counter(desktop.app.pid), Counter(desktop.bus.pid), time.monotonic()
    time.sleep(seconds)
    cpu, wake, bus_wake, span = app.cpu_ns(), app.wakeups(), bus.wakeups(), time.monotonic() - t0
    return 100 * cpu / 1e9 / span, wake / span, bus_wake / span


def cycle(desktop, settle):
    """One expand + collapse through the debug signals; each half waits for its line, then `settle`."""
    mark = desktop.mark()
    desktop.app.send_signal(signal.SIGUSR1)
    desktop.wait_line("EXPANDED", mark)
    time.sleep(settle)
    mark = desktop.mark()
    desktop.app.send_signal(signal.SIGUSR2)
    desktop.wait_line("COLLAPSED", mark)
    time.sleep(settle)


def run_once(program, args, log):
    desktop = Desktop(program, log)
    out = {}
    try:
        desktop.start()
        started = desktop.launch()
        out["launch ms"] = 1000 * (desktop.wait_line(program.shown_line, timeout=30) - started)
        time.sleep(args.settle_start)
        out["RSS fresh MiB"], out["PSS fresh MiB"] = memory_mib(desktop.app.pid)

        cpu, wake, bus = rates(desktop, args.seconds)
        out["CPU collapsed %"], out["wake-ups/s collapsed"], out["bus wake-ups/s collapsed"] = cpu, wake, bus

        # Pinned open: a click on the collapsed panel pins it; the pointer then leaves.
        mark = desktop.mark()
        desktop.pointer(SCREEN[0] // 2, 16, click=True)
        desktop.wait_line(program.pin_line, mark)
        desktop.wait_line("EXPANDED", mark)
        desktop.pointer(*AWAY)
        time.sleep(args.settle)
        cpu, wake, _ = rates(desktop, args.seconds)
        if any(line.startswith("COLLAPSED") for line in desktop.lines_since(mark)):
            raise Failure(f"{program.name} collapsed while it should stay pinned")
        out["CPU expanded pinned %"], out["wake-ups/s expanded"] = cpu, wake
        mark = desktop.mark()
        desktop.app.send_signal(signal.SIGUSR2)
        desktop.wait_line("COLLAPSED", mark)
        time.sleep(args.settle)

        # Cycles: the first few one by one for their CPU, then quickly up to the last.
        window = 2 * args.settle + 0.4
        costs = []
        done = 0
        for n in range(1, args.cycles + 1):
            measured = n <= args.measured_cycles
            pid = desktop.app.pid
            counter, t0 = Counter(pid), time.monotonic()
            cycle(desktop, args.settle if measured else args.fast_settle)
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
        out[f"RSS after {done} MiB"], out[f"PSS after {done} MiB"] = memory_mib(desktop.app.pid)
        out["RSS drift after cycle 1 MiB"] = out[f"RSS after {done} MiB"] - out["RSS after 1 MiB"]
        out["RSS peak MiB"] = peak_rss_mib(desktop.app.pid)
        # The first cycle builds what later ones reuse; the steady cost is that of the others.
        out["CPU one expand+collapse ms"] = costs[1:] if len(costs) > 1 else costs
        out["CPU first expand+collapse ms"] = costs[:1]
    finally:
        desktop.stop()
    return out


# --- the table -----------------------------------------------------------------------------------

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


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("program", help="path to the ridgelark binary")
    ap.add_argument("reference", help="path to the bare_panel binary")
    ap.add_argument("--repeats", type=int, default=3, help="runs of each program (default 3)")
    ap.add_argument("--seconds", type=float, default=10, help="length of the collapsed and expanded windows")
    ap.add_argument("--cycles", type=int, default=300, help="expand + collapse cycles per run (default 300)")
    ap.add_argument("--measured-cycles", type=int, default=10, help="cycles whose CPU is measured one by one")
    ap.add_argument("--settle", type=float, default=0.4, help="seconds after each measured change")
    ap.add_argument("--fast-settle", type=float, default=0.3, help="seconds after each change of the fast cycles")
    ap.add_argument("--settle-start", type=float, default=3, help="seconds after the launch before measuring")
    ap.add_argument("--logs", help="keep each run's standard error in this folder")
    args = ap.parse_args()
    if args.cycles < 10 or args.measured_cycles < 2:
        ap.error("at least 10 cycles, 2 of them measured")
    for tool in ("Xvfb", "dbus-daemon", "xdotool", "xdpyinfo"):
        if not shutil.which(tool):
            sys.exit(f"bench: {tool} is missing (scripts/setup.sh installs it)")

    programs = [Program("ridgelark", args.program, "Notch panel ordered front", "Tap toggle pin -> pinned=true"),
                Program("reference", args.reference, "Bare panel shown", "EXPANDED")]
    results = {p.name: [] for p in programs}
    for r in range(args.repeats):
        order = programs if r % 2 == 0 else programs[::-1]  # alternate, so drift favours neither
        for p in order:
            log = os.path.join(args.logs, f"{p.name}-{r + 1}.log") if args.logs else None
            t = time.monotonic()
            try:
                results[p.name].append(run_once(p, args, log))
            except Failure as e:
                print(f"run {r + 1} of {p.name} failed: {e}", file=sys.stderr)
                continue
            print(f"run {r + 1}/{args.repeats} {p.name}: {time.monotonic() - t:.0f} s", file=sys.stderr)

    keys = ["launch ms", "CPU collapsed %", "wake-ups/s collapsed", "bus wake-ups/s collapsed",
            "CPU expanded pinned %", "wake-ups/s expanded", "CPU first expand+collapse ms",
            "CPU one expand+collapse ms", "RSS fresh MiB", "PSS fresh MiB", "RSS after 1 MiB", "RSS after 10 MiB",
            f"RSS after {args.cycles} MiB", f"PSS after {args.cycles} MiB", "RSS drift after cycle 1 MiB",
            "RSS peak MiB"]
    keys = list(dict.fromkeys(keys))  # "after 10" twice when only 10 cycles run
    print(f"{len(results['ridgelark'])} runs of the program, {len(results['reference'])} of the reference; "
          f"{args.seconds:g} s windows, {args.cycles} cycles")
    print(table(keys, results["ridgelark"], results["reference"]))
    if not results["ridgelark"] or not results["reference"]:
        sys.exit(1)


if __name__ == "__main__":
    main()
