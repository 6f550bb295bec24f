// The B+tree over the pages of a TpsFile: search, insertion with splits,
// deletion with separator replacement and freeing of emptied pages.
#include <algorithm>
#include <set>

#include "storage/tps/tps_file.h"

namespace gl::tps {

namespace {

bool keyLess(const TpsRecord& r, ByteView key) { return compareKeys(r.key(), key) < 0; }
bool keyGreater(ByteView key, const TpsRecord& r) { return compareKeys(key, r.key()) < 0; }

// First record with key part >= key (lower) or > key (upper).
std::size_t lowerIndex(const TpsPage& page, ByteView key) {
    return static_cast<std::size_t>(std::lower_bound(page.records.begin(), page.records.end(), key, keyLess) -
                                    page.records.begin());
}
std::size_t upperIndex(const TpsPage& page, ByteView key) {
    return static_cast<std::size_t>(std::upper_bound(page.records.begin(), page.records.end(), key, keyGreater) -
                                    page.records.begin());
}

// The separator to descend through: the greatest one <= key (< key when
// strict). The first separator of a sound page is never above any target;
// should it be (a damaged file), the first child is taken.
std::size_t childIndex(const TpsPage& page, ByteView key, bool strict) {
    const std::size_t past = strict ? lowerIndex(page, key) : upperIndex(page, key);
    return past == 0 ? 0 : past - 1;
}

TpsStatus contradiction() { return TpsStatus::internal(kStatusEntriesMismatch); }

}  // namespace

TpsStatus TpsFile::descend(ByteView key, int level, bool strict, std::vector<Step>& path) {
    path.clear();
    TpsPage* page = nullptr;
    TpsStatus s = rootPage(false, page);
    if (!s.isOk()) return s;
    if (page == nullptr || page->level < level) return TpsStatus::internal(kStatusNoParentLevel);
    while (page->level != level) {
        if (page->records.empty()) return contradiction();
        const std::size_t i = childIndex(*page, key, strict);
        path.push_back({page, i});
        TpsPage* child = nullptr;
        s = getPage(page->children[i], child);
        if (!s.isOk()) return s;
        if (child->level + 1 != page->level) return contradiction();
        page = child;
    }
    path.push_back({page, 0});
    return TpsStatus::success();
}

TpsStatus TpsFile::search(ByteView key, Target target, const TpsRecord*& out) {
    out = nullptr;
    ++m_opStamp;
    TpsStatus s = ensureLoaded();
    if (!s.isOk() || !hasTree()) return s;
    if (target == Target::Next) {
        out = nextInHintedLeaf(key);
        if (out != nullptr) return TpsStatus::success();
    }
    std::vector<Step> path;
    s = descend(key, 0, target == Target::Previous, path);
    if (!s.isOk()) return s;
    const TpsPage& leaf = *path.back().page;
    switch (target) {
    case Target::Exact: {
        const std::size_t i = lowerIndex(leaf, key);
        if (i < leaf.records.size() && compareKeys(leaf.records[i].key(), key) == 0) out = &leaf.records[i];
        return TpsStatus::success();
    }
    case Target::Next: return searchNext(key, path, out);
    case Target::Previous: return searchPrevious(key, path, out);
    }
    return TpsStatus::success();
}

TpsStatus TpsFile::peekExactAlone(ByteView key, const TpsRecord*& out) {
    out = nullptr;
    ++m_opStamp;
    TpsStatus s = ensureLoaded();
    if (!s.isOk() || !hasTree()) return s;
    TpsPage* root = nullptr;
    if (s = rootPage(false, root); !s.isOk()) return s;
    if (root->level == 0) return search(key, Target::Exact, out);
    std::vector<Step> path;
    if (s = descend(key, 1, false, path); !s.isOk()) return s;
    const TpsPage& parent = *path.back().page;
    if (parent.records.empty()) return contradiction();
    const std::int32_t ref = parent.children[childIndex(parent, key, false)];
    TpsPage* leaf = m_cache.get(ref, m_opStamp);
    if (leaf != nullptr && !leaf->recordsReleased) {
        if (leaf->level != 0) return contradiction();
        const std::size_t i = lowerIndex(*leaf, key);
        if (i < leaf->records.size() && compareKeys(leaf->records[i].key(), key) == 0) out = &leaf->records[i];
        return TpsStatus::success();
    }
    bool found = false;
    if (leaf != nullptr) {
        s = findInLeafImage(leaf->image, leaf->imageClass(), key, m_foundAlone, found, m_expandBuffer);
    } else {
        std::unique_ptr<TpsPage> page = m_cache.takeSpare();
        int k = 0;
        if (s = readPageImage(ref, page->image, k); !s.isOk()) return s;
        if (s = findInLeafImage(page->image, k, key, m_foundAlone, found, m_expandBuffer); !s.isOk()) return s;
        page->ref = ref;
        page->level = 0;
        page->children.clear();
        std::vector<TpsRecord>().swap(page->records);
        page->recordsReleased = true;
        m_cache.add(std::move(page), m_opStamp);
    }
    if (s.isOk() && found) out = &m_foundAlone;
    return s;
}

const TpsRecord* TpsFile::nextInHintedLeaf(ByteView key) {
    if (!m_nextHint || m_nextHint->changeStamp != m_changeStamp) return nullptr;
    TpsPage* leaf = m_cache.get(m_nextHint->leaf, m_opStamp);
    if (leaf == nullptr || leaf->recordsReleased || leaf->level != 0 || leaf->records.empty()) return nullptr;
    if (compareKeys(leaf->records.front().key(), key) > 0) return nullptr;
    const std::size_t i = upperIndex(*leaf, key);
    return i < leaf->records.size() ? &leaf->records[i] : nullptr;
}

// The first record above `key`: in the leaf reached, else in the leftmost
// leaf of each following subtree in turn. A sound tree yields it from the
// first following leaf; the visit count bounds the walk on a damaged one.
TpsStatus TpsFile::searchNext(ByteView key, std::vector<Step>& path, const TpsRecord*& out) {
    for (std::size_t visits = 0;; ++visits) {
        const TpsPage& leaf = *path.back().page;
        const std::size_t i = upperIndex(leaf, key);
        if (i < leaf.records.size()) {
            out = &leaf.records[i];
            m_nextHint = NextHint{leaf.ref, m_changeStamp};
            return TpsStatus::success();
        }
        if (visits > m_header.endOfPageArea() / kPageUnit + m_cache.dirtyCount()) return contradiction();
        path.pop_back();
        while (!path.empty() && path.back().index + 1 >= path.back().page->records.size()) path.pop_back();
        if (path.empty()) return TpsStatus::success();
        ++path.back().index;
        TpsPage* page = path.back().page;
        for (;;) {
            TpsPage* child = nullptr;
            TpsStatus s = getPage(page->children[path.back().index], child);
            if (!s.isOk()) return s;
            if (child->level + 1 != page->level) return contradiction();
            path.push_back({child, 0});
            if (child->level == 0) break;
            if (child->records.empty()) return contradiction();
            page = child;
        }
    }
}

// The last record below `key`, walking to preceding leaves like searchNext.
TpsStatus TpsFile::searchPrevious(ByteView key, std::vector<Step>& path, const TpsRecord*& out) {
    for (std::size_t visits = 0;; ++visits) {
        const TpsPage& leaf = *path.back().page;
        const std::size_t i = lowerIndex(leaf, key);
        if (i > 0) {
            out = &leaf.records[i - 1];
            return TpsStatus::success();
        }
        if (visits > m_header.endOfPageArea() / kPageUnit + m_cache.dirtyCount()) return contradiction();
        path.pop_back();
        while (!path.empty() && path.back().index == 0) path.pop_back();
        if (path.empty()) return TpsStatus::success();
        --path.back().index;
        TpsPage* page = path.back().page;
        for (;;) {
            TpsPage* child = nullptr;
            TpsStatus s = getPage(page->children[path.back().index], child);
            if (!s.isOk()) return s;
            if (child->level + 1 != page->level) return contradiction();
            if (child->level == 0) {
                path.push_back({child, 0});
                break;
            }
            if (child->records.empty()) return contradiction();
            path.push_back({child, child->records.size() - 1});
            page = child;
        }
    }
}

// Inserts a record into the page of `level` that covers its key (a leaf
// record at level 0, a separator pointing at `child` above), then splits.
TpsStatus TpsFile::insertAt(const TpsRecord& record, int level, std::int32_t child) {
    std::vector<Step> path;
    TpsStatus s = descend(record.key(), level, false, path);
    return s.isOk() ? placeInPage(path.back().page, record, child) : s;
}

// Puts the record into the page that covers its key, replacing the one with
// an equal key part, then splits the page when it has grown too large.
TpsStatus TpsFile::placeInPage(TpsPage* page, const TpsRecord& record, std::int32_t child) {
    const std::size_t i = lowerIndex(*page, record.key());
    bool inRun = false;
    if (i < page->records.size() && compareKeys(page->records[i].key(), record.key()) == 0) {
        page->estimate = page->estimate - static_cast<std::uint32_t>(page->records[i].size()) +
                         static_cast<std::uint32_t>(record.size());
        page->records[i] = record;
        if (page->level > 0) page->children[i] = child;
    } else {
        page->records.insert(page->records.begin() + static_cast<std::ptrdiff_t>(i), record);
        if (page->level > 0) page->children.insert(page->children.begin() + static_cast<std::ptrdiff_t>(i), child);
        page->estimate += page->entryCost(record);
        inRun =
            i + 1 == page->records.size() || (page->lastInsertAt != TpsPage::kNoInsert && i == page->lastInsertAt + 1);
        page->lastInsertAt = i;
    }
    markDirty(page, true);
    if (!page->mustSplit()) return TpsStatus::success();
    return inRun ? split(page, i) : split(page);
}

// The cursor's leaf covers a key above all of its records and below its
// upper bound: a descent would end at that same leaf.
bool TpsFile::AppendCursor::covers(ByteView key) const {
    if (leaf == nullptr || leaf->level != 0 || leaf->records.empty()) return false;
    if (compareKeys(leaf->records.back().key(), key) >= 0) return false;
    return !upperBound || compareKeys(key, *upperBound) < 0;
}

TpsStatus TpsFile::append(const TpsRecord& record) {
    TpsStatus s = startInsert(record);
    if (!s.isOk()) return s;
    if (!m_appendCursor.covers(record.key())) {
        std::vector<Step> path;
        s = descend(record.key(), 0, false, path);
        if (!s.isOk()) return s;
        m_appendCursor = {path.back().page, std::nullopt};
        // The nearest separator to the right of the path bounds the leaf.
        for (std::size_t d = path.size() - 1; d-- > 0;) {
            const TpsPage& page = *path[d].page;
            if (path[d].index + 1 < page.records.size()) {
                const ByteView bound = page.records[path[d].index + 1].key();
                m_appendCursor.upperBound = Bytes(bound.begin(), bound.end());
                break;
            }
        }
    }
    // A split drops the cursor; the next append finds the new leaf.
    return placeInPage(m_appendCursor.leaf, record, 0);
}

// Splits a page that has grown too large. The root first hands all its
// records to a new child and becomes a page one level higher. The records
// from the middle one (index count / 2) on go to a new page: for an even
// count the halves are then equal, for an odd count the new page holds one
// more; either way the middle record joins the half that holds fewer, the
// new page on a tie. When the record that made the page too large continues
// a run of records added in key order (`runEnd`, its index), the page keeps
// what it held before that run reached its end: the records after the new
// one go to the new page, or the new one alone when it came last. Records
// added in order so fill every page up to the split limits.
TpsStatus TpsFile::split(TpsPage* page, std::optional<std::size_t> runEnd) {
    m_appendCursor = {};
    if (page->records.size() < 2) return TpsStatus::internal(kStatusCannotSplit);
    if (page->ref == m_header.root) {
        if (page->level == 0xFF) return TpsStatus::internal(kStatusCannotSplit);
        TpsPage* lower = newPage(page->level);
        lower->records = std::move(page->records);
        lower->children = std::move(page->children);
        lower->estimate = page->estimate;
        page->level = static_cast<std::uint8_t>(page->level + 1);
        page->records = {TpsRecord::keyOnly(lower->records.front().key())};
        page->children = {lower->ref};
        page->estimate = page->computeEstimate();
        markDirty(page, true);
        page = lower;
    }
    std::size_t middle = page->records.size() / 2;
    if (runEnd) middle = *runEnd + 1 < page->records.size() ? *runEnd + 1 : *runEnd;
    TpsPage* upper = newPage(page->level);
    if (runEnd && middle == *runEnd) upper->lastInsertAt = 0;
    if (!runEnd || middle == *runEnd) page->lastInsertAt = TpsPage::kNoInsert;
    upper->records.assign(std::make_move_iterator(page->records.begin() + static_cast<std::ptrdiff_t>(middle)),
                          std::make_move_iterator(page->records.end()));
    page->records.resize(middle);
    if (page->level > 0) {
        upper->children.assign(page->children.begin() + static_cast<std::ptrdiff_t>(middle), page->children.end());
        page->children.resize(middle);
    }
    page->estimate = page->computeEstimate();
    upper->estimate = upper->computeEstimate();
    markDirty(page, true);
    TpsStatus s = insertAt(TpsRecord::keyOnly(upper->records.front().key()), page->level + 1, upper->ref);
    if (!s.isOk()) return s;
    if (page->mustSplit()) {
        s = split(page);
        if (!s.isOk()) return s;
    }
    return upper->mustSplit() ? split(upper) : TpsStatus::success();
}

TpsStatus TpsFile::findParent(const TpsPage& page, std::int32_t ref, TpsPage*& parent, std::size_t& index) {
    if (page.records.empty()) return TpsStatus::internal(kStatusNoParentSeparator);
    const ByteView key = page.records.front().key();
    std::vector<Step> path;
    TpsStatus s = descend(key, page.level + 1, false, path);
    if (!s.isOk()) return s;
    parent = path.back().page;
    if (parent->records.empty()) return TpsStatus::internal(kStatusNoParentSeparator);
    index = childIndex(*parent, key, false);
    if (parent->children[index] != ref) return TpsStatus::internal(kStatusNoParentSeparator);
    return TpsStatus::success();
}

TpsStatus TpsFile::scanPrefix(ByteView prefix, const RecordVisitor& visit) {
    Bytes at(prefix.begin(), prefix.end());
    while (true) {
        std::optional<TpsRecord> next;
        if (TpsStatus s = findNext(at, next); !s.isOk()) return s;
        if (!next || next->keyLength() < prefix.size() || compareKeys(next->key().first(prefix.size()), prefix) != 0) {
            return TpsStatus::success();
        }
        at.assign(next->key().begin(), next->key().end());
        bool stop = false;
        if (TpsStatus s = visit(*next, stop); !s.isOk() || stop) return s;
    }
}

TpsStatus TpsFile::erase(ByteView key, bool& erased) {
    erased = false;
    if (m_readOnly) return TpsStatus::error(kErrorAccessDenied);
    m_appendCursor = {};
    ++m_opStamp;
    TpsStatus s = ensureLoaded();
    if (!s.isOk() || key.empty() || !hasTree()) return s;
    std::vector<Step> path;
    s = descend(key, 0, false, path);
    if (!s.isOk()) return s;
    TpsPage* leaf = path.back().page;
    const std::size_t i = lowerIndex(*leaf, key);
    if (i >= leaf->records.size() || compareKeys(leaf->records[i].key(), key) != 0) return TpsStatus::success();
    leaf->estimate -= leaf->entryCost(leaf->records[i]);
    leaf->records.erase(leaf->records.begin() + static_cast<std::ptrdiff_t>(i));
    markDirty(leaf, true);
    erased = true;

    // Back up the path: an emptied child loses its separator (and its page,
    // freed once the tree is whole again); a child whose first key changed
    // gets a separator made from the new first key.
    std::vector<TpsPage*> emptied;
    for (std::size_t d = path.size() - 1; d >= 1; --d) {
        TpsPage* child = path[d].page;
        TpsPage* parent = path[d - 1].page;
        const std::size_t at = path[d - 1].index;
        if (child->records.empty()) {
            emptied.push_back(child);
            parent->estimate -= parent->entryCost(parent->records[at]);
            parent->records.erase(parent->records.begin() + static_cast<std::ptrdiff_t>(at));
            parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (compareKeys(parent->records[at].key(), child->records.front().key()) != 0) {
            TpsRecord separator = TpsRecord::keyOnly(child->records.front().key());
            parent->estimate = parent->estimate - static_cast<std::uint32_t>(parent->records[at].size()) +
                               static_cast<std::uint32_t>(separator.size());
            parent->records[at] = std::move(separator);
        } else {
            break;
        }
        markDirty(parent, true);
    }
    return freePages(std::move(emptied));
}

// Frees the slots of pages no longer in the tree. Each slot is filled with
// the last page of its region, unless that page is itself being freed.
TpsStatus TpsFile::freePages(std::vector<TpsPage*> pages) {
    std::set<std::int32_t> pending;
    for (TpsPage* page : pages) {
        if (page->ref >= 0) pending.insert(page->ref);
        m_cache.drop(page);
    }
    while (!pending.empty()) {
        const std::int32_t at = *pending.begin();
        const std::optional<int> k = m_header.classOf(at);
        if (!k) return TpsStatus::internal(kStatusNoRegion);
        const std::int32_t last = static_cast<std::int32_t>(m_header.regionEnd[*k]) - *k;
        if (last != at && pending.count(last) != 0) {
            pending.erase(last);
            m_header.regionEnd[*k] -= static_cast<std::uint32_t>(*k);
            m_headerDirty = true;
            continue;
        }
        TpsStatus s = freeSlot(*k, at);
        if (!s.isOk()) return s;
        pending.erase(at);
    }
    return TpsStatus::success();
}

}  // namespace gl::tps
