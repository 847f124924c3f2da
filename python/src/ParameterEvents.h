// SPDX-License-Identifier: ISC
// Parameter changes inside a processed array, as three columns of equal
// length: at frames[k] (counted from the array's first frame), parameter
// indices[k] takes the normalized values[k]. Sorted by frame. A view of
// the caller's memory; any thread, as long as the memory stays.
#pragma once

#include <cstdint>
#include <span>

struct ParameterEvents {
    std::span<const std::int64_t> frames;
    std::span<const std::int32_t> indices;
    std::span<const float> values;

    std::size_t size() const { return frames.size(); }
};
