#!/usr/bin/env python3
"""One run of kanji as long as a whole text against ordinary prose of the same size.

Both texts are made here, so nothing outside the repository is needed:
  - kanji: 1 MB of UTF-8 (333,333 kanji) without a single other character, the 2,965 kanji of
    JIS level 1 in a fixed pseudo-random order: one kanji run for the scanner, one lookup;
  - prose: samples/sample.txt repeated to the same number of bytes.
orvanta-ruby reads each per run and --contextual, and `mecab` parses each once; each figure is the median wall time of N runs
(the commands taking turns) and the largest peak resident memory (/usr/bin/time).

  bench/long_run/long_run.py [--runs N] [--build DIR] [--bytes N]
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time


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


def make_texts(folder, size, root):
    kanji = level1_kanji()
    chooser = random.Random(9)
    run = "".join(chooser.choice(kanji) for _ in range(size // 3))
    with open(os.path.join(root, "samples", "sample.txt"), encoding="utf-8") as f:
        sample = f.read()
    prose = (sample * (size // len(sample.encode("utf-8")) + 1)).encode("utf-8")[:size]
    prose = prose.decode("utf-8", errors="ignore")
    paths = {}
    for name, text in (("kanji", run), ("prose", prose)):
        paths[name] = os.path.join(folder, name + ".txt")
        with open(paths[name], "w", encoding="utf-8") as f:
            f.write(text)
    return paths


def run_once(command):
    timed = ["/usr/bin/time", "-f", "%M"] + command
    start = time.perf_counter()
    result = subprocess.run(timed, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"failed ({result.returncode}): {' '.join(command)}\n{result.stderr.decode(errors='replace')}")
    return elapsed, int(result.stderr.decode().strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--bytes", type=int, default=1_000_000)
    parser.add_argument("--build", default=os.path.join(root, "build"))
    args = parser.parse_args()
    ruby = os.path.join(args.build, "bin", "orvanta-ruby")
    if not os.path.exists(ruby):
        sys.exit(f"missing {ruby} (build orvanta-ruby)")

    work = tempfile.mkdtemp(prefix="orvanta-long-run-")
    texts = make_texts(work, args.bytes, root)
    out = os.path.join(work, "importTagText.txt")
    commands = {}
    for mode, flags in (("per run", []), ("--contextual", ["--contextual"])):
        for text in ("kanji", "prose"):
            commands[(mode, text)] = [ruby] + flags + ["-o", out, texts[text]]
    # One MeCab parse of the same text, as a floor: -b lets MeCab take the whole line at once.
    for text in ("kanji", "prose"):
        commands[("mecab", text)] = ["mecab", "-b", str(4 * args.bytes + 1024), texts[text]]
    times = {key: [] for key in commands}
    peaks = {key: 0 for key in commands}
    for _ in range(args.runs):
        for key, command in commands.items():
            elapsed, peak = run_once(command)
            times[key].append(elapsed)
            peaks[key] = max(peaks[key], peak)

    print(f"# {args.bytes} bytes of UTF-8 each, median of {args.runs} runs")
    print("| Mode | Text | Median wall time | Peak RSS | kanji / prose (time) | kanji / prose (memory) |")
    print("|---|---|---|---|---|---|")
    for mode in ("per run", "--contextual", "mecab"):
        for text in ("kanji", "prose"):
            median = statistics.median(times[(mode, text)])
            peak = peaks[(mode, text)]
            ratio = ""
            if text == "kanji":
                prose_time = statistics.median(times[(mode, "prose")])
                ratio = f"{median / prose_time:.2f} | {peak / peaks[(mode, 'prose')]:.2f}"
            else:
                ratio = "1.00 | 1.00"
            label = "1 MB run of kanji" if text == "kanji" else "prose"
            print(f"| {mode} | {label} | {median:.2f} s | {peak / 1024:.1f} MB | {ratio} |")


if __name__ == "__main__":
    main()
