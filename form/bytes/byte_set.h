// ByteSet: the runtime's byte-array value. In memory a block holds an int32
// dimension count (always 1), an int32 length n, then the n bytes; a null
// ByteSet is the empty value. Pictures travel as ByteSets holding whole files.
//
// A ByteSet either owns a heap block, which it frees when destroyed or reset,
// or is a view of a block inside the program's constant pool, which is
// read-only and lives forever: freeing a view only lets go of it. Which of
// the two is decided when the value is made.
//
// Copies share the block, as Qt's implicitly shared values do: copying is
// cheap, and mutableData() gives a copy that is shared a block of its own
// first, so no holder ever sees its bytes change.
//
// A heap block may carry its origin: which content of which source its bytes
// show, as the code that wrote them stamped it. The origin travels with the
// value, to every copy, and is gone as soon as anyone may write the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace form {

inline constexpr std::size_t byteSetHeaderSize = 8;

class ByteSet {
public:
    ByteSet() = default;
    ~ByteSet() { reset(); }
    ByteSet(ByteSet&& other) noexcept : m_block(other.m_block), m_owned(other.m_owned) { other.m_block = nullptr; }
    ByteSet& operator=(ByteSet&& other) noexcept;
    ByteSet(const ByteSet& other);
    ByteSet& operator=(const ByteSet& other);

    // A new heap block of `length` bytes (contents unspecified). Running out of
    // memory throws AllocationFailure, which the runtime reports as its fatal
    // error, so this never returns null.
    static ByteSet allocate(std::size_t length);
    // A view of the block at `block` in the constant pool `pool`; null unless
    // the block lies in the pool with a well-formed header.
    static ByteSet fromConstantPool(std::span<const std::uint8_t> pool, const std::uint8_t* block);

    bool isNull() const { return m_block == nullptr; }
    std::span<const std::uint8_t> data() const;
    // Writable bytes of a heap block; empty for null and pool blocks. A
    // shared block is copied first, so the other holders keep their bytes.
    // Either way the bytes have no origin any more.
    std::span<std::uint8_t> mutableData();
    // The header address, as other code would be handed it.
    const std::uint8_t* block() const { return m_block; }

    // Which content of which source the bytes show: `source` is a number
    // the writer chose, unique in the process and never 0, and `version`
    // the writer's own count of its content's changes.
    struct Origin {
        std::uint64_t source = 0;
        std::uint64_t version = 0;
    };
    // The origin stamped on a heap block, if it has one.
    std::optional<Origin> origin() const;
    // Stamps the bytes just written with their origin; only the sole holder
    // of a heap block can, and a source of 0 stamps nothing.
    void stampOrigin(Origin origin);
    // Whether another ByteSet holds this heap block too.
    bool isShared() const;
    // Whether both hold the same heap block: then their bytes are equal, and
    // stay so while both hold it.
    bool isSharedWith(const ByteSet& other) const { return m_owned && m_block && m_block == other.m_block; }

    // Lets go of the block, freeing it if no other ByteSet holds it, and
    // becomes null; a pool view is only let go.
    void reset();

private:
    ByteSet(const std::uint8_t* block, bool owned) : m_block(block), m_owned(owned) {}
    const std::uint8_t* m_block = nullptr;
    bool m_owned = false;
};

// Frees a ByteSet as the runtime's "free" does: null and pool blocks are ignored.
inline void freeByteSet(ByteSet& bytes) { bytes.reset(); }

// Whether `block` lies inside `pool`.
bool isInside(std::span<const std::uint8_t> pool, const void* block);

// Reads a ByteSet header from untrusted memory: the data span if the block is
// well-formed (dimension count 1, length >= 0, all bytes inside `block`).
std::optional<std::span<const std::uint8_t>> readByteSet(std::span<const std::uint8_t> block);

} // namespace form
