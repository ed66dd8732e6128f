#include "stock/out/ReturnLimit.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "toolkit/GridDecimal.h"

#include <QSet>
#include <cmath>

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::out {

namespace {

bool SamePrice(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

// Enough of a remainder for a need, compared at five decimals as the batch checks do.
bool Covers(double remainder, double need)
{
    return toolkit::RoundValue(5, remainder) >= toolkit::RoundValue(5, need);
}

bool IsPositive(double value)
{
    return toolkit::RoundValue(5, value) > 0;
}

// The row of the line's material and batch (and price when byPrice); -1 when none.
int FindRow(const QVector<TIssuedBatch> &issued, const TSplitLine &line, bool byPrice)
{
    for (int i = 0; i < issued.size(); ++i) {
        const TIssuedBatch &row = issued[i];
        if (row.ResID == line.ResID && row.BatchNo == line.BatchNo && (!byPrice || SamePrice(row.Price, line.Price)))
            return i;
    }
    return -1;
}

bool HasMaterial(const QVector<TIssuedBatch> &issued, const QString &resId)
{
    for (const TIssuedBatch &row : issued)
        if (row.ResID == resId)
            return true;
    return false;
}

QString Placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

} // namespace

double ReturnableQuantity(TIntfDbOp &db, const QString &proNo, const QString &resId)
{
    if (proNo.trimmed().isEmpty() || resId.trimmed().isEmpty())
        return 0;
    const QVariant v = db.QueryValue(
        QStringLiteral("SELECT SUM(CASE WHEN H.KIND=1 THEN D.QUANTITY WHEN H.KIND=2 THEN -D.QUANTITY ELSE 0 END) "
                       "FROM TBOUTLIBDETAIL D JOIN TBOUTLIB H ON H.OUTLIBNO=D.OUTLIBNO "
                       "WHERE H.PRONO=? AND D.RESID=?"),
        {proNo, resId});
    return v.isValid() && !v.isNull() ? v.toDouble() : 0;
}

bool ReadIssuedBatches(TIntfDbOp &db, const QString &proNo, const QString &ownDocNo, const QStringList &resIds,
                       bool byPrice, QVector<TIssuedBatch> &rows)
{
    rows.clear();
    QStringList materials;
    QSet<QString> seen;
    for (const QString &id : resIds) {
        const QString t = id.trimmed();
        if (!t.isEmpty() && !seen.contains(t)) {
            seen.insert(t);
            materials << t;
        }
    }
    if (materials.isEmpty())
        return true;
    const QString in = Placeholders(materials.size());
    // Both sides are summed per key before they meet, so a batch issued at several prices never multiplies the
    // returns joined to it.
    const QString key = byPrice ? QStringLiteral("D.RESID, COALESCE(D.BATCHNO,''), D.PRICE")
                                : QStringLiteral("D.RESID, COALESCE(D.BATCHNO,'')");
    const QString issuePrice =
        byPrice ? QStringLiteral("D.PRICE")
                : QStringLiteral("CASE WHEN SUM(D.QUANTITY)<>0 THEN SUM(D.QUANTITY*D.PRICE)/SUM(D.QUANTITY) "
                                 "ELSE MAX(D.PRICE) END");
    const QString join = byPrice ? QStringLiteral(" AND A.PRICE=B.PRICE") : QString();
    const QString sql =
        QStringLiteral("SELECT A.RESID, A.BATCHNO, A.PRICE, A.QUANTITY AS OUTQTY, COALESCE(B.QUANTITY,0) AS BACKQTY "
                       "FROM (SELECT D.RESID AS RESID, COALESCE(D.BATCHNO,'') AS BATCHNO, ") +
        issuePrice +
        QStringLiteral(" AS PRICE, SUM(D.QUANTITY) AS QUANTITY FROM TBOUTLIBDETAIL D "
                       "JOIN TBOUTLIB H ON H.OUTLIBNO=D.OUTLIBNO WHERE H.KIND=1 AND H.PRONO=? AND D.RESID IN (") +
        in + QStringLiteral(") GROUP BY ") + key +
        QStringLiteral(") A LEFT JOIN (SELECT D.RESID AS RESID, COALESCE(D.BATCHNO,'') AS BATCHNO, ") +
        (byPrice ? QStringLiteral("D.PRICE AS PRICE, ") : QString()) +
        QStringLiteral("SUM(D.QUANTITY) AS QUANTITY FROM TBOUTLIBDETAIL D JOIN TBOUTLIB H ON H.OUTLIBNO=D.OUTLIBNO "
                       "WHERE H.KIND=2 AND H.PRONO=? AND H.OUTLIBNO<>COALESCE(?,'') AND D.RESID IN (") +
        in + QStringLiteral(") GROUP BY ") + key + QStringLiteral(") B ON A.RESID=B.RESID AND A.BATCHNO=B.BATCHNO") +
        join + QStringLiteral(" ORDER BY A.RESID, A.BATCHNO, A.PRICE");
    QVariantList params;
    params << proNo;
    for (const QString &m : materials)
        params << m;
    params << proNo << ownDocNo;
    for (const QString &m : materials)
        params << m;
    std::unique_ptr<TDataSet> ds = db.OpenQuery(sql, params);
    if (!ds)
        return false;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TIssuedBatch row;
        row.ResID = ds->FieldByName(QStringLiteral("RESID")).AsString();
        row.BatchNo = ds->FieldByName(QStringLiteral("BATCHNO")).AsString();
        row.Price = ds->FieldByName(QStringLiteral("PRICE")).AsFloat();
        row.OutQty = ds->FieldByName(QStringLiteral("OUTQTY")).AsFloat();
        row.BackQty = ds->FieldByName(QStringLiteral("BACKQTY")).AsFloat();
        rows << row;
    }
    return true;
}

TReturnCheck CheckReturnLines(QVector<TSplitLine> &lines, const QVector<TIssuedBatch> &issued, bool byPrice)
{
    TReturnCheck result;
    QVector<double> remainder;
    for (const TIssuedBatch &row : issued)
        remainder << row.Available();
    for (TSplitLine &line : lines) {
        line.Flag.clear();
        const int r = FindRow(issued, line, byPrice);
        if (r >= 0) {
            if (Covers(remainder[r], line.Quantity)) {
                remainder[r] -= line.Quantity;
                continue;
            }
            line.Flag = QStringLiteral("1");
            result.Marked = true;
        } else if (HasMaterial(issued, line.ResID)) {
            line.Flag = QStringLiteral("1");
            result.Marked = true;
        } else {
            line.Flag = QStringLiteral("2");
            result.NeverIssued = true;
        }
    }
    return result;
}

bool SplitReturnLines(QVector<TSplitLine> &lines, const QVector<TIssuedBatch> &issued, bool byPrice)
{
    QVector<double> remainder;
    for (const TIssuedBatch &row : issued)
        remainder << row.Available();
    // What the lines that fit took stays taken.
    for (const TSplitLine &line : lines) {
        if (!line.Flag.isEmpty())
            continue;
        const int r = FindRow(issued, line, byPrice);
        if (r >= 0)
            remainder[r] -= line.Quantity;
    }

    bool placed = true;
    QVector<int> marked;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].Flag == QLatin1String("1"))
            marked << i;
    // Inserting lines shifts the later ones: walk the marked lines by identity, not by index.
    int shift = 0;
    for (int m : marked) {
        int target = m + shift;
        TSplitLine &own = lines[target];
        own.Flag.clear();
        double need = own.Quantity;
        if (!IsPositive(need))
            continue;
        const QString resId = own.ResID;
        // The line's own batch: at its own price when the batch was issued at it, else the batch's first row.
        int r = FindRow(issued, own, true);
        if (r < 0)
            r = FindRow(issued, own, false);
        if (r >= 0 && Covers(remainder[r], need)) {
            remainder[r] -= need;
            continue;
        }
        if (r >= 0 && IsPositive(remainder[r])) {
            own.Quantity = remainder[r];
            own.Price = issued[r].Price;
            need -= remainder[r];
            remainder[r] = 0;
        } else {
            own.BatchNo.clear();
        }
        for (int k = 0; k < issued.size() && IsPositive(need); ++k) {
            if (issued[k].ResID != resId || !IsPositive(remainder[k]))
                continue;
            if (!lines[target].BatchNo.isEmpty()) {
                TSplitLine copy = lines[target];
                copy.Copy = true;
                copy.Flag.clear();
                lines.insert(target, copy);
                ++shift;
            }
            const double take = std::min(need, remainder[k]);
            TSplitLine &t = lines[target];
            t.Quantity = take;
            t.BatchNo = issued[k].BatchNo;
            t.Price = issued[k].Price;
            remainder[k] -= take;
            need -= take;
        }
        if (IsPositive(need)) {
            placed = false;
            TSplitLine &t = lines[target];
            if (t.BatchNo.isEmpty()) {
                // Nothing was placed on this line: it keeps the rest itself.
                t.Quantity = need;
                t.Flag = QStringLiteral("1");
            } else {
                // The rest stays on a line of its own, so the lines still add up to what was entered.
                TSplitLine rest = t;
                rest.Copy = true;
                rest.BatchNo.clear();
                rest.Quantity = need;
                rest.Flag = QStringLiteral("1");
                lines.insert(target, rest);
                ++shift;
            }
        }
    }
    return placed;
}

bool CheckReturnPrices(QVector<TSplitLine> &lines, const QVector<TIssuedBatch> &issued)
{
    bool ok = true;
    for (TSplitLine &line : lines) {
        bool batchIssued = false;
        bool priceIssued = false;
        for (const TIssuedBatch &row : issued) {
            if (row.ResID != line.ResID || row.BatchNo != line.BatchNo)
                continue;
            batchIssued = true;
            if (SamePrice(row.Price, line.Price))
                priceIssued = true;
        }
        if (batchIssued && !priceIssued) {
            line.Flag = QStringLiteral("1");
            ok = false;
        }
    }
    return ok;
}

} // namespace senvara::out
