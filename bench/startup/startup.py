#!/usr/bin/env python3
"""What the user dictionary and the data of variant kanji add to a run of orvanta-ruby.

Each figure is the median wall time of N whole processes of orvanta-ruby on samples/sample.txt
(the commands taking turns), against the same command without the option in the same run:
  - the user dictionary, which is compiled at each start (mecab-dict-index in a child process):
    the 3 names of samples/names.tsv, and 10,000 made-up words of two to four kanji;
  - --extended-kanji on a text that holds a variant kanji (髙), which reads KANJIDIC2 and Unicode's
    data once, against the same text with the standard kanji (高), which reads nothing.
The words are made here from a fixed seed, so nothing outside the repository is needed. No
settings file is read (--no-settings).

  bench/startup/startup.py [--runs N] [--build DIR]
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time


def made_up_words(path, count):
    chooser = random.Random(7)
    kana = "あいうえおかきくけこさしすせそたちつてとなにぬねの"
    seen = set()
    with open(path, "w", encoding="utf-8") as out:
        while len(seen) < count:
            word = "".join(chr(chooser.randrange(0x4E00, 0x9FA0)) for _ in range(chooser.randint(2, 4)))
            if word in seen:
                continue
            seen.add(word)
            reading = "".join(chooser.choice(kana) for _ in range(2 * len(word)))
            out.write(f"{word}\t{reading}\n")


def median_seconds(command, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--build", default="build")
    args = parser.parse_args()
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    ruby = os.path.join(os.path.abspath(args.build), "bin", "orvanta-ruby")
    sample = os.path.join(root, "samples", "sample.txt")
    with tempfile.TemporaryDirectory() as folder:
        big = os.path.join(folder, "words.tsv")
        made_up_words(big, 10000)
        variant = os.path.join(folder, "variant.txt")
        standard = os.path.join(folder, "standard.txt")
        with open(variant, "w", encoding="utf-8") as out:
            out.write("髙橋さんは8時45分に家を出た。\n")
        with open(standard, "w", encoding="utf-8") as out:
            out.write("高橋さんは8時45分に家を出た。\n")
        base = [ruby, "--no-settings", "-q", "-o", os.devnull]
        cases = [
            ("per run, no user dictionary (baseline)", base + [sample]),
            ("per run, user dictionary of 3 names", base + ["--user-dictionary", os.path.join(root, "samples", "names.tsv"), sample]),
            ("per run, user dictionary of 10,000 words", base + ["--user-dictionary", big, sample]),
            ("--contextual, no user dictionary (baseline)", base + ["--contextual", sample]),
            ("--contextual, user dictionary of 10,000 words", base + ["--contextual", "--user-dictionary", big, sample]),
            ("--extended-kanji, 高橋 (baseline)", base + ["--extended-kanji", standard]),
            ("--extended-kanji, 髙橋: the kanji data read", base + ["--extended-kanji", variant]),
        ]
        results = {name: [] for name, _ in cases}
        for _ in range(args.runs):
            for name, command in cases:
                results[name].append(median_seconds(command, 1))
        baseline = None
        for name, _ in cases:
            seconds = statistics.median(results[name])
            if "(baseline)" in name:
                baseline = seconds
            ratio = seconds / baseline
            print(f"{name:48} {seconds * 1000:8.1f} ms  {ratio:5.2f} x baseline")
    return 0


if __name__ == "__main__":
    sys.exit(main())
