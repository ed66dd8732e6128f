#pragma once
// The randomized replay of the stock tests: a fixed-seed driver that runs a table of named, weighted
// operations (each stock module adds its own: save a document, change a line, move it to another depot,
// delete a document ...) and calls the ledger check after every step that committed something.
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace senvara::db {
class TIntfDbOp;
}

namespace testenv {

// Stock worked out by hand from the stored documents of a replay: each term is a statement over stored lines
// giving rows (PRONO, LIBNO, RESID, QUANTITY) and the sign the test states for them (+1 into stock, -1 out of it).
// The ledger check derives its expectation from the same movement table the saves post with, so a posting in the
// wrong direction passes it; these hand-written terms catch it.
struct ExpectedStockTerm {
    const char *what;
    int sign;
    QString sql;
};
// The differences between the stored project stock (per project, depot and material) and depot stock (per depot
// and material, over every project) and the sums of the terms; empty when they agree.
QString ExpectedStockDifferences(senvara::db::TIntfDbOp &db, const QList<ExpectedStockTerm> &terms);

// A random row of a query's result (its column values) drawn with rng; empty when there is none. For a replay's
// operations that work on what the database holds.
QVariantList PickRow(senvara::db::TIntfDbOp &db, std::mt19937 &rng, const QString &sql,
                     const QVariantList &params = {});

// The hand-written terms of the sale documents (tbSale / tbSaleDetail): sales out of stock, sales returns back in.
QList<ExpectedStockTerm> SaleStockTerms();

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
    // The hand-written stock the ledger must hold, checked beside every ledger check of the run.
    void ExpectStock(QList<ExpectedStockTerm> terms) { m_expected = std::move(terms); }
    // Work that moves no stock (payments) leaves the ledger check out; the module's own checks still run.
    void CheckLedger(bool on) { m_checkLedger = on; }
    // A module's own invariant, checked beside every ledger check of the run (the paid amounts of finance ...):
    // the differences it finds, empty when it holds.
    void AlsoCheck(const std::string &what, std::function<QString()> check)
    {
        m_checks.push_back({what, std::move(check)});
    }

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
    QList<ExpectedStockTerm> m_expected;
    std::vector<std::pair<std::string, std::function<QString()>>> m_checks;
    bool m_checkLedger = true;
    QString OwnCheckDifferences() const;
};

} // namespace testenv
