#!/usr/bin/env python3
"""Start-up, memory and idle CPU of the client, side by side with a bare Qt Quick window.

Runs `mirvalo --demo --signed-in` and `bench_bare_window` (one window, one Basic-style button)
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

Run by hand, not by CTest:

    ninja -C build mirvalo mcore bench_bare_window mirvalo_shots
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
# Threads of Mesa's software rasteriser, named llvmpipe-0, llvmpipe-1, ...
RASTERISER_THREAD = "llvmpipe"
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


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


def start_xvfb():
    """A private virtual display; returns (process, DISPLAY)."""
    if shutil.which("Xvfb") is None:
        sys.exit("Xvfb is missing: run scripts/setup, or use --platform offscreen")
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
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


def measure(program, env, log_path, args):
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
        return result
    finally:
        for run in runs.values():
            run.stop()


def report_connected(animated, client, paired):
    """The connected client's CPU shown against the animated window's."""
    print()
    print(f"{'shown and connected':30}{'animated win':>14}{'mirvalo':>14}{'ratio':>9}")
    for title, key in (("CPU without llvmpipe, %", "cpu_shown_own"), ("CPU whole process, %", "cpu_shown")):
        a, c = median(animated, key), median(client, key)
        ratio = f"{c / a:.2f}" if a > 0 else ""
        print(f"{title:30}{a:>14.2f}{c:>14.2f}{ratio:>9}")
    own = median(client, "cpu_shown_own") / max(median(animated, "cpu_shown_own"), 1e-9)
    print(f"connected, alternating rounds: {own:.2f} x the animated window without the rasteriser's threads "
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
    print(f"connected, paired rounds: worst {worst:.2f}, median {statistics.median(ratios):.2f} x the animated window "
          f"without the rasteriser's threads (goal <= {GOAL_CONNECTED_CPU_PAIRED} in every round): "
          f"{verdict(worst <= GOAL_CONNECTED_CPU_PAIRED)}")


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
    parser.add_argument("--settle", type=float, default=10.0, help="seconds before RSS is read")
    parser.add_argument("--window", type=float, default=30.0, help="seconds of each CPU window")
    parser.add_argument("--timeout", type=float, default=120.0, help="seconds to wait for a first frame")
    parser.add_argument("--connected", action="store_true",
                        help="the client connects at start (its autoconnect setting), so that the CPU "
                             "figures include the turning ring and the tunnel's monitor")
    parser.add_argument("--compare", metavar="BUILD",
                        help="another build folder whose client joins every round (e.g. one of main)")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    client_bin = os.path.join(build, "src/app/mirvalo")
    bare_bin = os.path.join(build, "bench/bench_bare_window")
    needed = [client_bin, bare_bin, os.path.join(build, "core-standin")]
    if args.connected:
        needed.append(os.path.join(build, "tests/ui/mirvalo_shots"))
    for path in needed:
        if not os.path.exists(path):
            sys.exit(f"{path} is missing: ninja -C {args.build} mirvalo mcore bench_bare_window mirvalo_shots")

    work = tempfile.mkdtemp(prefix="mirvalo-bench-")
    env = dict(os.environ)
    # The engine loads the stand-in core by its bare name, from the library path.
    env["LD_LIBRARY_PATH"] = os.path.join(build, "core-standin") + (
        ":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
    env["XDG_RUNTIME_DIR"] = work
    os.chmod(work, 0o700)
    xvfb = None
    if args.platform == "xvfb":
        xvfb, env["DISPLAY"] = start_xvfb()
        env["QT_QPA_PLATFORM"] = "xcb"
    else:
        env["QT_QPA_PLATFORM"] = "offscreen"

    bare = Program("bare window", [bare_bin])
    client = Program("mirvalo", [client_bin, "--demo", "--signed-in"])
    programs = [bare, client]
    others = []
    if args.compare:
        other_build = os.path.abspath(args.compare)
        others.append(Program(f"mirvalo {os.path.basename(os.path.dirname(other_build)) or other_build}",
                              [os.path.join(other_build, "src/app/mirvalo"), "--demo", "--signed-in"],
                              library_dir=os.path.join(other_build, "core-standin")))
        programs += others
    animated = None
    if args.connected:
        picture, ring = home_picture(build, work, env)
        animated = Program("animated win", [bare_bin, "--animated", picture, "--ring", ring])
        programs.append(animated)
        print(f"animated window over {picture}, ring at {ring}")
    print("measured: the product in the demo world (--demo --signed-in), the window's first frame with the "
          "main shell; the demo world's own start (its local service, household and certificates) runs in "
          "the same process and is counted, its installer is made only when the release feed is first asked for")
    print(f"platform {args.platform}, {args.rounds} rounds, client {'connected' if args.connected else 'disconnected'}, load average {os.getloadavg()[0]:.2f}; "
          f"logs in {work}")
    try:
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
                result = measure(Program(program.name, run_command, program is client or program in others),
                                 run_env, log, args)
                program.results.append(result)
                print(f"round {round_index + 1} {program.name:16} first frame {result['start']:6.0f} ms, "
                      f"RSS {result['rss']:6.1f} MiB, CPU shown {result['cpu_shown']:.2f} % "
                      f"({result['cpu_shown_own']:.2f} % without llvmpipe), "
                      f"hidden {result['cpu_hidden']:.2f} %, minimised {result['cpu_minimised']:.2f} %"
                      + (f", second start {result['second_start']:.0f} ms" if "second_start" in result else "")
                      + f", load {load_average()}", flush=True)
        paired = []
        if animated is not None:
            for round_index in range(args.rounds):
                profile = os.path.join(work, f"profile-paired-{round_index}.ini")
                with open(profile, "w") as f:
                    f.write("[General]\nm_win_autostart_init=true\nm_win_autoconnect=true\n")
                paired.append(measure_paired(client.command + ["--profile", profile], animated.command, env, work,
                                             round_index, args))
                print(f"paired round {round_index + 1}: mirvalo {paired[-1]['mirvalo'][1]:.2f} %, "
                      f"animated win {paired[-1]['animated win'][1]:.2f} % without llvmpipe, load {load_average()}",
                      flush=True)
        report(bare, client, others)
        if animated is not None:
            report_connected(animated, client, paired)
    finally:
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    main()
