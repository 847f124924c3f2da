# SPDX-License-Identifier: ISC
"""Bad input raises a Python exception and leaves the effect as it was: a
stream interrupted by a refused call goes on as if it had not been made."""

import numpy as np
import pytest

import kelvorn
from conftest import RATE


def nan_in(x):
    y = x.copy()
    y[1, 777] = np.nan
    return y


BAD_CALLS = [
    ("NaN", lambda x: (nan_in(x), RATE), {}, ValueError),
    ("infinity", lambda x: (np.where(x > 0.4, np.inf, x), RATE), {}, ValueError),
    ("double beyond float", lambda x: (x.astype(np.float64) * 1e300, RATE), {}, ValueError),
    ("frames first", lambda x: (x.T.copy(), RATE), {}, ValueError),
    ("three channels", lambda x: (np.zeros((3, 100), np.float32), RATE), {}, ValueError),
    ("three dimensions", lambda x: (x[None], RATE), {}, ValueError),
    ("int16", lambda x: ((x * 1000).astype(np.int16), RATE), {}, TypeError),
    ("a list", lambda x: (x.tolist(), RATE), {}, TypeError),
    ("rate 0", lambda x: (x, 0), {}, ValueError),
    ("rate NaN", lambda x: (x, float("nan")), {}, ValueError),
    ("rate beyond 768 kHz", lambda x: (x, 1e12), {}, ValueError),
    ("rate a word", lambda x: (x, "fast"), {}, TypeError),
    ("automation past the end", lambda x: (x, RATE), {"automation": {"W1Gain": [(13051, 1.0)]}}, ValueError),
    ("automation between frames", lambda x: (x, RATE), {"automation": {"W1Gain": [(10.5, 1.0)]}}, ValueError),
    ("automation out of range", lambda x: (x, RATE), {"automation": {"W1Gain": [(10, 9.0)]}}, ValueError),
    ("automation of nothing", lambda x: (x, RATE), {"automation": {"Volume": [(10, 1.0)]}}, KeyError),
    ("huge", lambda x: (np.broadcast_to(np.float32(0), (2, 2**42)), RATE), {}, MemoryError),
]


@pytest.mark.parametrize("case,call,kwargs,error", BAD_CALLS, ids=[c[0] for c in BAD_CALLS])
def test_refused_call_leaves_the_stream_as_it_was(signal, case, call, kwargs, error):
    # The refused call gets the 13050 frames from 9000 on.
    expected_fx = kelvorn.Effect("Walking Up")
    expected = np.concatenate([expected_fx.process(signal[:, :9000], RATE),
                               expected_fx.process(signal[:, 9000:], RATE, reset=False)], axis=1)
    fx = kelvorn.Effect("Walking Up")
    first = fx.process(signal[:, :9000], RATE)
    before = fx.values()
    with pytest.raises(error):
        fx.process(*call(signal[:, 9000:]), reset=False, **kwargs)
    assert fx.values() == before
    rest = fx.process(signal[:, 9000:], RATE, reset=False)
    np.testing.assert_array_equal(np.concatenate([first, rest], axis=1), expected)


def test_empty_audio_gives_empty_output():
    fx = kelvorn.Effect()
    assert fx.process(np.zeros((2, 0), np.float32), RATE).shape == (2, 0)
    assert fx.process(np.zeros(0), RATE).shape == (2, 0)


@pytest.mark.parametrize("rate,seconds", [(RATE, -1), (RATE, float("nan")), (RATE, 1e12), (1e12, None), (0, None)])
def test_bad_tails_are_refused(rate, seconds):
    with pytest.raises(ValueError):
        kelvorn.Effect().tail(rate, seconds)
