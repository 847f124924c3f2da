#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Writes the hand-made seed sessions of fuzz/corpus/ (run from anywhere).

Each byte string follows the session encoding of fuzz/HostSession.cpp: the
kernel level (0 the processor's best, 1 AVX2, 2 SSE2), then per step an action
byte (its value modulo 12 picks the action) and that action's bytes.
"""
import os
import random
import struct

DISPATCH, SET_PARAM, TAME, PROGRAM, MAINS, RATE, READ, PROCESS = 0, 2, 3, 4, 5, 6, 7, 8
# frame-count picks (see Session::frameCount)
LONG = 128  # followed by an index into the long counts
F4096, F8192, F33075, F132300, F132301, F200000 = (bytes([LONG, i]) for i in (0, 2, 3, 7, 8, 9))
F0, F1, F512, FNEG = (bytes([p]) for p in (0, 1, 11, 14))
BEST, AVX2, SSE2 = 0, 1, 2
CLOSE_MARK = ord("C")
SEPARATE, IN_PLACE, RIGHT_ON_LEFT_INPUT = 0, 1, 2
ACCUMULATING, DOUBLE = 90, 93  # the other entries (separate buffers)
SILENCE, NOISE, SINE, IMPULSE, FULL, SQUARE, BURST, DENORMAL, HUGE = range(9)


def process(frames, layout=SEPARATE, left=NOISE, right=NOISE, seed=1):
    return bytes([PROCESS]) + frames + bytes([layout, left, right]) + struct.pack("<I", seed)


def program(n):
    """Program n, any number: a pick of 224 or more, then an edge value read as a 32-bit number."""
    return bytes([PROGRAM, 230, 200]) + struct.pack("<i", n)


def tame(values, mask=2):
    """Nine bytes 0..255; gains are scaled into 0..0.25, pitches forced to unity by mask bit 1."""
    return bytes([TAME, mask] + values)


def param(index, float_pick):
    return bytes([SET_PARAM, 1, index, float_pick])


def value(index, v):
    """Parameter `index` set to v in 0..1 (24 bits of it)."""
    return bytes([SET_PARAM, 1, index, 200]) + struct.pack("<I", int(v * 16777215) << 8)


def silence(blocks):
    return b"".join(process(F4096, left=SILENCE, right=SILENCE, seed=b) for b in range(blocks))


def dispatch(opcode, index_pick=0, value_pick=0, opt_pick=0, extra=b""):
    return bytes([DISPATCH, (opcode + 5) % 106, index_pick, value_pick, opt_pick]) + extra


RESUME = bytes([MAINS, 1])
SUSPEND = bytes([MAINS, 0])

seeds = {
    # a burst of non-finite input, a resume, three seconds of noise, then checked output
    "burst-resume-recover": process(F8192, left=BURST, right=BURST) + SUSPEND + RESUME
    + process(F132300, seed=5) + process(F4096, IN_PLACE, SINE, SINE, 9),
    # wall 2 on with both gain factors at 0.5 and no pitch stage: output must stay finite
    "tame-loop": tame([255, 40, 128, 255, 0, 255, 10, 255, 0]) + process(F200000, left=FULL, right=SQUARE)
    + process(F4096, RIGHT_ON_LEFT_INPUT),
    # every preset, an impulse through each
    "presets": b"".join(program(n) + process(F33075, left=IMPULSE, right=SILENCE, seed=n) for n in range(5))
    + program(15) + program(16) + program(-1),
    # parameters outside 0..1 and non-finite, then processing, then a clean restart
    "wild-parameters": param(2, 9) + param(3, 7) + param(4, 11) + param(6, 8) + param(5, 1)
    + process(F4096) + param(2, 12) + process(F512, IN_PLACE) + tame([200] * 9) + RESUME
    + process(F132300) + process(F512),
    # blocks longer than the work blocks, zero and negative counts
    "odd-blocks": process(F132301) + process(F200000, IN_PLACE) + process(F0) + process(FNEG)
    + process(F1, RIGHT_ON_LEFT_INPUT),
    # sample rate and block size edges around processing
    "rates": bytes([RATE, 1, 9]) + bytes([RATE, 1, 11]) + bytes([RATE, 0, 13]) + bytes([RATE, 1, 0])
    + process(F4096) + b"".join(dispatch(7, i + 1) for i in range(9)) + bytes([READ, 1]),
    # the host answers that it can do what the plug-in asks and gives a time record, then a resume;
    # the accumulating and the double-precision entry
    "host-answers": bytes([READ, 0, 37, 1, READ, 0, 7, 1]) + RESUME + process(F512, ACCUMULATING)
    + process(F512, DOUBLE) + process(F512, IN_PLACE),
    # sound that has died away stays away: a longer delay, wall 2 switched on
    # again, a pitch stage used again, each after the output has gone silent
    "silence-longer-delay": value(2, 0.2) + process(F33075) + process(F33075, seed=2) + silence(20)
    + value(2, 0.7) + silence(12) + value(2, 1.0) + silence(5),
    "silence-wall2-again": program(3) + process(F33075) + process(F33075, seed=2) + value(5, 0.0)
    + silence(25) + value(5, 1.0) + silence(15),
    "silence-pitch-again": value(2, 0.1) + value(4, 0.6) + process(F8192) + value(4, 1 / 3) + silence(12)
    + value(4, 0.6) + silence(2),
}
# every opcode once, in two halves (a session has at most 96 steps)
opcodes = [op for op in range(-5, 101) if op != 1]
seeds["opcodes-low"] = b"".join(dispatch(op, 1, 1, 1, b"\x10" * 8) for op in opcodes[:53])
seeds["opcodes-high"] = b"".join(dispatch(op, 2, 250, 9, b"\x20" * 8) for op in opcodes[53:])
seeds["close-last"] = process(F512) + dispatch(1, extra=bytes([CLOSE_MARK]))
seeds = {name: bytes([BEST]) + data for name, data in seeds.items()}
# both pitch stages at work at each lower kernel level
for name, level in (("pitch-avx2", AVX2), ("pitch-sse2", SSE2)):
    seeds[name] = bytes([level]) + tame([255, 100, 60, 100, 0, 255, 60, 100, 255], mask=0) \
        + process(F8192, left=SINE, right=NOISE) + process(F4096, IN_PLACE) + process(F8192, left=IMPULSE)
# long sessions of random steps at each level, for the fuzzer to start from
for level in (BEST, AVX2, SSE2):
    draw = random.Random(level)
    seeds[f"random-steps-{level}"] = bytes([level]) + bytes(draw.randrange(256) for _ in range(12000))

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
os.makedirs(out, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
