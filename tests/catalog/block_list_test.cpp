// The block list against a plain vector: the same operations on both must
// leave the same entries in the same order, whatever the block size, and
// the list's record-number lookup and order counts must agree with a walk
// over the vector. An insertion or removal in a long list must move only
// the entries of one block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "catalog/block_list.h"
#include "catalog/queue.h"

namespace gl::catalog {
namespace {

// An entry with a record number (`key`, the located field), a sort value and
// its arrival number (equal values keep the order they came in).
struct Item {
    std::int32_t key = 0;
    int value = 0;
    int arrival = 0;
    bool operator==(const Item&) const = default;
};

}  // namespace

template <>
struct BlockListTraits<Item> {
    static constexpr std::size_t kOrders = 2;  // by value; by arrival
    static std::int32_t locatorKey(const Item& item) { return item.key; }
    static bool outOfOrder(std::size_t order, const Item& before, const Item& after) {
        return order == 0 ? after.value < before.value : after.arrival < before.arrival;
    }
};

namespace {

bool byValue(const Item& a, const Item& b) { return a.value < b.value; }

enum class Op { InsertFront, InsertMiddle, InsertEnd, InsertSorted, EraseFront, EraseMiddle, EraseEnd, Replace, Sort };

struct Step {
    Op op;
    int value = 0;
    std::int32_t key = 0;
};

// A table row: operations applied in turn to a list of that block size.
struct Case {
    const char* name;
    std::size_t blockCapacity;
    std::vector<Step> steps;
};

// Applies the step to both; the vector is what the list must hold.
void apply(const Step& step, int arrival, BlockList<Item>& list, std::vector<Item>& model) {
    const Item item{step.key, step.value, arrival};
    const auto insertAt = [&](std::size_t at) {
        list.insert(at, item);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), item);
    };
    const auto eraseAt = [&](std::size_t at) {
        list.erase(at);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    };
    switch (step.op) {
    case Op::InsertFront: insertAt(0); break;
    case Op::InsertMiddle: insertAt(model.size() / 2); break;
    case Op::InsertEnd: insertAt(model.size()); break;
    case Op::InsertSorted: {
        // After every entry not greater: equal values keep their arrival order.
        const std::size_t at = list.partitionPoint([&](const Item& e) { return !byValue(item, e); });
        const auto expected = std::upper_bound(model.begin(), model.end(), item, byValue);
        ASSERT_EQ(at, static_cast<std::size_t>(expected - model.begin()));
        insertAt(at);
        break;
    }
    case Op::EraseFront:
        if (!model.empty()) eraseAt(0);
        break;
    case Op::EraseMiddle:
        if (!model.empty()) eraseAt(model.size() / 2);
        break;
    case Op::EraseEnd:
        if (!model.empty()) eraseAt(model.size() - 1);
        break;
    case Op::Replace:
        if (!model.empty()) {
            list.replace(model.size() / 3, item);
            model[model.size() / 3] = item;
        }
        break;
    case Op::Sort:
        list.stableSort(byValue);
        std::stable_sort(model.begin(), model.end(), byValue);
        break;
    }
}

// Everything the list answers, against the vector.
void expectSame(const BlockList<Item>& list, const std::vector<Item>& model, std::int32_t maxKey) {
    ASSERT_EQ(list.size(), model.size());
    EXPECT_EQ(list.empty(), model.empty());
    ASSERT_EQ(std::vector<Item>(list.begin(), list.end()), model);
    for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(list[i], model[i]) << "index " << i;
    for (std::int32_t key = 0; key <= maxKey; ++key) {
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < model.size(); ++i) {
            if (model[i].key == key) expected.push_back(i);
        }
        ASSERT_EQ(list.positionsOf(key), expected) << "key " << key;
    }
    EXPECT_EQ(list.inOrder(0), std::is_sorted(model.begin(), model.end(), byValue));
    EXPECT_EQ(list.inOrder(1), std::is_sorted(model.begin(), model.end(),
                                              [](const Item& a, const Item& b) { return a.arrival < b.arrival; }));
}

std::vector<Step> repeated(Op op, int count, int firstValue = 0, int valueStep = 1) {
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i) {
        const int value = firstValue + i * valueStep;
        steps.push_back({op, value, static_cast<std::int32_t>(i % 7)});
    }
    return steps;
}

