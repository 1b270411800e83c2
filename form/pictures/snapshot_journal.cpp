/*
 * Hands out BMP files of the picture from two reusable slots, and stamps each file with the
 * journal's id and its latest change. A slot nobody else shares, already stamped by this journal
 * and of the right size, gets only the rows changed since its stamp rewritten; otherwise the file
 * is encoded whole. stampOf and rowsThatMayDiffer later rely on that stamp.
 */
#include "pictures/snapshot_journal.h"

#include "pictures/bmp_codec.h"
#include "pictures/picture.h"

#include <algorithm>

namespace form {

namespace {

// Counts the journals made in this process, so each gets its own nonzero id.
std::uint64_t journalsMade = 0;

} // namespace

SnapshotJournal::SnapshotJournal(int rows) : m_id(++journalsMade), m_history(rows) {}

ByteSet SnapshotJournal::file(const QImage& picture)
{
    if (picture.isNull() || picture.format() != pictureFormat || picture.height() != m_history.rows())
        return {};
    // A file nobody else holds can be brought up to date in place.
    auto free = std::find_if(m_files.begin(), m_files.end(), [](const ByteSet& f) { return !f.isShared(); });
    ByteSet& target = free != m_files.end() ? *free : m_files[0];
    const std::optional<Stamp> shown = stampOf(target);
    // A foreign stamp or a size that differs (another width) rules out patching row by row.
    if (free == m_files.end() || !shown || target.data().size() != bmpFileSize(picture.size())) {
        // Every file is held elsewhere, or none fits yet: a new one, written whole.
        target = encodeBmp(picture);
    } else {
        const std::span<std::uint8_t> out = target.mutableData();
        m_history.forEachRowChangedSince(shown->version, [&](int y) { writeBmpRow(out, picture, y); });
    }
    target.stampOrigin({m_id, m_history.latest()});
    return target;
}

std::optional<SnapshotJournal::Stamp> SnapshotJournal::stampOf(const ByteSet& bytes) const
{
    const std::optional<Stamp> origin = bytes.origin();
    if (!origin || origin->source != m_id)
        return std::nullopt;
    return origin;
}

bool SnapshotJournal::rowsThatMayDiffer(Stamp a, Stamp b, std::vector<int>& rows) const
{
    if (a.source != m_id || b.source != m_id)
        return false;
    // The older stamp bounds the rows: files at versions 3 and 7 differ only in rows changed after
    // 3.
    m_history.rowsChangedSince(std::min(a.version, b.version), rows);
    return true;
}

} // namespace form
