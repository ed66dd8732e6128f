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

QString RowKey(const QString &resId, const QString &batchNo)
{
    return resId + QChar(0x1f) + batchNo;
}

// The line of a document a batch stands on: material, depot and batch.
QString LineKey(const TSplitLine &line)
{
    return line.ResID + QChar(0x1f) + line.LibNo + QChar(0x1f) + line.BatchNo;
}

// Two lines of one batch that are one line but for their quantity: the same price and the same fields of their own.
bool SameLine(const TSplitLine &a, const TSplitLine &b)
{
    return a.Fields == b.Fields && SamePrice(a.Price, b.Price);
}

// The split's lines with every line it made on a batch that another line already takes joined to that line (the
// line as entered keeps it, else the first one made); lines as entered are never joined to each other.
QVector<TSplitLine> JoinSplitLines(const QVector<TSplitLine> &lines)
{
    QVector<TSplitLine> out;
    QVector<bool> dropped;
    QHash<QString, int> first;
    for (const TSplitLine &line : lines) {
        const int at = line.BatchNo.isEmpty() ? -1 : first.value(LineKey(line), -1);
        if (at < 0 || (!line.Copy && !out[at].Copy) || !SameLine(out[at], line)) {
            if (!line.BatchNo.isEmpty() && at < 0)
                first.insert(LineKey(line), out.size());
            out << line;
            dropped << false;
            continue;
        }
        if (line.Copy) {
            out[at].Quantity += line.Quantity;
            continue;
        }
        // a line as entered takes in the line made before it
        out << line;
        dropped << false;
        out.last().Quantity += out[at].Quantity;
        dropped[at] = true;
        first.insert(LineKey(line), out.size() - 1);
    }
    QVector<TSplitLine> kept;
    kept.reserve(out.size());
    for (int i = 0; i < out.size(); ++i)
        if (!dropped[i])
            kept << out[i];
    return kept;
}