std::vector<Step> joined(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> steps;
    for (const auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

TEST(BlockListTest, AgreesWithAVectorOverEveryOperation) {
    const std::vector<Case> cases{
        {"appends fill blocks to the brim", 4, repeated(Op::InsertEnd, 23)},
        {"inserts at the front split the first block", 4, repeated(Op::InsertFront, 23)},
        {"inserts in the middle split the middle", 3, repeated(Op::InsertMiddle, 40)},
        {"sorted inserts of descending values", 4, repeated(Op::InsertSorted, 30, 100, -3)},
        {"sorted inserts of equal values keep arrival order", 4,
         joined({repeated(Op::InsertSorted, 9, 5, 0), repeated(Op::InsertSorted, 9, 3, 1),
                 repeated(Op::InsertSorted, 9, 5, 0)})},
        {"removals from the front empty and merge blocks", 4,
         joined({repeated(Op::InsertEnd, 30), repeated(Op::EraseFront, 31)})},
        {"removals from the middle merge neighbours", 4,
         joined({repeated(Op::InsertMiddle, 33), repeated(Op::EraseMiddle, 25), repeated(Op::InsertFront, 5)})},
        {"removals from the end and appends again", 5,
         joined({repeated(Op::InsertEnd, 26), repeated(Op::EraseEnd, 20), repeated(Op::InsertEnd, 12)})},
        {"a placeholder out of order, then the sort", 4,
         joined({repeated(Op::InsertSorted, 12, 10, 2),
                 {{Op::InsertEnd, -1, 3}},
                 repeated(Op::Replace, 3, 50, 7),
                 {{Op::Sort}},
                 repeated(Op::InsertSorted, 6, 11, 4)})},
        {"one entry per block", 2, joined({repeated(Op::InsertFront, 9), repeated(Op::EraseMiddle, 9)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockList<Item> list(c.blockCapacity);
        std::vector<Item> model;
        int arrival = 0;
        for (const Step& step : c.steps) {
            apply(step, ++arrival, list, model);
            expectSame(list, model, 7);
            if (::testing::Test::HasFatalFailure()) return;
        }
        EXPECT_LE(list.blockCount(), model.empty() ? 0 : (model.size() * 4) / c.blockCapacity + 2);
    }
}

// A long mixed run (fixed seed) through every kind of operation.
TEST(BlockListTest, AgreesWithAVectorOverALongMixedRun) {
    for (const std::size_t capacity : {std::size_t{2}, std::size_t{7}, std::size_t{64}}) {
        SCOPED_TRACE(capacity);
        std::mt19937 random(1234);
        BlockList<Item> list(capacity);
        std::vector<Item> model;
        for (int arrival = 1; arrival <= 3000; ++arrival) {
            const auto op = static_cast<Op>(random() % 9);
            // More insertions than removals, so the list grows over many blocks.
            const bool grow = random() % 3 != 0;
            const Step step{grow ? static_cast<Op>(random() % 4) : op, static_cast<int>(random() % 50),
                            static_cast<std::int32_t>(random() % 40)};
            apply(step, arrival, list, model);
            if (arrival % 97 == 0) expectSame(list, model, 40);
            if (::testing::Test::HasFatalFailure()) return;
        }
        expectSame(list, model, 40);
    }
}

TEST(BlockListTest, CopiesAndMovesKeepTheLookupRight) {
    BlockList<Item> list(3);
    for (int i = 0; i < 10; ++i) list.push_back({i % 4, i, i});
    BlockList<Item> copy(list);
    BlockList<Item> moved(std::move(list));
    moved.erase(0);
    copy.erase(9);
    EXPECT_EQ(moved.positionsOf(0), (std::vector<std::size_t>{3, 7}));
    EXPECT_EQ(copy.positionsOf(1), (std::vector<std::size_t>{1, 5}));
    EXPECT_EQ(copy.positionsOf(0), (std::vector<std::size_t>{0, 4, 8}));
}

// An entry that counts how often it is copied or moved.
struct Counted {
    int value = 0;
    long* moves = nullptr;
    Counted() = default;
    Counted(int v, long* m) : value(v), moves(m) {}
    Counted(const Counted& other) : value(other.value), moves(other.moves) { count(); }
    Counted(Counted&& other) noexcept : value(other.value), moves(other.moves) { count(); }
    Counted& operator=(const Counted& other) {
        value = other.value;
        moves = other.moves;
        count();
        return *this;
    }
    Counted& operator=(Counted&& other) noexcept {
        value = other.value;
        moves = other.moves;
        count();
        return *this;
    }
    void count() const {
        if (moves) ++*moves;
    }
};

// In a list of 100,000 entries an insertion or a removal near the front
// moves at most a few blocks' worth of entries, not the list behind it.
TEST(QueueTest, InsertAndDeleteMoveFarFewerEntriesThanTheList) {
    constexpr std::size_t kEntries = 100000;
    long moves = 0;
    Queue<Counted> queue;
    queue.current = Counted(0, &moves);
    for (std::size_t i = 0; i < kEntries; ++i) queue.ADD();
    for (const std::size_t position : {std::size_t{1}, std::size_t{2}, kEntries / 2}) {
        SCOPED_TRACE(position);
        moves = 0;
        queue.ADD(position);
        EXPECT_LT(moves, static_cast<long>(kEntries / 10));
        moves = 0;
        ASSERT_TRUE(queue.GET(position));
        ASSERT_TRUE(queue.DELETE());
        EXPECT_LT(moves, static_cast<long>(kEntries / 10));
    }
    EXPECT_EQ(queue.RECORDS(), kEntries);
}

}  // namespace
}  // namespace gl::catalog
