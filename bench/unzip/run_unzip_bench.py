#!/usr/bin/env python3
"""Times UnzipToFolder (through unzip_extract) against Info-ZIP's unzip on two archives, alternating the two
programs in the same run, and prints for each archive the ratio of the medians and the peak memory (maximum
resident set) of each program. The mixed archive holds 2000 small files and one 50 MiB file; the one-folder
archive 16000 stored files in a single folder, where a cost per entry that grows with the folder's size shows.

usage: run_unzip_bench.py UNZIP_EXTRACT [ROUNDS]
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile


ONE_FOLDER_ENTRIES = 16000


def build_mixed_archive(path):
    rng = random.Random(5)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(2000):
            words = " ".join(rng.choice(("alpha", "beta", "gamma", "delta", str(i))) for _ in range(rng.randint(20, 400)))
            z.writestr(f"small/{i // 100:02d}/file{i:04d}.txt", words)
        # Half random, half repetitive: neither trivially compressible nor incompressible.
        block = 1 << 20
        with z.open("big/firmware.bin", "w") as w:
            for n in range(50):
                w.write(rng.randbytes(block // 2))
                w.write(bytes([n]) * (block // 2))


def build_one_folder_archive(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        for i in range(ONE_FOLDER_ENTRIES):
            z.writestr(f"Download/Entry{i:05d}.dat", f"entry {i}\n")


# Name, builder, goal for the ratio UnzipToFolder / unzip.
ARCHIVES = [
    ("mixed: 2000 small files + one 50 MiB file", build_mixed_archive, 0.50),
    (f"one folder: {ONE_FOLDER_ENTRIES} stored files", build_one_folder_archive, 1.10),
]


def run(command, report):
    """Wall time and peak resident memory (KiB) of one child process. GNU time measures the memory: a child
    of this interpreter would carry the interpreter's own resident size in its peak."""
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed: {' '.join(command)}")
    with open(report, encoding="ascii") as f:
        return elapsed, int(f.read().split()[-1])


def main():
    ours_exe = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    if shutil.which("unzip") is None or not os.path.exists("/usr/bin/time"):
        sys.exit("Info-ZIP unzip and GNU time are needed")
    work = tempfile.mkdtemp(prefix="fwtool-unzip-bench-")
    try:
        for title, build, goal in ARCHIVES:
            archive = os.path.join(work, "bench.zip")
            build(archive)
            results = {"UnzipToFolder": [], "Info-ZIP unzip": []}
            peaks = {name: 0 for name in results}
            for r in range(rounds):
                # Alternating order so that neither side always meets a warmer cache.
                order = list(results) if r % 2 == 0 else list(reversed(results))
                for name in order:
                    dest = os.path.join(work, "out")
                    shutil.rmtree(dest, ignore_errors=True)
                    os.mkdir(dest)
                    if name == "UnzipToFolder":
                        command = [ours_exe, archive, dest]
                    else:
                        command = ["unzip", "-q", "-o", archive, "-d", dest]
                    elapsed, peak = run(command, os.path.join(work, "peak.txt"))
                    results[name].append(elapsed)
                    peaks[name] = max(peaks[name], peak)
            print(f"archive: {title}, {os.path.getsize(archive) / 2**20:.1f} MiB, {rounds} rounds")
            for name, times in results.items():
                print(f"  {name:15s} median {statistics.median(times) * 1000:8.1f} ms   "
                      f"peak memory {peaks[name] / 1024:6.1f} MiB")
            ratio = statistics.median(results["UnzipToFolder"]) / statistics.median(results["Info-ZIP unzip"])
            print(f"  ratio UnzipToFolder / unzip: {ratio:.2f} (goal <= {goal:.2f})")
            os.remove(archive)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
