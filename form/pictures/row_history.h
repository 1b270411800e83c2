// RowHistory: which rows of a picture changed, and when. Every change gets
// the next number and each row keeps the number of its latest change, so a
// copy of the picture taken after change g can differ from the picture now
// only in the rows whose number is above g. A copy that is brought up to date
// again and again (a canvas snapshot, the picture button's own copy of it)
// then touches those rows alone.
#pragma once

#include <cstdint>
#include <memory>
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
    void changedAll() { changed(0, rows() - 1); }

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

// Where the rows of a picture file came from: `history` is the picture's,
// and the rows are as they were after change `change`. A picture file
// without an origin says nothing about its rows.
struct RowOrigin {
    std::shared_ptr<const RowHistory> history;
    std::uint64_t change = 0;

    bool isKnown() const { return history != nullptr; }
};

} // namespace form
