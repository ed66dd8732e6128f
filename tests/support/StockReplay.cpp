#include "support/StockReplay.h"

#include "support/LedgerCheck.h"

namespace testenv {

StockReplay::StockReplay(senvara::db::TIntfDbOp &db, unsigned seed) : m_db(db), m_rng(seed) {}

void StockReplay::Add(const std::string &name, int weight, Operation operation)
{
    m_ops.push_back({name, weight, std::move(operation), 0});
}

int StockReplay::Committed(const std::string &name) const
{
    for (const Entry &e : m_ops)
        if (e.name == name)
            return e.committed;
    return 0;
}

::testing::AssertionResult StockReplay::Run(int steps, int checkEvery)
{
    if (m_ops.empty())
        return ::testing::AssertionFailure() << "no operations";
    std::vector<int> weights;
    for (const Entry &e : m_ops)
        weights.push_back(e.weight);
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    int sinceCheck = 0;
    for (int step = 1; step <= steps; ++step) {
        Entry &op = m_ops[size_t(pick(m_rng))];
        if (op.run(m_rng) != Outcome::Committed)
            continue;
        ++op.committed;
        if (++sinceCheck < checkEvery && step < steps)
            continue;
        sinceCheck = 0;
        const QString differences = LedgerDifferences(m_db);
        if (!differences.isEmpty())
            return ::testing::AssertionFailure() << "after step " << step << " (" << op.name << "):\n"
                                                 << differences.toStdString();
    }
    if (sinceCheck > 0) {
        const QString differences = LedgerDifferences(m_db);
        if (!differences.isEmpty())
            return ::testing::AssertionFailure() << "at the end:\n" << differences.toStdString();
    }
    return ::testing::AssertionSuccess();
}

} // namespace testenv
