#!/usr/bin/env python3
"""What a scope of the automatic run adds to a run of orvanta-ruby.

Each figure is the median wall time and the peak memory of N whole processes of orvanta-ruby
(--no-settings -q, the commands taking turns), against the same reading source with the scope all
(every kanji run, the baseline) in the same run:
  - on the first megabyte of the benchmark corpus (build/corpus/corpus.txt, bench/make-corpus):
    what splitting the runs into their words and looking up the grades cost over a long text;
  - on samples/sample.txt, three lines: what reading KANJIDIC2 for the grades costs at start.

  bench/scopes/scopes.py [--runs N] [--build DIR] [--corpus DIR]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def measure(command):
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit("scopes.py: %s failed" % " ".join(command))
    return seconds, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", default="build")
    parser.add_argument("--corpus", default="build/corpus")
    args = parser.parse_args()
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    ruby = os.path.join(os.path.abspath(args.build), "bin", "orvanta-ruby")
    corpus = os.path.join(args.corpus, "corpus.txt")
    if not os.path.exists(corpus):
        sys.exit("scopes.py: %s is missing; run bench/make-corpus first" % corpus)
    with tempfile.TemporaryDirectory() as folder:
        megabyte = os.path.join(folder, "megabyte.txt")
        with open(corpus, "rb") as source:
            data = source.read(1 << 20)
        with open(megabyte, "wb") as out:
            out.write(data[: data.rfind(b"\n") + 1])
        sample = os.path.join(root, "samples", "sample.txt")
        base = [ruby, "--no-settings", "-q", "-o", os.devnull]
        scopes = [("all (baseline)", []), ("all --first-only", ["--first-only"]),
                  ("grade-3", ["--scope", "grade-3"]), ("joyo --first-only", ["--scope", "joyo", "--first-only"])]
        cases = []
        for text_name, text in (("1 MB of the corpus", megabyte), ("samples/sample.txt", sample)):
            for mode_name, mode in (("per run", []), ("--contextual", ["--contextual"])):
                for scope_name, scope in scopes:
                    cases.append((text_name, mode_name, scope_name, base + mode + scope + [text]))
        results = {case[:3]: [] for case in cases}
        for _ in range(args.runs):
            for text_name, mode_name, scope_name, command in cases:
                results[(text_name, mode_name, scope_name)].append(measure(command))
        print("| Text | Reading source | Scope | Median wall time | Against all | Peak RSS |")
        print("|---|---|---|---|---|---|")
        baseline = None
        for text_name, mode_name, scope_name, _ in cases:
            runs = results[(text_name, mode_name, scope_name)]
            seconds = statistics.median(run[0] for run in runs)
            memory = max(run[1] for run in runs)
            if scope_name.startswith("all (baseline)"):
                baseline = seconds
            print("| %s | %s | %s | %.1f ms | %.2f | %.1f MB |"
                  % (text_name, mode_name, scope_name, seconds * 1000, seconds / baseline, memory))


if __name__ == "__main__":
    main()
