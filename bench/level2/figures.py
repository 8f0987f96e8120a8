#!/usr/bin/env python3
"""The level2 README's table of figures, from kestrun_level2_bench's output.

Runs the benchmark (or reads its JSON output) and prints a Markdown table:
one row per kernel and form, the time per call and the ratio to the read
loop at each order, the path the plan takes, and a line naming the machine,
the compiler's build and the date.

    bench/level2/figures.py --build "dev preset, GCC" build/dev/bench/level2/kestrun_level2_bench
    bench/level2/figures.py --json results.json
"""
import argparse
import json
import platform
import subprocess
import sys


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown processor"


def run(binary, repetitions):
    command = [binary, "--benchmark_format=json", "--benchmark_report_aggregates_only=true",
               f"--benchmark_repetitions={repetitions}"]
    return json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)


def fmt_time(nanoseconds):
    if nanoseconds >= 1e6:
        return f"{nanoseconds / 1e6:.2f} ms"
    if nanoseconds >= 1e3:
        return f"{nanoseconds / 1e3:.1f} µs"
    return f"{nanoseconds:.0f} ns"


def table(results, build):
    # run_name "stbsv/UT/4096/real_time" or "sger/64/iterations:1/real_time": kernel, order
    rows, orders, paths = {}, set(), {}
    for b in results["benchmarks"]:
        if b.get("aggregate_name", "median") != "median" or "error_occurred" in b:
            continue
        parts = [p for p in b["run_name"].split("/") if ":" not in p and p != "real_time"]
        kernel, order = "/".join(parts[:-1]), int(parts[-1])
        orders.add(order)
        rows.setdefault(kernel, {})[order] = (b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6,
                                                                 "s": 1e9}[b["time_unit"]],
                                               b.get("ratio"))
        if b.get("label"):
            paths[kernel] = b["label"]
    orders = sorted(orders)
    context = results["context"]
    lines = [
        f"Machine: {cpu_model()}, {context.get('num_cpus')} processors, "
        f"{context.get('host_name')}; {context.get('date', '')[:10]}"
        + (f"; {build}" if build else "")
        + ". Median time per call and ratio to the read loop over the same bytes.",
        "",
        "| kernel, form | path | " + " | ".join(f"order {o}" for o in orders) + " |",
        "|---|---|" + "---|" * len(orders),
    ]
    for kernel, by_order in rows.items():
        cells = []
        for o in orders:
            if o in by_order:
                t, ratio = by_order[o]
                cells.append(fmt_time(t) + (f", {ratio:.2f}" if ratio is not None else ""))
            else:
                cells.append("")
        lines.append(f"| `{kernel}` | {paths.get(kernel, '')} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", nargs="?", help="kestrun_level2_bench to run")
    parser.add_argument("--json", help="read this JSON output instead of running")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--build", default="", help="the build, as the table names it")
    args = parser.parse_args()
    if args.json:
        with open(args.json, encoding="utf-8") as f:
            results = json.load(f)
    elif args.binary:
        results = run(args.binary, args.repetitions)
    else:
        parser.error("give the benchmark binary or --json")
    print(table(results, args.build))


if __name__ == "__main__":
    sys.exit(main())
