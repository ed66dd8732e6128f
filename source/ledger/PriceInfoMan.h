#pragma once
// The history of a material in a project, as the material browser's panes list it: the project's stock-in
// lines, its issue lines with the source of their batch and the issued and returned totals, and its batches
// with stock with the source of each batch. Only the tables this database has are asked; a query that fails
// gives nothing (false).
#include "basedata/materials/MaterialTypes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::ledger {

// One stock-in line (newest first).
struct TInLibPriceRow {
    QString InLibNo;
    QString DetailID;
    QDateTime Date;
    double Quantity = 0;
    double Price = 0;
};

// One issue line with the source of its batch (one row per source).
struct TOutLibPriceRow {
    QString OutLibNo;
    QString DetailID;
    QDateTime Date;
    double Quantity = 0;
    double Price = 0;
    QString BatchNo;
    QString LibNo;
    QString Source; // supplier name, "调拨入库", "期初登记" or "盘点"
};

// One batch with stock (newest batch first), with its source.
struct TBatchPriceRow {
    QString RecNo;
    QString BatchNo;
    QString LibNo;
    QDateTime Date;
    double Quantity = 0;
    double Price = 0;
    QString RecType;
    QString Source;
};

// Owner-supplied ("甲供") documents are listed only in the owner-supplied mode and the others only outside it.
class TPriceInfoMan {
public:
    explicit TPriceInfoMan(db::TIntfDbOp *db = nullptr) : m_db(db) {}
    void SetDbOp(db::TIntfDbOp *db) { m_db = db; }
    db::TIntfDbOp *DbOp() const { return m_db; }

    std::optional<QList<TInLibPriceRow>> InLibRows(const QString &resId, const QString &proNo, bool partyA);
    // The issued quantity of the material in the project, less what came back (the consumption a stock-in
    // price refers to).
    double ConsumedQuantity(const QString &resId, const QString &proNo, bool partyA);
    struct TOutLibList {
        QList<TOutLibPriceRow> rows;
        double issued = 0;
        double returned = 0;
    };
    std::optional<TOutLibList> OutLibRows(const QString &resId, const QString &proNo, bool partyA);
    // Batches with a quantity above 0 (and not below 0.0000001).
    std::optional<QList<TBatchPriceRow>> BatchRows(const QString &resId, const QString &proNo);

    // "同步批次时间": every batch of a stock-in line (any project) takes the date of that stock-in; the number
    // of batches changed, none when there are no stock-ins.
    std::optional<int> SyncBatchDates();

    // The index of the stock-in row that the consumed quantity reaches, walking from the oldest row; none when
    // the rows do not cover it (with 0 the oldest row).
    static std::optional<int> MarkedInLibRow(const QList<TInLibPriceRow> &rows, double consumed);

private:
    bool Has(const QString &a, const QString &b = {});
    // The union that names each batch of the material in the project with its source.
    QString BatchSources(QVariantList &params, const QString &resId, const QString &proNo);

    db::TIntfDbOp *m_db = nullptr;
};

} // namespace senvara::ledger
