# SPDX-License-Identifier: ISC
"""Whether python3-soundfile could stand in for the command's file code:
reads through it, processed with Effect and its tail, against `kelvorn
render`'s float samples; and its writing against the command's files
(float bytes, 16-bit samples without dither). Prints one line per input.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/soundfile_against_command.py build/kelvorn
"""

import os
import subprocess
import sys
import tempfile

import numpy as np
import soundfile

import kelvorn


def main(command):
    rng = np.random.default_rng(3)
    x = (rng.standard_normal((44100, 2)) * 0.2).astype(np.float32)
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        for subtype, ext in [("PCM_16", "wav"), ("PCM_24", "wav"), ("PCM_16", "flac"), ("FLOAT", "wav")]:
            source = f"in-{subtype}.{ext}"
            soundfile.write(source, x, 44100, subtype=subtype)
            render = [command, "render", "-q", source]
            subprocess.run(render + ["float.wav", "--format", "wavfloat", "--program", "Echo"], check=True)
            subprocess.run(render + ["pcm16.wav", "--format", "wav16", "--no-dither", "--program", "Echo"], check=True,
                           stderr=subprocess.DEVNULL)
            expected, _ = soundfile.read("float.wav", dtype="float32", always_2d=True)
            audio, rate = soundfile.read(source, dtype="float32", always_2d=True)
            fx = kelvorn.Effect("Echo")
            y = np.concatenate([fx.process(audio.T, rate), fx.tail(rate)], axis=1).T
            soundfile.write("sf-float.wav", y, rate, subtype="FLOAT")
            soundfile.write("sf-pcm16.wav", y, rate, subtype="PCM_16")
            a, _ = soundfile.read("pcm16.wav", dtype="int16")
            b, _ = soundfile.read("sf-pcm16.wav", dtype="int16")
            print(f"{source}: samples read equal the command's: {y.shape == expected.shape and np.array_equal(y, expected)}; "
                  f"float file bytes equal: {open('sf-float.wav', 'rb').read() == open('float.wav', 'rb').read()}; "
                  f"16-bit samples that differ (no dither): {np.count_nonzero(a != b)} of {a.size}")


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
