#pragma once
// The randomized replay of the stock tests: a fixed-seed driver that runs a table of named, weighted
// operations (each stock module adds its own: save a document, change a line, move it to another depot,
// delete a document ...) and calls the ledger check after every step that committed something.
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace senvara::db {
class TIntfDbOp;
}

namespace testenv {

class StockReplay {
public:
    // What an operation did: nothing (it found nothing to work on, or was refused and rolled back as
    // intended), or a committed change the ledger must follow.
    enum class Outcome { Nothing, Committed };
    // An operation draws what it needs from the driver's generator. It fails the test itself (gtest macros)
    // when something it expected did not happen.
    using Operation = std::function<Outcome(std::mt19937 &rng)>;

    explicit StockReplay(senvara::db::TIntfDbOp &db, unsigned seed = 20261214u);

    void Add(const std::string &name, int weight, Operation operation);

    // Runs steps operations drawn by weight; the ledger check follows every committed step (every checkEvery-th
    // one when larger than 1, and always after the last). The first difference stops the run and names the
    // step, the operation and the rows.
    ::testing::AssertionResult Run(int steps, int checkEvery = 1);

    std::mt19937 &Rng() { return m_rng; }
    // How often each operation ran and committed, for a test that wants every operation exercised.
    int Committed(const std::string &name) const;

private:
    struct Entry {
        std::string name;
        int weight = 0;
        Operation run;
        int committed = 0;
    };
    senvara::db::TIntfDbOp &m_db;
    std::mt19937 m_rng;
    std::vector<Entry> m_ops;
};

} // namespace testenv
