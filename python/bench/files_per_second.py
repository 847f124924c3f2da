# SPDX-License-Identifier: ISC
"""Files per second through kelvorn.render(): a thread pool at 1, 2, ...
threads, and a dask.distributed LocalCluster of worker processes against
the serial loop (the overhead per file). Prints one line per run.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/files_per_second.py [FILES] [SECONDS] [--dask]
"""

import concurrent.futures
import os
import sys
import tempfile
import time

import numpy as np
import soundfile

import kelvorn

RATE = 44100
# A wall shifting pitch (the costly stage), or with --light none.
SETTINGS = dict(program="Echo", W1Pitch=1.5, tail=0.5, format="wav16")
if "--light" in sys.argv:
    SETTINGS.pop("W1Pitch")


def make_folder(folder, files, seconds):
    rng = np.random.default_rng(7)
    paths = []
    for k in range(files):
        path = os.path.join(folder, f"in{k:03d}.wav")
        soundfile.write(path, (rng.standard_normal((int(seconds * RATE), 2)) * 0.1).astype(np.float32), RATE,
                        subtype="PCM_16")
        paths.append(path)
    return paths


def render_one(job):
    source, target = job
    kelvorn.render(source, target, **SETTINGS)
    return target


def timed(label, jobs, run):
    start = time.perf_counter()
    run(jobs)
    elapsed = time.perf_counter() - start
    print(f"{label}: {len(jobs)} files in {elapsed:.2f} s, {len(jobs) / elapsed:.2f} files/s, "
          f"{1000 * elapsed / len(jobs):.1f} ms per file", flush=True)
    return elapsed


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    files = int(args[0]) if args else 40
    seconds = float(args[1]) if len(args) > 1 else 2.0
    print(f"{files} files of {seconds} s stereo 16-bit at {RATE} Hz, {SETTINGS}; {os.cpu_count()} cores, "
          f"load {os.getloadavg()[0]:.1f}")
    with tempfile.TemporaryDirectory() as folder:
        paths = make_folder(folder, files, seconds)
        jobs = [(p, p.replace("in", "out", 1).replace(".wav", "-out.wav")) for p in paths]
        serial = timed("serial loop", jobs, lambda j: [render_one(x) for x in j])
        results = {}
        for threads in sorted({1, 2, os.cpu_count() or 1}):
            with concurrent.futures.ThreadPoolExecutor(threads) as pool:
                results[threads] = timed(f"thread pool, {threads} threads", jobs, lambda j: list(pool.map(render_one, j)))
        for threads, elapsed in results.items():
            print(f"  {threads} threads: {results[1] / elapsed:.2f} x one thread")
        if "--dask" in sys.argv:
            import distributed
            for workers in (1, 2):
                start = time.perf_counter()
                with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                              dashboard_address=None) as cluster, distributed.Client(cluster) as client:
                    client.gather(client.map(render_one, jobs[:2], pure=False))  # workers warmed up
                    print(f"dask LocalCluster of {workers} worker processes: started in "
                          f"{time.perf_counter() - start:.2f} s")
                    elapsed = timed(f"dask, {workers} workers", jobs,
                                    lambda j: client.gather(client.map(render_one, j, pure=False)))
                    print(f"  overhead per file against the serial loop at 1 worker: "
                          f"{1000 * (elapsed * workers - serial) / len(jobs):.1f} ms" if workers == 1 else
                          f"  {serial / elapsed:.2f} x the serial loop")


if __name__ == "__main__":
    main()
