// SPDX-License-Identifier: ISC
// std::bit_cast for the WebAssembly build: the C++ library of Debian's
// emscripten (3.1.6) lacks it, its compiler has the builtin it rests on.
// Included before every source of that build; elsewhere it adds nothing.
#pragma once

#include <bit>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