// The issued rows looked up by material and batch, and by material, each in the order of the rows: a line finds
// its row without a walk over every row, so the check and the split grow with the lines and rows, not with their
// product.
class TIssuedIndex {
public:
    explicit TIssuedIndex(const QVector<TIssuedBatch> &issued) : m_issued(issued)
    {
        for (int i = 0; i < issued.size(); ++i) {
            m_byBatch[RowKey(issued[i].ResID, issued[i].BatchNo)] << i;
            m_byMaterial[issued[i].ResID] << i;
        }
    }
    // The row of the line's material and batch (and price when byPrice); -1 when none.
    int Find(const TSplitLine &line, bool byPrice) const
    {
        const auto it = m_byBatch.constFind(RowKey(line.ResID, line.BatchNo));
        if (it == m_byBatch.cend())
            return -1;
        for (const int i : *it)
            if (!byPrice || SamePrice(m_issued[i].Price, line.Price))
                return i;
        return -1;
    }
    bool HasMaterial(const QString &resId) const { return m_byMaterial.contains(resId); }
    // the rows of the material, in their order
    QList<int> OfMaterial(const QString &resId) const { return m_byMaterial.value(resId); }
    // the rows of the material and batch, in their order
    QList<int> OfBatch(const QString &resId, const QString &batchNo) const
    {
        return m_byBatch.value(RowKey(resId, batchNo));
    }

private:
    const QVector<TIssuedBatch> &m_issued;
    QHash<QString, QList<int>> m_byBatch;
    QHash<QString, QList<int>> m_byMaterial;
};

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
    const TIssuedIndex index(issued);
    QVector<double> remainder;
    remainder.reserve(issued.size());
    for (const TIssuedBatch &row : issued)
        remainder << row.Available();
    for (TSplitLine &line : lines) {
        line.Flag.clear();
        const int r = index.Find(line, byPrice);
        if (r >= 0) {
            if (Covers(remainder[r], line.Quantity)) {
                remainder[r] -= line.Quantity;
                continue;
            }
            line.Flag = QStringLiteral("1");
            result.Marked = true;
        } else if (index.HasMaterial(line.ResID)) {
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
    const TIssuedIndex index(issued);
    QVector<double> remainder;
    remainder.reserve(issued.size());
    for (const TIssuedBatch &row : issued)
        remainder << row.Available();
    // What the lines that fit took stays taken.
    for (const TSplitLine &line : lines) {
        if (!line.Flag.isEmpty())
            continue;
        const int r = index.Find(line, byPrice);
        if (r >= 0)
            remainder[r] -= line.Quantity;
    }

    // The lines each batch stands on (material, depot, batch): a batch takes a share of a marked line only where
    // every line on it is one line with the share but for the quantity (the share then joins that line); a batch a
    // line that differs stands on is passed over, so a batch never stands on two lines of the document.
    QHash<QString, QVector<TSplitLine>> standing;
    for (const TSplitLine &line : std::as_const(lines))
        if (!line.BatchNo.isEmpty())
            standing[LineKey(line)] << line;
    const auto takes = [&standing](const TSplitLine &share) {
        for (const TSplitLine &on : standing.value(LineKey(share)))
            if (!SameLine(on, share))
                return false;
        return true;
    };

    bool placed = true;
    // The lines in their order, each marked line preceded by what it was split into: a line made by the split
    // stands directly above the line it came from, the latest on top. The pieces of a line are gathered top last
    // (the top one is the one written next) and turned round as they join the lines.
    QVector<TSplitLine> out;
    out.reserve(lines.size());
    for (const TSplitLine &line : std::as_const(lines)) {
        if (line.Flag != QLatin1String("1")) {
            out << line;
            continue;
        }
        QVector<TSplitLine> pieces{line}; // bottom first: the line itself, then what is placed above it
        pieces.last().Flag.clear();
        double need = pieces.last().Quantity;
        const auto join = [&] {
            for (auto it = pieces.crbegin(); it != pieces.crend(); ++it)
                out << *it;
        };
        if (!IsPositive(need)) {
            join();
            continue;
        }
        const QString resId = line.ResID;
        // The line's own batch: at its own price when the batch was issued at it, else the batch's first row.
        int r = index.Find(pieces.last(), true);
        if (r < 0) {
            const QList<int> ofBatch = index.OfBatch(line.ResID, line.BatchNo);
            r = ofBatch.isEmpty() ? -1 : ofBatch.first();
        }
        if (r >= 0 && Covers(remainder[r], need)) {
            remainder[r] -= need;
            join();
            continue;
        }
        if (r >= 0 && IsPositive(remainder[r])) {
            pieces.last().Quantity = remainder[r];
            pieces.last().Price = issued[r].Price;
            need -= remainder[r];
            remainder[r] = 0;
        } else {
            pieces.last().BatchNo.clear();
        }
        for (const int k : index.OfMaterial(resId)) {
            if (!IsPositive(need))
                break;
            if (!IsPositive(remainder[k]))
                continue;
            TSplitLine share = pieces.last();
            share.BatchNo = issued[k].BatchNo;
            share.Price = issued[k].Price;
            if (!takes(share))
                continue;
            if (!pieces.last().BatchNo.isEmpty()) {
                TSplitLine copy = pieces.last();
                copy.Copy = true;
                copy.Flag.clear();
                pieces << copy;
            }
            const double take = std::min(need, remainder[k]);
            TSplitLine &t = pieces.last();
            t.Quantity = take;
            t.BatchNo = issued[k].BatchNo;
            t.Price = issued[k].Price;
            remainder[k] -= take;
            need -= take;
            standing[LineKey(t)] << t;
        }
        if (IsPositive(need)) {
            placed = false;
            TSplitLine &t = pieces.last();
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
                pieces << rest;
            }
        }
        join();
    }
    lines = JoinSplitLines(out);
    return placed;
}

void TakeIssuePrices(QVector<TSplitLine> &lines, const QVector<TIssuedBatch> &issued)
{
    const TIssuedIndex index(issued);
    for (TSplitLine &line : lines) {
        const QList<int> ofBatch = index.OfBatch(line.ResID, line.BatchNo);
        // a line at one of its batch's issue prices (a pane row picked) keeps it
        if (ofBatch.isEmpty() || index.Find(line, true) >= 0)
            continue;
        int taken = ofBatch.front();
        for (const int i : ofBatch)
            if (issued[i].Available() > 0) {
                taken = i;
                break;
            }
        line.Price = issued[taken].Price;
    }
}

bool CheckReturnPrices(QVector<TSplitLine> &lines, const QVector<TIssuedBatch> &issued)
{
    const TIssuedIndex index(issued);
    bool ok = true;
    for (TSplitLine &line : lines) {
        const QList<int> ofBatch = index.OfBatch(line.ResID, line.BatchNo);
        if (!ofBatch.isEmpty() && index.Find(line, true) < 0) {
            line.Flag = QStringLiteral("1");
            ok = false;
        }
    }
    return ok;
}

} // namespace senvara::out
