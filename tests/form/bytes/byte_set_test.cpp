#include "assets/constant_pool.h"
#include "bytes/byte_set.h"
#include "tests/support/byte_sets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Freeing lets go of the block and leaves the value null; the block lives
// on while another value holds it. Nothing is lost or freed twice (run
// under ASan/LSan).
TEST(ByteSet, FreeingLetsGoOfTheBlock)
{
    form::ByteSet a = testing_support::byteSetOf(std::vector<std::uint8_t> {1, 2, 3});
    form::ByteSet b = a;
    ASSERT_TRUE(b.isSharedWith(a));
    form::freeByteSet(a);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(a.data().empty());
    form::freeByteSet(a); // freeing null is allowed
    EXPECT_FALSE(b.isShared()) << "b is the block's only holder now";
    EXPECT_EQ(b.data()[2], 3);
    form::ByteSet moved = std::move(b);
    EXPECT_TRUE(b.isNull());
    EXPECT_FALSE(moved.isShared());
    EXPECT_EQ(moved.data()[0], 1);
}

TEST(ByteSet, HeaderHoldsDimensionCountAndLength)
{
    const std::uint8_t bytes[] = {1, 2, 3};
    const form::ByteSet set = testing_support::byteSetOf(bytes);
    const std::uint8_t* block = set.block();
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[4], 3);
    EXPECT_EQ(set.data().size(), 3u);
    EXPECT_EQ(set.data()[2], 3);
}

TEST(ByteSet, PoolBlocksAreNeverFreed)
{
    form::ByteSet cover = form::ByteSet::fromConstantPool(assets::constantPool(), assets::coverPicture());
    ASSERT_FALSE(cover.isNull());
    EXPECT_TRUE(testing_support::isPoolView(cover, assets::constantPool()));
    EXPECT_TRUE(cover.mutableData().empty());
    EXPECT_EQ(cover.data()[0], 0xFF);
    form::freeByteSet(cover);
    EXPECT_TRUE(cover.isNull());
    // The pool's bytes are still there to read.
    EXPECT_EQ(assets::coverPicture()[8], 0xFF);
    // Outside the pool, fromConstantPool refuses rather than pretending.
    const std::uint8_t elsewhere[8] = {1};
    EXPECT_TRUE(form::ByteSet::fromConstantPool(assets::constantPool(), elsewhere).isNull());
    // A view moved into another value stays a view: the new owner frees nothing.
    form::ByteSet moved = form::ByteSet::fromConstantPool(assets::constantPool(), assets::hiddenPicture());
    form::ByteSet target = testing_support::byteSetOf(std::vector<std::uint8_t>(3, 7));
    target = std::move(moved);
    EXPECT_TRUE(testing_support::isPoolView(target, assets::constantPool()));
    target.reset();
    EXPECT_EQ(assets::hiddenPicture()[8], 0xFF);
}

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

// Copies share one block; writing through one of them gives it a block of
// its own first, so no other holder sees its bytes change. Nothing is lost
// or freed twice (run under ASan/LSan).
TEST(ByteSet, CopiesShareTheBlockUntilOneIsWritten)
{
    form::ByteSet first = form::ByteSet::allocate(16);
    first.mutableData()[5] = 42;
    EXPECT_FALSE(first.isShared());

    form::ByteSet second = first;
    EXPECT_TRUE(first.isShared());
    EXPECT_TRUE(second.isSharedWith(first));
    EXPECT_EQ(second.block(), first.block()) << "one block, held twice";

    second.mutableData()[5] = 7;
    EXPECT_FALSE(second.isSharedWith(first));
    EXPECT_FALSE(first.isShared());
    EXPECT_EQ(first.data()[5], 42);
    EXPECT_EQ(second.data()[5], 7);
    EXPECT_EQ(second.data().size(), 16u);

    form::ByteSet third;
    third = first;
    form::freeByteSet(first); // the block stays while the copy holds it
    EXPECT_EQ(third.data()[5], 42);
    EXPECT_FALSE(third.isShared());
    third = second; // lets go of the last holder of the first block
    EXPECT_TRUE(third.isSharedWith(second));
    form::freeByteSet(second);
    EXPECT_FALSE(third.isShared());
    form::freeByteSet(third);

    // A pool view is shared with nothing and never written.
    form::ByteSet view = form::ByteSet::fromConstantPool(assets::constantPool(), assets::coverPicture());
    const form::ByteSet viewCopy = view;
    EXPECT_FALSE(view.isShared());
    EXPECT_FALSE(viewCopy.isSharedWith(view));
    EXPECT_TRUE(view.mutableData().empty());
    EXPECT_EQ(viewCopy.data().data(), view.data().data());
}

// A block's origin belongs to its bytes: every copy carries it, and it is
// gone the moment anyone may write them, whether the block was shared (the
// writer gets a copy of its own) or not (the writer changes it in place).
TEST(ByteSet, OriginTravelsWithTheBytesUntilTheyMayBeWritten)
{
    const form::ByteSet::Origin origin {7, 3};
    form::ByteSet stamped = form::ByteSet::allocate(4);
    EXPECT_FALSE(stamped.origin()) << "a new block has none";
    stamped.stampOrigin(origin);
    ASSERT_TRUE(stamped.origin());
    EXPECT_EQ(stamped.origin()->source, 7u);
    EXPECT_EQ(stamped.origin()->version, 3u);

    form::ByteSet copy = stamped;
    ASSERT_TRUE(copy.origin()) << "a copy shows the same bytes";
    EXPECT_EQ(copy.origin()->version, 3u);
    copy.stampOrigin({7, 4});
    EXPECT_EQ(stamped.origin()->version, 3u) << "a shared block is not stamped anew";

    copy.mutableData()[0] = 1;
    EXPECT_FALSE(copy.origin()) << "written: a block of its own, without origin";
    ASSERT_TRUE(stamped.origin()) << "the other holder's bytes are as they were";

    form::ByteSet moved = std::move(stamped);
    ASSERT_TRUE(moved.origin());
    moved.mutableData();
    EXPECT_FALSE(moved.origin()) << "writable in place: the origin no longer holds";
    moved.stampOrigin({0, 9});
    EXPECT_FALSE(moved.origin()) << "source 0 stamps nothing";

    const form::ByteSet view = form::ByteSet::fromConstantPool(assets::constantPool(), assets::coverPicture());
    form::ByteSet viewCopy = view;
    viewCopy.stampOrigin(origin);
    EXPECT_FALSE(viewCopy.origin()) << "a pool view has no block to stamp";
    EXPECT_FALSE(form::ByteSet().origin());
}

} // namespace
