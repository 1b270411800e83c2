/*
 * Tests for ByteSet and RowHistory. The first group tracks ByteSet blocks through liveByteSetCount
 * as they are allocated, copied, moved and freed. The next tests check the block layout, pool
 * views that never free their bytes, and how readByteSet validates a header. The later tests cover
 * BlockShelf reuse of freed blocks, which keeps their bytes and row origin. The last test checks
 * how RowHistory numbers row changes and clips them to the picture.
 */
#include "assets/constant_pool.h"
#include "pictures/byte_set.h"
#include "pictures/row_history.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(ByteSet, OwnedBlocksAreCountedUntilFreed)
{
    // Counts are compared with a snapshot, so the test holds however many ByteSets already exist
    // when it starts.
    const std::size_t before = form::liveByteSetCount();
    {
        form::ByteSet a = form::ByteSet::allocate(16);
        // copyOf makes a second owned block with the same 16 bytes, so two blocks are live here.
        form::ByteSet b = form::ByteSet::copyOf(a.data());
        EXPECT_EQ(form::liveByteSetCount(), before + 2);
        // freeByteSet leaves its argument null, which is why the repeated call below frees nothing
        // and the count drops only once.
        form::freeByteSet(a);
        EXPECT_TRUE(a.isNull());
        form::freeByteSet(a); // freeing null is allowed
        EXPECT_EQ(form::liveByteSetCount(), before + 1);
        // The move hands b's block to moved without allocating or freeing, so the count stays at
        // before + 1.
        form::ByteSet moved = std::move(b);
        EXPECT_EQ(form::liveByteSetCount(), before + 1);
    }
    // At scope end the null a, the moved-from b and moved are destroyed, and only one block is
    // released; otherwise the count would fall below the snapshot.
    EXPECT_EQ(form::liveByteSetCount(), before);
}

TEST(ByteSet, HeaderHoldsDimensionCountAndLength)
{
    const std::uint8_t bytes[] = {1, 2, 3};
    const form::ByteSet set = form::ByteSet::copyOf(bytes);
    // block() exposes the raw header ahead of the data: byte 0 holds the dimension count 1, and
    // bytes 4 to 7 hold the length.
    const std::uint8_t* block = set.block();
    EXPECT_EQ(block[0], 1);
    // Index 4 is the low byte of the length (3), not the third data byte; the data starts at
    // offset 8.
    EXPECT_EQ(block[4], 3);
    EXPECT_EQ(set.data().size(), 3u);
    EXPECT_EQ(set.data()[2], 3);
}

TEST(ByteSet, PoolBlocksAreNeverFreed)
{
    const std::size_t before = form::liveByteSetCount();
    // coverPicture points into the pool, so the result reads those bytes in place instead of
    // owning a copy.
    form::ByteSet cover = form::ByteSet::fromConstantPool(assets::constantPool(), assets::coverPicture());
    ASSERT_FALSE(cover.isNull());
    EXPECT_TRUE(cover.isPoolView());
    // A pool view gives out no writable bytes.
    EXPECT_TRUE(cover.mutableData().empty());
    // data() starts 8 bytes past the pointer, after the header, which is why it matches
    // coverPicture()[8] below.
    EXPECT_EQ(cover.data()[0], 0xFF);
    form::freeByteSet(cover);
    EXPECT_EQ(form::liveByteSetCount(), before);
    // The pool's bytes are still there to read.
    EXPECT_EQ(assets::coverPicture()[8], 0xFF);
    // Outside the pool, fromConstantPool refuses rather than pretending.
    const std::uint8_t elsewhere[8] = {1};
    EXPECT_TRUE(form::ByteSet::fromConstantPool(assets::constantPool(), elsewhere).isNull());
    // A view moved into another value stays a view: the new owner frees nothing.
    form::ByteSet moved = form::ByteSet::fromConstantPool(assets::constantPool(), assets::hiddenPicture());
    // target owns three bytes of 7, so the count is before + 1 until the assignment below releases
    // that block in favour of the view.
    form::ByteSet target = form::ByteSet::copyOf(std::vector<std::uint8_t>(3, 7));
    target = std::move(moved);
    EXPECT_TRUE(target.isPoolView());
    EXPECT_EQ(form::liveByteSetCount(), before);
    target.reset();
    EXPECT_EQ(form::liveByteSetCount(), before);
}

