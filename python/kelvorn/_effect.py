# SPDX-License-Identifier: ISC
"""Effect: the two-walls effect on numpy arrays."""

import numpy as np

from . import _kelvorn
from ._settings import NUM_PROGRAMS, PARAMETERS, PROGRAMS, depends_on_rate, normalized, parameter_index, program_number

# The rate a time setting ("250ms") is checked at before any is known.
_CHECK_RATE = 44100.0
# A call without automation passes these: it allocates nothing but its output.
_NO_AUTOMATION = (np.empty(0, np.int64), np.empty(0, np.int32), np.empty(0, np.float32))
for _column in _NO_AUTOMATION:
    _column.flags.writeable = False


class Effect:
    """The effect with its parameters (PARAMETERS) and programs (PROGRAMS are the named ones).

    Parameters are read and set by name in the LV2 plug-in's units: InMix,
    W1Gain and W2Gain as gain factors (1 is unchanged), W1Delay and W2Delay
    in frames, W1Pitch and W2Pitch as pitch factors (0.5 to 2), W2Enable 0 or
    1 and Angle 0 to 1. A text with a unit is read as `kelvorn render --set`
    reads it ("250ms", "-6dB", "7st", "on"); a time is turned into frames at
    the rate of each process() call.

    One thread at a time may use an Effect; processing releases Python's
    lock, so threads with an Effect each run in parallel.
    """

    parameters = PARAMETERS
    programs = PROGRAMS

    def __init__(self, program=0, sample_rate=None, **parameters):
        """sample_rate: the rate times are checked and shown at until the
        first call (otherwise 44100); each call then brings its own."""
        self._core = _kelvorn.Core()
        self._timed = {}  # index -> a time setting, turned into frames at each call's rate
        self._rate = None if sample_rate is None else self._checked_rate(sample_rate)  # the last call's rate
        self.program = program
        self.set(**parameters)

    def __reduce__(self):
        raise TypeError("an Effect holds sound and is not pickled: send its program and settings "
                        "(e.g. Effect.values()) and build an Effect where it runs")

    # ---- programs and parameters ----
    @property
    def program(self):
        """The current program's number; set a number (0..15) or a name."""
        return self._core.get_program()

    @program.setter
    def program(self, program):
        self._core.set_program(program_number(program, self.program_names()))
        self._timed.clear()

    def program_names(self):
        """The names of all programs, the named ones first."""
        return [self._core.program_name(p) for p in range(NUM_PROGRAMS)]

    def set(self, **values):
        """Sets parameters by name; all are checked before any changes."""
        rate = self._rate or _CHECK_RATE
        checked = [(parameter_index(name), value) for name, value in values.items()]
        converted = [(i, value, normalized(i, value, rate)) for i, value in checked]
        for i, value, norm in converted:
            self._core.set_parameter(i, norm)
            if depends_on_rate(value):
                self._timed[i] = value
            else:
                self._timed.pop(i, None)

    def __setitem__(self, name, value):
        self.set(**{name: value})

    def __getitem__(self, name):
        i = parameter_index(name)
        return _kelvorn.display_value(i, self._core.get_parameter(i))

    def values(self):
        """Every parameter's value in its LV2 unit, by name."""
        return {name: self[name] for name in PARAMETERS}

    def normalized(self, name):
        """A parameter's value as the VST 2.4 module holds it (0..1)."""
        return self._core.get_parameter(parameter_index(name))

    def set_normalized(self, **values):
        """Sets parameters by name to normalized values, as a VST 2.4 host does."""
        checked = []
        for name, value in values.items():
            i = parameter_index(name)
            if not 0.0 <= float(value) <= 1.0:
                raise ValueError(f"{PARAMETERS[i]}: normalized values are 0 to 1, got {value!r}")
            checked.append((i, float(value)))
        for i, value in checked:
            self._core.set_parameter(i, value)
            self._timed.pop(i, None)

    def text(self, name, sample_rate=None):
        """The VST 2.4 module's text of a parameter's value ("-6.02", "689.06",
        "On"); delays in ms at sample_rate (default: the last call's, else 44100)."""
        rate = float(sample_rate or self._rate or _CHECK_RATE)
        return self._core.value_text(parameter_index(name), rate)

    def texts(self, sample_rate=None):
        """Every parameter's text, by name."""
        return {name: self.text(name, sample_rate) for name in PARAMETERS}

    # ---- processing ----
    def reset(self):
        """Forgets all sound held (delay lines, pitch stages); values stay."""
        self._core.reset()

    def process(self, audio, sample_rate, reset=True, automation=None):
        """Processes audio shaped (channels, frames) with 1 or 2 channels, or
        (frames,) for mono (fed to both walls' inputs, as the command feeds a
        mono file), float32 or float64. Returns stereo audio shaped
        (2, frames) of the same type.

        reset=True starts from silence; reset=False goes on from the previous
        call, so a long stream can be processed in chunks with the same result.

        automation maps parameter names to (frame, value) pairs, frames counted
        from this call's first frame (0..frames): the value takes effect at
        that frame, exactly as a host that splits its block there.
        """
        rate = self._checked_rate(sample_rate)
        columns = self._automation(automation, np.shape(audio)[-1] if np.ndim(audio) else 0, rate) \
            if automation else _NO_AUTOMATION
        if self._timed:
            self._apply_timed(rate)
        out = self._core.process(audio, rate, bool(reset), *columns)
        self._rate = rate
        if automation:
            for i in set(columns[1].tolist()):
                self._timed.pop(i, None)
        return out

    def tail(self, sample_rate, seconds=None):
        """What the effect still holds, rung out with silent input: until the
        output stays below -90 dBFS as long as `kelvorn render` waits (3 s, or
        the two delays if longer; at most 30 s, faded over its last 10 ms), or
        exactly `seconds`. Returns float32 shaped (2, frames)."""
        rate = self._checked_rate(sample_rate)
        self._apply_timed(rate)
        self._rate = rate
        return self._core.tail(rate, None if seconds is None else float(seconds))

    def _checked_rate(self, sample_rate):
        try:
            rate = float(sample_rate)
        except (TypeError, ValueError):
            raise TypeError(f"sample_rate must be a number, got {sample_rate!r}") from None
        if not 0 < rate <= 768000:
            raise ValueError(f"sample_rate must be a number of frames per second above 0 and up to 768000, "
                             f"got {sample_rate!r}")
        return rate

    def _apply_timed(self, rate):
        for i, value in self._timed.items():
            self._core.set_parameter(i, normalized(i, value, rate))

    def _automation(self, automation, frames, rate):
        all_frames, all_indices, all_values = [], [], []
        for name, points in automation.items():
            i = parameter_index(name)
            pairs = list(points)
            at = np.array([p[0] for p in pairs], dtype=np.float64) if pairs else np.empty(0)
            if at.size and (not np.all(np.isfinite(at)) or np.any(at != np.floor(at))):
                raise ValueError(f"automation of {PARAMETERS[i]}: frames must be whole numbers")
            if at.size and (at.min() < 0 or at.max() > frames):
                raise ValueError(f"automation of {PARAMETERS[i]}: frames must be within 0..{frames}")
            all_frames.append(at.astype(np.int64))
            all_indices.append(np.full(len(pairs), i, np.int32))
            all_values.append(np.array([normalized(i, p[1], rate) for p in pairs], dtype=np.float32))
        at = np.concatenate(all_frames)
        order = np.argsort(at, kind="stable")
        return at[order], np.concatenate(all_indices)[order], np.concatenate(all_values)[order]
