#!/usr/bin/env python3
"""The level2 README's tables of figures, from the level2 benchmarks' output.

Runs a benchmark (or reads its JSON output) and prints a Markdown table and a
line naming the machine, the compiler's build and the date:

- from kestrun_level2_bench: one row per kernel and form, the median time
  per call and the ratio to the read loop at each order, and the path the
  plan takes;
- from kestrun_level2_thread_bench: one row per kernel and form, per thread
  count the kernel's bytes per second and its ratio to the read loop on as
  many threads (the solves also to their bound), each cell from the fastest
  of all the runs read (every repetition of every JSON file given), and a
  row with the read loops' range.

    bench/level2/figures.py --build "dev preset, GCC" build/dev/bench/level2/kestrun_level2_bench
    bench/level2/figures.py --json results.json
    bench/level2/figures.py --build "dev preset, GCC" --json run1.json run2.json run3.json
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
    command = [binary, "--benchmark_format=json", f"--benchmark_repetitions={repetitions}"]
    return json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)


def fmt_time(nanoseconds):
    if nanoseconds >= 1e6:
        return f"{nanoseconds / 1e6:.2f} ms"
    if nanoseconds >= 1e3:
        return f"{nanoseconds / 1e3:.1f} µs"
    return f"{nanoseconds:.0f} ns"


def nanoseconds(b):
    return b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]


def machine(context, build):
    return (f"Machine: {cpu_model()}, {context.get('num_cpus')} processors, "
            f"{context.get('host_name')}; {context.get('date', '')[:10]}"
            + (f"; {build}" if build else ""))


def table(results, build):
    # run_name "stbsv/UT/4096/real_time" or "sger/64/iterations:1/real_time": kernel, order.
    # The medians where the run repeated the cases, else the single runs.
    repeated = any(b.get("run_type") == "aggregate" for b in results["benchmarks"])
    rows, orders, paths = {}, set(), {}
    for b in results["benchmarks"]:
        if "error_occurred" in b or (repeated and b.get("aggregate_name") != "median"):
            continue
        parts = [p for p in b["run_name"].split("/") if ":" not in p and p != "real_time"]
        kernel, order = "/".join(parts[:-1]), int(parts[-1])
        orders.add(order)
        rows.setdefault(kernel, {})[order] = (nanoseconds(b), b.get("ratio"))
        if b.get("label"):
            paths[kernel] = b["label"]
    orders = sorted(orders)
    lines = [
        machine(results["context"], build)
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


def is_thread_sweep(results):
    return any("/threads:" in b["run_name"] for b in results["benchmarks"])


def sweep_table(all_results, build):
    # run_name "sgemv/N/order:8192/threads:4/manual_time": kernel, order, thread count.
    fastest, runs = {}, {}
    for results in all_results:
        for b in results["benchmarks"]:
            if b.get("run_type") == "aggregate" or "error_occurred" in b:
                continue
            parts = b["run_name"].split("/")
            arguments = dict(p.split(":") for p in parts if ":" in p)
            kernel = "/".join(p for p in parts if ":" not in p and not p.endswith("_time"))
            key = (kernel, int(arguments["order"]), int(arguments["threads"]))
            runs[key] = runs.get(key, 0) + 1
            if key not in fastest or nanoseconds(b) < nanoseconds(fastest[key]):
                fastest[key] = b
    threads = sorted({t for _, _, t in fastest})
    rows = list(dict.fromkeys((kernel, order) for kernel, order, _ in fastest))
    context = all_results[0]["context"]
    lines = [
        machine(context, build) + ". The machine was shared with other builds: each cell is "
        f"the fastest of {min(runs.values())} run{'s' if min(runs.values()) > 1 else ''}.",
        "",
        f"Forms: {context.get('forms', '')}; band: {context.get('band', '')}. Per thread count: "
        "the kernel's matrix bytes per second and its ratio to the read loop over as many bytes "
        "on as many threads; for the solves, in brackets, the ratio to their bound (the slower "
        "of that read loop and the chain of their multipliers).",
        "",
        "| kernel, form | order | " + " | ".join(f"{t} thread{'s' if t > 1 else ''}"
                                                  for t in threads) + " |",
        "|---|---|" + "---|" * len(threads),
    ]
    for kernel, order in rows:
        cells = []
        for t in threads:
            b = fastest.get((kernel, order, t))
            if b is None:
                cells.append("")
                continue
            cell = f"{b['matrix_bytes/s'] / 1e9:.1f} GB/s, {b['vs_read_loop']:.2f}"
            if "vs_bound" in b:
                cell += f" ({b['vs_bound']:.2f})"
            cells.append(cell)
        lines.append(f"| `{kernel}` | {order} | " + " | ".join(cells) + " |")
    read_cells = []
    for t in threads:
        rates = [b["read_bytes/s"] / 1e9 for (_, _, bt), b in fastest.items() if bt == t]
        read_cells.append(f"{min(rates):.0f}–{max(rates):.0f} GB/s")
    lines.append("| read loop (range) | | " + " | ".join(read_cells) + " |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", nargs="?", help="kestrun_level2_bench to run")
    parser.add_argument("--json", nargs="+", help="read this JSON output (or these, of one "
                        "benchmark) instead of running")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--build", default="", help="the build, as the table names it")
    args = parser.parse_args()
    if args.json:
        all_results = []
        for name in args.json:
            with open(name, encoding="utf-8") as f:
                all_results.append(json.load(f))
    elif args.binary:
        all_results = [run(args.binary, args.repetitions)]
    else:
        parser.error("give the benchmark binary or --json")
    if is_thread_sweep(all_results[0]):
        print(sweep_table(all_results, args.build))
    else:
        print(table(all_results[0], args.build))


if __name__ == "__main__":
    sys.exit(main())
