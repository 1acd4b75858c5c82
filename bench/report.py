#!/usr/bin/env python3
"""Turns the suite's JSON results into the table of ratios (ours / peer, medians of repeated runs
in the same process), the memory and callgrind tables, and a bar chart of the ratios.

usage: report.py RESULTS_DIR [--markdown FILE] [--png FILE]

Benchmarks are named WORKLOAD[/CASE...]/CONTENDER; the module's contender is "Portway" and
every other contender of the same group is a peer of it.
"""
import argparse
import glob
import json
import math
import os
import re
import struct
import subprocess
import zlib

OURS = "Portway"
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

# The module's contenders: the reader handed its payloads directly, and the same reader behind a
# subscription fed by the stand-in (the host's real poll path). Every other contender is a peer.
OURS_VARIANTS = {OURS: "", "Portway-subscription": "subscription"}

# (group pattern, peer, highest ratio allowed, strict), from the performance issue. strict: the
# ratio must stay below the limit ("faster than"), else at or below it.
TARGETS = [
    (r"W1", "simdjson-ondemand", 1.0, False),
    (r"W1", "RapidJSON", 0.5, False),
    (r"W2", "RapidJSON", 0.6, False),
    (r"W3/.*", "RapidJSON", 1.0, False),
    (r"W4/read", "bare", 1.1, False),
    (r"W4/write", "bare", 1.5, False),
    (r"W4/read", "msgpack", 1.0, True),
    (r"W5/utf8to16/ascii", "ICU-u16", 0.15, False),
    (r"W5/utf8to16/latin", "ICU-u16", 0.7, False),
    (r"W5/utf8to16/cjk", "ICU-u16", 0.7, False),
    (r"W5/utf8to16/emoji", "ICU-u16", 1.0, False),
    (r"W5/utf16to8/ascii", "ICU-u16", 0.2, False),
    (r"W5/utf16to8/latin", "ICU-u16", 0.6, False),
    (r"W5/utf16to8/cjk", "ICU-u16", 0.4, False),
    (r"W5/utf16to8/emoji", "ICU-u16", 1.0, False),
    (r"W6/.*", "RapidJSON", 1.5, False),
]
MEMORY_TARGET = ("payloads", 2.0)  # held heap of the parsed W2 document / its size
PEER_PACKAGES = ["rapidjson-dev", "nlohmann-json3-dev", "libsimdjson-dev", "libmsgpack-cxx-dev",
                 "libicu-dev", "libc6", "libbenchmark-dev"]


def target_for(group, peer):
    for pattern, target_peer, limit, strict in TARGETS:
        if target_peer == peer and re.fullmatch(pattern, group):
            return limit, strict
    return None


def load(results):
    runs, memory, allocations, context = {}, {}, {}, None
    for path in sorted(glob.glob(os.path.join(results, "*.json"))):
        if os.path.basename(path) == "callgrind.json":
            continue
        with open(path) as handle:
            try:
                data = json.load(handle)
            except json.JSONDecodeError:  # a workload that the filter left without benchmarks
                continue
        if "benchmarks" not in data:
            continue
        context = context or data.get("context")
        for entry in data["benchmarks"]:
            name = entry.get("run_name", entry["name"])
            name = re.sub(r"(/(manual_time|iterations:\d+))+$", "", name)
            if name.startswith("Allocations/"):
                if entry.get("run_type") == "iteration":
                    allocations[name] = entry
                continue
            if name.startswith("Memory/"):
                if entry.get("run_type") == "iteration":
                    memory[name] = entry
                continue
            scale = UNIT_NS[entry.get("time_unit", "ns")]
            run = runs.setdefault(name, {"times": []})
            if entry.get("run_type") == "aggregate":
                run[entry["aggregate_name"]] = entry
            else:
                run["times"].append(entry["real_time"] * scale)
                run["last"] = entry
    return runs, memory, allocations, context


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def summarise(runs):
    """group -> contender -> {time_ns, cv, rates}"""
    groups = {}
    for name, run in runs.items():
        if "/" not in name or not run["times"]:
            continue
        group, contender = name.rsplit("/", 1)
        times = run["times"]
        mean = sum(times) / len(times)
        spread = math.sqrt(sum((t - mean) ** 2 for t in times) / max(len(times) - 1, 1))
        source = run.get("median", run.get("last", {}))
        groups.setdefault(group, {})[contender] = {
            "time_ns": median(times),
            "cv": spread / mean if mean else 0.0,
            "repetitions": len(times),
            "items_per_second": source.get("items_per_second"),
            "bytes_per_second": source.get("bytes_per_second"),
        }
    return groups


