# SPDX-License-Identifier: ISC
"""What the Python module's tests share: the command and the VST module of
the build (named by CTest), and short signals that wake every path of the
effect: noise bursts with silence between, so reflections and feedback show."""

import os
import subprocess

import numpy as np
import pytest
import soundfile

RATE = 22050


def burst_signal(frames=RATE, channels=2, seed=1):
    """Noise bursts of a few hundred frames, then silence, float32."""
    rng = np.random.default_rng(seed)
    x = np.zeros((channels, frames), np.float32)
    for start in range(0, frames, frames // 4):
        x[:, start:start + 300] = rng.uniform(-0.5, 0.5, (channels, min(300, frames - start)))
    return x


@pytest.fixture
def signal():
    return burst_signal()


def built_file(variable, what):
    """The file CTest names in `variable`; the test is skipped without it."""
    path = os.environ.get(variable)
    if not path or not os.path.exists(path):
        pytest.skip(f"{variable} names no {what} (CTest sets it)")
    return path


@pytest.fixture(scope="session")
def command():
    return built_file("KELVORN_COMMAND", "kelvorn command")


@pytest.fixture(scope="session")
def vst_module():
    return built_file("KELVORN_VST_MODULE", "VST module")


def write_wav(path, audio, rate=RATE, subtype="FLOAT"):
    """(channels, frames) into a WAV file."""
    soundfile.write(str(path), np.asarray(audio).T, rate, subtype=subtype)
    return path


def read_float(path):
    """A float file as (channels, frames) float32, exactly its samples."""
    data, rate = soundfile.read(str(path), dtype="float32", always_2d=True)
    return data.T.copy(), rate


def run_command(command, *args):
    subprocess.run([command, "render", "--quiet", *map(str, args)], check=True, capture_output=True)


def pytest_configure(config):
    config.addinivalue_line("markers", "cluster: starts worker processes (a CTest test of its own)")
