#!/usr/bin/env python3
"""Texts that once cost time in the square of their length, against ordinary prose of the same length.

Every text is made here, so nothing outside the repository is needed:
  - random kanji: one run of 60,000, 240,000 and 960,000 kanji without any other character, the
    2,965 kanji of JIS level 1 in a fixed pseudo-random order (the scanner asks for one reading
    of the whole run; most of its pairs are words of no dictionary);
  - 避難所 x 100,000: one run of 300,000 kanji, a compound that IPAdic splits and SKK's dictionary
    joins, 100,000 times;
  - 避難所と x 100,000 without 。: 400,000 characters, 100,000 short runs and one sentence with no end;
  - prose of the same number of characters as each: the start of the benchmark corpus
    (bench/make-corpus, Debian's Japanese manual pages: ordinary running text, whose runs are
    mostly distinct), or samples/sample.txt repeated where there is no corpus (whose few distinct
    runs the per-run source reads once each, so that it stands for a text cheaper than most).
orvanta-ruby reads each per run and --contextual (output to /dev/null); each figure is the median
wall time of N runs (the commands taking turns), the largest peak resident memory and the median
CPU time (/usr/bin/time). Every ratio divides a text by the prose of its length in the same mode,
measured in the same invocation; the goal is at most 4 for the largest of each kind. --contextual
analyses prose, whose lines end, on every core, and a text of one line on one: on a machine with
more cores the wall-time ratio grows with their number, while the CPU-time ratio, given beside,
stays the cost of the text itself.

  bench/long_run/long_run.py [--runs N] [--build DIR] [--corpus FILE] [--scale F]
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GOAL = 4.0
MODES = (("per run", []), ("--contextual", ["--contextual"]))


def level1_kanji():
    """The kanji of JIS X 0208 level 1 (code page 932 bytes 889F to 9872), in code order."""
    kanji = []
    for lead in range(0x88, 0x99):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            if (lead, trail) < (0x88, 0x9F) or (lead, trail) > (0x98, 0x72):
                continue
            try:
                kanji.append(bytes([lead, trail]).decode("cp932"))
            except UnicodeDecodeError:
                pass
    return kanji


def pathological_texts(scale=1.0):
    """(name, text, whether the goal applies to it), the largest of each kind last."""
    kanji = level1_kanji()
    chooser = random.Random(9)
    texts = []
    for size in (60_000, 240_000, 960_000):
        size = int(size * scale)
        texts.append((f"random kanji, one run of {size:,}",
                      "".join(chooser.choice(kanji) for _ in range(size)), size == int(960_000 * scale)))
    times = int(100_000 * scale)
    texts.append((f"避難所 x {times:,} (no kana)", "避難所" * times, True))
    texts.append((f"避難所と x {times:,} without 。", "避難所と" * times, True))
    return texts


def prose_of_length(length, corpus=None):
    """The first `length` characters of the corpus, or of the sample repeated without one."""
    if corpus and os.path.exists(corpus):
        with open(corpus, encoding="utf-8") as f:
            text = f.read(length)
        if len(text) == length:
            return text
    with open(os.path.join(ROOT, "samples", "sample.txt"), encoding="utf-8") as f:
        sample = f.read()
    return (sample * (length // len(sample) + 1))[:length]


def run_once(command):
    """Wall seconds, peak RSS (KB) and CPU seconds of one whole process; its output goes to /dev/null."""
    timed = ["/usr/bin/time", "-f", "%M %U %S"] + command
    start = time.perf_counter()
    result = subprocess.run(timed, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"failed ({result.returncode}): {' '.join(command)}\n{result.stderr.decode(errors='replace')}")
    peak_kb, user, system = result.stderr.decode().strip().splitlines()[-1].split()
    return elapsed, int(peak_kb), float(user) + float(system)


def measure(ruby, runs, scale=1.0, corpus=None):
    """Rows (text, mode, seconds, peak KB, prose seconds, prose peak KB, goal applies, CPU seconds,
    prose CPU seconds)."""
    work = tempfile.mkdtemp(prefix="orvanta-long-run-")
    commands = {}
    meta = []
    for index, (name, text, goal) in enumerate(pathological_texts(scale)):
        paths = {}
        for kind, content in (("text", text), ("prose", prose_of_length(len(text), corpus))):
            paths[kind] = os.path.join(work, f"{index}-{kind}.txt")
            with open(paths[kind], "w", encoding="utf-8") as f:
                f.write(content)
        for mode, flags in MODES:
            for kind in ("text", "prose"):
                commands[(index, mode, kind)] = [ruby] + flags + ["-o", "-", paths[kind]]
        meta.append((index, name, goal))
    times = {key: [] for key in commands}
    cpu = {key: [] for key in commands}
    peaks = {key: 0 for key in commands}
    for _ in range(runs):
        for key, command in commands.items():
            elapsed, peak, seconds = run_once(command)
            times[key].append(elapsed)
            cpu[key].append(seconds)
            peaks[key] = max(peaks[key], peak)
    rows = []
    for index, name, goal in meta:
        for mode, _ in MODES:
            rows.append((name, mode, statistics.median(times[(index, mode, "text")]), peaks[(index, mode, "text")],
                         statistics.median(times[(index, mode, "prose")]), peaks[(index, mode, "prose")], goal,
                         statistics.median(cpu[(index, mode, "text")]), statistics.median(cpu[(index, mode, "prose")])))
    return rows


def print_rows(rows):
    print("| Text | Mode | Median wall time | Peak RSS | Prose of its length | text / prose (time) | Goal "
          "| text / prose (CPU) |")
    print("|---|---|---|---|---|---|---|---|")
    for name, mode, seconds, peak, prose_seconds, prose_peak, goal, cpu, prose_cpu in rows:
        ratio = seconds / prose_seconds
        verdict = ("met" if ratio <= GOAL else "missed") if goal else ""
        print(f"| {name} | {mode} | {seconds:.2f} s | {peak / 1024:.1f} MB | {prose_seconds:.2f} s, "
              f"{prose_peak / 1024:.1f} MB | **{ratio:.2f}** | {('≤ 4, ' + verdict) if goal else ''} | "
              f"{cpu / max(prose_cpu, 0.005):.2f} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--scale", type=float, default=1.0, help="multiplies every length (for a quick look)")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--corpus", default=os.path.join(ROOT, "build", "corpus", "corpus.txt"),
                        help="the text whose start is the prose (default: build/corpus/corpus.txt)")
    args = parser.parse_args()
    ruby = os.path.join(args.build, "bin", "orvanta-ruby")
    if not os.path.exists(ruby):
        sys.exit(f"missing {ruby} (build orvanta-ruby)")
    prose = args.corpus if os.path.exists(args.corpus) else "samples/sample.txt repeated (no corpus)"
    print(f"# whole orvanta-ruby processes, median of {args.runs} runs, output to /dev/null; prose: {prose}")
    print_rows(measure(ruby, args.runs, args.scale, args.corpus))


if __name__ == "__main__":
    main()