def ratios(groups):
    rows = []
    for group in sorted(groups, key=group_order):
        contenders = groups[group]
        for variant, label in OURS_VARIANTS.items():
            if variant not in contenders:
                continue
            ours = contenders[variant]
            # The peers that carry a target first, then the others by name.
            peers = sorted((p for p in contenders if p not in OURS_VARIANTS),
                           key=lambda p: (target_for(group, p) is None, p.lower()))
            for peer in peers:
                theirs = contenders[peer]
                ratio = ours["time_ns"] / theirs["time_ns"]
                target = target_for(group, peer)
                met = None
                if target:
                    limit, strict = target
                    met = ratio < limit if strict else ratio <= limit
                rows.append({"group": group, "variant": label, "peer": peer, "ours": ours,
                             "theirs": theirs, "ratio": ratio, "target": target, "met": met})
    return rows


def scale_rows(groups):
    """Groups without a module contender (the stand-in alone): their times, for scale."""
    rows = []
    for group in sorted(groups):
        if any(v in groups[group] for v in OURS_VARIANTS):
            continue
        for contender, entry in sorted(groups[group].items()):
            rows.append({"group": group, "contender": contender, "entry": entry})
    return rows


def group_order(group):
    parts = group.split("/")
    text_order = {"ascii": 0, "latin": 1, "cjk": 2, "emoji": 3}
    return [(text_order.get(p, 9), p) for p in parts]


def show_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def show_rate(entry):
    if entry.get("items_per_second"):
        value = entry["items_per_second"]
        return f"{value / 1e3:,.0f} k/s" if value < 1e7 else f"{value / 1e6:,.1f} M/s"
    if entry.get("bytes_per_second"):
        return f"{entry['bytes_per_second'] / 1e6:,.0f} MB/s"
    return ""


def show_target(row):
    if not row["target"]:
        return "", ""
    limit, strict = row["target"]
    return ("< " if strict else "≤ ") + f"{limit:g}", "met" if row["met"] else "**missed**"


def versions():
    found = {}
    for package in PEER_PACKAGES:
        try:
            found[package] = subprocess.run(
                ["dpkg-query", "-W", "-f=${Version}", package], capture_output=True,
                text=True, check=False).stdout.strip() or "?"
        except OSError:
            found[package] = "?"
    return found


def machine(context):
    model = "?"
    try:
        with open("/proc/cpuinfo") as handle:
            for line in handle:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    context = context or {}
    return {"cpu": model, "cores": context.get("num_cpus", os.cpu_count()),
            "mhz": context.get("mhz_per_cpu"), "load": context.get("load_avg"),
            "date": context.get("date"),
            "library_build_type": context.get("library_build_type")}


def memory_rows(memory):
    rows = []
    for name in sorted(memory):
        _, corpus, contender = name.split("/")
        entry = memory[name]
        rows.append({"corpus": corpus, "contender": contender, "held": entry["held_ratio"],
                     "peak": entry["peak_ratio"], "allocations": entry["allocations"],
                     "bytes": entry["text_bytes"]})
    return rows


