#include "pictures/bmp_codec.h"
#include "pictures/row_history.h"
#include "pictures/snapshot_journal.h"
#include "tests/support/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using testing_support::bytesOf;
using testing_support::filledPicture;

// The rows (top-down) in which two BMP files of one size differ.
std::vector<int> rowsThatDiffer(const form::ByteSet& a, const form::ByteSet& b, int height)
{
    const auto viewA = form::bmpPixels(a.data());
    const auto viewB = form::bmpPixels(b.data());
    std::vector<int> rows;
    for (int y = 0; y < height; ++y) {
        if (!std::equal(viewA->row(y), viewA->row(y) + 3 * viewA->width, viewB->row(y)))
            rows.push_back(y);
    }
    return rows;
}

// A picture snapshotted again and again, as the canvas is at every pointer
// move, with the holders doing what the program and the picture button do
// and more: every file equals a fresh encoding of the picture as it is then,
// no file a holder keeps ever changes, and the rows the journal names cover
// every row in which two of its files differ.
TEST(SnapshotJournal, FilesAreWholeEncodingsThatNeverChangeUnderTheirHolders)
{
    std::mt19937 random(20261213);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QImage picture = filledPicture(37, 40, QColor(5, 6, 7));
    form::SnapshotJournal journal(picture.height());
    form::ByteSet program;  // the program's latest snapshot
    form::ByteSet button;   // the picture button's share of it
    form::ByteSet kept;     // a snapshot someone keeps for longer
    std::vector<std::uint8_t> keptBytes;
    std::vector<int> rows;
    for (int step = 0; step < 80; ++step) {
        const int top = pick(-5, 42);
        const int bottom = top + pick(0, 6);
        for (int y = std::max(top, 0); y <= std::min(bottom, picture.height() - 1); ++y)
            for (int x = pick(0, 36); x < picture.width(); x += 3)
                picture.setPixelColor(x, y, QColor(step, 255 - step, 3 * step));
        journal.changed(top, bottom);

        // With a third file held elsewhere the journal starts a new one and
        // may no longer know the program's; otherwise it always knows both.
        const bool twoHeld = kept.isNull() || kept.isSharedWith(program) || kept.isSharedWith(button);
        form::ByteSet file = journal.file(picture);
        ASSERT_EQ(bytesOf(file.data()), bytesOf(form::encodeBmp(picture).data())) << "step " << step;
        const auto programStamp = journal.stampOf(program);
        const auto fileStamp = journal.stampOf(file);
        ASSERT_TRUE(fileStamp.has_value());
        if (programStamp && journal.rowsThatMayDiffer(*programStamp, *fileStamp, rows)) {
            for (const int y : rowsThatDiffer(program, file, picture.height()))
                ASSERT_TRUE(std::binary_search(rows.begin(), rows.end(), y)) << "step " << step << " row " << y;
        } else if (!program.isNull()) {
            EXPECT_FALSE(twoHeld) << "step " << step;
        }
        if (step % 9 == 4) {
            kept = file;
            keptBytes = bytesOf(kept.data());
        }
        if (step % 7 == 3)
            button.mutableData()[100] ^= 0xFF; // a holder writes its own copy
        if (step % 13 == 6)
            kept = {};
        if (step % 11 == 5)
            program.reset(); // freed before the next is made
        program = std::move(file);
        button = program; // the button's copy
        if (!kept.isNull()) {
            ASSERT_EQ(bytesOf(kept.data()), keptBytes) << "step " << step;
        }
    }
}

TEST(SnapshotJournal, KnowsOnlyItsOwnFilesAndPicturesThatFit)
{
    const QImage picture = filledPicture(37, 40, Qt::white);
    form::SnapshotJournal journal(40);
    form::SnapshotJournal other(40);
    std::vector<int> rows;

    const form::ByteSet mine = journal.file(picture);
    const form::ByteSet theirs = other.file(picture);
    const form::ByteSet plain = form::encodeBmp(picture);
    EXPECT_EQ(bytesOf(mine.data()), bytesOf(plain.data()));
    const auto stamp = journal.stampOf(mine);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_TRUE(journal.rowsThatMayDiffer(*stamp, *stamp, rows));
    EXPECT_TRUE(rows.empty());
    const auto theirStamp = other.stampOf(theirs);
    ASSERT_TRUE(theirStamp.has_value());
    EXPECT_FALSE(journal.stampOf(theirs)) << "another journal's file";
    EXPECT_FALSE(journal.rowsThatMayDiffer(*stamp, *theirStamp, rows)) << "another journal's stamp";
    EXPECT_FALSE(journal.stampOf(plain)) << "equal bytes, but not a file of the journal";
    EXPECT_FALSE(journal.stampOf(form::ByteSet()));

    form::ByteSet written = mine;
    written.mutableData()[60] ^= 1;
    EXPECT_FALSE(journal.stampOf(written)) << "written by its holder: no longer the journal's";

    EXPECT_TRUE(journal.file(filledPicture(37, 39, Qt::white)).isNull()) << "a picture of another height";
    EXPECT_TRUE(journal.file(QImage()).isNull());
}

TEST(RowHistory, NumbersEachChangeAndClipsToThePicture)
{
    form::RowHistory history(10);
    std::vector<int> rows;
    history.rowsChangedSince(0, rows);
    EXPECT_TRUE(rows.empty());

    history.changed(2, 3);
    const std::uint64_t afterFirst = history.latest();
    history.changed(-5, 0);
    history.changed(8, 40);
    history.changed(6, 5); // nothing
    history.changed(12, 14); // outside
    EXPECT_EQ(history.latest(), afterFirst + 2);
    history.rowsChangedSince(0, rows);
    EXPECT_EQ(rows, (std::vector<int> {0, 2, 3, 8, 9}));
    history.rowsChangedSince(afterFirst, rows);
    EXPECT_EQ(rows, (std::vector<int> {0, 8, 9}));
    history.changed(3, 3);
    history.rowsChangedSince(afterFirst, rows);
    EXPECT_EQ(rows, (std::vector<int> {0, 3, 8, 9})) << "a row changed again counts from its latest change";
    history.changed(0, history.rows() - 1);
    history.rowsChangedSince(history.latest() - 1, rows);
    EXPECT_EQ(rows.size(), 10u);
}

} // namespace
