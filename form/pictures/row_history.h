// RowHistory: which rows of a picture changed, and when. Every change gets
// the next number and each row keeps the number of its latest change, so a
// copy of the picture taken after change g can differ from the picture now
// only in the rows whose number is above g. Used by SnapshotJournal, which
// says what the copies are.
#pragma once

#include <cstdint>
#include <vector>

namespace form {

class RowHistory {
public:
    explicit RowHistory(int rows);

    int rows() const { return int(m_lastChange.size()); }
    // The number of the latest change; 0 before any.
    std::uint64_t latest() const { return m_latest; }

    // Rows top .. bottom (inclusive, clipped to the picture) changed.
    void changed(int top, int bottom);

    // Calls visit(y) for every row y changed after change `since`, top-down.
    template <typename Visit>
    void forEachRowChangedSince(std::uint64_t since, Visit visit) const
    {
        for (std::size_t y = 0; y < m_lastChange.size(); ++y) {
            if (m_lastChange[y] > since)
                visit(int(y));
        }
    }
    // Replaces `rows` with the rows changed after change `since`, top-down.
    void rowsChangedSince(std::uint64_t since, std::vector<int>& rows) const;

private:
    std::vector<std::uint64_t> m_lastChange;
    std::uint64_t m_latest = 0;
};

} // namespace form
