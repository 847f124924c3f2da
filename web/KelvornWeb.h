// SPDX-License-Identifier: ISC
// The effect as the web page uses it: a C interface to one KelvornCore with
// its own input and output blocks, so that JavaScript only ever passes
// numbers and reads floats and texts out of the module's memory.
//
// Texts are the core's own (names, labels, value texts): the page writes no
// text of its own about a value. A returned text stays valid until the next
// call that returns a text for the same instance (or, for the functions
// without an instance, until the next such call).
//
// Threads: the page's main thread uses one instance for the texts; the audio
// worklet uses another for processing. Within a thread, as KelvornCore says.
#pragma once

#include <cstdint>

extern "C" {

struct KelvornWeb;

// The longest block kelvorn_process takes in one call.
std::int32_t kelvorn_max_block(void);

// A new instance (program 0, delay lines silent). Out of memory, the
// WebAssembly module traps (it has no exceptions); a native build throws.
KelvornWeb* kelvorn_create(void);
void kelvorn_destroy(KelvornWeb* instance);

// The instance's blocks of kelvorn_max_block() floats: 0 left input, 1 right
// input, 2 left output, 3 right output; null for other numbers.
float* kelvorn_block(KelvornWeb* instance, std::int32_t which);
// Processes the first `frames` frames of the input blocks into the output
// blocks (frames is cut to 0..kelvorn_max_block()).
void kelvorn_process(KelvornWeb* instance, std::int32_t frames);
// Back to a new instance's processing state (parameters and programs stay).
void kelvorn_reset(KelvornWeb* instance);
// The rate the audio runs at: moving controls ramp and glide over the same
// times at every rate. 44100 until set.
void kelvorn_set_sample_rate(KelvornWeb* instance, float rate);

// ---- Parameters ----
std::int32_t kelvorn_parameter_count(void);
const char* kelvorn_parameter_name(std::int32_t index);   // "" outside 0..count-1
const char* kelvorn_parameter_label(std::int32_t index);  // the unit, "" for none
// The readable name the LV2 plug-in gives it ("Dry level", "Wall 1 delay").
const char* kelvorn_parameter_title(std::int32_t index);
// How its value reads: 0 a dry level, 1 an angle, 2 a delay, 3 a wall's gain,
// 4 a pitch factor, 5 a switch (-1 outside 0..count-1).
std::int32_t kelvorn_parameter_display(std::int32_t index);
// 1 for an on/off switch, 0 for a continuous value.
std::int32_t kelvorn_parameter_is_switch(std::int32_t index);
void kelvorn_set_parameter(KelvornWeb* instance, std::int32_t index, float value);
float kelvorn_get_parameter(KelvornWeb* instance, std::int32_t index);
// The value of parameter `index` as the effect uses it, in the unit its
// display reads: the dry level and the gains as factors, the angle in
// degrees (-90 hard left .. 90 hard right), a delay in ms at sampleRate, the
// pitch as a factor, a switch 0 or 1.
float kelvorn_display_value(KelvornWeb* instance, std::int32_t index, float sampleRate);
// The text the value of parameter `index` shows, delays in ms at sampleRate.
const char* kelvorn_value_text(KelvornWeb* instance, std::int32_t index, float sampleRate);

// ---- Programs ----
// The named programs (those a musician picks from); the effect keeps more.
std::int32_t kelvorn_program_count(void);
const char* kelvorn_program_name(KelvornWeb* instance, std::int32_t program);
void kelvorn_set_program(KelvornWeb* instance, std::int32_t program);
std::int32_t kelvorn_get_program(KelvornWeb* instance);

// ---- The demo signal ----
// The built-in demo signal's length and rate, and its sample at `frame`
// (both channels carry it).
std::int32_t kelvorn_demo_frames(void);
std::int32_t kelvorn_demo_rate(void);
float kelvorn_demo_sample(std::int32_t frame);
// The demo's frames [first, first + frames) into the instance's block 0
// (frames cut to kelvorn_max_block(), those past the end are 0): the page
// fills its copy a block per call.
void kelvorn_demo_fill(KelvornWeb* instance, std::int32_t first, std::int32_t frames);

}
