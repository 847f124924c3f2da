// SPDX-License-Identifier: ISC
// kelvorn._kelvorn: the effect for Python. The arrays are checked here
// (with Python's lock held, so a refusal raises before anything changes);
// processing and the tail then run without the lock. One thread at a time
// per effect: a second caller gets an exception, never a shared instance.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ArrayEffect.h"
#include "DisplayUnits.h"
#include "FileRender.h"
#include "HostError.h"
#include "KelvornVersion.h"
#include "KelvornParameters.h"
#include "ParameterTable.h"
#include "ProgramTable.h"
#include "SettingValue.h"
#include "TailRule.h"

namespace py = pybind11;

namespace {

// An effect and the guard that keeps a second thread out of it.
struct GuardedEffect {
    // The effect that every binding reaches through g.effect. Only the reset, process and tail
    // bindings claim the mutex first; the parameter and program bindings call the core directly.
    ArrayEffect effect;
    // Never waited on, only tried, so it shows whether another thread is inside process, tail or
    // reset right now.
    std::mutex busy;

    // Returns the held lock so the caller keeps the effect until its own scope ends. A second
    // thread finds the mutex taken and gets a RuntimeError at once instead of blocking.
    std::unique_lock<std::mutex> claim() {
        std::unique_lock<std::mutex> lock(busy, std::try_to_lock);
        if (!lock.owns_lock())
            throw std::runtime_error("this Effect is processing in another thread; give each thread its own Effect");
        return lock;
    }
};

// Returns the index unchanged so it can be used inline in a call. An index outside 0..kNumParams-1
// raises IndexError in Python.
int parameterIndex(int index) {
    if (!kelvorn::isParameterIndex(index))
        throw py::index_error("parameter index " + std::to_string(index) + " is not 0.." + std::to_string(kelvorn::kNumParams - 1));
    return index;
}

// The highest rate taken: the delays are in frames whatever the rate, but
// times ("500ms") and the tail's length follow it, and a tail at an absurd
// rate would fill the memory.
constexpr double kMaxRate = 768000.0;
// The longest fixed tail, in frames (800 MB of stereo floats).
constexpr double kMaxTailFrames = 1e8;

// The test is negated so that NaN, which fails every comparison, is refused along with 0, negative
// rates and rates above kMaxRate.
void checkRate(double rate) {
    if (!(rate > 0.0 && rate <= kMaxRate))
        throw py::value_error("sample_rate must be a number of frames per second above 0 and up to 768000, got " +
                              py::repr(py::float_(rate)).cast<std::string>());
}

// Prints the shape as Python prints the tuple, e.g. "(512,)" for a 1-D array and "(512, 2)" for a
// 2-D one, so the message matches what the caller sees.
std::string shapeText(const py::array& a) {
    std::string text = "(";
    for (py::ssize_t d = 0; d < a.ndim(); ++d) text += (d ? ", " : "") + std::to_string(a.shape(d));
    return text + (a.ndim() == 1 ? ",)" : ")");
}

// Builds a view without copying. numpy gives strides in bytes, so each is divided by the sample
// size: a float32 array of shape (frames, 2), transposed, has byte strides (4, 8), giving
// channelStride 1 and frameStride 2.
template <typename Sample>
PlanarAudio<Sample> planarView(const py::array& audio) {
    PlanarAudio<Sample> view;
    view.data = static_cast<const Sample*>(audio.data());
    const auto item = static_cast<py::ssize_t>(sizeof(Sample));
    for (py::ssize_t d = 0; d < audio.ndim(); ++d)
        if (audio.strides(d) % item != 0) throw py::value_error("audio's strides are not whole samples; pass a copy");
    // A 1-D array is one channel. channelStride keeps its default 0, which only ever gets
    // multiplied by channel 0.
    if (audio.ndim() == 1) {
        view.channels = 1;
        view.frames = audio.shape(0);
        view.frameStride = audio.strides(0) / item;
    } else {
        // process runs checkShape before this, so shape(0) is already 1 or 2 here and the cast to
        // int loses nothing.
        view.channels = static_cast<int>(audio.shape(0));
        view.frames = audio.shape(1);
        view.channelStride = audio.strides(0) / item;
        view.frameStride = audio.strides(1) / item;
    }
    return view;
}

// Accepts (frames,), (1, frames) and (2, frames), with zero frames allowed. For anything else it
// raises, adding a hint when the layout looks transposed, e.g. shape (44100, 2) gets "frames
// first? pass audio.T".
void checkShape(const py::array& audio) {
    const bool mono = audio.ndim() == 1;
    const bool planar = audio.ndim() == 2 && (audio.shape(0) == 1 || audio.shape(0) == 2);
    if (mono || planar) return;
    std::string hint;
    if (audio.ndim() == 2 && (audio.shape(1) == 1 || audio.shape(1) == 2)) hint = " (frames first? pass audio.T)";
    throw py::value_error("audio must be shaped (channels, frames) with 1 or 2 channels, or (frames,) for mono; got " +
                          shapeText(audio) + hint);
}

using FrameColumn = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;
using IndexColumn = py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>;
using ValueColumn = py::array_t<float, py::array::c_style | py::array::forcecast>;

// The spans point into the three arrays' buffers, so the events are valid only while the caller
// keeps those arrays alive. Because of c_style and forcecast, pybind11 may already have turned the
// arguments into contiguous arrays of the named types.
ParameterEvents checkedEvents(const FrameColumn& frames, const IndexColumn& indices, const ValueColumn& values,
                              std::int64_t length) {
    const auto n = static_cast<std::size_t>(frames.size());
    if (frames.ndim() != 1 || indices.ndim() != 1 || values.ndim() != 1 || static_cast<std::size_t>(indices.size()) != n ||
        static_cast<std::size_t>(values.size()) != n)
        throw py::value_error("automation columns must be one-dimensional and of equal length");
    ParameterEvents events{{frames.data(), n}, {indices.data(), n}, {values.data(), n}};
    // Starting previous at 0 makes a negative first frame fail the same test as an unsorted one.
    // Equal frames pass, so several changes may share one frame.
    std::int64_t previous = 0;
    for (std::size_t k = 0; k < n; ++k) {
        // This check runs before the effect is claimed or touched, so a bad index raises while
        // nothing has changed.
        parameterIndex(events.indices[k]);
        // A frame equal to length is accepted. Anything past the end, or earlier than the previous
        // frame, is refused.
        if (events.frames[k] < previous || events.frames[k] > length)
            throw py::value_error("automation frames must be sorted and within 0.." + std::to_string(length) + ", got " +
                                  std::to_string(events.frames[k]));
        previous = events.frames[k];
    }
    return events;
}

// The view, the checked events and the output array are made while Python's lock is held. Then the
// effect is claimed, and only the finiteness scan and the processing run unlocked. The ValueError
// comes after the lock is retaken at the block's end, since raising needs it.
template <typename Sample>
py::array processAs(GuardedEffect& guarded, const py::array& audio, bool reset, const FrameColumn& frames,
                    const IndexColumn& indices, const ValueColumn& values) {
    const PlanarAudio<Sample> in = planarView<Sample>(audio);
    const ParameterEvents changes = checkedEvents(frames, indices, values, in.frames);
    // The output is always two rows, even for mono input, because the effect writes stereo.
    py::array_t<Sample> out({py::ssize_t{2}, static_cast<py::ssize_t>(in.frames)});
    Sample* target = out.mutable_data();
    // Claimed while Python's lock is still held, so a busy effect is reported as an exception in
    // this thread. A new output array that goes unused is simply dropped.
    auto lock = guarded.claim();
    bool finite = true;
    {
        py::gil_scoped_release unlocked;
        // Reads every sample, so it runs unlocked. When it fails, neither reset nor process runs,
        // and the effect's state stays as it was.
        finite = in.allFinite();
        if (finite) {
            if (reset) guarded.effect.core().reset();
            guarded.effect.process(in, target, changes);
        }
    }
    if (!finite) throw py::value_error("audio holds NaN or infinite samples (or doubles beyond the float range); nothing was processed");
    return out;
}

// Takes a plain object, so anything that is not already a numpy array, such as a list, is refused
// with a TypeError naming its type.
py::array process(GuardedEffect& guarded, const py::object& object, double rate, bool reset, const FrameColumn& frames,
                  const IndexColumn& indices, const ValueColumn& values) {
    if (!py::isinstance<py::array>(object))
        throw py::type_error("audio must be a numpy array of float32 or float64, got " +
                             py::str(py::type::of(object)).cast<std::string>());
    // Treats the same object as a py::array without converting or copying it.
    const py::array audio = py::reinterpret_borrow<py::array>(object);
    checkRate(rate);
    checkShape(audio);
    // moving controls ramp and glide over the same times at every rate
    guarded.effect.core().setSampleRate(static_cast<float>(rate));
    // The dtype must match exactly. float16 or integer arrays fall through to the TypeError below
    // instead of being converted.
    if (audio.dtype().is(py::dtype::of<float>())) return processAs<float>(guarded, audio, reset, frames, indices, values);
    if (audio.dtype().is(py::dtype::of<double>())) return processAs<double>(guarded, audio, reset, frames, indices, values);
    throw py::type_error("audio must be float32 or float64, got " + py::str(audio.dtype()).cast<std::string>());
}

// Arguments are checked before the claim. A seconds of None becomes -1 for ArrayEffect::tail,
// meaning until quiet.
py::array_t<float> tail(GuardedEffect& guarded, double rate, std::optional<double> seconds) {
    checkRate(rate);
    if (seconds && !(std::isfinite(*seconds) && *seconds >= 0.0))
        throw py::value_error("seconds must be a number of 0 or more");
    // For example, at 48000 Hz the cap allows about 2083 seconds.
    if (seconds && *seconds * rate > kMaxTailFrames)
        throw py::value_error("a tail of more than 10^8 frames is refused (it would take 800 MB)");
    auto lock = guarded.claim();
    // The rate is set under the claim, so it cannot change while another thread is processing.
    guarded.effect.core().setSampleRate(static_cast<float>(rate));
    std::vector<float> frames;
    {
        py::gil_scoped_release unlocked;
        frames = guarded.effect.tail(rate, seconds.value_or(-1.0));
    }
    // The interleaved result is split into a (2, n) array: frame i's left sample goes to o[i] and
    // its right sample to o[n + i].
    const auto n = static_cast<py::ssize_t>(frames.size() / 2);
    py::array_t<float> out({py::ssize_t{2}, n});
    float* o = out.mutable_data();
    for (py::ssize_t i = 0; i < n; ++i) {
        o[i] = frames[2 * i];
        o[n + i] = frames[2 * i + 1];
    }
    return out;
}

// Claims no effect, because renderAudioFile builds its own effect per call. Only Python's lock is
// released around it, and its exceptions surface once the lock is back, for the translators
// registered below.
py::dict renderFile(const std::string& input, const std::string& output, const FileRenderOptions& options) {
    FileRenderResult r;
    {
        py::gil_scoped_release unlocked;
        r = renderAudioFile(input, output, options);
    }
    py::dict d;
    d["channels"] = r.channels;
    d["sample_rate"] = r.sampleRate;
    d["frames"] = r.frames;
    d["tail_frames"] = r.tailFrames;
    d["peak"] = r.peak;
    d["clipped_samples"] = r.clippedSamples;
    d["format"] = r.format;
    d["warnings"] = r.warnings;
    return d;
}

}  // namespace

