#!/usr/bin/env python3
"""The window program's ends, each run under a private Xvfb: `bench/window_soak.py [--runs N] [--jobs J] [BUILD_DIR]`.

Each run starts `dramor sb16` (SDL's dummy audio) and, at a random moment of
one scene (the scenes in turn), asks it to end one way: Ctrl+C (SIGINT),
SIGTERM, the window's close button, or Esc (typed with xdotool). Every
fourth run has its standard error closed. A run passes when it ends with exit
code 0 and the exit logo, and, for a request to end (signal or close), within
0.5 s of the request: the time from the request to the logo's last line on
standard output. Esc follows the show's own rules (the curve scroller's Esc
ends only that scene; one typed during a fade goes to the next reader of the
keyboard), so its figure is reported, not held to 0.5 s; where it has not
ended the show 3 s later, the close button follows ("esc+close"), and that
request is held to 0.5 s.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# Scene spans on the show's clock (s): a request lands inside one of them.
SCENES = [("TitleSequence", 0.5, 12.3), ("CurveScroller", 13.5, 155.5),
          ("PictureScene", 157.0, 168.0), ("EndScroller", 170.0, 178.0)]
ACTIONS = ["int", "term", "close", "esc"]
LIMIT = 0.5


def start_xvfb():
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(r)
    return xvfb, ":" + number.decode().strip()


def one_run(i, build, tmp, results):
    # A server of its own: a close or a key meant for this run's window
    # reaches no other run's.
    xvfb, display = start_xvfb()
    try:
        run(i, build, display, tmp, results)
    finally:
        xvfb.terminate()
        xvfb.wait()


def run(i, build, display, tmp, results):
    scene, first, last = SCENES[i % len(SCENES)]
    action = ACTIONS[(i // len(SCENES)) % len(ACTIONS)]
    at = random.uniform(first, last)
    closed_stderr = i % 4 == 3
    out_path = os.path.join(tmp, f"out{i}.txt")
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    out = open(out_path, "wb")
    stderr = subprocess.DEVNULL
    if closed_stderr:
        # The child starts with descriptor 2 closed.
        def preexec():
            os.close(2)
        proc = subprocess.Popen([os.path.join(build, "dramor"), "sb16"], stdout=out, stderr=None, env=env,
                                preexec_fn=preexec, cwd=build)
    else:
        proc = subprocess.Popen([os.path.join(build, "dramor"), "sb16"], stdout=out, stderr=stderr, env=env,
                                cwd=build)
    start = time.monotonic()
    time.sleep(max(0.0, at - (time.monotonic() - start)))
    requested = time.monotonic()
    if action == "int":
        proc.send_signal(signal.SIGINT)
    elif action == "term":
        proc.send_signal(signal.SIGTERM)
    elif action == "close":
        subprocess.run([os.path.join(build, "tests/faults/dramor-close-window"), "0", "dramor"], env=env)
    else:
        subprocess.run(["xdotool", "search", "--name", "^dramor$", "windowfocus", "--sync", "key", "Escape"],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
        # Where the Esc does not end the show (the curve scroller's Esc ends
        # that scene only; one typed during a fade goes to the next reader),
        # the close button follows: the run must still end at that request.
        for _ in range(300):
            if proc.poll() is not None or b"=dramor=" in open(out_path, "rb").read():
                break
            time.sleep(0.01)
        else:
            action = "esc+close"
            requested = time.monotonic()
            subprocess.run([os.path.join(build, "tests/faults/dramor-close-window"), "0", "dramor"], env=env)
    logo_at = None
    while logo_at is None:
        ended = proc.poll() is not None
        with open(out_path, "rb") as f:
            if b"=dramor=" in f.read():
                logo_at = time.monotonic()
        if ended or time.monotonic() - requested > 30:
            break
        time.sleep(0.002)
    if proc.poll() is None and logo_at is None:
        proc.kill()
    code = proc.wait()
    out.close()
    latency = (logo_at - requested) if logo_at else None
    results.append((i, scene, round(at, 2), action, closed_stderr, code, latency))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--runs", type=int, default=32)
    p.add_argument("--jobs", type=int, default=8)
    p.add_argument("build", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    a = p.parse_args()
    build = os.path.abspath(a.build)
    if not shutil.which("xdotool"):
        sys.exit("xdotool is not installed")
    tmp = tempfile.mkdtemp()
    results = []
    try:
        pending = list(range(a.runs))
        threads = []
        while pending or threads:
            threads = [t for t in threads if t.is_alive()]
            while pending and len(threads) < a.jobs:
                t = threading.Thread(target=one_run, args=(pending.pop(0), build, tmp, results))
                t.start()
                threads.append(t)
            time.sleep(0.05)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    failed = 0
    print(f"{'run':>3} {'scene':<14} {'at s':>7} {'request':<9} {'stderr':<7} {'code':>4} {'logo after':>10}")
    for i, scene, at, action, closed, code, latency in sorted(results):
        ok = code == 0 and latency is not None and (action == "esc" or latency <= LIMIT)
        failed += not ok
        shown = f"{latency * 1000:.0f} ms" if latency is not None else "none"
        print(f"{i:>3} {scene:<14} {at:>7} {action:<9} {'closed' if closed else 'open':<7} {code:>4} {shown:>10}"
              f"{'' if ok else '   FAILED'}")
    requests = [r[6] for r in results if r[3] != "esc" and r[6] is not None]
    if requests:
        print(f"requests to end: {len(requests)}, longest {max(requests) * 1000:.0f} ms, "
              f"mean {sum(requests) / len(requests) * 1000:.0f} ms")
    print(f"{len(results) - failed} of {len(results)} runs passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
