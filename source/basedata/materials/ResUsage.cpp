/*
 * Tells which material identifiers are in use by asking each registered line table. Register and
 * Unregister edit one list shared by the whole program; Present filters it for a given database,
 * and UsedAmong and AllUsed query the remaining tables and unite the results. The list has no
 * lock, so registration must not overlap a check on another thread.
 */
#include "basedata/materials/ResUsage.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"

#include <QVariantList>
#include <algorithm>

using namespace senvara::db;

namespace senvara::materials {

namespace {

// The list is built on the first call, so modules may register at any time and still find the
// starting tables ahead of their own.
QList<TResUsageTable> &Registry()
{
    // The line tables of the purchase chain and the stock documents; further modules add theirs.
    static QList<TResUsageTable> tables = [] {
        QList<TResUsageTable> t;
        for (const char *name : {"TBBUDGETPLANDETAIL", "TBPURCHASEREQUISITIONDETAIL", "tbPurchasePlanDetail",
                                 "tbPurchaseContractDetail", "tbInLibDetail", "tbOutLibDetail", "tbAllocationDetail",
                                 "tbDirectInOutDetail", "tbLossDetail", "tbMatRegDetail", "tbCheckDetail"})
            t.append({QString::fromLatin1(name), QStringLiteral("RESID")});
        return t;
    }();
    return tables;
}

bool Same(const TResUsageTable &a, const QString &table, const QString &column)
{
    // Table and column must both match, so one table can be registered with two different columns.
    return a.Table.compare(table, Qt::CaseInsensitive) == 0 && a.Column.compare(column, Qt::CaseInsensitive) == 0;
}

// Identifiers per statement: well below the bound-value limits of both engines.
constexpr int kChunk = 500;

} // namespace

void TResUsageRegistry::Register(const QString &table, const QString &column)
{
    if (table.trimmed().isEmpty() || column.trimmed().isEmpty())
        return;
    auto &r = Registry();
    // The first spelling stays: registering TBLOSSDETAIL with RESID adds nothing while
    // tbLossDetail is listed.
    if (std::none_of(r.begin(), r.end(), [&](const TResUsageTable &t) { return Same(t, table, column); }))
        r.append({table.trimmed(), column.trimmed()});
}

void TResUsageRegistry::Unregister(const QString &table, const QString &column)
{
    auto &r = Registry();
    r.erase(std::remove_if(r.begin(), r.end(), [&](const TResUsageTable &t) { return Same(t, table, column); }),
            r.end());
}

QList<TResUsageTable> TResUsageRegistry::Tables()
{
    return Registry();
}

QList<TResUsageTable> TResUsageRegistry::Present(TIntfDbOp &db)
{
    // Names are our own code's (registered by modules), never user text; still only plain identifiers pass.
    const auto plain = [](const QString &s) {
        // Names go into the SQL text because they cannot be bound. A name with a dot, such as
        // dbo.tbLossDetail, does not pass.
        return !s.isEmpty() &&
               std::all_of(s.begin(), s.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'_'; });
    };
    QList<TResUsageTable> present;
    const bool describe = db.CanDescribeSchema();
    for (const TResUsageTable &t : Registry()) {
        if (!plain(t.Table) || !plain(t.Column))
            continue;
        // Without schema information each plain name goes through, and a table the database lacks
        // is then noticed only when its query fails.
        if (describe && (!db.TableExists(t.Table) || !db.TableColumns(t.Table).contains(t.Column, Qt::CaseInsensitive)))
            continue;
        present.append(t);
    }
    return present;
}

QSet<QString> TResUsageRegistry::UsedAmong(TIntfDbOp &db, const QStringList &ids)
{
    QSet<QString> used;
    QStringList wanted;
    // Blank and repeated identifiers are dropped; when none is left the answer is empty without
    // touching the database.
    for (const QString &id : ids)
        if (!id.trimmed().isEmpty() && !wanted.contains(id.trimmed()))
            wanted << id.trimmed();
    if (wanted.isEmpty())
        return used;
    const QList<TResUsageTable> tables = Present(db);
    // 1200 identifiers run as parts of 500, 500 and 200, each part against each table.
    for (int from = 0; from < wanted.size(); from += kChunk) {
        const QStringList part = wanted.mid(from, kChunk);
        QStringList marks;
        QVariantList params;
        for (const QString &id : part) {
            marks << QStringLiteral("?");
            params << id;
        }
        for (const TResUsageTable &t : tables) {
            const QString sql =
                QStringLiteral("SELECT DISTINCT %2 FROM %1 WHERE %2 IN (%3)").arg(t.Table, t.Column, marks.join(u','));
            auto ds = db.OpenQuery(sql, params);
            if (!ds)
                throw EDatabaseError(QStringLiteral("无法检查材料是否已使用！"), sql);
            // Trimmed like the wanted identifiers, so values padded with blanks still compare
            // equal. The set holds the spelling found in the database, not the caller's.
            for (ds->First(); !ds->Eof(); ds->Next())
                used.insert(ds->Fields(0).AsString().trimmed());
        }
    }
    return used;
}

QSet<QString> TResUsageRegistry::AllUsed(TIntfDbOp &db)
{
    QSet<QString> used;
    for (const TResUsageTable &t : Present(db)) {
        // No identifiers are bound here, so one statement per table is enough and no chunks are
        // needed.
        const QString sql = QStringLiteral("SELECT DISTINCT %2 FROM %1").arg(t.Table, t.Column);
        auto ds = db.OpenQuery(sql);
        if (!ds)
            throw EDatabaseError(QStringLiteral("无法检查材料是否已使用！"), sql);
        for (ds->First(); !ds->Eof(); ds->Next())
            used.insert(ds->Fields(0).AsString().trimmed());
    }
    return used;
}

} // namespace senvara::materials
