/*
 * Implements ByteSet's block handling. allocate writes the 8-byte header (dimension count 1, then
 * length) in front of the bytes, data reads the length back from that header, and reset frees or
 * shelves owned blocks. A BlockShelf keeps one freed block, and allocate with a shelf takes it
 * back only for an equal length, together with its row origin. liveBlocks counts owned blocks held
 * by ByteSets, not the one a shelf keeps.
 */
#include "pictures/byte_set.h"

#include "pictures/allocation_failure.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace form {

namespace {

std::size_t liveBlocks = 0;

// Little-endian int32 header fields, whatever the host's byte order.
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

} // namespace

ByteSet& ByteSet::operator=(ByteSet&& other) noexcept
{
    // The self-check keeps reset from freeing the block about to be taken. Nulling other.m_block
    // is enough to stop `other` freeing it too, since reset tests m_block first.
    if (this != &other) {
        reset();
        m_block = other.m_block;
        m_owned = other.m_owned;
        m_rowOrigin = std::move(other.m_rowOrigin);
        m_shelf = std::move(other.m_shelf);
        other.m_block = nullptr;
    }
    return *this;
}

ByteSet ByteSet::allocate(std::size_t length)
{
    // The header stores the length as int32.
    if (length > std::size_t(std::numeric_limits<std::int32_t>::max()) - byteSetHeaderSize)
        throw AllocationFailure {length};
    // The check above keeps total at most INT32_MAX: a length of INT32_MAX - 8 is accepted,
    // INT32_MAX - 7 is refused.
    const std::size_t total = byteSetHeaderSize + length;
    auto* block = static_cast<std::uint8_t*>(std::malloc(total));
    if (!block)
        throw AllocationFailure {total};
    writeInt32(block, 1);
    writeInt32(block + 4, static_cast<std::int32_t>(length));
    ++liveBlocks;
    return ByteSet(block, true);
}

ByteSet ByteSet::allocate(std::size_t length, const std::shared_ptr<BlockShelf>& shelf)
{
    if (!shelf)
        return allocate(length);
    ByteSet bytes;
    // Reuse needs an exact length match. std::exchange empties the shelf so its destructor will
    // not free a block now in use, and the block counts as live again.
    if (shelf->m_block && std::size_t(readInt32(shelf->m_block + 4)) == length) {
        bytes = ByteSet(std::exchange(shelf->m_block, nullptr), true);
        bytes.m_rowOrigin = std::move(shelf->m_rowOrigin);
        shelf->m_rowOrigin = {};
        ++liveBlocks;
    } else {
        bytes = allocate(length);
    }
    // Set on both paths, so a freshly allocated block also goes to the shelf when freed.
    bytes.m_shelf = shelf;
    return bytes;
}

ByteSet ByteSet::copyOf(std::span<const std::uint8_t> bytes)
{
    ByteSet copy = allocate(bytes.size());
    // The empty check skips memcpy on a possibly null data pointer; an empty copy still gets an
    // 8-byte block and is not null.
    if (!bytes.empty())
        std::memcpy(copy.mutableData().data(), bytes.data(), bytes.size());
    return copy;
}

ByteSet ByteSet::fromConstantPool(std::span<const std::uint8_t> pool, const std::uint8_t* block)
{
    // readByteSet is given everything from `block` to the pool's end, so the stated length must
    // fit inside the pool.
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
    m_rowOrigin = {};
    return {const_cast<std::uint8_t*>(m_block) + byteSetHeaderSize, static_cast<std::size_t>(readInt32(m_block + 4))};
}

void ByteSet::reset()
{
    if (m_block && m_owned) {
        auto* block = const_cast<std::uint8_t*>(m_block);
        if (const std::shared_ptr<BlockShelf> shelf = m_shelf.lock()) {
            // The newest block stays on the shelf: its bytes are the likeliest
            // to match the next one's.
            std::free(shelf->m_block);
            shelf->m_block = block;
            shelf->m_rowOrigin = std::move(m_rowOrigin);
        } else {
            std::free(block);
        }
        // The count drops even when the block is shelved, since no ByteSet holds it any more.
        --liveBlocks;
    }
    m_block = nullptr;
    m_rowOrigin = {};
    m_shelf.reset();
}

BlockShelf::~BlockShelf()
{
    std::free(m_block);
}

void ByteSet::setRowOrigin(RowOrigin origin)
{
    if (m_block && m_owned)
        m_rowOrigin = std::move(origin);
}

std::size_t liveByteSetCount()
{
    return liveBlocks;
}

bool isInside(std::span<const std::uint8_t> pool, const void* block)
{
    if (pool.empty() || !block)
        return false;
    // Compare as integers: relational comparison of unrelated pointers is unspecified.
    const auto a = reinterpret_cast<std::uintptr_t>(block);
    const auto begin = reinterpret_cast<std::uintptr_t>(pool.data());
    // Only the start address is tested; readByteSet checks that the rest fits.
    return a >= begin && a < begin + pool.size();
}

std::optional<std::span<const std::uint8_t>> readByteSet(std::span<const std::uint8_t> block)
{
    if (block.size() < byteSetHeaderSize)
        return std::nullopt;
    const std::int32_t dimensions = readInt32(block.data());
    const std::int32_t length = readInt32(block.data() + 4);
    // block.size() is at least 8 here, so the subtraction cannot wrap; a 20-byte block allows
    // lengths up to 12.
    if (dimensions != 1 || length < 0 || std::size_t(length) > block.size() - byteSetHeaderSize)
        return std::nullopt;
    return block.subspan(byteSetHeaderSize, std::size_t(length));
}

} // namespace form
