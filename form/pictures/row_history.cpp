/*
 * Stamps each changed row with its change's number; rows are compared against a stamp in one
 * top-down pass.
 */
#include "pictures/row_history.h"

#include <algorithm>

namespace form {

RowHistory::RowHistory(int rows) : m_lastChange(std::size_t(std::max(rows, 0)), 0) {}

void RowHistory::changed(int top, int bottom)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, rows() - 1);
    // A change wholly outside the picture takes no number.
    if (top > bottom)
        return;
    ++m_latest;
    std::fill(m_lastChange.begin() + top, m_lastChange.begin() + bottom + 1, m_latest);
}

void RowHistory::rowsChangedSince(std::uint64_t since, std::vector<int>& rows) const
{
    rows.clear();
    forEachRowChangedSince(since, [&](int y) { rows.push_back(y); });
}

} // namespace form
