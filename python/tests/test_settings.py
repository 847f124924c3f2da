# SPDX-License-Identifier: ISC
"""Parameters in the LV2 plug-in's units, the VST 2.4 module's texts, the
programs by name or number, and settings that are refused whole."""

import math
import pickle

import numpy as np
import pytest

import kelvorn


@pytest.mark.parametrize("name,value,text_at_48k", [
    ("W1Delay", 33075, "689.0625"),
    ("W2Delay", 0, "0.000000"),
    ("W1Gain", 0.5, "-6.02060"),
    ("W2Gain", 2.0, "6.020600"),
    ("InMix", 1.0, "0.000000"),
    ("W1Pitch", 1.5, "1.500000"),
    ("W2Pitch", 0.5, "0.500000"),
    ("W2Enable", 1, "On"),
    ("Angle", 0.5, "0.000000"),
])
def test_values_read_back_in_their_units_and_texts(name, value, text_at_48k):
    fx = kelvorn.Effect(**{name: value})
    assert fx[name] == pytest.approx(value, abs=1e-6)
    assert fx.text(name, 48000) == text_at_48k


def test_times_follow_each_calls_rate(signal):
    fx = kelvorn.Effect(W1Delay="500ms")
    fx.process(signal, 48000)
    assert fx["W1Delay"] == 24000
    fx.process(signal, 22050)
    assert fx["W1Delay"] == 11025
    fx["W1Delay"] = 100  # frames replace the time
    fx.process(signal, 48000)
    assert fx["W1Delay"] == 100
    # 2 s is too long a delay at 44.1 kHz, not at 22.05 kHz.
    with pytest.raises(ValueError):
        kelvorn.Effect(W1Delay="2s")
    assert kelvorn.Effect(sample_rate=22050, W1Delay="2s")["W1Delay"] == 44100


@pytest.mark.parametrize("program,number", [("Echo", 3), ("echo", 3), (4, 4), ("2", 2), ("Extra 1", 5)])
def test_programs_by_name_or_number(program, number):
    fx = kelvorn.Effect(program)
    assert fx.program == number
    assert fx.program_names()[number] in (kelvorn.PROGRAMS + tuple(f"Extra {i}" for i in range(1, 12)))


@pytest.mark.parametrize("settings,error", [
    ({"W1Gain": 3.0}, ValueError),
    ({"W1Pitch": 0.2}, ValueError),
    ({"W1Delay": -1}, ValueError),
    ({"W1Delay": math.nan}, ValueError),
    ({"InMix": math.inf}, ValueError),
    ({"W1Gain": "12dB"}, ValueError),
    ({"W1Gain": "0.5dB"}, ValueError),  # between 0.9x and 1.1x only 1x exists
    ({"W1Delay": "2s"}, ValueError),    # beyond 66150 frames at 44.1 kHz
    ({"W1Gain": "5ms"}, ValueError),
    ({"W1Gain": [1]}, TypeError),
    ({"Nope": 1}, KeyError),
])
def test_refused_settings_change_nothing(settings, error):
    fx = kelvorn.Effect("Echo")
    before = [fx.normalized(n) for n in kelvorn.PARAMETERS]
    with pytest.raises(error):
        fx.set(W2Gain=0.25, **settings)
    assert [fx.normalized(n) for n in kelvorn.PARAMETERS] == before


@pytest.mark.parametrize("program", [99, -1, "Nope", 2.5])
def test_unknown_programs_are_refused(program):
    with pytest.raises((ValueError, KeyError, TypeError)):
        kelvorn.Effect(program)


def test_an_effect_is_rebuilt_from_its_settings_not_pickled(signal):
    fx = kelvorn.Effect("Echo", W1Pitch=1.5, W1Delay=1000)
    with pytest.raises(TypeError, match="not pickled"):
        pickle.dumps(fx)
    twin = kelvorn.Effect(fx.program, **pickle.loads(pickle.dumps(fx.values())))
    np.testing.assert_array_equal(twin.process(signal, 22050), fx.process(signal, 22050))


def test_the_version_is_the_releases():
    cmake = open(__file__.rsplit("/python/", 1)[0] + "/CMakeLists.txt").read()
    assert f"project(Kelvorn VERSION {kelvorn.__version__} " in cmake
