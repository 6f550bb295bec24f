// A deterministic workload for the recovery and crash tests: commits of
// inserts (small records and large ones that change page classes and force
// splits), replacements and deletes (which empty pages and change first
// keys), with the model state expected after each commit.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "tests/storage/tps/tps_test_support.h"

namespace gl::tps::testing {

struct Op {
    bool insert;
    TpsRecord record;  // insert: the record; erase: its key
};

// Blank-filled records compress, so most pages stay small; with
// `incompressible` the records are random bytes and their sizes decide the
// pages' classes, which then move between regions from commit to commit.
inline std::vector<Op> commitOps(int commit, bool incompressible = false) {
    std::mt19937 rng(1000 + static_cast<unsigned>(commit) + (incompressible ? 7919u : 0u));
    std::vector<Op> ops;
    const int n = 10 + static_cast<int>(rng() % 20);
    for (int i = 0; i < n; ++i) {
        const std::string key = "r" + std::to_string(rng() % (incompressible ? 16 : 60));
        if (commit > 0 && rng() % 3 == 0) {
            ops.push_back({false, TpsRecord::keyOnly(bytesOf(key))});
        } else if (incompressible) {
            Bytes b = bytesOf(key);
            const std::size_t size = rng() % 3 == 0 ? 4000 + rng() % 3000 : 50 + rng() % 1500;
            for (std::size_t k = 0; k < size; ++k) b.push_back(static_cast<std::uint8_t>(rng()));
            ops.push_back({true, TpsRecord(std::move(b), key.size())});
        } else {
            const std::size_t size = rng() % 5 == 0 ? 3000 + rng() % 6000 : 10 + rng() % 400;
            ops.push_back({true, makeRecord(key, size, static_cast<std::uint8_t>('a' + rng() % 26))});
        }
    }
    return ops;
}

inline void applyToModel(const std::vector<Op>& ops, Model& model) {
    for (const Op& op : ops) {
        const Bytes key(op.record.key().begin(), op.record.key().end());
        if (op.insert) {
            model[key] = op.record;
        } else {
            model.erase(key);
        }
    }
}

// states[c] is the model before commit c; states[commits] after the last.
inline std::vector<Model> workloadStates(int commits, bool incompressible = false) {
    std::vector<Model> states{Model()};
    for (int c = 0; c < commits; ++c) {
        Model next = states.back();
        applyToModel(commitOps(c, incompressible), next);
        states.push_back(std::move(next));
    }
    return states;
}

// Applies one commit's operations to the file (no transfers happen until
// the commit) and commits.
inline TpsStatus runCommit(TpsFile& file, int commit, bool incompressible = false) {
    for (const Op& op : commitOps(commit, incompressible)) {
        TpsStatus s;
        if (op.insert) {
            s = file.insert(op.record);
        } else {
            bool erased = false;
            s = file.erase(op.record.key(), erased);
        }
        if (!s.isOk()) return s;
    }
    return file.commit();
}

}  // namespace gl::tps::testing
