"""What every part of the bench shares: paths, messages, CPUs."""
import hashlib
import os
import sys
from pathlib import Path

BENCH_DIR = Path(__file__).resolve().parent
REPO = BENCH_DIR.parent
MKTREE = BENCH_DIR / "mktree.py"
FLOORWALK_SRC = BENCH_DIR / "floorwalk.c"


def log(msg):
    print(f"bench: {msg}", file=sys.stderr, flush=True)


def die(msg):
    log(msg)
    sys.exit(1)


def env_int(name, default):
    raw = os.environ.get(name, "")
    if not raw:
        return default
    try:
        value = int(raw)
    except ValueError:
        die(f"{name}={raw!r} is not a number")
    if value < 1:
        die(f"{name} must be at least 1")
    return value


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def allowed_cpus():
    return sorted(os.sched_getaffinity(0))


def core_count():
    # Affinity, not the machine's total: a CI runner pinned to 2 cores of a
    # big host must be measured (and labelled) as a 2-core machine.
    return len(allowed_cpus())


def pinned(cpus):
    """taskset prefix for the first `cpus` CPUs this process may use."""
    return ["taskset", "-c", ",".join(map(str, allowed_cpus()[:cpus]))]


def cpu_steps(cores):
    return sorted({n for n in (1, 2, 4, 8, cores) if n <= cores})


def judged(value, limit):
    """A figure against the most it may be: '0.87 met' or '1,028.40 **not met**'."""
    return f"{value:,.2f} " + ("met" if value <= limit else "**not met**")
