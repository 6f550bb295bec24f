// Queue<T>: an ordered in-memory list whose entries are addressed by position
// from 1, with a current-entry buffer, as the program's browse, undo and pick
// lists use it. GET copies an entry into the buffer, PUT writes the buffer
// back, ADD appends it or inserts it at its sorted place.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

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
        m_entries[m_pointer - 1] = current;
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
        m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(position - 1), current);
        m_pointer = position;
    }
    // Inserts the buffer after every entry not greater than it in `less` order.
    template <typename Less>
    void ADDSORTED(Less less) {
        auto at = std::upper_bound(m_entries.begin(), m_entries.end(), current, less);
        m_pointer = static_cast<std::size_t>(at - m_entries.begin()) + 1;
        m_entries.insert(at, current);
    }
    // Deletes the entry last read.
    bool DELETE() {
        if (m_pointer < 1 || m_pointer > m_entries.size()) return false;
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(m_pointer - 1));
        return true;
    }
    void FREE() {
        m_entries.clear();
        m_pointer = 0;
    }
    // Becomes the given entries, in their order, as if each had been added
    // in turn; they are moved in, not copied.
    void assign(std::vector<T>&& entries) {
        m_entries = std::move(entries);
        m_pointer = m_entries.size();
    }
    // Position of the first entry that matches, read into the buffer; 0 when none.
    template <typename Match>
    std::size_t FIND(Match match) {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (match(m_entries[i])) {
                GET(i + 1);
                return i + 1;
            }
        }
        return 0;
    }
    // A list already in order (as after every sorted insertion) is left as
    // it is without moving an entry.
    template <typename Less>
    void SORT(Less less) {
        if (std::is_sorted(m_entries.begin(), m_entries.end(), less)) return;
        std::stable_sort(m_entries.begin(), m_entries.end(), less);
    }
    // Position of the entry last read or added.
    std::size_t POINTER() const { return m_pointer; }

    const T& at(std::size_t position) const { return m_entries[position - 1]; }
    const std::vector<T>& entries() const { return m_entries; }

private:
    std::vector<T> m_entries;
    std::size_t m_pointer = 0;
};

}  // namespace gl::catalog
