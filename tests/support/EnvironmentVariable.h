// SPDX-License-Identifier: ISC
// Setting and removing an environment variable in the running process, on
// POSIX and on Windows (whose C library has no setenv). Tests and the fuzz
// target use it for KELVORN_SIMD, which a pitch stage reads when it is
// constructed. Not thread-safe: call it while no other thread reads the
// environment.
#pragma once

#include <cstdlib>

// Sets `name` to `value`, or removes it when `value` is null.
inline void setEnvironmentVariable(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
#endif
}
