/*
 * Runs randomly drawn stock operations against a database and compares the stored stock with what
 * it should be. Run draws an operation by weight and, after commits, asks LedgerDifferences, then
 * ExpectedStockDifferences, then the registered checks, stopping at the first difference; an empty
 * string means agreement. The hand-worked side is summed by AddRows and matched by Compare.
 * Operations have to be added before Run, and they share its generator, so one more draw inside an
 * operation changes which operations follow.
 */
#include "support/StockReplay.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "support/LedgerCheck.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace testenv {

namespace {

using Sums = QMap<QStringList, double>;

// The statement must give the key columns first and the quantity right after them, at index keys.
// Rows with the same trimmed key add up. A statement that gives no data set leaves sums alone and
// puts a line in errors, which the caller then reports like a difference.
void AddRows(senvara::db::TIntfDbOp &db, const QString &sql, double sign, int keys, Sums &sums, QStringList &errors)
{
    auto ds = db.OpenQuery(sql);
    if (!ds) {
        errors << QStringLiteral("cannot run: ") + sql;
        return;
    }
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList key;
        for (int c = 0; c < keys; ++c)
            key << ds->Fields(c).AsString().trimmed();
        sums[key] += sign * ds->Fields(keys).AsFloat();
    }
}

void Compare(const char *table, const Sums &stored, const Sums &expected, QStringList &out)
{
    // Keys of both sides are needed: value() gives 0 for a key that one side lacks, so a stored 0
    // without any movement is no difference, while a stored 2 is.
    QSet<QStringList> keys;
    for (auto it = stored.begin(); it != stored.end(); ++it)
        keys.insert(it.key());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        keys.insert(it.key());
    QList<QStringList> sorted(keys.begin(), keys.end());
    std::sort(sorted.begin(), sorted.end());
    for (const QStringList &key : sorted) {
        const double s = stored.value(key), e = expected.value(key);
        // Sums of doubles carry rounding remainders: 0.1 + 0.2 against 0.3 must pass.
        if (std::abs(s - e) > 1e-6)
            out << QStringLiteral("%1 [%2]: stored %3, by hand %4")
                       .arg(QString::fromLatin1(table), key.join(QStringLiteral(" | ")))
                       .arg(s)
                       .arg(e);
    }
}

} // namespace

QVariantList PickRow(senvara::db::TIntfDbOp &db, std::mt19937 &rng, const QString &sql, const QVariantList &params)
{
    auto ds = db.OpenQuery(sql, params);
    if (!ds || ds->RecordCount() == 0)
        return {};
    // Both bounds are included: 4 rows give 0 to 3 moves from the first. An empty result has
    // returned before this, without a draw from rng.
    const int target = std::uniform_int_distribution<int>(0, ds->RecordCount() - 1)(rng);
    ds->First();
    for (int i = 0; i < target; ++i)
        ds->Next();
    QVariantList values;
    for (int c = 0; c < ds->FieldCount(); ++c)
        values << ds->Fields(c).AsVariant();
    return values;
}

QList<ExpectedStockTerm> SaleStockTerms()
{
    const QString lines =
        QStringLiteral("SELECT H.PRONO, D.LIBNO, D.RESID, D.QUANTITY FROM tbSale H JOIN tbSaleDetail D "
                       "ON D.RECNO=H.RECNO WHERE H.KIND=");
    // A sale of 5 and a return of 2 with the same key add up to -3.
    return {{"sales", -1, lines + QStringLiteral("1")}, {"sales returns", +1, lines + QStringLiteral("2")}};
}

QString ExpectedStockDifferences(senvara::db::TIntfDbOp &db, const QList<ExpectedStockTerm> &terms)
{
    QStringList out;
    Sums project, depot;
    for (const ExpectedStockTerm &t : terms) {
        Sums rows;
        AddRows(db, t.sql, t.sign, 3, rows, out);
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            project[it.key()] += it.value();
            // The key is project, depot, material. Leaving out the project adds the projects up: 5
            // for one and 3 for another in the same depot give 8 here.
            depot[{it.key().at(1), it.key().at(2)}] += it.value();
        }
    }
    Sums storedProject, storedDepot;
    AddRows(db, QStringLiteral("SELECT PRONO, LIBNO, RESID, QUANTITY FROM tbProStock"), 1, 3, storedProject, out);
    AddRows(db, QStringLiteral("SELECT LIBNO, RESID, QUANTITY FROM tbStock"), 1, 2, storedDepot, out);
    Compare("tbProStock", storedProject, project, out);
    Compare("tbStock", storedDepot, depot, out);
    return out.join(QLatin1Char('\n'));
}

