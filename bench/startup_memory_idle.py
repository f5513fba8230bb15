#!/usr/bin/env python3
"""Start-up, memory and idle CPU of the client, side by side with a bare Qt Quick window.

Runs `mirvalo-demo --signed-in` (the client in the demo world) and `bench_bare_window` (one window, one Basic-style button)
alternately for several rounds on the same display and reports medians:

  first frame   time from process start to the first frame on screen (the client: the first frame
                drawn with the main shell, signed in, home tab, as the current page)
  RSS           resident memory 10 s after that frame
  CPU shown     share of one core over 30 s while the window is shown (the client disconnected)
  CPU hidden    the same over 30 s after the window was hidden
  CPU minimised the same over 30 s after the window was minimised
  second start  the client: a second start with the same profile, from launch to its exit (it asks
                the running client to show its window and ends)

and the ratios against the goals (start at most 1.3 times the bare window, memory at most 1.25 times,
hidden and minimised at most 1 % of one core, a second start ended within 300 ms). Run by hand, not by CTest:

With --connected the client connects at start, and a third program joins each round: the bare window
in its animated mode, a picture of the connected home screen (made by mirvalo_shots) with one
swelling, fading outline and one turning dot over its ring, drawn by plain Qt Quick items. The CPU
shown of the client is compared with it (goal: at most 1.5 times), counted per thread without the
threads of Mesa's software rasteriser ("llvmpipe-N" in /proc/PID/task/*/comm): with a GPU that work
is not on the CPU. The whole-process figure is reported beside it. After the alternating rounds come
as many paired rounds: the client and the animated window shown at the same time, their CPU read over
the same seconds, so that both meet the same load of a shared machine; both figures are reported.
So that the figure is the client's, the demo world's service, exit probes, household and release feed
run in a process of their own (demo_world_server), which the client reaches over loopback
(--demo-world); the simulated Windows host and the stand-in core, the client's seams, stay in it.
A --compare build whose client has no --demo-world runs its demo world inside, and the script says so.

With --details (implies --connected) one more client joins each round: the same client with the
connection details sheet open over the home screen from 2 s after its first frame (its live clock,
traffic and ping rows). Its CPU shown without the rasteriser's threads is compared with the client
on the home screen alone (goal: at most 1.10 times), over the alternating rounds and, normalised by
the animated window of the same minutes, over the paired rounds.

Run by hand, not by CTest:

    ninja -C build mirvalo-demo mcore bench_bare_window mirvalo_shots
    bench/startup_memory_idle.py --build build            # a private Xvfb display
    bench/startup_memory_idle.py --build build --platform offscreen --rounds 5
    bench/startup_memory_idle.py --build build --connected   # CPU figures while connected

Everything stays on this machine: the demo world answers on 127.0.0.1 and the windows go to a
private virtual display (or to Qt's offscreen platform). Each client run gets a fresh settings
profile in a temporary folder. One run takes about 105 s; --window shortens the CPU windows for a
quick look (the figures are then less steady).
"""

import argparse
import os
import queue
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

