// Queue<T>: an ordered in-memory list whose entries are addressed by position
// from 1, with a current-entry buffer, as the program's browse, undo and pick
// lists use it. GET copies an entry into the buffer, PUT writes the buffer
// back, ADD appends it or inserts it at its sorted place. The entries are
// held in a BlockList, so an insertion or a removal in a list of 100,000
// albums moves a few dozen entries, not half the list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "catalog/block_list.h"

namespace gl::catalog {

template <typename T>
class Queue {
public:
    T current{};  // the current-entry buffer

    std::size_t RECORDS() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    // Copies entry `position` (from 1) into the buffer; false when out of range.
    bool GET(std::size_t position) {
        if (position < 1 || position > m_entries.size()) return false;
        current = m_entries[position - 1];
        m_pointer = position;
        return true;
    }
    // Writes the buffer over the entry last read.
    bool PUT() {
        if (m_pointer < 1 || m_pointer > m_entries.size()) return false;
        m_entries.replace(m_pointer - 1, current);
        return true;
    }
    // Appends the buffer.
    void ADD() {
        m_entries.push_back(current);
        m_pointer = m_entries.size();
    }
    // Inserts the buffer at position (from 1; past the end appends).
    void ADD(std::size_t position) {
        position = std::clamp<std::size_t>(position, 1, m_entries.size() + 1);
        m_entries.insert(position - 1, current);
        m_pointer = position;
    }
    // Inserts the buffer after every entry not greater than it in `less`
    // order (found by a binary search, so the list must be in that order).
    template <typename Less>
    void ADDSORTED(Less less) {
        const std::size_t at = m_entries.partitionPoint([&](const T& entry) { return !less(current, entry); });
        m_entries.insert(at, current);
        m_pointer = at + 1;
    }
    // Deletes the entry last read.
    bool DELETE() {
        if (m_pointer < 1 || m_pointer > m_entries.size()) return false;
        m_entries.erase(m_pointer - 1);
        return true;
    }
    void FREE() {
        m_entries.clear();
        m_pointer = 0;
    }
    // Becomes the given entries, in their order, as if each had been added
    // in turn; they are moved in, not copied.
    void assign(BlockList<T>&& entries) {
        m_entries = std::move(entries);
        m_pointer = m_entries.size();
    }
    // Position of the first entry that matches, read into the buffer; 0 when none.
    template <typename Match>
    std::size_t FIND(Match match) {
        std::size_t position = 1;
        for (const T& entry : m_entries) {
            if (match(entry)) {
                GET(position);
                return position;
            }
            ++position;
        }
        return 0;
    }
    // A list already in order (as after every sorted insertion) is left as
    // it is without moving an entry.
    template <typename Less>
    void SORT(Less less) {
        if (std::is_sorted(m_entries.begin(), m_entries.end(), less)) return;
        m_entries.stableSort(less);
    }
    // Position of the entry last read or added.
    std::size_t POINTER() const { return m_pointer; }

    const T& at(std::size_t position) const { return m_entries[position - 1]; }
    const BlockList<T>& entries() const { return m_entries; }

private:
    BlockList<T> m_entries;
    std::size_t m_pointer = 0;
};

}  // namespace gl::catalog