def callgrind_rows(results):
    path = os.path.join(results, "callgrind.json")
    if not os.path.exists(path):
        return []
    with open(path) as handle:
        data = json.load(handle)
    rows = []
    for key, entry in data.items():
        mode, contender = key.split("/", 1)
        rows.append({"mode": mode, "contender": contender,
                     "per_payload": entry["instructions"] / entry["payloads"],
                     "payloads": entry["payloads"]})
    return rows


def allocation_rows(allocations):
    rows = []
    for name in sorted(allocations):
        _, workload, contender = name.split("/")
        entry = allocations[name]
        rows.append({"workload": workload, "contender": contender,
                     "module": entry["allocations_per_payload"],
                     "total": entry.get("total_per_payload"),
                     "stand_in": entry.get("stand_in_per_payload")})
    return rows


def markdown(rows, mem, calls, info, package_versions, scale=(), allocs=()):
    out = []
    out.append(f"Machine: {info['cpu']}, {info['cores']} cores"
               + (f", {info['mhz']} MHz" if info["mhz"] else "")
               + (f"; load average at start {', '.join(f'{l:.1f}' for l in info['load'])}"
                  if info["load"] else "") + (f"; run {info['date']}" if info["date"] else "")
               + ".")
    out.append("")
    out.append("Peers: " + ", ".join(f"{p} {v}" for p, v in package_versions.items()) + ".")
    out.append("")
    out.append("| workload | case | peer | ours | peer | ours throughput | ours ÷ peer "
               "| spread | target | |")
    out.append("|---|---|---|---:|---:|---:|---:|---:|---|---|")
    for row in rows:
        workload, _, case = row["group"].partition("/")
        if row["variant"]:
            case = f"{case} {row['variant']}".strip()
        limit, verdict = show_target(row)
        # The larger coefficient of variation of the two: how far one repetition strays.
        spread = max(row["ours"]["cv"], row["theirs"]["cv"])
        out.append(f"| {workload} | {case} | {row['peer']} | {show_time(row['ours']['time_ns'])} "
                   f"| {show_time(row['theirs']['time_ns'])} | {show_rate(row['ours'])} "
                   f"| {row['ratio']:.2f} | {spread:.0%} | {limit} | {verdict} |")
    if scale:
        out.append("")
        out.append("| for scale | contender | time | throughput |")
        out.append("|---|---|---:|---:|")
        for row in scale:
            out.append(f"| {row['group']} | {row['contender']} "
                       f"| {show_time(row['entry']['time_ns'])} | {show_rate(row['entry'])} |")
    if allocs:
        out.append("")
        out.append("| workload | reader | module allocations per payload "
                   "| with the stand-in's | the stand-in's |")
        out.append("|---|---|---:|---:|---:|")

        def show(value):
            return "" if value is None else f"{value:,.2f}"
        for row in allocs:
            out.append(f"| {row['workload']} | {row['contender']} | {show(row['module'])} "
                       f"| {show(row['total'])} | {show(row['stand_in'])} |")
    if mem:
        out.append("")
        out.append("| document | contender | held heap ÷ text | peak heap ÷ text | allocations |")
        out.append("|---|---|---:|---:|---:|")
        for row in mem:
            out.append(f"| {row['corpus']} ({row['bytes'] / 1e6:.2f} MB) | {row['contender']} "
                       f"| {row['held']:.2f} | {row['peak']:.2f} | {row['allocations']:,.0f} |")
    if calls:
        out.append("")
        out.append("| workload | contender | instructions per payload | payloads counted |")
        out.append("|---|---|---:|---:|")
        for row in calls:
            out.append(f"| {row['mode']} | {row['contender']} | {row['per_payload']:,.0f} "
                       f"| {row['payloads']} |")
    return "\n".join(out) + "\n"


def bar_label(row):
    variant = f" ({row['variant']})" if row["variant"] else ""
    return f"{row['group']}{variant} vs {row['peer']}"


