// SPDX-License-Identifier: ISC
// ClapPlugin: one instance of the effect as a CLAP plug-in. It owns a
// KelvornCore and turns the host's calls into calls of it: parameter events
// (applied at their sample, the block cut there), the bypass switch (the
// core fades), the program choice (which loads the program's values and
// tells the host they moved), the saved state (SavedState.h), the tail and
// the audio buffers however the host lays them out (HostBuffers).
//
// Threads, as CLAP names them:
// - construction, init, destroy, activate, deactivate, state save and load,
//   parameter info and texts: the main thread;
// - startProcessing, stopProcessing, reset, process: the audio thread;
//   process allocates nothing, takes no lock and makes no system call;
// - flush: the audio thread while active, else the main thread;
// - parameter values and the tail: either.
#pragma once

#include <clap/events.h>
#include <clap/host.h>
#include <clap/process.h>
#include <clap/stream.h>

#include <atomic>
#include <cstdint>

#include "ClapTail.h"
#include "HostBuffers.h"
#include "KelvornCore.h"

class ClapPlugin {
public:
    // The host's own record, kept for its extensions. May throw std::bad_alloc.
    explicit ClapPlugin(const clap_host_t* host);

    // Looks up the host's extensions (which must not be done earlier).
    void init();
    void activate(double sampleRate);
    void deactivate() { active = false; }
    void reset() { core.reset(); }
    clap_process_status process(const clap_process_t& process);
    // Parameter events outside processing.
    void flush(const clap_input_events_t* in, const clap_output_events_t* out);

    bool value(std::uint32_t id, double& out) const;
    float textSampleRate() const { return rate.load(std::memory_order_relaxed); }
    std::uint32_t tail() const;

    bool save(const clap_ostream_t& stream) const;
    // Refuses, changing nothing, what is no saved state (SavedState.h) and a
    // state with a value outside the parameters' range 0..1.
    bool load(const clap_istream_t& stream);

private:
    // Applies the parameter events of `in` at or before frame `until` from
    // position `next`; returns the position of the first event not applied.
    std::uint32_t applyEvents(const clap_input_events_t* in, std::uint32_t next, std::uint32_t count,
                              std::uint32_t until, const clap_output_events_t* out);
    void applyValue(const clap_event_param_value_t& event, const clap_output_events_t* out);
    // Tells the host every effect parameter's value (after a program change).
    void reportValues(const clap_output_events_t* out) const;
    void noteTailChange();

    KelvornCore core;
    HostBuffers buffers;
    const clap_host_t* host;
    const ClapHostTail* hostTail = nullptr;
    const void* hostParams = nullptr;  // clap_host_params_t
    std::atomic<float> rate{44100.0f};
    std::uint32_t reportedTail = 0;  // audio thread: the tail the host last heard of
    bool active = false;             // between activate and deactivate (main thread)
};
