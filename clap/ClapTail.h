// SPDX-License-Identifier: ISC
// The CLAP tail extension ("clap.tail"), which the CLAP headers Debian ships
// (1.1.1) leave out: the plug-in tells the host how many samples its output
// may go on after the input falls silent, so that the host does not stop
// processing it early; a value of INT32_MAX or more means "for ever". The
// host's half lets the plug-in say the tail changed. Compile-time
// declarations; the threads are those of each entry.
#pragma once

#include <cstdint>

#include <clap/plugin.h>

extern "C" {

inline constexpr char kClapExtTail[] = "clap.tail";

struct ClapPluginTail {
    // main thread and audio thread
    std::uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin);
};

struct ClapHostTail {
    // audio thread
    void(CLAP_ABI* changed)(const clap_host_t* host);
};
}

inline constexpr std::uint32_t kClapEndlessTail = 0x7FFFFFFFu;
