# SPDX-License-Identifier: ISC
"""The module's output against the VST 2.4 module's, bit for bit: the same
programs and settings, the stream cut into chunks at random, and values
changed at given frames (where a VST host cuts its block and sets them)."""

import numpy as np
import pytest

import kelvorn
from conftest import RATE, burst_signal
from vst_host import VstEffect

# (program, normalized values set on top), a wall shifting in each but the first.
SESSIONS = [
    ("Default", {}),
    ("3D Reverb", {"W1Pitch": 0.6}),
    ("Walking Up", {}),
    ("Echo", {"W2Pitch": 0.1, "W2Delay": 0.05}),
    ("Talking to Myself", {"W1Pitch": 0.9, "W2Delay": 0.0}),
]


def random_cuts(frames, rng):
    cuts = np.sort(rng.choice(np.arange(1, frames), size=6, replace=False))
    return [0, *cuts.tolist(), frames]


def vst_render(path, program, values, x, cuts, changes):
    """Blocks between the cuts and the changes' frames, each change set
    before the block that starts at its frame."""
    host = VstEffect(path, RATE)
    host.set_program(kelvorn.PROGRAMS.index(program))
    for name, value in values.items():
        host.set_parameter(kelvorn.PARAMETERS.index(name), value)
    edges = sorted(set(cuts) | {frame for frame, _, _ in changes})
    out = []
    for start, end in zip(edges, edges[1:]):
        for frame, name, value in changes:
            if frame == start:
                host.set_parameter(kelvorn.PARAMETERS.index(name), value)
        out.append(host.process(x[0, start:end], x[-1, start:end]))
    host.close()
    return np.concatenate(out, axis=1)


@pytest.mark.parametrize("program,values", SESSIONS)
@pytest.mark.parametrize("channels", [2, 1])
def test_chunks_and_automation_equal_the_vst_module(vst_module, program, values, channels):
    rng = np.random.default_rng(len(program) + channels)
    x = burst_signal(RATE, channels, seed=channels)
    cuts = random_cuts(RATE, rng)
    # Changes as normalized values, also given to the module in its units.
    changes = [(3000, "W1Gain", 0.8), (3000, "Angle", 0.9), (9000, "W1Delay", 0.02),
               (12000, "W2Enable", 0.0), (15000, "W2Enable", 1.0), (17000, "W1Pitch", 0.2)]
    expected = vst_render(vst_module, program, values, x, cuts, changes)

    fx = kelvorn.Effect(program)
    fx.set_normalized(**values)
    got = []
    for start, end in zip(cuts, cuts[1:]):
        chunk = x[:, start:end] if channels == 2 else x[0, start:end]
        automation = {}
        for frame, name, value in changes:
            if start <= frame < end:
                shown = kelvorn.Effect()
                shown.set_normalized(**{name: value})
                automation.setdefault(name, []).append((frame - start, shown[name]))
        got.append(fx.process(chunk, RATE, reset=start == 0, automation=automation))
    got = np.concatenate(got, axis=1)
    assert got.dtype == np.float32
    np.testing.assert_array_equal(got.view(np.uint32), expected.view(np.uint32))


@pytest.mark.parametrize("layout", ["float64", "fortran", "strided", "mono-row"])
def test_layouts_give_the_float32_bits(signal, layout):
    reference = kelvorn.Effect("Echo", W1Pitch=1.5).process(signal, RATE)
    if layout == "float64":
        audio = signal.astype(np.float64)
    elif layout == "fortran":
        audio = np.asfortranarray(signal)
    elif layout == "strided":
        wide = np.zeros((4, signal.shape[1] * 3), np.float32)
        wide[::2, ::3] = signal
        audio = wide[::2, ::3]
    else:
        reference = kelvorn.Effect("Echo", W1Pitch=1.5).process(signal[0], RATE)
        audio = signal[:1]
    got = kelvorn.Effect("Echo", W1Pitch=1.5).process(audio, RATE)
    assert got.dtype == audio.dtype and got.shape == (2, signal.shape[1])
    np.testing.assert_array_equal(got.astype(np.float32), reference)


def test_reset_forgets_and_streaming_continues(signal):
    fx = kelvorn.Effect("3D Reverb")
    whole = fx.process(signal, RATE)
    first = fx.process(signal[:, :5000], RATE)
    rest = fx.process(signal[:, 5000:], RATE, reset=False)
    np.testing.assert_array_equal(np.concatenate([first, rest], axis=1), whole)
    # A fresh start after a stream gives what a fresh effect gives.
    np.testing.assert_array_equal(fx.process(signal, RATE), whole)