PYBIND11_MODULE(_kelvorn, m) {
    m.doc() = "Kelvorn's effect core (use the kelvorn package, not this module)";
    m.attr("version") = KELVORN_VERSION;
    m.attr("program_count") = kelvorn::kNumPrograms;
    // HostError reaches Python as kelvorn._kelvorn.RenderError, a subclass of RuntimeError.
    py::register_exception<HostError>(m, "RenderError", PyExc_RuntimeError);
    // Handles only std::invalid_argument, the type SettingValue throws, and turns it into
    // ValueError. Any other exception escapes this handler and goes on to the other translators.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const std::invalid_argument& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        }
    });

    // A str value is kept as text, to be read later at the file's rate. Any other value must
    // convert to a float, or the cast raises.
    py::class_<FileSetting>(m, "FileSetting")
        .def(py::init([](int index, const py::object& value) {
            FileSetting s;
            s.index = parameterIndex(index);
            if (py::isinstance<py::str>(value)) s.isText = true, s.text = value.cast<std::string>();
            else s.number = value.cast<double>();
            return s;
        }));

    py::class_<FileRenderOptions>(m, "FileRenderOptions")
        .def(py::init<>())
        .def_readwrite("program", &FileRenderOptions::program)
        .def_readwrite("settings", &FileRenderOptions::settings)
        .def_readwrite("format", &FileRenderOptions::format)
        .def_readwrite("tail_seconds", &FileRenderOptions::tailSeconds)
        .def_readwrite("dither", &FileRenderOptions::dither)
        .def_readwrite("gain_db", &FileRenderOptions::gainDb)
        .def_readwrite("norm_db", &FileRenderOptions::normDb);

    // Exposed as Core. Each instance owns one effect and its busy mutex.
    py::class_<GuardedEffect>(m, "Core")
        .def(py::init<>())
        .def("set_parameter", [](GuardedEffect& g, int i, float v) { g.effect.core().setParameter(parameterIndex(i), v); })
        .def("get_parameter", [](GuardedEffect& g, int i) { return g.effect.core().getParameter(parameterIndex(i)); })
        .def("set_program", [](GuardedEffect& g, int p) { g.effect.core().setProgram(p); })
        .def("get_program", [](GuardedEffect& g) { return g.effect.core().getProgram(); })
        .def("program_name", [](GuardedEffect& g, int p) { return std::string(g.effect.core().programName(p)); })
        .def("value_text", [](GuardedEffect& g, int i, float rate) {
            return std::string(g.effect.core().valueText(parameterIndex(i), rate).view());
        })
        .def("reset", [](GuardedEffect& g) {
            auto lock = g.claim();
            g.effect.core().reset();
        })
        .def("quiet_window", [](GuardedEffect& g, double rate) {
            checkRate(rate);
            return quietWindow(g.effect.core(), rate);
        })
        .def("process", &process)
        .def("tail", &tail);

    m.def("parameter_names", [] {
        std::vector<std::string> names;
        // The names come in the table's order, so position k names parameter index k.
        for (const auto& p : kelvorn::kParameters) names.emplace_back(p.name);
        return names;
    });
    m.def("program_names", [] {
        std::vector<std::string> names;
        for (const auto& p : kelvorn::kNamedPrograms) names.emplace_back(p.name);
        return names;
    });
    // The index is checked here like everywhere else; the conversion itself is the core's.
    m.def("display_value", [](int i, float v) { return kelvorn::displayValue(parameterIndex(i), v); });
    m.def("display_range", [](int i) {
        const auto r = kelvorn::displayRange(parameterIndex(i));
        return py::make_tuple(r.minimum, r.maximum);
    });
    m.def("units", [](int i) { return kelvornUnits(parameterIndex(i)); });
    // Raises ValueError, through the translator above, when the number is outside the parameter's
    // display range.
    m.def("setting_from_number", [](int i, double v) { return settingFromNumber(parameterIndex(i), v); });
    // The rate is checked because texts in "ms" or "s" are turned into frames at that rate.
    m.def("setting_from_text", [](int i, const std::string& t, double rate) {
        checkRate(rate);
        return settingFromText(parameterIndex(i), t, rate);
    });
    // Lets the caller know whether a text must be read again when the rate changes.
    m.def("text_depends_on_rate", &textDependsOnRate);
    m.def("render_file", &renderFile);
}
