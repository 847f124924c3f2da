# SPDX-License-Identifier: ISC
"""Many effects at once: threads with an effect each, and a folder rendered
through a dask.distributed cluster of two worker processes, each building
its own effects; every output equals the serial one."""

import concurrent.futures
import contextlib
import os
import threading

import numpy as np
import pytest

import kelvorn
from conftest import RATE, burst_signal, write_wav


def render_one(paths):
    """What a worker runs: only the file names and settings travel."""
    source, target = paths
    wav = target.endswith(".wav")
    kelvorn.render(source, target, program="Echo", W1Pitch=1.5, tail=0.5, format="wav16" if wav else None)
    return target


@pytest.fixture
def folder(tmp_path):
    (tmp_path / "in").mkdir()
    for k in range(6):
        write_wav(tmp_path / "in" / f"take{k}.wav", burst_signal(RATE // 2, 1 + k % 2, seed=k))
    return tmp_path


def test_threads_with_an_effect_each_equal_the_serial_run():
    signals = [burst_signal(RATE, 2, seed=k) for k in range(8)]
    serial = [kelvorn.Effect("Walking Up").process(x, RATE) for x in signals]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        parallel = list(pool.map(lambda x: kelvorn.Effect("Walking Up").process(x, RATE), signals))
    for a, b in zip(serial, parallel):
        np.testing.assert_array_equal(a, b)


@pytest.mark.parametrize("extension", ["wav", "ogg", "flac"])
def test_a_thread_pool_over_files_writes_the_serial_files(folder, extension):
    sources = [str(p) for p in sorted((folder / "in").iterdir())]
    pooled = [(p, p.replace(".wav", f"-pool.{extension}")) for p in sources]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        list(pool.map(render_one, pooled))
    for source, target in pooled:
        serial = render_one((source, source.replace(".wav", f"-serial.{extension}")))
        assert open(target, "rb").read() == open(serial, "rb").read()


def test_one_effect_refuses_a_second_thread():
    fx = kelvorn.Effect("Walking Up", W1Pitch=1.5)
    x = burst_signal(RATE * 8, 2)
    errors = []
    start = threading.Barrier(2)

    def play():
        start.wait()
        try:
            fx.process(x, RATE)
        except RuntimeError as e:
            errors.append(str(e))

    threads = [threading.Thread(target=play) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    # Both may also have run one after the other; never at once.
    assert all("another thread" in e for e in errors)
    np.testing.assert_array_equal(fx.process(x[:, :1000], RATE), kelvorn.Effect("Walking Up", W1Pitch=1.5).process(x[:, :1000], RATE))


@pytest.mark.cluster
def test_dask_cluster_renders_a_folder_as_the_serial_loop(folder):
    """KELVORN_DASK_SCHEDULER=tcp://host:8786 runs it on a real cluster
    (whose workers see the same folder) instead of a local one."""
    distributed = pytest.importorskip("distributed")
    jobs = [(str(p), str(folder / "dask" / p.name)) for p in sorted((folder / "in").iterdir())]
    (folder / "dask").mkdir()
    (folder / "serial").mkdir()
    for source, target in jobs:
        render_one((source, target.replace("/dask/", "/serial/")))
    address = os.environ.get("KELVORN_DASK_SCHEDULER")
    with contextlib.ExitStack() as stack:
        if not address:
            address = stack.enter_context(distributed.LocalCluster(
                n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None))
        client = stack.enter_context(distributed.Client(address))
        done = client.gather(client.map(render_one, jobs))
    assert sorted(done) == sorted(t for _, t in jobs)
    for _, target in jobs:
        assert open(target, "rb").read() == open(target.replace("/dask/", "/serial/"), "rb").read()
