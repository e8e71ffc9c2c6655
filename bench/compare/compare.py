#!/usr/bin/env python3
"""Whole-process comparison of orvanta-ruby with MeCab and kakasi on the same text, and its goals.

Every figure is a ratio to a baseline measured in the same run: the median wall time of N runs
of each command, alternating the commands so that load from other processes falls on all alike,
and the peak resident memory reported by /usr/bin/time. The corpus's table also gives the median
CPU time (user and system) of each command: a run that uses more than one core (--contextual over
a long text) takes less wall time than CPU time. Every command writes to standard output,
which goes to /dev/null, as mecab does; orvanta-ruby writing its file (flushed to disk) is shown
beside. The texts of bench/long_run (runs of kanji as long as a whole text, a sentence without
an end) are measured too, against prose of their length, and the closing table gives every goal
with the ratio reached.

  bench/compare/compare.py [--runs N] [--corpus-runs N] [--long-runs N] [--build DIR] [--corpus DIR]
                           [--other-build DIR]

--other-build adds the orvanta-ruby of another build (one configured otherwise, for example
-DORVANTA_HARDENING=OFF) to the same runs of the slice and the corpus, so that what the
configuration costs is a ratio too.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(command, stdin_path=None):
    """Wall seconds, peak RSS (KB) and CPU seconds of one whole process; output goes to /dev/null."""
    timed = ["/usr/bin/time", "-f", "%M %U %S"] + command
    with open(stdin_path or os.devnull, "rb") as stdin, open(os.devnull, "wb") as out:
        start = time.perf_counter()
        result = subprocess.run(timed, stdin=stdin, stdout=out, stderr=subprocess.PIPE, check=False)
        elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"failed ({result.returncode}): {' '.join(command)}\n{result.stderr.decode(errors='replace')}")
    peak_kb, user, system = result.stderr.decode().strip().splitlines()[-1].split()
    return elapsed, int(peak_kb), float(user) + float(system)


def measure(commands, runs):
    """Median wall time, the largest peak RSS and the median CPU time of each named command, runs
    interleaved."""
    times = {name: [] for name in commands}
    cpu = {name: [] for name in commands}
    peaks = {name: 0 for name in commands}
    for _ in range(runs):
        for name, (command, stdin_path) in commands.items():
            elapsed, peak, seconds = run_once(command, stdin_path)
            times[name].append(elapsed)
            cpu[name].append(seconds)
            peaks[name] = max(peaks[name], peak)
    return {name: (statistics.median(times[name]), peaks[name], statistics.median(cpu[name])) for name in commands}


def utf16_units(path):
    with open(path, encoding="utf-8") as f:
        return len(f.read().encode("utf-16-le")) // 2


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--corpus-runs", type=int, default=3)
    parser.add_argument("--long-runs", type=int, default=3, help="runs of the texts of bench/long_run (0: none)")
    parser.add_argument("--build", default=os.path.join(root, "build"))
    parser.add_argument("--corpus", default=os.path.join(root, "build", "corpus"))
    parser.add_argument("--other-build", help="another build whose orvanta-ruby runs in turn with the others")
    args = parser.parse_args()
    other = os.path.join(args.other_build, "bin", "orvanta-ruby") if args.other_build else None
    other_name = f"orvanta-ruby of {os.path.basename(os.path.normpath(args.other_build))}" if other else None
    if other and not os.path.exists(other):
        sys.exit(f"missing {other}")

    ruby = os.path.join(args.build, "bin", "orvanta-ruby")
    slice_path = os.path.join(args.corpus, "slice-32767.txt")
    corpus_path = os.path.join(args.corpus, "corpus.txt")
    for path in (ruby, slice_path, corpus_path):
        if not os.path.exists(path):
            sys.exit(f"missing {path} (build orvanta-ruby; run bench/make-corpus build/corpus)")

    work = tempfile.mkdtemp(prefix="orvanta-compare-")
    out = os.path.join(work, "importTagText.txt")
    # kakasi reads code page 932 (or EUC-JP), not UTF-8: it gets the same text converted.
    sjis = {}
    for name, path in (("slice", slice_path), ("corpus", corpus_path)):
        sjis[name] = os.path.join(work, name + ".sjis")
        with open(sjis[name], "wb") as f:
            subprocess.run(["iconv", "-c", "-f", "UTF-8", "-t", "CP932", path], stdout=f, check=True)

    goals = []  # (goal, ratio reached, limit)
    print(f"# whole processes, median of {args.runs} runs (slice) and {args.corpus_runs} (corpus)")
    print(f"# slice: {utf16_units(slice_path)} UTF-16 units, {os.path.getsize(slice_path)} bytes")
    commands = {
        "orvanta-ruby": ([ruby, "-o", "-", slice_path], None),
        "orvanta-ruby -o FILE": ([ruby, "-o", out, slice_path], None),
        "mecab": (["mecab", slice_path], None),
        "kakasi -JH -f": (["kakasi", "-JH", "-f", "-isjis", "-osjis"], sjis["slice"]),
    }
    if other:
        commands[other_name] = ([other, "-o", "-", slice_path], None)
    results = measure(commands, args.runs)
    ruby_time = results["orvanta-ruby"][0]
    print("| Slice | Median wall time | orvanta-ruby / this | Peak RSS |")
    print("|---|---|---|---|")
    for name, (median, peak, _) in results.items():
        print(f"| `{name}` | {median * 1000:.1f} ms | {ruby_time / median:.2f} | {peak / 1024:.1f} MB |")
    goals.append(("slice, whole process, default source / one `mecab`", ruby_time / results["mecab"][0], 1.1))

    units = utf16_units(corpus_path)
    size_mb = os.path.getsize(corpus_path) / 1e6
    print(f"\n# corpus: {units} UTF-16 units, {size_mb:.2f} MB of UTF-8")
    commands = {
        "orvanta-ruby": ([ruby, "-o", "-", corpus_path], None),
        "orvanta-ruby --contextual": ([ruby, "--contextual", "-o", "-", corpus_path], None),
        "orvanta-ruby -o FILE": ([ruby, "-o", out, corpus_path], None),
        "mecab": (["mecab", corpus_path], None),
        "kakasi -JH -f": (["kakasi", "-JH", "-f", "-isjis", "-osjis"], sjis["corpus"]),
    }
    if other:
        commands[other_name] = ([other, "-o", "-", corpus_path], None)
        commands[other_name + " --contextual"] = ([other, "--contextual", "-o", "-", corpus_path], None)
    results = measure(commands, args.corpus_runs)
    mecab_time = results["mecab"][0]
    mecab_cpu = results["mecab"][2]
    print("| Corpus | Median wall time | Characters per second | MB of UTF-8 per second | this / mecab | Peak RSS "
          "| CPU time | CPU / mecab's |")
    print("|---|---|---|---|---|---|---|---|")
    for name, (median, peak, seconds) in results.items():
        print(f"| `{name}` | {median:.2f} s | {units / median / 1e6:.2f} M/s | {size_mb / median:.2f} | "
              f"{median / mecab_time:.2f} | {peak / 1024:.1f} MB | {seconds:.2f} s | {seconds / mecab_cpu:.2f} |")
    goals.append(("corpus, per run / `mecab`", results["orvanta-ruby"][0] / mecab_time, 0.5))
    goals.append(("corpus, `--contextual` / `mecab`", results["orvanta-ruby --contextual"][0] / mecab_time, 1.0))
    goals.append(("corpus, per run, peak memory (MB)", results["orvanta-ruby"][1] / 1024, 100))
    goals.append(("corpus, `--contextual`, peak memory (MB)", results["orvanta-ruby --contextual"][1] / 1024, 100))

    if args.long_runs > 0:
        sys.path.insert(0, os.path.join(root, "bench", "long_run"))
        import long_run  # the texts and their measurement, shared with bench/long_run/long_run.py
        print(f"\n# texts of bench/long_run against prose of their length, median of {args.long_runs} runs")
        print(f"# prose: the start of {corpus_path}")
        rows = long_run.measure(ruby, args.long_runs, corpus=corpus_path)
        long_run.print_rows(rows)
        for name, mode, seconds, _, prose_seconds, _, goal, *_ in rows:
            if goal:
                goals.append((f"{name}, {mode} / prose", seconds / prose_seconds, long_run.GOAL))

    print("\n# goals")
    print("| Goal | Reached | At most | |")
    print("|---|---|---|---|")
    for name, reached, limit in goals:
        print(f"| {name} | **{reached:.2f}** | {limit:g} | {'met' if reached <= limit else 'missed'} |")


if __name__ == "__main__":
    main()
