// BlockList<T>: a sequence addressed by index from 0 and kept in blocks of
// some 32 KB, so that inserting or removing an entry moves only the entries
// of its own block, never the whole list; reading entry i finds its block by
// a binary search over the blocks' running counts.
//
// An entry type may ask for two more things through BlockListTraits<T>:
//  - a locator: `static std::int32_t locatorKey(const T&)`; the list then
//    keeps, for every key, the blocks holding entries with it, and
//    positionsOf(key) finds them without a scan (the record number of an
//    album list entry, say);
//  - watched orders: `static constexpr std::size_t kOrders` and
//    `static bool outOfOrder(std::size_t order, const T& before, const T&
//    after)`; the list counts, for each order, the neighbouring pairs that
//    are out of it, so inOrder(order) answers without a scan whether the
//    list is sorted by it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gl::catalog {

// Entry types keep nothing besides their entries unless specialised.
template <typename T>
struct BlockListTraits {};

template <typename T>
concept LocatedEntry = requires(const T& entry) {
    { BlockListTraits<T>::locatorKey(entry) } -> std::convertible_to<std::int32_t>;
};

template <typename T>
concept OrderWatchedEntry = requires(const T& entry) {
    { BlockListTraits<T>::kOrders } -> std::convertible_to<std::size_t>;
    { BlockListTraits<T>::outOfOrder(std::size_t{0}, entry, entry) } -> std::convertible_to<bool>;
};

template <typename T>
class BlockList {
    struct Block {
        std::vector<T> entries;
        std::size_t ordinal = 0;  // its place among the blocks
    };

    static constexpr std::size_t orderCount() {
        if constexpr (OrderWatchedEntry<T>) {
            return BlockListTraits<T>::kOrders;
        } else {
            return 0;
        }
    }

public:
    // Blocks of some 32 KB, and never fewer than 16 entries.
    static constexpr std::size_t kDefaultBlockCapacity = std::max<std::size_t>(16, 32768 / sizeof(T));

    explicit BlockList(std::size_t blockCapacity = kDefaultBlockCapacity)
        : m_capacity(std::max<std::size_t>(blockCapacity, 2)) {}
    BlockList(BlockList&&) noexcept = default;
    BlockList& operator=(BlockList&&) noexcept = default;
    BlockList(const BlockList& other) : m_capacity(other.m_capacity) {
        for (const T& entry : other) push_back(entry);
    }
    BlockList& operator=(const BlockList& other) {
        if (this != &other) {
            BlockList copy(other);
            *this = std::move(copy);
        }
        return *this;
    }

    std::size_t size() const { return m_ends.empty() ? 0 : m_ends.back(); }
    bool empty() const { return size() == 0; }
    std::size_t blockCount() const { return m_blocks.size(); }

    const T& operator[](std::size_t index) const {
        const std::size_t block = blockOf(index);
        return m_blocks[block]->entries[index - startOf(block)];
    }

    void push_back(T entry) { insert(size(), std::move(entry)); }

    // Inserts the entry before index `index` (size() appends).
    void insert(std::size_t index, T entry) {
        watchInsert(index, entry);
        if (m_blocks.empty() || (index == size() && lastBlockFull())) addBlock(m_blocks.size());
        std::size_t block = index == size() ? m_blocks.size() - 1 : blockOf(index);
        std::size_t offset = index - startOf(block);
        if (m_blocks[block]->entries.size() >= m_capacity) {
            split(block);
            if (const std::size_t kept = m_blocks[block]->entries.size(); offset > kept) {
                offset -= kept;
                ++block;
            }
        }
        Block& home = *m_blocks[block];
        reserveFor(home.entries, home.entries.size() + 1);
        if constexpr (LocatedEntry<T>) m_locator.emplace(BlockListTraits<T>::locatorKey(entry), &home);
        home.entries.insert(home.entries.begin() + static_cast<std::ptrdiff_t>(offset), std::move(entry));
        for (std::size_t b = block; b < m_ends.size(); ++b) ++m_ends[b];
    }

    void erase(std::size_t index) {
        watchErase(index);
        const std::size_t block = blockOf(index);
        Block& home = *m_blocks[block];
        auto at = home.entries.begin() + static_cast<std::ptrdiff_t>(index - startOf(block));
        if constexpr (LocatedEntry<T>) unlocate(BlockListTraits<T>::locatorKey(*at), &home);
        home.entries.erase(at);
        for (std::size_t b = block; b < m_ends.size(); ++b) --m_ends[b];
        if (home.entries.empty()) {
            removeBlock(block);
        } else {
            mergeWithNeighbour(block);
        }
    }

    // Writes the entry over the one at `index`.
    void replace(std::size_t index, T entry) {
        watchReplace(index, entry);
        const std::size_t block = blockOf(index);
        T& slot = m_blocks[block]->entries[index - startOf(block)];
        if constexpr (LocatedEntry<T>) {
            unlocate(BlockListTraits<T>::locatorKey(slot), m_blocks[block].get());
            m_locator.emplace(BlockListTraits<T>::locatorKey(entry), m_blocks[block].get());
        }
        slot = std::move(entry);
    }