def colour(row):
    if row["met"] is None:
        return (0.55, 0.55, 0.55)
    return (0.20, 0.55, 0.25) if row["met"] else (0.80, 0.25, 0.20)


def plot_matplotlib(rows, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    height = max(4.0, 0.26 * len(rows) + 1.2)
    figure, axes = plt.subplots(figsize=(10, height))
    positions = list(range(len(rows)))[::-1]
    axes.barh(positions, [r["ratio"] for r in rows], color=[colour(r) for r in rows])
    for position, row in zip(positions, rows):
        if row["target"]:
            axes.plot([row["target"][0]] * 2, [position - 0.4, position + 0.4], color="black",
                      linewidth=1.5)
        axes.text(row["ratio"] * 1.03, position, f"{row['ratio']:.2f}", va="center", fontsize=7)
    axes.set_yticks(positions)
    axes.set_yticklabels([bar_label(r) for r in rows], fontsize=7)
    axes.set_xscale("log")
    axes.axvline(1.0, color="black", linewidth=0.6, linestyle="--")
    axes.set_xlabel("time ratio, ours ÷ peer (log scale; below 1 is faster). "
                    "Black tick: target. Green met, red missed, grey no target.")
    axes.set_title("Portway against the peers: medians of repeated runs in one process")
    figure.tight_layout()
    figure.savefig(path, dpi=110)


def plot_plain(rows, path):
    """Without matplotlib: the same bars on a log scale (0.1 to 10), no lettering."""
    width, bar, gap, left = 800, 10, 4, 10
    height = len(rows) * (bar + gap) + 2 * gap
    pixels = [[(255, 255, 255)] * width for _ in range(height)]
    scale = (width - 2 * left) / 2.0  # log10 from -1 to 1

    def x_of(ratio):
        return int(left + (min(max(math.log10(ratio), -1.0), 1.0) + 1.0) * scale)

    for index, row in enumerate(rows):
        top = gap + index * (bar + gap)
        red, green, blue = (int(c * 255) for c in colour(row))
        for y in range(top, top + bar):
            for x in range(left, x_of(row["ratio"])):
                pixels[y][x] = (red, green, blue)
            if row["target"]:
                pixels[y][x_of(row["target"][0])] = (0, 0, 0)
    for y in range(height):
        pixels[y][x_of(1.0)] = (0, 0, 0)
    raw = b"".join(b"\x00" + bytes(c for p in line for c in p) for line in pixels)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as handle:
        handle.write(b"\x89PNG\r\n\x1a\n")
        handle.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        handle.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        handle.write(chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results")
    parser.add_argument("--markdown")
    parser.add_argument("--png")
    arguments = parser.parse_args()

    runs, memory, allocations, context = load(arguments.results)
    groups = summarise(runs)
    rows = ratios(groups)
    text = markdown(rows, memory_rows(memory), callgrind_rows(arguments.results),
                    machine(context), versions(), scale_rows(groups),
                    allocation_rows(allocations))
    print(text)
    held = [r for r in memory_rows(memory)
            if r["corpus"] == MEMORY_TARGET[0] and r["contender"] == OURS]
    if held:
        verdict = "met" if held[0]["held"] <= MEMORY_TARGET[1] else "missed"
        print(f"Memory target (held heap of the parsed {MEMORY_TARGET[0]} document ≤ "
              f"{MEMORY_TARGET[1]:g} × its size): {held[0]['held']:.2f}, {verdict}")
    missed = [r for r in rows if r["met"] is False]
    print(f"Targets: {sum(1 for r in rows if r['met'])} met, {len(missed)} missed")
    if arguments.markdown:
        with open(arguments.markdown, "w") as handle:
            handle.write(text)
    if arguments.png and rows:
        try:
            plot_matplotlib(rows, arguments.png)
        except ImportError:
            plot_plain(rows, arguments.png)
        print(f"Picture: {arguments.png}")


if __name__ == "__main__":
    main()