GOAL_START = 1.3
GOAL_RSS = 1.25
GOAL_IDLE_CPU = 1.0
GOAL_SECOND_START_MS = 300
GOAL_CONNECTED_CPU = 1.3
GOAL_CONNECTED_CPU_PAIRED = 1.2
# The connection details sheet open, against the home screen alone (CPU without the rasteriser).
GOAL_DETAILS_CPU = 1.10
# Threads of Mesa's software rasteriser, named llvmpipe-0, llvmpipe-1, ...
RASTERISER_THREAD = "llvmpipe"
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
# The public address the demo's simulated machine shows while its traffic goes into the tunnel.
TUNNEL_EXIT_V4 = "203.0.113.99"


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        data = f.read()
    # Fields after the command name; utime and stime are fields 14 and 15 of the whole line.
    fields = data[data.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def thread_cpu_seconds(pid):
    """CPU seconds of each live thread of pid: {tid: (name, seconds)}."""
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                data = f.read()
        except FileNotFoundError:
            continue  # ended meanwhile
        fields = data[data.rindex(")") + 2:].split()
        threads[tid] = (name, (int(fields[11]) + int(fields[12])) / CLOCK_TICKS)
    return threads


def own_cpu_seconds(before, after):
    """CPU seconds between two thread readings, without the software rasteriser's threads. A thread
    that started meanwhile counts from zero; one that ended meanwhile is lost (rare, and small)."""
    total = 0.0
    for tid, (name, seconds) in after.items():
        if name.startswith(RASTERISER_THREAD):
            continue
        total += seconds - before.get(tid, (name, 0.0))[1]
    return total


def load_average():
    """The machine's load over 1, 5 and 15 minutes, as /proc/loadavg has it."""
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no VmRSS")


def start_xvfb(number=None):
    """A private virtual display, the first free one or `number`; returns (process, DISPLAY)."""
    if shutil.which("Xvfb") is None:
        sys.exit("Xvfb is missing: run scripts/setup, or use --platform offscreen")
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb"] + ([f":{number}"] if number is not None else []) +
        ["-displayfd", str(write_end), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as r:
        while not number.endswith(b"\n"):
            chunk = r.read(1)
            if not chunk:
                proc.kill()
                sys.exit("Xvfb did not start")
            number += chunk
    return proc, ":" + number.decode().strip()


class Program:
    def __init__(self, name, command, second_start=False, library_dir=None):
        self.name = name
        self.command = command
        # Where its stand-in core is, when not in the main build.
        self.library_dir = library_dir
        # Whether a second start of the same command is timed (the client's single instance).
        self.second_start = second_start
        self.results = []


class Run:
    """One start of a program: its output lines arrive on a queue read by a helper thread."""

    def __init__(self, command, env, log_path):
        self.log = open(log_path, "w")
        self.started = time.monotonic()
        self.proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=self.log, env=env,
                                     text=True)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())
        self.lines.put(None)

    def wait_for(self, prefix, timeout):
        """The first line starting with prefix and the monotonic time it arrived, or None."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                return None
            if line is None:
                return None
            self.seen.append(line)
            if line.startswith(prefix):
                return line, time.monotonic()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


def sleep_until(moment):
    delay = moment - time.monotonic()
    if delay > 0:
        time.sleep(delay)


def cpu_percent(pid, begin, seconds):
    sleep_until(begin)
    before = cpu_seconds(pid)
    sleep_until(begin + seconds)
    return (cpu_seconds(pid) - before) / seconds * 100


def cpu_percent_both(pid, begin, seconds):
    """(whole process, without the software rasteriser's threads), in % of a core."""
    sleep_until(begin)
    before, threads_before = cpu_seconds(pid), thread_cpu_seconds(pid)
    sleep_until(begin + seconds)
    after, threads_after = cpu_seconds(pid), thread_cpu_seconds(pid)
    return ((after - before) / seconds * 100,
            own_cpu_seconds(threads_before, threads_after) / seconds * 100)


def measure(program, env, log_path, args, connected=False):
    settle, window, calm = args.settle, args.window, 2.0
    hide_at = settle + window
    minimize_at = hide_at + calm + window
    command = program.command + [
        "--report-first-frame",
        "--hide-after", str(int(hide_at * 1000)),
        "--minimize-after", str(int(minimize_at * 1000)),
    ]
    run = Run(command, env, log_path)
    try:
        got = run.wait_for("first-frame", args.timeout)
        if got is None:
            raise RuntimeError(f"{program.name}: no first frame within {args.timeout} s; see {log_path}")
        line, first = got
        result = {
            "start": (first - run.started) * 1000,
            "start_in_process": float(line.split()[1]),
        }
        pid = run.proc.pid
        sleep_until(first + settle)
        result["rss"] = rss_mib(pid)
        result["cpu_shown"], result["cpu_shown_own"] = cpu_percent_both(pid, first + settle, window)
        if connected and tunnel_up(os.path.dirname(log_path)) is False:
            raise RuntimeError(f"{program.name}: not connected at the end of the shown window; see {log_path}")
        result["cpu_hidden"] = cpu_percent(pid, first + hide_at + calm, window)
        result["cpu_minimised"] = cpu_percent(pid, first + minimize_at + calm, window)
        # The windows really went away: both changes were reported.
        while not run.lines.empty():
            line = run.lines.get()
            if line is not None:
                run.seen.append(line)
        for state in ("visibility Hidden", "visibility Minimized"):
            if state not in run.seen:
                raise RuntimeError(f"{program.name}: the window never reported '{state}'; got {run.seen}")
        if program.second_start:
            began = time.monotonic()
            second = subprocess.run(program.command, env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, timeout=30)
            result["second_start"] = (time.monotonic() - began) * 1000
            if second.returncode != 0:
                raise RuntimeError(f"{program.name}: the second start ended with {second.returncode}")
        return result
    finally:
        run.stop()


def median(program, key):
    return statistics.median(r[key] for r in program.results)


def verdict(ok):
    return "met" if ok else "MISSED"


def measure_paired(client_command, animated_command, env, work, round_index, args):
    """The client and the animated window shown at the same time, their CPU read over the same
    seconds: both meet the same load of the machine, which the alternating rounds cannot promise on
    a shared host. Returns {program: (whole process, without llvmpipe)}."""
    runs = {}
    try:
        for name, command in (("mirvalo", client_command), ("animated win", animated_command)):
            log = os.path.join(work, f"paired-{name.replace(' ', '_')}-{round_index}.log")
            runs[name] = Run(command + ["--report-first-frame"], env, log)
            if runs[name].wait_for("first-frame", args.timeout) is None:
                raise RuntimeError(f"{name}: no first frame within {args.timeout} s; see {log}")
        time.sleep(args.settle)
        before = {name: (cpu_seconds(run.proc.pid), thread_cpu_seconds(run.proc.pid)) for name, run in runs.items()}
        time.sleep(args.window)
        result = {}
        for name, run in runs.items():
            whole, threads = cpu_seconds(run.proc.pid), thread_cpu_seconds(run.proc.pid)
            result[name] = ((whole - before[name][0]) / args.window * 100,
                            own_cpu_seconds(before[name][1], threads) / args.window * 100)
        if tunnel_up(work) is False:
            raise RuntimeError(f"mirvalo: not connected at the end of paired round {round_index + 1}")
        return result
    finally:
        for run in runs.values():
            run.stop()


def report_connected(animated, client, paired):
    """The connected client's CPU shown against the animated window's."""
    print()
    print(f"{'shown and connected':30}{'animated win':>14}{client.name:>22}{'ratio':>9}")
    for title, key in (("CPU without llvmpipe, %", "cpu_shown_own"), ("CPU whole process, %", "cpu_shown")):
        a, c = median(animated, key), median(client, key)
        ratio = f"{c / a:.2f}" if a > 0 else ""
        print(f"{title:30}{a:>14.2f}{c:>22.2f}{ratio:>9}")
    own = median(client, "cpu_shown_own") / max(median(animated, "cpu_shown_own"), 1e-9)
    print(f"{client.name}, connected, alternating rounds: {own:.2f} x the animated window without the rasteriser's threads "
          f"(goal <= {GOAL_CONNECTED_CPU}): {verdict(own <= GOAL_CONNECTED_CPU)}")
    if not paired:
        return
    for index, title in ((1, "without llvmpipe"), (0, "whole process")):
        ratios = [r["mirvalo"][index] / max(r["animated win"][index], 1e-9) for r in paired]
        print(f"paired, {title}: " + ", ".join(
            f"{r['mirvalo'][index]:.2f} / {r['animated win'][index]:.2f} % = {q:.2f}" for r, q in zip(paired, ratios))
            + f"; median {statistics.median(ratios):.2f}")
    ratios = [r["mirvalo"][1] / max(r["animated win"][1], 1e-9) for r in paired]
    worst = max(ratios)
    print(f"{client.name}, connected, paired rounds: worst {worst:.2f}, median {statistics.median(ratios):.2f} x the animated window "
          f"without the rasteriser's threads (goal <= {GOAL_CONNECTED_CPU_PAIRED} in every round): "
          f"{verdict(worst <= GOAL_CONNECTED_CPU_PAIRED)}")


def report_details(client, details, paired_home, paired_details):
    """The client with the connection details open against the same client on the home screen."""
    print()
    home, sheet = median(client, "cpu_shown_own"), median(details, "cpu_shown_own")
    ratio = sheet / max(home, 1e-9)
    print(f"details sheet open: {sheet:.2f} % against the home screen's {home:.2f} % of a core without the "
          f"rasteriser's threads, alternating rounds: {ratio:.2f} x (goal <= {GOAL_DETAILS_CPU}): "
          f"{verdict(ratio <= GOAL_DETAILS_CPU)}")
    if paired_home and paired_details:
        # Each against the animated window of its own minutes, so that a busier minute counts less.
        normal = lambda rounds: statistics.median(r["mirvalo"][1] / max(r["animated win"][1], 1e-9) for r in rounds)
        paired_ratio = normal(paired_details) / max(normal(paired_home), 1e-9)
        print(f"details sheet open, paired rounds (each over the animated window of the same minutes): "
              f"{paired_ratio:.2f} x the home screen (goal <= {GOAL_DETAILS_CPU}): "
              f"{verdict(paired_ratio <= GOAL_DETAILS_CPU)}")


def start_demo_world(build, work, env, link, timeout):
    """The demo world's service, probes and household in a process of their own, described in `link`.
    Its exit probes answer for the simulated machine that the clients keep beside their profiles
    (every profile is in `work`, so one machine file serves every round)."""
    machine = os.path.join(work, "machine", "windows-host.json")
    run = Run([os.path.join(build, "bench/demo_world_server"), "--link", link, "--machine", machine, "--signed-in"],
              env, os.path.join(work, "demo-world.log"))
    if run.wait_for("demo-world", timeout) is None:
        run.stop()
        raise RuntimeError(f"demo_world_server did not start; see {os.path.join(work, 'demo-world.log')}")
    return run


def tunnel_up(work):
    """Whether the simulated machine of the clients sends ordinary traffic into the tunnel now, as its
    machine file says (the address the outside world sees is the tunnel's exit); None when the file
    does not say (a build older than that record)."""
    import json
    try:
        with open(os.path.join(work, "machine", "windows-host.json")) as f:
            seen = json.load(f).get("visibleV4")
    except (OSError, ValueError):
        return False
    return None if seen is None else seen == TUNNEL_EXIT_V4


def demo_client(build):
    """The client in the demo world: mirvalo-demo, or the product's --demo in a build from before it."""
    demo_bin = os.path.join(build, "src/app/mirvalo-demo")
    if os.path.exists(demo_bin):
        return [demo_bin]
    return [os.path.join(build, "src/app/mirvalo"), "--demo"]


def knows_outside_world(client_bin, env):
    """Whether this build's client can be pointed at a demo world in another process."""
    out = subprocess.run([client_bin, "--help"], env=dict(env, QT_QPA_PLATFORM="offscreen"), capture_output=True,
                         text=True, timeout=60)
    return "--demo-world" in out.stdout


def home_picture(build, work, env):
    """A picture of the connected home screen at 420 x 760 (dark, English), and its ring's centre
    and side found from the green of the ring: (path, "x,y,side")."""
    out = os.path.join(work, "shots")
    os.makedirs(out, exist_ok=True)
    shot_env = dict(env, QT_QPA_PLATFORM="offscreen")
    shot_env.pop("DISPLAY", None)
    subprocess.run([os.path.join(build, "tests/ui/mirvalo_shots"), out, "home-connected"], env=shot_env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=300)
    path = os.path.join(out, "home-connected-dark-en-tall.png")
    width, height, pixel = read_png(path)
    green = (0x4C, 0xAF, 0x80)

    def is_green(x, y):
        return all(abs(a - b) <= 24 for a, b in zip(pixel(x, y), green))

    # The ring is the topmost green shape; its pixels are joined, the word and other texts are not.
    start = next(((x, y) for y in range(height) for x in range(width) if is_green(x, y)), None)
    if start is None:
        raise RuntimeError(f"no green ring in {path}")
    seen, todo = {start}, [start]
    while todo:
        x, y = todo.pop()
        for nx in range(max(x - 1, 0), min(x + 2, width)):
            for ny in range(max(y - 1, 0), min(y + 2, height)):
                if (nx, ny) not in seen and is_green(nx, ny):
                    seen.add((nx, ny))
                    todo.append((nx, ny))
    xs = [x for x, _ in seen]
    ys = [y for _, y in seen]
    # The green ring's outer edge is 0.44 x side + 1.25 from its centre.
    side = ((max(xs) - min(xs) + 1) / 2 - 1.25) / 0.44
    return path, f"{(min(xs) + max(xs) + 1) / 2:.1f},{(min(ys) + max(ys) + 1) / 2:.1f},{side:.1f}"


def read_png(path):
    """(width, height, pixel(x, y) -> (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    import struct
    import zlib
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, chunk = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
        elif kind == b"IDAT":
            idat += chunk
    if depth != 8 or colour not in (2, 6):
        raise RuntimeError(f"{path}: not an 8-bit RGB(A) PNG")
    bpp = 3 if colour == 2 else 4
    raw, stride, rows = zlib.decompress(idat), width * bpp, []
    prev, i = bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, lambda x, y: tuple(rows[y][x * bpp:x * bpp + 3])


def report(bare, client, others=()):
    rows = [
        ("first frame, ms", "start", "{:.0f}"),
        ("  (inside the process, ms)", "start_in_process", "{:.0f}"),
        ("RSS after 10 s, MiB", "rss", "{:.1f}"),
        ("CPU shown, % of a core", "cpu_shown", "{:.2f}"),
        ("  (without llvmpipe threads)", "cpu_shown_own", "{:.2f}"),
        ("CPU hidden, % of a core", "cpu_hidden", "{:.2f}"),
        ("CPU minimised, % of a core", "cpu_minimised", "{:.2f}"),
    ]
    print()
    print(f"medians of {len(client.results)} rounds")
    clients = [client, *others]
    print(f"{'':30}{'bare window':>14}" + "".join(f"{c.name:>22}{'ratio':>9}" for c in clients))
    for title, key, fmt in rows:
        b = median(bare, key)
        line = f"{title:30}{fmt.format(b):>14}"
        for c in clients:
            value = median(c, key)
            ratio = f"{value / b:.2f}" if key in ("start", "start_in_process", "rss") and b > 0 else ""
            line += f"{fmt.format(value):>22}{ratio:>9}"
        print(line)
    for other in others:
        print(f"{other.name}: start {median(other, 'start') / median(bare, 'start'):.2f} x, memory "
              f"{median(other, 'rss') / median(bare, 'rss'):.2f} x the bare window (reported beside)")
    start_ratio = median(client, "start") / median(bare, "start")
    rss_ratio = median(client, "rss") / median(bare, "rss")
    hidden = median(client, "cpu_hidden")
    minimised = median(client, "cpu_minimised")
    print()
    print(f"start:     {start_ratio:.2f} x the bare window (goal <= {GOAL_START}): {verdict(start_ratio <= GOAL_START)}")
    print(f"memory:    {rss_ratio:.2f} x the bare window (goal <= {GOAL_RSS}): {verdict(rss_ratio <= GOAL_RSS)}")
    print(f"hidden:    {hidden:.2f} % of a core (goal <= {GOAL_IDLE_CPU} %): {verdict(hidden <= GOAL_IDLE_CPU)}")
    print(f"minimised: {minimised:.2f} % of a core (goal <= {GOAL_IDLE_CPU} %): {verdict(minimised <= GOAL_IDLE_CPU)}")
    print(f"shown: {median(client, 'cpu_shown'):.2f} % of a core (reported)")
    second = median(client, "second_start")
    print(f"second start: {second:.0f} ms to its exit (goal <= {GOAL_SECOND_START_MS} ms): "
          f"{verdict(second <= GOAL_SECOND_START_MS)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--platform", choices=("xvfb", "offscreen"), default="xvfb")
    parser.add_argument("--display", type=int, help="the virtual display's number (default: the first free one)")
    parser.add_argument("--settle", type=float, default=10.0, help="seconds before RSS is read")
    parser.add_argument("--window", type=float, default=30.0, help="seconds of each CPU window")
    parser.add_argument("--timeout", type=float, default=120.0, help="seconds to wait for a first frame")
    parser.add_argument("--connected", action="store_true",
                        help="the client connects at start (its autoconnect setting), so that the CPU "
                             "figures include the turning ring and the tunnel's monitor")
    parser.add_argument("--details", action="store_true",
                        help="connected, and a client with the connection details sheet open joins every round")
    parser.add_argument("--compare", metavar="BUILD",
                        help="another build folder whose client joins every round (e.g. one of main)")
    args = parser.parse_args()
    if args.details:
        args.connected = True

    build = os.path.abspath(args.build)
    client_cmd = demo_client(build)
    client_bin = client_cmd[0]
    bare_bin = os.path.join(build, "bench/bench_bare_window")
    needed = [client_bin, bare_bin, os.path.join(build, "core-standin")]
    if args.connected:
        needed += [os.path.join(build, "tests/ui/mirvalo_shots"), os.path.join(build, "bench/demo_world_server")]
    for path in needed:
        if not os.path.exists(path):
            sys.exit(f"{path} is missing: ninja -C {args.build} mirvalo-demo mcore bench_bare_window mirvalo_shots "
                     "demo_world_server")

    work = tempfile.mkdtemp(prefix="mirvalo-bench-")
    env = dict(os.environ)
    # The engine loads the stand-in core by its bare name, from the library path.
    env["LD_LIBRARY_PATH"] = os.path.join(build, "core-standin") + (
        ":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
    env["XDG_RUNTIME_DIR"] = work
    os.chmod(work, 0o700)
    xvfb = None
    if args.platform == "xvfb":
        xvfb, env["DISPLAY"] = start_xvfb(args.display)
        env["QT_QPA_PLATFORM"] = "xcb"
    else:
        env["QT_QPA_PLATFORM"] = "offscreen"

    world = None
    link = os.path.join(work, "demo-world.json")
    outside = ["--demo-world", link] if args.connected else []
    bare = Program("bare window", [bare_bin])
    client = Program("mirvalo", client_cmd + ["--signed-in"] + outside)
    programs = [bare, client]
    others = []
    if args.compare:
        other_build = os.path.abspath(args.compare)
        other_cmd = demo_client(other_build)
        other_bin = other_cmd[0]
        other_env = dict(env, LD_LIBRARY_PATH=os.path.join(other_build, "core-standin"))
        other_outside = outside if outside and knows_outside_world(other_bin, other_env) else []
        if outside and not other_outside:
            print(f"{other_bin} has no --demo-world: its demo world runs inside it and is counted")
        others.append(Program(f"mirvalo {os.path.basename(os.path.dirname(other_build)) or other_build}",
                              other_cmd + ["--signed-in"] + other_outside,
                              library_dir=os.path.join(other_build, "core-standin")))
        programs += others
    details = None
    if args.details:
        details = Program("mirvalo details", client_cmd + ["--signed-in", "--open-details-after", "2000"] + outside)
        others.append(details)
        programs.append(details)
    animated = None
    if args.connected:
        picture, ring = home_picture(build, work, env)
        animated = Program("animated win", [bare_bin, "--animated", picture, "--ring", ring])
        programs.append(animated)
        print(f"animated window over {picture}, ring at {ring}")
    if args.connected:
        print("measured: the product in the demo world (mirvalo-demo --signed-in), connected; the demo world's service, "
              "exit probes, household and release feed run in a process of their own (demo_world_server) and are "
              "not counted; the simulated Windows host and the stand-in core run in the client and are")
    else:
        print("measured: the product in the demo world (mirvalo-demo --signed-in), the window's first frame with the "
              "main shell; the demo world's own start (its local service, household and certificates) runs in "
              "the same process and is counted, its installer is made only when the release feed is first asked "
              "for")
    print(f"platform {args.platform}, {args.rounds} rounds, client {'connected' if args.connected else 'disconnected'}, load average {os.getloadavg()[0]:.2f}; "
          f"logs in {work}")
    try:
        if args.connected:
            world = start_demo_world(build, work, env, link, args.timeout)
        for round_index in range(args.rounds):
            # Alternate who goes first, so that neither always meets a warmer cache.
            order = programs if round_index % 2 == 0 else programs[::-1]
            for program in order:
                log = os.path.join(work, f"{program.name.replace(' ', '_')}-{round_index}.log")
                run_command = list(program.command)
                if program is client or program in others:
                    profile = os.path.join(work, f"profile-{round_index}.ini")
                    # Autostart was turned on by an earlier start: its first-start note stays away.
                    with open(profile, "w") as f:
                        f.write("[General]\nm_win_autostart_init=true\n")
                        if args.connected:
                            f.write("m_win_autoconnect=true\n")
                    run_command += ["--profile", profile]
                run_env = env
                if program.library_dir:
                    run_env = dict(env, LD_LIBRARY_PATH=program.library_dir)
                is_client = program is client or program in others
                result = measure(Program(program.name, run_command, is_client), run_env, log, args,
                                 connected=args.connected and is_client)
                program.results.append(result)
                print(f"round {round_index + 1} {program.name:16} first frame {result['start']:6.0f} ms, "
                      f"RSS {result['rss']:6.1f} MiB, CPU shown {result['cpu_shown']:.2f} % "
                      f"({result['cpu_shown_own']:.2f} % without llvmpipe), "
                      f"hidden {result['cpu_hidden']:.2f} %, minimised {result['cpu_minimised']:.2f} %"
                      + (f", second start {result['second_start']:.0f} ms" if "second_start" in result else "")
                      + f", load {load_average()}", flush=True)
        # Each client paired with the animated window, in turns, so that a --compare build meets the
        # same load in the same minutes.
        paired = {c.name: [] for c in (client, *others)}
        if animated is not None:
            for round_index in range(args.rounds):
                clients = (client, *others) if round_index % 2 == 0 else (*others, client)
                for c in clients:
                    profile = os.path.join(work, f"profile-paired-{round_index}.ini")
                    with open(profile, "w") as f:
                        f.write("[General]\nm_win_autostart_init=true\nm_win_autoconnect=true\n")
                    run_env = dict(env, LD_LIBRARY_PATH=c.library_dir) if c.library_dir else env
                    got = measure_paired(c.command + ["--profile", profile], animated.command, run_env, work,
                                         round_index, args)
                    paired[c.name].append(got)
                    print(f"paired round {round_index + 1} {c.name:16} {got['mirvalo'][1]:.2f} %, "
                          f"animated win {got['animated win'][1]:.2f} % without llvmpipe, "
                          f"ratio {got['mirvalo'][1] / max(got['animated win'][1], 1e-9):.2f}, "
                          f"load {load_average()}", flush=True)
        report(bare, client, others)
        if animated is not None:
            for c in (client, *others):
                report_connected(animated, c, paired[c.name])
        if details is not None:
            report_details(client, details, paired[client.name], paired[details.name])
    finally:
        if world is not None:
            world.stop()
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    main()