// block is passed straight to readByteSet, valid says whether it must yield data, and length is
// the data size expected when it does.
struct HeaderCase {
    const char* name;
    std::vector<std::uint8_t> block;
    bool valid;
    std::size_t length;
};

class ByteSetHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ByteSetHeader, IsReadOnlyWhenItDescribesTheBytesPresent)
{
    const auto data = form::readByteSet(GetParam().block);
    ASSERT_EQ(data.has_value(), GetParam().valid);
    if (data) {
        EXPECT_EQ(data->size(), GetParam().length);
    }
}

// Each header is a 4-byte little-endian dimension count, of which only 1 is accepted, followed by
// a 4-byte length. Trailing bytes past the length are allowed, but a cut header, a length past the
// end, or 0xFFFFFFFF read as negative are refused.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ByteSetHeader,
    ::testing::Values(HeaderCase {"empty_value", {1, 0, 0, 0, 0, 0, 0, 0}, true, 0},
                      HeaderCase {"two_bytes", {1, 0, 0, 0, 2, 0, 0, 0, 7, 8}, true, 2},
                      HeaderCase {"extra_bytes_after", {1, 0, 0, 0, 1, 0, 0, 0, 7, 8}, true, 1},
                      HeaderCase {"cut_header", {1, 0, 0, 0, 2, 0}, false, 0},
                      HeaderCase {"length_past_end", {1, 0, 0, 0, 3, 0, 0, 0, 7, 8}, false, 0},
                      HeaderCase {"negative_length", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, false, 0},
                      HeaderCase {"two_dimensions", {2, 0, 0, 0, 0, 0, 0, 0}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A block freed back to its shelf is the next allocation of its length, with
// the bytes it had and what they were said to be; any other length gets a
// block of its own. Nothing is lost or freed twice (run under ASan/LSan).
TEST(ByteSet, ShelvedBlockComesBackWithItsBytesAndOrigin)
{
    const std::size_t before = form::liveByteSetCount();
    // The shelf is shared so that the test can drop its own reference later while a block taken
    // from it is still live.
    auto shelf = std::make_shared<form::BlockShelf>();
    const auto history = std::make_shared<form::RowHistory>(4);

    form::ByteSet first = form::ByteSet::allocate(16, shelf);
    first.mutableData()[5] = 42;
    // The origin records change 3 of the history as what the bytes hold.
    first.setRowOrigin({history, 3});
    const std::uint8_t* block = first.block();
    // With a shelf, freeing parks the block on it rather than releasing it, so the live count is
    // back to the snapshot.
    form::freeByteSet(first);
    EXPECT_FALSE(shelf->isEmpty());
    EXPECT_EQ(form::liveByteSetCount(), before) << "a shelved block is no live ByteSet";

    // The length 16 matches the shelved block, so the same address comes back with byte 5 and the
    // origin intact, and the shelf empties.
    form::ByteSet again = form::ByteSet::allocate(16, shelf);
    EXPECT_EQ(again.block(), block);
    EXPECT_EQ(again.data()[5], 42);
    EXPECT_EQ(again.rowOrigin().history, history);
    EXPECT_EQ(again.rowOrigin().change, 3u);
    EXPECT_TRUE(shelf->isEmpty());

    // Bytes handed out for writing are no longer what the origin said.
    again.mutableData()[5] = 7;
    EXPECT_FALSE(again.rowOrigin().isKnown());
    form::freeByteSet(again);
    // A length of 32 does not match the parked 16-byte block, so a fresh block is allocated and it
    // carries no origin.
    form::ByteSet longer = form::ByteSet::allocate(32, shelf);
    EXPECT_NE(longer.block(), block);
    EXPECT_FALSE(longer.rowOrigin().isKnown());
    EXPECT_FALSE(shelf->isEmpty()) << "the 16-byte block waits for its length";
    longer.mutableData()[0] = 9;
    const std::uint8_t* longerBlock = longer.block();
    // The shelf holds one block, so the 32-byte block replaces the 16-byte one and the next
    // allocation of 32 returns it.
    form::freeByteSet(longer); // the newest block takes the shelf's place
    form::ByteSet afterLonger = form::ByteSet::allocate(32, shelf);
    EXPECT_EQ(afterLonger.block(), longerBlock);
    EXPECT_EQ(afterLonger.data()[0], 9);
    // Only afterLonger is live at this point; the displaced 16-byte block does not count.
    EXPECT_EQ(form::liveByteSetCount(), before + 1);

    // A shelf that has gone lets its blocks be freed as usual.
    shelf.reset();
    // With the shelf gone, the block is released outright and the count returns to the snapshot.
    form::freeByteSet(afterLonger);
    EXPECT_EQ(form::liveByteSetCount(), before);
}

TEST(ByteSet, RowOriginGoesWithTheValueAndOnlyWithOwnedBlocks)
{
    const auto history = std::make_shared<form::RowHistory>(2);
    form::ByteSet bytes = form::ByteSet::allocate(4);
    bytes.setRowOrigin({history, 1});
    // The origin moves with the block.
    form::ByteSet moved = std::move(bytes);
    EXPECT_EQ(moved.rowOrigin().history, history);
    // reset drops the block and its origin together.
    moved.reset();
    EXPECT_FALSE(moved.rowOrigin().isKnown());

    form::ByteSet view = form::ByteSet::fromConstantPool(assets::constantPool(), assets::coverPicture());
    // Setting an origin on a pool view has no effect.
    view.setRowOrigin({history, 1});
    EXPECT_FALSE(view.rowOrigin().isKnown()) << "nobody wrote the pool's rows";
}

TEST(RowHistory, NumbersEachChangeAndClipsToThePicture)
{
    // The history covers rows 0 to 9.
    form::RowHistory history(10);
    std::vector<int> rows;
    history.rowsChangedSince(0, rows);
    EXPECT_TRUE(rows.empty());

    // changed(a, b) marks rows a to b inclusive under one new change number; here that is rows 2
    // and 3.
    history.changed(2, 3);
    const std::uint64_t afterFirst = history.latest();
    // Ranges are clipped to rows 0 to 9, so this marks row 0 and the next call marks rows 8 and 9.
    // An empty range (6, 5) or a range wholly outside (12, 14) takes no number, hence latest()
    // grows by exactly 2.
    history.changed(-5, 0);
    history.changed(8, 40);
    history.changed(6, 5); // nothing
    history.changed(12, 14); // outside
    EXPECT_EQ(history.latest(), afterFirst + 2);
    history.rowsChangedSince(0, rows);
    EXPECT_EQ(rows, (std::vector<int> {0, 2, 3, 8, 9}));
    // "Since" is strict: rows 2 and 3 were changed at afterFirst itself and so drop out. Rows come
    // back in ascending order.
    history.rowsChangedSince(afterFirst, rows);
    EXPECT_EQ(rows, (std::vector<int> {0, 8, 9}));
    history.changed(3, 3);
    history.rowsChangedSince(afterFirst, rows);
    EXPECT_EQ(rows, (std::vector<int> {0, 3, 8, 9})) << "a row changed again counts from its latest change";
    // changedAll gives every row the newest number, so asking since latest() - 1 returns all ten
    // rows.
    history.changedAll();
    history.rowsChangedSince(history.latest() - 1, rows);
    EXPECT_EQ(rows.size(), 10u);
}

} // namespace
