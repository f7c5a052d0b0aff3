#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: Ombra developers
"""Times Ombra against its lxml peer and the body serialization against its floor, in one run.

Each round runs, page kind by page kind, Ombra's decoded page to shown text and then the peer
on the same page with the same alarm records, and then, page by page, the body serialization
and then the tag-visiting copy; every figure is the median of the rounds. Both sides are timed
in processor time, so that other work on the same processor does not count. Run it through
scripts/bench, which builds the benchmarks in Release and pins this runner to one processor.
"""

import argparse
import json
import re
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

# Page kinds as the benchmarks number them (bench/bench_pages.h).
PEER_KINDS = [(0, "quote"), (1, "board"), (3, "list50"), (4, "quote40k")]
SERIALIZED = [(0, "quote"), (1, "board"), (3, "list50"), (4, "quote40k"), (5, "order list")]
PEER_BUDGET = 25
FLOOR_BUDGET = 3


def google_benchmark(binary, pattern, seconds):
    """{name: (processor time in µs, counters)} of the benchmarks matching `pattern`."""
    output = subprocess.run(
        [binary, f"--benchmark_filter={pattern}", f"--benchmark_min_time={seconds}",
         "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    results = {}
    for run in json.loads(output)["benchmarks"]:
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[run["time_unit"]]
        results[run["name"]] = (run["cpu_time"] * scale, run)
    return results


def write_settings(page, settings):
    """A settings file as Ombra's benchmark makes one: an alarm record that does not fire for
    every stock the page links to."""
    text = page.read_text(encoding="utf-8")
    codes = dict.fromkeys(re.findall(r"ipm_product_code=(\d{4})", text))
    lines = ["[Alerm]"] + [f"{code}=1 1 100000000 1 99999999 1 1 x" for code in codes]
    settings.write_bytes(("\r\n".join(lines) + "\r\n").encode("cp932"))


def peer_time(peer, page, settings, seconds):
    output = subprocess.run([sys.executable, str(peer), "--seconds", str(seconds),
                             "--settings", str(settings), str(page)],
                            check=True, capture_output=True, text=True).stdout
    return float(output.split("\t")[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bench-dir", required=True, help="the Release build's bench folder")
    parser.add_argument("--before", help="another build's bench folder, timed in the same rounds")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=0.3, help="time per figure and round")
    args = parser.parse_args()
    bench = Path(args.bench_dir)
    quote_bench = str(bench / "quote_text_bench")
    page_bench = str(bench / "page_text_bench")
    peer = Path(__file__).resolve().parent / "peer" / "quote_scraper.py"

    before = Path(args.before) if args.before else None
    ombra, lxml, body, floor, sizes = {}, {}, {}, {}, {}
    ombra_before, body_before = {}, {}
    with tempfile.TemporaryDirectory() as pages:
        subprocess.run([quote_bench, "--write-pages", pages], check=True)
        for round_number in range(1, args.rounds + 1):
            print(f"round {round_number} of {args.rounds}", file=sys.stderr)
            for kind, name in PEER_KINDS:
                (time, _), = google_benchmark(quote_bench, f"^BM_QuoteText/{kind}$",
                                              args.seconds).values()
                ombra.setdefault(name, []).append(time)
                page = Path(pages) / f"{name}.html"
                settings = Path(pages) / f"{name}.ini"
                write_settings(page, settings)
                lxml.setdefault(name, []).append(peer_time(peer, page, settings, args.seconds))
                if before:
                    (time, _), = google_benchmark(str(before / "quote_text_bench"),
                                                  f"^BM_QuoteText/{kind}$", args.seconds).values()
                    ombra_before.setdefault(name, []).append(time)
            for kind, name in SERIALIZED:
                runs = google_benchmark(page_bench, f"^BM_(BodyMarkup|TagVisitingCopy)/{kind}$",
                                        args.seconds)
                body.setdefault(name, []).append(runs[f"BM_BodyMarkup/{kind}"][0])
                floor.setdefault(name, []).append(runs[f"BM_TagVisitingCopy/{kind}"][0])
                sizes[name] = runs[f"BM_BodyMarkup/{kind}"][1]["page_kb"]
                if before:
                    (time, _), = google_benchmark(str(before / "page_text_bench"),
                                                  f"^BM_BodyMarkup/{kind}$", args.seconds).values()
                    body_before.setdefault(name, []).append(time)

    median = {table_name: {name: statistics.median(times) for name, times in table.items()}
              for table_name, table in
              (("ombra", ombra), ("lxml", lxml), ("body", body), ("floor", floor),
               ("ombra_before", ombra_before), ("body_before", body_before))}
    within = True
    print(f"Decoded page to shown text, medians of {args.rounds} rounds "
          f"(budget: at least {PEER_BUDGET}x faster than lxml)")
    print(f"{'page':<12}{'Ombra µs':>10}{'lxml µs':>10}{'ratio':>9}")
    for _, name in PEER_KINDS:
        ratio = median["lxml"][name] / median["ombra"][name]
        within &= ratio >= PEER_BUDGET
        print(f"{name:<12}{median['ombra'][name]:>10.1f}{median['lxml'][name]:>10.1f}"
              f"{ratio:>8.1f}x")
    print(f"\nBody serialization against the SSE2 tag-visiting copy "
          f"(budget: at most {FLOOR_BUDGET}x)")
    print(f"{'page':<12}{'KB':>6}{'µs':>9}{'µs/KB':>8}{'floor µs':>10}{'µs/KB':>8}{'ratio':>8}")
    for _, name in SERIALIZED:
        kb, serialized, copied = sizes[name], median["body"][name], median["floor"][name]
        print(f"{name:<12}{kb:>6.1f}{serialized:>9.1f}{serialized / kb:>8.2f}{copied:>10.1f}"
              f"{copied / kb:>8.2f}{serialized / copied:>7.2f}x")
    total_kb = sum(sizes.values())
    serialized, copied = sum(median["body"].values()), sum(median["floor"].values())
    within &= serialized / copied <= FLOOR_BUDGET
    print(f"{'all pages':<12}{total_kb:>6.1f}{serialized:>9.1f}{serialized / total_kb:>8.2f}"
          f"{copied:>10.1f}{copied / total_kb:>8.2f}{serialized / copied:>7.2f}x")
    if before:
        print(f"\nThe other build ({before}), same rounds")
        print(f"{'page':<12}{'shown text µs':>15}{'lxml ratio':>12}{'body µs':>10}{'floor ratio':>13}")
        for _, name in SERIALIZED:
            shown = median["ombra_before"].get(name)
            print(f"{name:<12}" + (f"{shown:>15.1f}{median['lxml'][name] / shown:>11.1f}x"
                                   if shown else f"{'':>27}") +
                  f"{median['body_before'][name]:>10.1f}"
                  f"{median['body_before'][name] / median['floor'][name]:>12.2f}x")
    print("\nwithin budget" if within else "\nOVER BUDGET")
    return 0 if within else 1


if __name__ == "__main__":
    sys.exit(main())
