// SnapshotJournal: how a snapshot per pointer move avoids rewriting the whole
// picture. It is the one place that knows which rows of a picture's BMP files
// changed; the files themselves are plain ByteSets.
//
// Invariant: every file the journal hands out shows the picture as it was
// after one numbered change (RowHistory numbers every change to the
// picture's rows), its stamp, which the file carries as its origin (the
// journal's number, the change). So two files with stamps a <= b of one
// journal differ at most in the rows changed after a, and a copy of a file
// (the picture button's) is brought to another file by looking at those
// rows alone. The journal writes a file only while no one else holds it; a
// holder that writes one loses the origin with the write (ByteSet copies on
// write), so the journal no longer knows it.
//
// Each snapshot reuses a file nobody else holds any more (the one before the
// previous, once the program has freed it), rewrites only the rows changed
// since its stamp, and hands out a share of it.
#pragma once

#include "bytes/byte_set.h"
#include "pictures/row_history.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace form {

class SnapshotJournal {
public:
    // Which journal made a file (its number, as the origin's source), and
    // the change it shows (the origin's version). Journals are numbered for
    // the life of the process, so stamps never mix.
    using Stamp = ByteSet::Origin;

    // For a picture of `rows` rows; a picture of another size starts a new journal.
    explicit SnapshotJournal(int rows);

    // The number the journal's files carry as their origin's source.
    std::uint64_t id() const { return m_id; }

    // Rows top .. bottom (inclusive, clipped) of the picture changed.
    void changed(int top, int bottom) { m_history.changed(top, bottom); }

    // A whole BMP file of `picture` (in the runtime's picture format, with the
    // journal's number of rows) as it is now; null for any other picture.
    ByteSet file(const QImage& picture);

    // The stamp of `bytes` if they are a file this journal handed out,
    // unwritten since.
    std::optional<Stamp> stampOf(const ByteSet& bytes) const;
    // When both stamps are this journal's: true, with `rows` the rows
    // (top-down) in which the two files may differ. Otherwise false.
    bool rowsThatMayDiffer(Stamp a, Stamp b, std::vector<int>& rows) const;

private:
    std::uint64_t m_id;
    RowHistory m_history;
    std::array<ByteSet, 2> m_files;
};

} // namespace form
