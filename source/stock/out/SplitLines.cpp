#include "stock/out/SplitLines.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridDecimal.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::toolkit;
using senvara::document::TDocLineColumns;
using senvara::document::TDocLineState;

namespace senvara::out {

namespace {

bool IsPositive(double value)
{
    return RoundValue(5, value) > 0;
}

int FindBatch(const QVector<TBatchRow> &batches, const TSplitLine &line)
{
    for (int i = 0; i < batches.size(); ++i) {
        const TBatchRow &b = batches[i];
        if (b.ResID == line.ResID && b.LibNo == line.LibNo && b.BatchNo == line.BatchNo)
            return i;
    }
    return -1;
}

// Takes from one batch into the line at target (the line itself while it has no batch, else a new line above
// it). Returns the (possibly moved) target.
int TakeShare(QVector<TSplitLine> &lines, int target, TBatchRow &batch, double &need, bool takeDepot)
{
    if (!lines[target].BatchNo.isEmpty()) {
        TSplitLine copy = lines[target];
        copy.Copy = true;
        copy.Kept = 0;
        copy.Flag = QStringLiteral("0");
        lines.insert(target, copy);
    }
    TSplitLine &t = lines[target];
    const double take = std::min(need, batch.Quantity);
    t.Quantity = t.Kept + take;
    t.BatchNo = batch.BatchNo;
    t.Price = batch.Price;
    if (takeDepot)
        t.LibNo = batch.LibNo;
    batch.Quantity -= take;
    need -= take;
    return target;
}

} // namespace

void SetLineOrigins(QVector<TSplitLine> &lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        lines[i].Origin = i;
        lines[i].Copy = false;
    }
}

bool CheckLinesAgainstBatches(QVector<TSplitLine> &lines, QVector<TBatchRow> batches)
{
    bool covered = true;
    for (TSplitLine &line : lines) {
        line.Flag = QStringLiteral("0");
        const double need = line.Need();
        if (!IsPositive(need))
            continue;
        const int b = FindBatch(batches, line);
        if (b >= 0 && RoundValue(5, batches[b].Quantity) >= RoundValue(5, need)) {
            batches[b].Quantity -= need;
            continue;
        }
        line.Flag = QStringLiteral("1");
        covered = false;
    }
    return covered;
}

bool SplitLinesOverBatches(QVector<TSplitLine> &lines, QVector<TBatchRow> batches)
{
    // What the covered lines take stays taken.
    QVector<int> shortLines;
    for (int i = 0; i < lines.size(); ++i) {
        TSplitLine &line = lines[i];
        const double need = line.Need();
        if (line.Flag == QLatin1String("1")) {
            shortLines << i;
            continue;
        }
        const int b = IsPositive(need) ? FindBatch(batches, line) : -1;
        if (b >= 0)
            batches[b].Quantity -= need;
    }

    bool placed = true;
    int shift = 0; // lines inserted above the later short lines
    for (int index : shortLines) {
        int target = index + shift;
        const int before = lines.size();
        TSplitLine &own = lines[target];
        own.Flag = QStringLiteral("0");
        double need = own.Need();
        if (!IsPositive(need))
            continue;
        const QString resId = own.ResID;
        const QString libNo = own.LibNo;
        const double price = own.Price;
        const int b = FindBatch(batches, own);
        if (b >= 0 && batches[b].Quantity >= need) {
            batches[b].Quantity -= need;
            continue;
        }
        if (b >= 0 && IsPositive(batches[b].Quantity)) {
            own.Quantity = own.Kept + batches[b].Quantity;
            need -= batches[b].Quantity;
            batches[b].Quantity = 0;
        } else if (IsPositive(own.Kept)) {
            // a stored line keeps its posted quantity on its own batch; only the increase moves
            own.Quantity = own.Kept;
        } else {
            own.Quantity = 0;
            own.BatchNo.clear();
        }
        // the line's depot, then any depot, oldest batch first
        for (int pass = 0; pass < 2 && IsPositive(need); ++pass) {
            for (TBatchRow &batch : batches) {
                if (!IsPositive(need))
                    break;
                if (batch.ResID != resId || (pass == 0 && batch.LibNo != libNo) || !IsPositive(batch.Quantity))
                    continue;
                target = TakeShare(lines, target, batch, need, pass == 1);
            }
        }
        if (IsPositive(need)) {
            placed = false;
            TSplitLine &t = lines[target];
            if (t.BatchNo.isEmpty()) {
                t.Quantity = t.Kept + need;
                t.Flag = QStringLiteral("1");
            } else {
                TSplitLine rest = t;
                rest.Copy = true;
                rest.Kept = 0;
                rest.BatchNo.clear();
                rest.LibNo = libNo;
                rest.Price = price;
                rest.Quantity = need;
                rest.Flag = QStringLiteral("1");
                lines.insert(target, rest);
            }
        }
        shift += lines.size() - before;
    }
    return placed;
}

