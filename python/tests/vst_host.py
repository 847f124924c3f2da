# SPDX-License-Identifier: ISC
"""A VST 2.4 host in ctypes, just enough to play a session against the
module: open, rate and block size, mains on (which resets the effect),
programs, parameters between blocks, replacing processing."""

import ctypes

import numpy as np

_CALLBACK = ctypes.CFUNCTYPE(ctypes.c_ssize_t, ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_ssize_t,
                             ctypes.c_void_p, ctypes.c_float)
_DISPATCHER = _CALLBACK
_PROCESS = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(ctypes.POINTER(ctypes.c_float)),
                            ctypes.POINTER(ctypes.POINTER(ctypes.c_float)), ctypes.c_int32)
_SET_PARAMETER = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32, ctypes.c_float)
_GET_PARAMETER = ctypes.CFUNCTYPE(ctypes.c_float, ctypes.c_void_p, ctypes.c_int32)


class _Record(ctypes.Structure):
    _fields_ = [("magic", ctypes.c_int32), ("dispatcher", _DISPATCHER), ("process", ctypes.c_void_p),
                ("setParameter", _SET_PARAMETER), ("getParameter", _GET_PARAMETER), ("numPrograms", ctypes.c_int32),
                ("numParams", ctypes.c_int32), ("numInputs", ctypes.c_int32), ("numOutputs", ctypes.c_int32),
                ("flags", ctypes.c_int32), ("resvd1", ctypes.c_ssize_t), ("resvd2", ctypes.c_ssize_t),
                ("initialDelay", ctypes.c_int32), ("realQualities", ctypes.c_int32), ("offQualities", ctypes.c_int32),
                ("ioRatio", ctypes.c_float), ("object", ctypes.c_void_p), ("user", ctypes.c_void_p),
                ("uniqueID", ctypes.c_int32), ("version", ctypes.c_int32), ("processReplacing", _PROCESS),
                ("processDoubleReplacing", ctypes.c_void_p), ("future", ctypes.c_char * 56)]


_OPEN, _CLOSE, _SET_PROGRAM, _SET_SAMPLE_RATE, _SET_BLOCK_SIZE, _MAINS_CHANGED = 0, 1, 2, 10, 11, 12
_MASTER_VERSION = 1


@_CALLBACK
def _host_callback(effect, opcode, index, value, ptr, opt):
    return 2400 if opcode == _MASTER_VERSION else 0


class VstEffect:
    """One instance of the module, switched on at `rate`."""

    def __init__(self, path, rate, block=4096):
        self._library = ctypes.CDLL(path)
        main = self._library.VSTPluginMain
        main.restype = ctypes.POINTER(_Record)
        main.argtypes = [_CALLBACK]
        self._pointer = main(_host_callback)
        self._record = self._pointer.contents
        self._dispatch(_OPEN)
        self._dispatch(_SET_SAMPLE_RATE, opt=rate)
        self._dispatch(_SET_BLOCK_SIZE, value=block)
        self._dispatch(_MAINS_CHANGED, value=1)

    def _dispatch(self, opcode, index=0, value=0, opt=0.0):
        return self._record.dispatcher(ctypes.cast(self._pointer, ctypes.c_void_p), opcode, index, value, None, opt)

    def close(self):
        self._dispatch(_MAINS_CHANGED, value=0)
        self._dispatch(_CLOSE)

    def set_program(self, program):
        self._dispatch(_SET_PROGRAM, value=program)

    def set_parameter(self, index, value):
        self._record.setParameter(ctypes.cast(self._pointer, ctypes.c_void_p), index, value)

    def process(self, left, right):
        """One block of float32 input; returns (2, frames) float32."""
        left = np.ascontiguousarray(left, np.float32)
        right = np.ascontiguousarray(right, np.float32)
        out = np.zeros((2, left.size), np.float32)
        pointer = ctypes.POINTER(ctypes.c_float)
        inputs = (pointer * 2)(left.ctypes.data_as(pointer), right.ctypes.data_as(pointer))
        outputs = (pointer * 2)(out[0].ctypes.data_as(pointer), out[1].ctypes.data_as(pointer))
        self._record.processReplacing(ctypes.cast(self._pointer, ctypes.c_void_p), inputs, outputs, left.size)
        return out
