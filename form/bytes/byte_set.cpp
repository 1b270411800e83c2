/*
 * Implements ByteSet's storage. Each heap block is malloc'ed with a hidden prefix in front of its
 * header that holds the holder count and the origin stamp. Copies raise the count, and reset
 * lowers it and frees the allocation when it reaches zero. Pool views have no prefix, so every
 * prefix access is guarded by m_owned. mutableData copies a shared block before handing out
 * writable bytes, and readByteSet checks a header against the span it lies in before its length is
 * trusted.
 */
#include "bytes/byte_set.h"

#include "bytes/allocation_failure.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace form {

namespace {

// Bytes are read little-endian, whatever the host's own byte order.
std::int32_t readInt32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                                     | std::uint32_t(p[3]) << 24);
}

void writeInt32(std::uint8_t* p, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    p[0] = std::uint8_t(u);
    p[1] = std::uint8_t(u >> 8);
    p[2] = std::uint8_t(u >> 16);
    p[3] = std::uint8_t(u >> 24);
}

// Every heap block is preceded by how many ByteSets hold it and its origin
// (source 0: none), in a prefix that keeps the block as aligned as malloc's
// own.
struct Prefix {
    std::size_t holders;
    ByteSet::Origin origin;
};
// Rounds sizeof(Prefix) up to a multiple of max_align_t's alignment: for example, a 24-byte Prefix
// with 16-byte alignment gives 32.
constexpr std::size_t prefixSize
    = (sizeof(Prefix) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

// Only valid for blocks made by allocate; a pool block has no prefix in front of it.
Prefix& prefix(const std::uint8_t* block)
{
    return *reinterpret_cast<Prefix*>(const_cast<std::uint8_t*>(block) - prefixSize);
}

} // namespace

// The old block is released before the new one is taken; self-move leaves the value untouched.
ByteSet& ByteSet::operator=(ByteSet&& other) noexcept
{
    if (this != &other) {
        reset();
        m_block = other.m_block;
        m_owned = other.m_owned;
        other.m_block = nullptr;
    }
    return *this;
}

ByteSet::ByteSet(const ByteSet& other) : m_block(other.m_block), m_owned(other.m_owned)
{
    if (m_block && m_owned)
        ++prefix(m_block).holders;
}

ByteSet& ByteSet::operator=(const ByteSet& other)
{
    if (this != &other) {
        // The copy constructor raises the holder count first, so the move that follows can release
        // this value's old block without freeing the shared one.
        ByteSet copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ByteSet ByteSet::allocate(std::size_t length)
{
    // The header stores the length as int32.
    if (length > std::size_t(std::numeric_limits<std::int32_t>::max()) - byteSetHeaderSize)
        throw AllocationFailure {length};
    // The check above keeps total within int32 range, so the addition cannot overflow: the largest
    // length allowed is 2147483639.
    const std::size_t total = byteSetHeaderSize + length;
    auto* start = static_cast<std::uint8_t*>(std::malloc(prefixSize + total));
    if (!start)
        throw AllocationFailure {total};
    std::uint8_t* block = start + prefixSize;
    // The returned ByteSet is the sole holder, and the block starts with no origin.
    prefix(block) = {1, {}};
    writeInt32(block, 1);
    writeInt32(block + 4, static_cast<std::int32_t>(length));
    return ByteSet(block, true);
}

ByteSet ByteSet::fromConstantPool(std::span<const std::uint8_t> pool, const std::uint8_t* block)
{
    // The header is checked against the bytes from block to the pool's end, so a length that runs
    // past the pool gives null.
    if (!isInside(pool, block) || !readByteSet(pool.subspan(std::size_t(block - pool.data()))))
        return {};
    return ByteSet(block, false);
}

std::span<const std::uint8_t> ByteSet::data() const
{
    if (!m_block)
        return {};
    return {m_block + byteSetHeaderSize, static_cast<std::size_t>(readInt32(m_block + 4))};
}

std::span<std::uint8_t> ByteSet::mutableData()
{
    if (!m_block || !m_owned)
        return {};
    const std::span<const std::uint8_t> bytes = data();
    // Only a shared block is copied; a sole holder writes in place. The move releases this
    // holder's count on the old block.
    if (isShared()) {
        ByteSet own = allocate(bytes.size());
        std::memcpy(const_cast<std::uint8_t*>(own.m_block) + byteSetHeaderSize, bytes.data(), bytes.size());
        *this = std::move(own);
    }
    // Whatever the origin said, the holder may now change the bytes.
    prefix(m_block).origin = {};
    return {const_cast<std::uint8_t*>(m_block) + byteSetHeaderSize, bytes.size()};
}

std::optional<ByteSet::Origin> ByteSet::origin() const
{
    // A source of 0 means no stamp.
    if (!m_block || !m_owned || prefix(m_block).origin.source == 0)
        return std::nullopt;
    return prefix(m_block).origin;
}

void ByteSet::stampOrigin(Origin origin)
{
    if (m_block && m_owned && !isShared())
        prefix(m_block).origin = origin;
}

bool ByteSet::isShared() const
{
    return m_block && m_owned && prefix(m_block).holders > 1;
}

void ByteSet::reset()
{
    // Null values and pool views skip the count entirely.
    if (m_block && m_owned && --prefix(m_block).holders == 0)
        std::free(const_cast<std::uint8_t*>(m_block) - prefixSize);
    m_block = nullptr;
}

bool isInside(std::span<const std::uint8_t> pool, const void* block)
{
    if (pool.empty() || !block)
        return false;
    // Compare as integers: relational comparison of unrelated pointers is unspecified.
    const auto a = reinterpret_cast<std::uintptr_t>(block);
    const auto begin = reinterpret_cast<std::uintptr_t>(pool.data());
    return a >= begin && a < begin + pool.size();
}

std::optional<std::span<const std::uint8_t>> readByteSet(std::span<const std::uint8_t> block)
{
    if (block.size() < byteSetHeaderSize)
        return std::nullopt;
    const std::int32_t dimensions = readInt32(block.data());
    const std::int32_t length = readInt32(block.data() + 4);
    // The subtraction cannot underflow, since size is at least the header size here.
    if (dimensions != 1 || length < 0 || std::size_t(length) > block.size() - byteSetHeaderSize)
        return std::nullopt;
    return block.subspan(byteSetHeaderSize, std::size_t(length));
}

} // namespace form
