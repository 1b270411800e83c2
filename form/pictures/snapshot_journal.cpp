#include "pictures/snapshot_journal.h"

#include "pictures/bmp_codec.h"
#include "pictures/picture.h"

#include <algorithm>

namespace form {

namespace {

std::uint64_t journalsMade = 0;

} // namespace

SnapshotJournal::SnapshotJournal(int rows) : m_id(++journalsMade), m_history(rows) {}

ByteSet SnapshotJournal::file(const QImage& picture)
{
    if (picture.isNull() || picture.format() != pictureFormat || picture.height() != m_history.rows())
        return {};
    // A file nobody else holds can be brought up to date in place.
    auto free = std::find_if(m_files.begin(), m_files.end(), [](const File& f) { return !f.bytes.isShared(); });
    File& target = free != m_files.end() ? *free : m_files[0];
    if (free == m_files.end() || target.bytes.data().size() != bmpFileSize(picture.size())) {
        // Every file is held elsewhere, or none fits yet: a new one, written whole.
        target.bytes = encodeBmp(picture).keptByCache();
    } else {
        const std::span<std::uint8_t> out = target.bytes.mutableData();
        m_history.forEachRowChangedSince(target.change, [&](int y) { writeBmpRow(out, picture, y); });
    }
    target.change = m_history.latest();
    return target.bytes;
}

std::optional<SnapshotJournal::Stamp> SnapshotJournal::stampOf(const ByteSet& bytes) const
{
    for (const File& f : m_files) {
        if (f.bytes.isSharedWith(bytes))
            return Stamp {m_id, f.change};
    }
    return std::nullopt;
}

bool SnapshotJournal::rowsThatMayDiffer(Stamp a, Stamp b, std::vector<int>& rows) const
{
    if (a.journal != m_id || b.journal != m_id)
        return false;
    m_history.rowsChangedSince(std::min(a.change, b.change), rows);
    return true;
}

} // namespace form
