// SPDX-License-Identifier: ISC
// makeUninitializedArray: an array of n values left uninitialized, for
// buffers that are filled before they are read. Any thread; allocates.
#pragma once

#include <cstddef>
#include <memory>

namespace kelvorn {

template <typename T>
std::unique_ptr<T[]> makeUninitializedArray(std::size_t n) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
    return std::make_unique_for_overwrite<T[]>(n);
#else
    // (C++ libraries without it: the same default-initialized array)
    return std::unique_ptr<T[]>(new T[n]);
#endif
}

}  // namespace kelvorn
