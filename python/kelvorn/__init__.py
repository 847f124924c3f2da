# SPDX-License-Identifier: ISC
"""Kelvorn, the two-walls reflection effect, for numpy arrays and audio files.

    import kelvorn
    fx = kelvorn.Effect("Echo", W1Delay="250ms")
    wet = fx.process(audio, 48000)       # (2, frames), equal to the VST 2.4 module's output
    kelvorn.render("in.wav", "out.wav", program="3D Reverb")
"""

from ._effect import Effect
from ._kelvorn import RenderError
from ._kelvorn import version as __version__
from ._render import render
from ._settings import PARAMETERS, PROGRAMS

__all__ = ["Effect", "render", "RenderError", "PARAMETERS", "PROGRAMS", "__version__"]