bool ReadBatchesInOrder(TIntfDbOp &db, const QString &proNo, const QStringList &resIds, QVector<TBatchRow> &rows)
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
    QStringList marks;
    QVariantList params{proNo};
    for (const QString &m : materials) {
        marks << QStringLiteral("?");
        params << m;
    }
    std::unique_ptr<TDataSet> ds = db.OpenQuery(
        QStringLiteral("SELECT RESID, LIBNO, BATCHNO, QUANTITY, PRICE FROM TBBATCHSTOCK WHERE QUANTITY>0 AND PRONO=? "
                       "AND RESID IN (") +
            marks.join(QLatin1Char(',')) + QStringLiteral(") ORDER BY LASTDATE, PRICE, ID"),
        params);
    if (!ds)
        return false;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TBatchRow r;
        r.ResID = ds->FieldByName(QStringLiteral("RESID")).AsString();
        r.LibNo = ds->FieldByName(QStringLiteral("LIBNO")).AsString();
        r.BatchNo = ds->FieldByName(QStringLiteral("BATCHNO")).AsString();
        r.Quantity = ds->FieldByName(QStringLiteral("QUANTITY")).AsFloat();
        r.Price = ds->FieldByName(QStringLiteral("PRICE")).AsFloat();
        rows << r;
    }
    return true;
}

QVector<TSplitLine> ReadGridLines(TdxTreeList *grid, const TDocLineColumns &c, const QList<TDocLineState> &stored,
                                  QList<TdxTreeListNode *> &rows)
{
    QHash<QString, TDocLineState> byId;
    for (const TDocLineState &s : stored)
        byId.insert(s.LineID, s);
    QVector<TSplitLine> lines;
    rows.clear();
    if (!grid)
        return lines;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *node = grid->item(i);
        TSplitLine line;
        line.ResID = node->text(c.ResID).trimmed();
        if (line.ResID.isEmpty())
            continue;
        line.LibNo = node->text(c.LibNo).trimmed();
        line.BatchNo = c.BatchNo >= 0 ? node->text(c.BatchNo).trimmed() : QString();
        line.Quantity = node->number(c.Qty);
        line.Price = node->number(c.Price);
        line.Flag = c.State >= 0 ? node->text(c.State) : QString();
        const QString id = c.LineID >= 0 ? node->text(c.LineID).trimmed() : QString();
        const auto it = byId.constFind(id);
        if (!id.isEmpty() && it != byId.constEnd() && it->ResID == line.ResID && it->LibNo == line.LibNo &&
            it->BatchNo == line.BatchNo)
            line.Kept = it->Quantity;
        line.Origin = rows.size();
        lines << line;
        rows << node;
    }
    return lines;
}

void ApplyGridLines(TdxTreeList *grid, const TDocLineColumns &c, const QVector<TSplitLine> &lines,
                    const QList<TdxTreeListNode *> &rows)
{
    if (!grid)
        return;
    const int places = c.Amount >= 0 && c.Amount < grid->columnCount() ? grid->column(c.Amount)->decimalPlaces() : 2;
    auto write = [&](TdxTreeListNode *node, const TSplitLine &line) {
        node->setValue(c.Qty, line.Quantity);
        node->setValue(c.Price, line.Price);
        node->setValue(c.LibNo, line.LibNo);
        if (c.BatchNo >= 0)
            node->setValue(c.BatchNo, line.BatchNo);
        if (c.State >= 0)
            node->setValue(c.State, line.Flag);
        if (c.Amount >= 0) {
            const double discount = c.Discount >= 0 ? node->number(c.Discount, 1) : 1.0;
            node->setValue(c.Amount, RoundValue(places, line.Quantity * line.Price * discount));
        }
    };
    QList<const TSplitLine *> pending;
    grid->beginUpdate();
    for (const TSplitLine &line : lines) {
        if (line.Copy) {
            pending << &line;
            continue;
        }
        TdxTreeListNode *node = rows.value(line.Origin);
        if (!node)
            continue;
        for (const TSplitLine *copy : pending) {
            TdxTreeListNode *origin = rows.value(copy->Origin);
            TdxTreeListNode *made = grid->insertBefore(node);
            if (origin)
                made->setValues(origin->values());
            if (c.LineID >= 0)
                made->setValue(c.LineID, QString());
            made->setRecord(nullptr);
            write(made, *copy);
        }
        pending.clear();
        write(node, line);
    }
    grid->endUpdate();
}

} // namespace senvara::out