    void clear() {
        m_blocks.clear();
        m_ends.clear();
        m_locator.clear();
        m_outOfOrder.fill(0);
    }

    // The first index at which `before` is false, for a list in which
    // `before` holds for a first stretch of entries and for none after it.
    // It halves the range as std::partition_point (and so std::lower_bound
    // and std::upper_bound) does, so that it lands where they would even on
    // a list that is not in order.
    template <typename Before>
    std::size_t partitionPoint(Before before) const {
        std::size_t first = 0;
        std::size_t length = size();
        while (length > 0) {
            const std::size_t half = length / 2;
            if (before((*this)[first + half])) {
                first += half + 1;
                length -= half + 1;
            } else {
                length = half;
            }
        }
        return first;
    }

    // Stable: entries that compare equal keep their order.
    template <typename Less>
    void stableSort(Less less) {
        std::vector<const T*> refs;
        refs.reserve(size());
        for (const T& entry : *this) refs.push_back(&entry);
        std::vector<std::size_t> order(size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&refs, &less](std::size_t a, std::size_t b) { return less(*refs[a], *refs[b]); });
        refs = {};
        permute(std::move(order));
    }

    // Puts the entry now at index order[i] at index i, for every i (`order`
    // holds every index once). Every entry is moved at most once into its
    // place, one cycle of the permutation at a time, so none is held twice.
    void permute(std::vector<std::size_t> order) {
        for (std::size_t start = 0; start < order.size(); ++start) {
            if (order[start] == start) continue;
            T held = std::move(slot(start));
            std::size_t at = start;
            while (order[at] != start) {
                const std::size_t from = order[at];
                slot(at) = std::move(slot(from));
                order[at] = at;
                at = from;
            }
            slot(at) = std::move(held);
            order[at] = at;
        }
        reindex();
    }

    // Indexes (ascending) of the entries whose locator key is `key`.
    std::vector<std::size_t> positionsOf(std::int32_t key) const requires LocatedEntry<T> {
        std::vector<const Block*> blocks;
        const auto [first, last] = m_locator.equal_range(key);
        for (auto it = first; it != last; ++it) blocks.push_back(it->second);
        std::sort(blocks.begin(), blocks.end(), [](const Block* a, const Block* b) { return a->ordinal < b->ordinal; });
        blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
        std::vector<std::size_t> positions;
        for (const Block* block : blocks) {
            for (std::size_t i = 0; i < block->entries.size(); ++i) {
                if (BlockListTraits<T>::locatorKey(block->entries[i]) == key) {
                    positions.push_back(startOf(block->ordinal) + i);
                }
            }
        }
        return positions;
    }

    // True when no neighbouring pair is out of the watched order `order`.
    bool inOrder(std::size_t order) const requires OrderWatchedEntry<T> { return m_outOfOrder[order] == 0; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return m_list->m_blocks[m_block]->entries[m_offset]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            if (++m_offset == m_list->m_blocks[m_block]->entries.size()) {
                ++m_block;
                m_offset = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator& other) const {
            return m_block == other.m_block && m_offset == other.m_offset;
        }

    private:
        friend class BlockList;
        const_iterator(const BlockList* list, std::size_t block) : m_list(list), m_block(block) {}
        const BlockList* m_list = nullptr;
        std::size_t m_block = 0;
        std::size_t m_offset = 0;
    };

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_blocks.size()); }

