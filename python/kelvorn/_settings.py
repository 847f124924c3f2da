# SPDX-License-Identifier: ISC
"""Parameter and program names, and settings as normalized values."""

import numbers

from . import _kelvorn

PARAMETERS = tuple(_kelvorn.parameter_names())
PROGRAMS = tuple(_kelvorn.program_names())
NUM_PROGRAMS = _kelvorn.program_count


def parameter_index(name):
    """The index of a parameter named as the plug-ins name it (any case)."""
    if isinstance(name, str):
        for i, known in enumerate(PARAMETERS):
            if known == name or known.lower() == name.lower():
                return i
    raise KeyError(f"no parameter {name!r}; the parameters are {', '.join(PARAMETERS)}")


def program_number(program, names):
    """A program number (0..15) from a number, a string of digits or a name
    (exact first, then in any case), as `kelvorn render --program` reads it."""
    if isinstance(program, numbers.Integral) and not isinstance(program, bool):
        number = int(program)
    elif isinstance(program, str) and program.isdigit():
        number = int(program)
    elif isinstance(program, str):
        for i, name in enumerate(names):
            if name == program:
                return i
        for i, name in enumerate(names):
            if name.lower() == program.lower():
                return i
        raise KeyError(f"no program named {program!r}; the named programs are {', '.join(PROGRAMS)}")
    else:
        raise TypeError(f"a program is a number or a name, not {type(program).__name__}")
    if not 0 <= number < NUM_PROGRAMS:
        raise ValueError(f"program {number} does not exist: the programs are 0 to {NUM_PROGRAMS - 1}")
    return number


def normalized(index, value, sample_rate):
    """The normalized value of a setting: a number in the parameter's LV2
    unit, or a text with a unit as `kelvorn render --set` reads it."""
    if isinstance(value, str):
        return _kelvorn.setting_from_text(index, value, sample_rate)
    if isinstance(value, numbers.Real):
        return _kelvorn.setting_from_number(index, float(value))
    raise TypeError(f"{PARAMETERS[index]} takes a number or a text with a unit, not {type(value).__name__}")


def depends_on_rate(value):
    """Whether a setting means a time, which turns into frames at a rate."""
    return isinstance(value, str) and _kelvorn.text_depends_on_rate(value)
