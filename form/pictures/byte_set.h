// ByteSet: the runtime's byte-array value. In memory a block holds an int32
// dimension count (always 1), an int32 length n, then the n bytes; a null
// ByteSet is the empty value. Pictures travel as ByteSets holding whole files.
//
// A ByteSet either owns a heap block, which it frees when destroyed or reset,
// or is a view of a block inside the program's constant pool, which is
// read-only and lives forever: freeing a view only lets go of it. Which of
// the two is decided when the value is made.
//
// A ByteSet may also know where the rows of the picture file it holds came
// from (RowOrigin). That knowledge belongs to the value, travels with it, and
// is dropped as soon as anyone could write the bytes.
//
// A heap block may come from a BlockShelf and go back to it when freed, so
// that the next ByteSet of the same length reuses it, bytes and all.
#pragma once

#include "pictures/row_history.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace form {

inline constexpr std::size_t byteSetHeaderSize = 8;

class BlockShelf;

class ByteSet {
public:
    ByteSet() = default;
    ~ByteSet() { reset(); }
    ByteSet(ByteSet&& other) noexcept
        : m_block(other.m_block)
        , m_owned(other.m_owned)
        , m_rowOrigin(std::move(other.m_rowOrigin))
        , m_shelf(std::move(other.m_shelf))
    {
        other.m_block = nullptr;
    }
    ByteSet& operator=(ByteSet&& other) noexcept;
    ByteSet(const ByteSet&) = delete;
    ByteSet& operator=(const ByteSet&) = delete;

    // A new heap block of `length` bytes (contents unspecified). Running out of
    // memory throws AllocationFailure, which the runtime reports as its fatal
    // error, so this never returns null.
    static ByteSet allocate(std::size_t length);
    // The same, reusing the block on `shelf` if it has one of this length,
    // whose bytes are then what they were when it was freed, row origin
    // included. The block goes back to the shelf when this ByteSet is freed,
    // as long as the shelf is still there.
    static ByteSet allocate(std::size_t length, const std::shared_ptr<BlockShelf>& shelf);
    static ByteSet copyOf(std::span<const std::uint8_t> bytes);
    // A view of the block at `block` in the constant pool `pool`; null unless
    // the block lies in the pool with a well-formed header.
    static ByteSet fromConstantPool(std::span<const std::uint8_t> pool, const std::uint8_t* block);

    bool isNull() const { return m_block == nullptr; }
    bool isPoolView() const { return m_block && !m_owned; }
    std::span<const std::uint8_t> data() const;
    // Writable bytes of a heap block; empty for null and pool blocks. The
    // row origin is dropped, since the rows may no longer be what it says.
    std::span<std::uint8_t> mutableData();
    // The header address, as other code would be handed it.
    const std::uint8_t* block() const { return m_block; }

    // Frees an owned block (or puts it back on its shelf) and becomes null;
    // a pool view is only let go.
    void reset();

    // Where the rows of the picture held here came from, if anyone said so.
    const RowOrigin& rowOrigin() const { return m_rowOrigin; }
    // Said by whoever has just written the rows; ignored for null and pool blocks.
    void setRowOrigin(RowOrigin origin);

private:
    ByteSet(const std::uint8_t* block, bool owned) : m_block(block), m_owned(owned) {}
    const std::uint8_t* m_block = nullptr;
    bool m_owned = false;
    RowOrigin m_rowOrigin;
    std::weak_ptr<BlockShelf> m_shelf;
};

// Keeps the block of the latest freed ByteSet that was allocated on it, for
// the next allocation of the same length. A picture encoded again and again
// (a canvas snapshot at every pointer move) then rewrites only what changed,
// in memory that stays warm. The shelf frees its block when it goes.
class BlockShelf {
public:
    BlockShelf() = default;
    ~BlockShelf();
    BlockShelf(const BlockShelf&) = delete;
    BlockShelf& operator=(const BlockShelf&) = delete;

    bool isEmpty() const { return m_block == nullptr; }

private:
    friend class ByteSet;
    std::uint8_t* m_block = nullptr;
    RowOrigin m_rowOrigin;
};

// Frees a ByteSet as the runtime's "free" does: null and pool blocks are ignored.
inline void freeByteSet(ByteSet& bytes) { bytes.reset(); }

// Heap blocks alive right now; a leak shows as a count that does not go back.
std::size_t liveByteSetCount();

// Whether `block` lies inside `pool`.
bool isInside(std::span<const std::uint8_t> pool, const void* block);

// Reads a ByteSet header from untrusted memory: the data span if the block is
// well-formed (dimension count 1, length >= 0, all bytes inside `block`).
std::optional<std::span<const std::uint8_t>> readByteSet(std::span<const std::uint8_t> block);

} // namespace form
