// Small helpers for tests that make or look at ByteSets.
#pragma once

#include "bytes/byte_set.h"

#include <cstdint>
#include <cstring>
#include <span>

namespace testing_support {

// A ByteSet of its own holding a copy of `bytes`.
inline form::ByteSet byteSetOf(std::span<const std::uint8_t> bytes)
{
    form::ByteSet copy = form::ByteSet::allocate(bytes.size());
    if (!bytes.empty())
        std::memcpy(copy.mutableData().data(), bytes.data(), bytes.size());
    return copy;
}

// Whether `bytes` is a view of a block inside the constant pool `pool`.
inline bool isPoolView(const form::ByteSet& bytes, std::span<const std::uint8_t> pool)
{
    return !bytes.isNull() && form::isInside(pool, bytes.block());
}

} // namespace testing_support
