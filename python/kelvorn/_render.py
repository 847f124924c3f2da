# SPDX-License-Identifier: ISC
"""render(): one file through a fresh effect, as `kelvorn render` does it."""

import numbers
import os

from . import _kelvorn
from ._settings import NUM_PROGRAMS, parameter_index, program_number

_PROGRAM_NAMES = None


def _program_names():
    global _PROGRAM_NAMES
    if _PROGRAM_NAMES is None:
        core = _kelvorn.Core()
        _PROGRAM_NAMES = [core.program_name(p) for p in range(NUM_PROGRAMS)]
    return _PROGRAM_NAMES


def render(in_path, out_path, program=None, format=None, tail=None, dither=True, gain=0.0, norm=None, **parameters):
    """Renders the audio file in_path through a fresh effect into out_path,
    with the rules and the code of `kelvorn render`, so both give the same
    file: libsndfile reads it (mono feeds both inputs), the output format
    follows out_path's extension (.wav, .flac, .aif, .ogg) holding the
    input's sample type, or format (the command's --format names, e.g.
    "wav16", "wavfloat"); program first, then the parameters (numbers in the
    LV2 units as for Effect, or texts such as "500ms", "-6dB" at the file's
    rate); the tail rings out until quiet, or for `tail` seconds; gain in dB
    on the output, or norm: the peak in dBFS (rendered twice, as --norm does,
    integer outputs keeping two steps of room); outputs of fewer than 24 bits get the command's TPDF
    dither unless dither=False. The output appears only when complete.

    Returns a dict: channels, sample_rate, frames, tail_frames, peak,
    clipped_samples, format, warnings. Raises FileNotFoundError, ValueError
    for a setting, RenderError for what the command reports as a failed job.
    """
    in_path, out_path = os.fspath(in_path), os.fspath(out_path)
    if not os.path.exists(in_path):
        raise FileNotFoundError(f"no input file {in_path!r}")
    options = _kelvorn.FileRenderOptions()
    if program is not None:
        options.program = program_number(program, _program_names())
    options.settings = [_kelvorn.FileSetting(parameter_index(name), _plain(name, value)) for name, value in parameters.items()]
    options.format = format
    options.tail_seconds = None if tail is None else float(tail)
    if tail is not None and not (0.0 <= options.tail_seconds <= 3600.0):
        raise ValueError(f"tail must be 0 to 3600 seconds, got {tail!r}")
    options.dither = bool(dither)
    options.gain_db = float(gain)
    if norm is not None:
        if gain:
            raise ValueError("give gain or norm, not both")
        options.norm_db = float(norm)
    return _kelvorn.render_file(in_path, out_path, options)


def _plain(name, value):
    if isinstance(value, str):
        return value
    if isinstance(value, numbers.Real):
        return float(value)
    raise TypeError(f"{name} takes a number or a text with a unit, not {type(value).__name__}")


__all__ = ["render"]