StockReplay::StockReplay(senvara::db::TIntfDbOp &db, unsigned seed) : m_db(db), m_rng(seed) {}

void StockReplay::Add(const std::string &name, int weight, Operation operation)
{
    m_ops.push_back({name, weight, std::move(operation), 0});
}

int StockReplay::Committed(const std::string &name) const
{
    // Counts go on over repeated calls of Run. An unknown name gives 0; of two entries with the
    // same name the first answers.
    for (const Entry &e : m_ops)
        if (e.name == name)
            return e.committed;
    return 0;
}

QString StockReplay::OwnCheckDifferences() const
{
    QStringList found;
    for (const auto &[what, check] : m_checks) {
        const QString differences = check();
        if (!differences.isEmpty())
            found << QString::fromStdString(what) + QStringLiteral(":\n") + differences;
    }
    return found.join(QLatin1Char('\n'));
}

::testing::AssertionResult StockReplay::Run(int steps, int checkEvery)
{
    if (m_ops.empty())
        return ::testing::AssertionFailure() << "no operations";
    std::vector<int> weights;
    for (const Entry &e : m_ops)
        weights.push_back(e.weight);
    // The number drawn is the index in m_ops, so the weights keep its order. They are relative: 3
    // and 1 draw the first entry three times in four.
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    int sinceCheck = 0;
    for (int step = 1; step <= steps; ++step) {
        // An operation must not call Add: growing the vector could move the entry this refers to.
        Entry &op = m_ops[size_t(pick(m_rng))];
        if (op.run(m_rng) != Outcome::Committed)
            continue;
        ++op.committed;
        // With checkEvery 3 the first two commits pass unchecked and the third is checked, so a
        // difference may stem from any of the three although the message names the last. A commit
        // in the final step is checked in any case.
        if (++sinceCheck < checkEvery && step < steps)
            continue;
        sinceCheck = 0;
        const QString differences = m_checkLedger ? LedgerDifferences(m_db) : QString();
        if (!differences.isEmpty())
            return ::testing::AssertionFailure() << "after step " << step << " (" << op.name << "):\n"
                                                 << differences.toStdString();
        const QString byHand = m_checkLedger ? ExpectedStockDifferences(m_db, m_expected) : QString();
        // Without terms all stored stock would look like a difference, so the result counts only
        // when terms were given.
        if (!m_expected.isEmpty() && !byHand.isEmpty())
            return ::testing::AssertionFailure()
                   << "after step " << step << " (" << op.name << "), against the stock worked out by hand:\n"
                   << byHand.toStdString();
        const QString own = OwnCheckDifferences();
        if (!own.isEmpty())
            return ::testing::AssertionFailure() << "after step " << step << " (" << op.name << "):\n"
                                                 << own.toStdString();
    }
    // Commits are still unchecked here when the last step committed nothing and checkEvery had not
    // been reached.
    if (sinceCheck > 0) {
        const QString differences = m_checkLedger ? LedgerDifferences(m_db) : QString();
        if (!differences.isEmpty())
            return ::testing::AssertionFailure() << "at the end:\n" << differences.toStdString();
        const QString own = OwnCheckDifferences();
        if (!own.isEmpty())
            return ::testing::AssertionFailure() << "at the end:\n" << own.toStdString();
    }
    // Does not depend on sinceCheck, so a run without a single commit is compared too.
    if (m_checkLedger && !m_expected.isEmpty()) {
        const QString byHand = ExpectedStockDifferences(m_db, m_expected);
        if (!byHand.isEmpty())
            return ::testing::AssertionFailure() << "at the end, against the stock worked out by hand:\n"
                                                 << byHand.toStdString();
    }
    return ::testing::AssertionSuccess();
}

} // namespace testenv
