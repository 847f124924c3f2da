# SPDX-License-Identifier: ISC
"""The module against `kelvorn render`: process() and tail() give the
command's samples, and render() writes the command's file byte for byte."""

import numpy as np
import pytest

import kelvorn
from conftest import RATE, burst_signal, read_float, run_command, write_wav


@pytest.mark.parametrize("program,settings,command_sets", [
    ("Talking to Myself", {}, []),
    ("Echo", {"W1Delay": "250ms", "W1Gain": "-6dB"}, ["W1Delay=250ms", "W1Gain=-6dB"]),
    ("3D Reverb", {"W1Pitch": "7st", "Angle": "-45deg"}, ["W1Pitch=7st", "Angle=-45deg"]),
    ("Default", {"W1Delay": 33075, "W1Gain": 0.5, "W1Pitch": 1.5}, ["W1Delay=33075samples", "W1Gain=0.5x", "W1Pitch=1.5x"]),
])
def test_stream_and_tail_equal_the_command(tmp_path, command, program, settings, command_sets):
    x = burst_signal(RATE)
    write_wav(tmp_path / "in.wav", x)
    sets = [a for s in command_sets for a in ("--set", s)]
    run_command(command, tmp_path / "in.wav", tmp_path / "out.wav", "--format", "wavfloat", "--program", program, *sets)
    expected, _ = read_float(tmp_path / "out.wav")

    fx = kelvorn.Effect(program, **settings)
    chunks = [fx.process(x[:, i:i + 7000], RATE, reset=i == 0) for i in range(0, x.shape[1], 7000)]
    got = np.concatenate(chunks + [fx.tail(RATE)], axis=1)
    assert got.shape == expected.shape
    np.testing.assert_array_equal(got, expected)


def pcm24_input(tmp_path, channels):
    return write_wav(tmp_path / f"in{channels}.wav", burst_signal(RATE, channels)[:channels], subtype="PCM_24")


@pytest.mark.parametrize("name,kwargs,args", [
    ("dithered.wav", {"format": "wav16"}, ["--format", "wav16"]),
    ("rounded.wav", {"format": "wav16", "dither": False}, ["--format", "wav16", "--no-dither"]),
    ("same-type.flac", {"program": "Echo", "W2Gain": "3dB"}, ["--program", "Echo", "--set", "W2Gain=3dB"]),
    ("fixed-tail.wav", {"tail": 0.25, "gain": -3.0, "program": 1}, ["--tail", "0.25", "--gain", "-3", "--program", "1"]),
    ("loud.wav", {"program": "talking to myself", "gain": 12.0}, ["--program", "talking to myself", "--gain", "12"]),
    ("normalized.wav", {"norm": -1.0, "format": "wav16"}, ["--norm=-1", "--format", "wav16"]),
    ("normalized.flac", {"norm": 0.0, "program": "Echo"}, ["--norm", "--program", "Echo"]),
])
@pytest.mark.parametrize("channels", [2, 1])
def test_render_writes_the_commands_file(tmp_path, command, name, kwargs, args, channels):
    source = pcm24_input(tmp_path, channels)
    kelvorn.render(source, tmp_path / f"py-{name}", **kwargs)
    run_command(command, source, tmp_path / f"cmd-{name}", *args)
    assert (tmp_path / f"py-{name}").read_bytes() == (tmp_path / f"cmd-{name}").read_bytes()


def test_render_reports_and_refuses(tmp_path):
    source = pcm24_input(tmp_path, 2)
    report = kelvorn.render(source, tmp_path / "out.wav", program="Echo")
    assert (report["channels"], report["sample_rate"]) == (2, RATE)
    assert report["frames"] == RATE + report["tail_frames"] and report["tail_frames"] > 0
    with pytest.raises(kelvorn.RenderError, match="input file"):
        kelvorn.render(source, source)
    with pytest.raises(FileNotFoundError):
        kelvorn.render(tmp_path / "missing.wav", tmp_path / "x.wav")
    with pytest.raises(kelvorn.RenderError):
        kelvorn.render(source, tmp_path / "x.mp3")
    with pytest.raises(ValueError, match="W1Gain"):
        kelvorn.render(source, tmp_path / "x.wav", W1Gain="40dB")
    (tmp_path / "text.wav").write_text("not audio")
    with pytest.raises(kelvorn.RenderError):
        kelvorn.render(tmp_path / "text.wav", tmp_path / "y.wav")
    assert not (tmp_path / "x.wav").exists() and not (tmp_path / "y.wav").exists()
