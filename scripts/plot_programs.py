# SPDX-License-Identifier: ISC
"""Pictures of the effect's named programs from kelvorn's renders.

  plot_programs.py impulse FILE            writes a stereo impulse (left only) at 44.1 kHz
  plot_programs.py plot WORK OUT NAME...   plots WORK/impulse-N.wav and WORK/demo-N.wav
                                           into OUT/program-N.png, one per NAME

Amplitudes are drawn in dB (so the later, quieter reflections show), with
exact silence drawn at the floor rather than left blank; left and right
share their axes; every picture spans the same time, the longest render's,
so the programs compare at a glance.
"""
import struct
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib import mlab  # noqa: E402

RATE = 44100
FLOOR_DB = -120.0  # exact silence is drawn here
TOP_DB = 0.0
SPECTRUM_FLOOR_DB = -140.0
SPECTRUM_TOP_DB = -20.0


def write_impulse(path):
    frames = RATE // 10
    samples = np.zeros((frames, 2), dtype="<i2")
    samples[0, 0] = 16384  # half of full scale, left channel only
    data = samples.tobytes()
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, RATE, RATE * 4, 4, 16)
    header += b"data" + struct.pack("<I", len(data))
    with open(path, "wb") as f:
        f.write(header + data)


def read_float_wav(path):
    """Reads the 32-bit float stereo WAV files kelvorn writes."""
    with open(path, "rb") as f:
        blob = f.read()
    pos, rate, channels = 12, RATE, 2
    while pos + 8 <= len(blob):
        tag, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        body = blob[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt, channels, rate = struct.unpack("<HHI", body[:8])
            if fmt not in (3, 0xFFFE):
                raise SystemExit(f"{path}: expected float samples")
        elif tag == b"data":
            return rate, np.frombuffer(body, dtype="<f4").reshape(-1, channels)
        pos += 8 + size + (size & 1)
    raise SystemExit(f"{path}: no data chunk")


def decibels(x, floor):
    """20 log10 |x|, with silence (and anything quieter) at the floor."""
    with np.errstate(divide="ignore"):
        return np.maximum(20.0 * np.log10(np.abs(x)), floor)


def padded(samples, frames):
    """The samples followed by silence up to `frames`: a shorter render is silent after its end."""
    out = np.zeros((frames, samples.shape[1]), dtype=samples.dtype)
    out[: len(samples)] = samples
    return out


def plot(work, out, names):
    impulses = [read_float_wav(f"{work}/impulse-{p}.wav") for p in range(len(names))]
    demos = [read_float_wav(f"{work}/demo-{p}.wav") for p in range(len(names))]
    rate = impulses[0][0]
    ir_frames = max(len(ir) for _, ir in impulses)
    demo_frames = max(len(d) for _, d in demos)
    for program, name in enumerate(names):
        ir = padded(impulses[program][1], ir_frames)
        demo = padded(demos[program][1], demo_frames)
        fig = plt.figure(figsize=(10, 8), constrained_layout=True)
        grid = fig.add_gridspec(3, 2, height_ratios=[1, 1, 1.6], width_ratios=[40, 1])
        t = np.arange(ir_frames) / rate
        top = None
        for row, (channel, colour) in enumerate((("left", "tab:blue"), ("right", "tab:red"))):
            ax = fig.add_subplot(grid[row, 0], sharex=top, sharey=top)
            top = top or ax
            ax.plot(t, decibels(ir[:, row], FLOOR_DB), color=colour, linewidth=0.8)
            ax.set_ylabel(f"{channel} output (dBFS)")
            ax.grid(alpha=0.3)
            ax.set_ylim(FLOOR_DB - 3, TOP_DB + 3)
            ax.set_xlim(-0.01 * t[-1], t[-1])  # keeps the dry impulse at 0 in view
        top.set_title(f'Program {program} "{name}": response to a left impulse of 0.5 (-6 dBFS); '
                      f"silence drawn at {FLOOR_DB:.0f} dBFS")
        ax.set_xlabel("time (s)")

        spectrogram = fig.add_subplot(grid[2, 0])
        mono = demo.mean(axis=1).astype(np.float64)
        power, freqs, times = mlab.specgram(mono, NFFT=2048, Fs=rate, noverlap=1536, mode="psd")
        with np.errstate(divide="ignore"):
            level = np.maximum(10.0 * np.log10(power), SPECTRUM_FLOOR_DB)
        step = times[1] - times[0] if len(times) > 1 else 2048 / rate
        image = spectrogram.imshow(level, origin="lower", aspect="auto", cmap="magma",
                                   vmin=SPECTRUM_FLOOR_DB, vmax=SPECTRUM_TOP_DB,
                                   extent=(times[0] - step / 2, times[-1] + step / 2, freqs[0], freqs[-1]))
        spectrogram.set_ylim(0, 6000)
        spectrogram.set_xlim(0, demo_frames / rate)
        spectrogram.set_ylabel("frequency (Hz)")
        spectrogram.set_xlabel("time (s)")
        spectrogram.set_title("the demo signal through it: spectrogram of (left + right) / 2")
        bar = fig.colorbar(image, cax=fig.add_subplot(grid[2, 1]))
        bar.set_label(f"power (dB/Hz; silence at {SPECTRUM_FLOOR_DB:.0f})")
        fig.savefig(f"{out}/program-{program}.png", dpi=80)
        plt.close(fig)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "impulse":
        write_impulse(sys.argv[2])
    elif len(sys.argv) >= 4 and sys.argv[1] == "plot":
        plot(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        raise SystemExit(__doc__)
