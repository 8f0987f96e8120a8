#!/usr/bin/env python3
"""The level2 README's tables of figures, from the level2 benchmarks' output.

Runs a benchmark (or reads its JSON output) and prints a Markdown table and a
line naming the machine, the compiler's build and the date:

- from kestrun_level2_bench: one row per kernel and form, the median time
  per call and the ratio to the read loop at each order, and the path the
  plan takes;
- from kestrun_level2_thread_bench: one row per kernel and form, per thread
  count the kernel's bytes per second and its ratio to the read loop on as
  many threads (the solves also to their bound), each figure (the kernel's,
  the read loop's, the chain's) the fastest of all the runs read (every
  repetition of every JSON file given), and a row with the read loops'
  range.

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


class Sweep_cell:
    """One kernel, order and thread count over several runs: the fastest of each measurement."""

    def __init__(self):
        self.runs = 0
        self.kernel_rate = 0.0  # counted bytes per second
        self.read_rate = 0.0  # the read loop's bytes per second
        self.chain_seconds = None  # the multiplier chain of a solve, per call

    def add(self, b, order):
        self.runs += 1
        self.kernel_rate = max(self.kernel_rate, b["matrix_bytes/s"])
        self.read_rate = max(self.read_rate, b["read_bytes/s"])
        if "chain_ns/column" in b:
            chain = b["chain_ns/column"] * 1e-9 * order
            self.chain_seconds = min(self.chain_seconds or chain, chain)
        self.bytes = b["matrix_bytes/s"] * nanoseconds(b) * 1e-9

    def text(self):
        cell = f"{self.kernel_rate / 1e9:.1f} GB/s, {self.kernel_rate / self.read_rate:.2f}"
        if self.chain_seconds is not None:
            bound = max(self.bytes / self.read_rate, self.chain_seconds)
            cell += f" ({bound / (self.bytes / self.kernel_rate):.2f})"
        return cell


def sweep_table(all_results, build):
    # run_name "sgemv/N/order:8192/threads:4/manual_time": kernel, order, thread count.
    cells = {}
    for results in all_results:
        for b in results["benchmarks"]:
            if b.get("run_type") == "aggregate" or "error_occurred" in b:
                continue
            parts = b["run_name"].split("/")
            arguments = dict(p.split(":") for p in parts if ":" in p)
            kernel = "/".join(p for p in parts if ":" not in p and not p.endswith("_time"))
            order = int(arguments["order"])
            cells.setdefault((kernel, order, int(arguments["threads"])), Sweep_cell()).add(b, order)
    threads = sorted({t for _, _, t in cells})
    rows = list(dict.fromkeys((kernel, order) for kernel, order, _ in cells))
    runs = min(cell.runs for cell in cells.values())
    context = all_results[0]["context"]
    lines = [
        machine(context, build) + ". Each figure is "
        f"the fastest of {runs} run{'s' if runs > 1 else ''}, the kernel's and the baselines' "
        "each.",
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
        lines.append(f"| `{kernel}` | {order} | " + " | ".join(
            cells[(kernel, order, t)].text() if (kernel, order, t) in cells else ""
            for t in threads) + " |")
    read_cells = []
    for t in threads:
        rates = [cell.read_rate / 1e9 for (_, _, ct), cell in cells.items() if ct == t]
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