private:
    std::size_t startOf(std::size_t block) const { return block == 0 ? 0 : m_ends[block - 1]; }
    std::size_t blockOf(std::size_t index) const {
        return static_cast<std::size_t>(std::upper_bound(m_ends.begin(), m_ends.end(), index) - m_ends.begin());
    }
    bool lastBlockFull() const { return m_blocks.back()->entries.size() >= m_capacity; }
    T& slot(std::size_t index) {
        const std::size_t block = blockOf(index);
        return m_blocks[block]->entries[index - startOf(block)];
    }

    // A block grows to its capacity, not past it.
    void reserveFor(std::vector<T>& entries, std::size_t wanted) const {
        if (wanted <= entries.capacity()) return;
        entries.reserve(std::min(m_capacity, std::max(wanted, 2 * entries.capacity())));
    }

    void renumberFrom(std::size_t block) {
        for (std::size_t b = block; b < m_blocks.size(); ++b) m_blocks[b]->ordinal = b;
    }

    void addBlock(std::size_t at) {
        auto block = std::make_unique<Block>();
        block->entries.reserve(at == m_blocks.size() ? m_capacity : m_capacity / 2 + 1);
        m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(at), std::move(block));
        m_ends.insert(m_ends.begin() + static_cast<std::ptrdiff_t>(at), startOf(at));
        renumberFrom(at);
    }

    void removeBlock(std::size_t at) {
        m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(at));
        m_ends.erase(m_ends.begin() + static_cast<std::ptrdiff_t>(at));
        renumberFrom(at);
    }

    // Moves entries [from, end) of block `source` to the end of block `target`.
    void moveTail(Block& source, std::size_t from, Block& target) {
        reserveFor(target.entries, target.entries.size() + source.entries.size() - from);
        for (std::size_t i = from; i < source.entries.size(); ++i) {
            if constexpr (LocatedEntry<T>)
                relocate(BlockListTraits<T>::locatorKey(source.entries[i]), &source, &target);
            target.entries.push_back(std::move(source.entries[i]));
        }
        source.entries.erase(source.entries.begin() + static_cast<std::ptrdiff_t>(from), source.entries.end());
    }

    // A full block gives its upper half to a new block after it.
    void split(std::size_t block) {
        addBlock(block + 1);
        Block& full = *m_blocks[block];
        const std::size_t kept = full.entries.size() / 2;
        m_ends[block] -= full.entries.size() - kept;
        moveTail(full, kept, *m_blocks[block + 1]);
    }

    // Two neighbours that together fill at most half a block become one, so
    // that removals leave no long run of nearly empty blocks.
    void mergeWithNeighbour(std::size_t block) {
        const std::size_t half = m_capacity / 2;
        const auto fits = [&](std::size_t left) {
            return m_blocks[left]->entries.size() + m_blocks[left + 1]->entries.size() <= half;
        };
        std::size_t left = 0;
        if (block + 1 < m_blocks.size() && fits(block)) {
            left = block;
        } else if (block > 0 && fits(block - 1)) {
            left = block - 1;
        } else {
            return;
        }
        moveTail(*m_blocks[left + 1], 0, *m_blocks[left]);
        m_ends[left] = m_ends[left + 1];
        removeBlock(left + 1);
    }

    void unlocate(std::int32_t key, const Block* block) requires LocatedEntry<T> {
        auto [first, last] = m_locator.equal_range(key);
        for (auto it = first; it != last; ++it) {
            if (it->second == block) {
                m_locator.erase(it);
                return;
            }
        }
    }
    void relocate(std::int32_t key, const Block* from, Block* to) requires LocatedEntry<T> {
        auto [first, last] = m_locator.equal_range(key);
        for (auto it = first; it != last; ++it) {
            if (it->second == from) {
                it->second = to;
                return;
            }
        }
    }

    // After entries moved anywhere: the locator and the order counts anew.
    void reindex() {
        if constexpr (LocatedEntry<T>) {
            m_locator.clear();
            m_locator.reserve(size());
            for (const auto& block : m_blocks) {
                for (const T& entry : block->entries)
                    m_locator.emplace(BlockListTraits<T>::locatorKey(entry), block.get());
            }
        }
        m_outOfOrder.fill(0);
        const T* previous = nullptr;
        for (const T& entry : *this) {
            if (previous != nullptr) countPair(*previous, entry, 1);
            previous = &entry;
        }
    }

    // Adds (sign 1) or takes away (sign -1) the pair's share of every count.
    void countPair(const T& before, const T& after, int sign) {
        if constexpr (OrderWatchedEntry<T>) {
            for (std::size_t order = 0; order < orderCount(); ++order) {
                if (BlockListTraits<T>::outOfOrder(order, before, after)) {
                    m_outOfOrder[order] += static_cast<std::size_t>(sign);
                }
            }
        }
    }

    void watchInsert(std::size_t index, const T& entry) {
        if constexpr (OrderWatchedEntry<T>) {
            const T* before = index > 0 ? &(*this)[index - 1] : nullptr;
            const T* after = index < size() ? &(*this)[index] : nullptr;
            if (before && after) countPair(*before, *after, -1);
            if (before) countPair(*before, entry, 1);
            if (after) countPair(entry, *after, 1);
        }
    }
    void watchErase(std::size_t index) {
        if constexpr (OrderWatchedEntry<T>) {
            const T& gone = (*this)[index];
            const T* before = index > 0 ? &(*this)[index - 1] : nullptr;
            const T* after = index + 1 < size() ? &(*this)[index + 1] : nullptr;
            if (before) countPair(*before, gone, -1);
            if (after) countPair(gone, *after, -1);
            if (before && after) countPair(*before, *after, 1);
        }
    }
    void watchReplace(std::size_t index, const T& entry) {
        if constexpr (OrderWatchedEntry<T>) {
            const T& old = (*this)[index];
            const T* before = index > 0 ? &(*this)[index - 1] : nullptr;
            const T* after = index + 1 < size() ? &(*this)[index + 1] : nullptr;
            if (before) {
                countPair(*before, old, -1);
                countPair(*before, entry, 1);
            }
            if (after) {
                countPair(old, *after, -1);
                countPair(entry, *after, 1);
            }
        }
    }

    struct NoLocator {
        void clear() {}
    };
    using Locator = std::conditional_t<LocatedEntry<T>, std::unordered_multimap<std::int32_t, Block*>, NoLocator>;

    std::size_t m_capacity;
    std::vector<std::unique_ptr<Block>> m_blocks;
    std::vector<std::size_t> m_ends;  // entries in the blocks up to and including each
    Locator m_locator;
    std::array<std::size_t, orderCount()> m_outOfOrder{};
};

}  // namespace gl::catalog
