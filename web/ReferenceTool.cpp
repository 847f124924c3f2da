// SPDX-License-Identifier: ISC
// kelvorn-web-reference: what the web page must show and render, computed
// natively through the same C interface, for the browser checks.
//
//   kelvorn-web-reference texts RATE
//       the parameters, the named programs, their values and every value's
//       text at RATE, as JSON
//   kelvorn-web-reference render PROGRAM BLOCK IN OUT [INDEX=VALUE...]
//       IN (interleaved stereo float32, raw) through PROGRAM, with the
//       parameters INDEX set to VALUE, in blocks of BLOCK frames into OUT
//       (the same layout); web/tests/render-wasm.mjs does the same through
//       the WebAssembly module
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KelvornWeb.h"

namespace {

// Prints, as JSON or as a raw rendered file, what the web page must show and render, going through
// the same C interface as the WebAssembly module. main picks one of two commands by its arguments.
// printTexts lists every parameter, then sets each named program in turn and prints its stored
// values, its display values and its texts at the given rate. render sets a program and then any
// INDEX=VALUE overrides, splits interleaved stereo float32 input into the instance's input blocks,
// processes them and interleaves the output blocks back into the file. Each command makes its own
// instance, which kelvorn_destroy releases on every return path through the unique_ptr.
std::string jsonString(const char* text) {
    std::string out = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + "\"";
}

int printTexts(float rate) {
    std::unique_ptr<KelvornWeb, void (*)(KelvornWeb*)> web(kelvorn_create(), kelvorn_destroy);
    if (!web) return 1;
    std::printf("{\"parameters\": [");
    // Each text is copied by jsonString within its own argument, before another call can reuse the
    // buffer behind the returned pointer.
    for (std::int32_t i = 0; i < kelvorn_parameter_count(); ++i)
        std::printf("%s{\"name\": %s, \"title\": %s, \"label\": %s, \"switch\": %s}", i ? ", " : "",
                    jsonString(kelvorn_parameter_name(i)).c_str(), jsonString(kelvorn_parameter_title(i)).c_str(),
                    jsonString(kelvorn_parameter_label(i)).c_str(), kelvorn_parameter_is_switch(i) ? "true" : "false");
    std::printf("],\n \"programs\": [");
    for (std::int32_t p = 0; p < kelvorn_program_count(); ++p) {
        // The program is set before its values are read, so values, shown and texts are the ones
        // it loads.
        kelvorn_set_program(web.get(), p);
        std::printf("%s\n  {\"name\": %s, \"values\": [", p ? "," : "",
                    jsonString(kelvorn_program_name(web.get(), p)).c_str());
        // %.9g gives enough significant digits for a float to read back to the same value.
        for (std::int32_t i = 0; i < kelvorn_parameter_count(); ++i)
            std::printf("%s%.9g", i ? ", " : "", static_cast<double>(kelvorn_get_parameter(web.get(), i)));
        std::printf("], \"shown\": [");
        for (std::int32_t i = 0; i < kelvorn_parameter_count(); ++i)
            std::printf("%s%.9g", i ? ", " : "", static_cast<double>(kelvorn_display_value(web.get(), i, rate)));
        std::printf("], \"texts\": [");
        for (std::int32_t i = 0; i < kelvorn_parameter_count(); ++i)
            std::printf("%s%s", i ? ", " : "", jsonString(kelvorn_value_text(web.get(), i, rate)).c_str());
        std::printf("]}");
    }
    std::printf("]}\n");
    return 0;
}

int render(std::int32_t program, std::int32_t block, const char* inPath, const char* outPath, char** settings,
           int settingCount) {
    std::unique_ptr<KelvornWeb, void (*)(KelvornWeb*)> web(kelvorn_create(), kelvorn_destroy);
    // BLOCK must fit the instance's blocks; a larger one would have kelvorn_process cut the frames
    // it processes.
    if (!web || block < 1 || block > kelvorn_max_block()) return 1;
    // The program comes first so that the INDEX=VALUE settings override its values.
    kelvorn_set_program(web.get(), program);
    for (int i = 0; i < settingCount; ++i) {
        const char* equals = std::strchr(settings[i], '=');
        if (equals == nullptr) return 2;
        // atoi stops at '=', so "3=0.5" sets parameter 3 to 0.5.
        kelvorn_set_parameter(web.get(), std::atoi(settings[i]), std::strtof(equals + 1, nullptr));
    }
    FILE* in = std::fopen(inPath, "rb");
    FILE* out = std::fopen(outPath, "wb");
    if (in == nullptr || out == nullptr) {
        std::fprintf(stderr, "cannot open %s or %s\n", inPath, outPath);
        return 1;
    }
    // One buffer of BLOCK interleaved left/right pairs, used for each read and then for the write.
    std::vector<float> frames(2 * static_cast<std::size_t>(block));
    float* const l = kelvorn_block(web.get(), 0);
    float* const r = kelvorn_block(web.get(), 1);
    const float* const ol = kelvorn_block(web.get(), 2);
    const float* const orr = kelvorn_block(web.get(), 3);
    for (;;) {
        // Elements are whole 8-byte frames: the last read may return fewer than BLOCK, and a
        // trailing partial frame is never counted.
        const std::size_t n = std::fread(frames.data(), 2 * sizeof(float), static_cast<std::size_t>(block), in);
        if (n == 0) break;
        for (std::size_t i = 0; i < n; ++i) {
            l[i] = frames[2 * i];
            r[i] = frames[2 * i + 1];
        }
        // Only the n frames just read are processed, so a short last block leaves no stale samples
        // in the output.
        kelvorn_process(web.get(), static_cast<std::int32_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            frames[2 * i] = ol[i];
            frames[2 * i + 1] = orr[i];
        }
        std::fwrite(frames.data(), 2 * sizeof(float), n, out);
    }
    std::fclose(in);
    // Buffered writes can fail at close, so the output's close decides the exit status.
    return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

// A bad command or argument count exits with 2 after the usage line, as a setting without '='
// does.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "texts") == 0) return printTexts(std::strtof(argv[2], nullptr));
    if (argc >= 6 && std::strcmp(argv[1], "render") == 0)
        return render(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5], argv + 6, argc - 6);
    std::fprintf(stderr, "usage: %s texts RATE | render PROGRAM BLOCK IN OUT [INDEX=VALUE...]\n", argv[0]);
    return 2;
}
