// JournaledPicture: a picture that keeps the journal of its own changes, for
// the canvas. Its pixels change only through change(), which records the
// rows each change touched in the snapshot journal, so no way of drawing
// can leave a snapshot with stale rows: there is no other way to write.
#pragma once

#include "bytes/byte_set.h"
#include "pictures/snapshot_journal.h"

#include <QColor>
#include <QImage>
#include <QRect>

namespace form {

class JournaledPicture {
public:
    // A picture of `size` in the runtime's format, filled with `fill`, with
    // a journal of its own.
    JournaledPicture(QSize size, QColor fill);

    const QImage& picture() const { return m_picture; }
    const SnapshotJournal& journal() const { return m_journal; }

    // Runs draw(picture), which changes pixels only inside the rectangle it
    // returns (empty: none), records those rows and returns the rectangle,
    // clipped to the picture.
    template <typename Draw>
    QRect change(Draw draw)
    {
        const QRect changed = QRect(draw(m_picture)).intersected(m_picture.rect());
        if (!changed.isEmpty())
            m_journal.changed(changed.top(), changed.bottom());
        return changed;
    }

    // The picture as a whole BMP file, from the journal (see SnapshotJournal::file).
    ByteSet snapshotFile() { return m_journal.file(m_picture); }

private:
    QImage m_picture;
    SnapshotJournal m_journal;
};

} // namespace form
