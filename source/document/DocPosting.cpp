/*
 * Turns the difference between a document's stored and newly saved lines into signed stock
 * movements and posts them to the workspace's stock ledger. In a save, data runs from
 * ReadStoredLines through BuildChanges and PlanMovements to PostMovements. The stored lines have
 * to be read before the new ones overwrite them, because otherwise both sides are equal and no
 * difference is left to post. No state is kept between calls: the module row supplies the tables,
 * columns and direction. StoredLinesReader and ModuleMovementKind describe the same documents as
 * SQL, so its quantity and price expressions must stay in step with ReadStoredLines.
 */
#include "document/DocPosting.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/UiGuard.h"
#include "shell/DocumentMan.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace senvara::document {

bool IsZeroQuantity(double q)
{
    // Half a unit of the fifth decimal: 0.000004 counts as 0, 0.00001 does not. This also absorbs
    // the tiny remainders that subtracting doubles leaves.
    return std::fabs(q) < 0.000005;
}

QList<TDocMovement> PlanMovements(const TDocChange &change)
{
    QList<TDocMovement> out;
    auto movement = [](const TDocLineState &s, double quantity) {
        return TDocMovement{s.ResID, s.LibNo, s.BatchNo, quantity, s.Price};
    };
    // The material is part of the place too, so swapping the material on a line takes the old one
    // back and posts the new one.
    const bool samePlace = change.HasOld && change.HasNew && change.Old.ResID == change.New.ResID &&
                           change.Old.LibNo == change.New.LibNo && change.Old.BatchNo == change.New.BatchNo;
    if (samePlace) {
        const double delta = change.New.Quantity - change.Old.Quantity;
        // From 10 to 12 posts +2 at the new price; a change of price alone posts nothing.
        if (!IsZeroQuantity(delta))
            out << movement(change.New, delta);
        return out;
    }
    // The reversal carries the old price and the old place. Moving a line of 10 to another depot
    // as 12 gives -10 there and +12 here.
    if (change.HasOld && !IsZeroQuantity(change.Old.Quantity))
        out << movement(change.Old, -change.Old.Quantity);
    if (change.HasNew && !IsZeroQuantity(change.New.Quantity))
        out << movement(change.New, change.New.Quantity);
    return out;
}

QList<TDocChange> BuildChanges(const QList<TDocLineState> &stored, const QList<TDocLineState> &saved)
{
    // Identifiers are upper-cased on both sides, so a difference in letter case doesn't turn one
    // line into a removal plus a new line.
    QHash<QString, int> storedById;
    for (int i = 0; i < stored.size(); ++i)
        storedById.insert(stored[i].LineID.toUpper(), i);
    QSet<QString> savedIds;
    for (const TDocLineState &s : saved)
        savedIds.insert(s.LineID.toUpper());
    QList<TDocChange> changes;
    for (const TDocLineState &s : stored) {
        if (!savedIds.contains(s.LineID.toUpper())) {
            TDocChange c;
            c.HasOld = true;
            c.Old = s;
            changes << c;
        }
    }
    for (const TDocLineState &s : saved) {
        TDocChange c;
        c.HasNew = true;
        c.New = s;
        const auto it = storedById.constFind(s.LineID.toUpper());
        if (it != storedById.constEnd()) {
            c.HasOld = true;
            c.Old = stored[*it];
        }
        changes << c;
    }
    return changes;
}

QList<TDocLineState> ReadStoredLines(db::TIntfDbOp &db, const TDocModuleRow &row, const QString &docNo)
{
    QList<TDocLineState> lines;
    // every column: a line table without batches (direct in-out) reads as lines of no batch
    auto ds = db.OpenQuery(QStringLiteral("SELECT * FROM ") + row.LineTable() + QStringLiteral(" WHERE ") +
                               row.DocNoColumn() + QStringLiteral("=? ORDER BY ID"),
                           {docNo});
    // An empty list in place of the error would make every saved line look new and post its full
    // quantity again.
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("读取单据明细失败！"));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TDocLineState s;
        s.LineID = ds->Value(QStringLiteral("ID")).toString();
        s.ResID = ds->Value(QStringLiteral("RESID")).toString();
        // lines of a document that names no depot (a budget plan) read as lines of no depot
        if (ds->FindField(QStringLiteral("LIBNO")) >= 0)
            s.LibNo = ds->Value(QStringLiteral("LIBNO")).toString();
        if (ds->FindField(QStringLiteral("BATCHNO")) >= 0)
            s.BatchNo = ds->Value(QStringLiteral("BATCHNO")).toString();
        s.Quantity = ds->Value(QStringLiteral("QUANTITY")).toDouble();
        // A returned 8 with an added 2 reads as 10; a NULL reads as 0, as COALESCE does in
        // StoredLinesReader.
        if (!row.AddedQuantityColumn().isEmpty())
            s.Quantity += ds->Value(row.AddedQuantityColumn()).toDouble();
        // lines without a price (a requisition) read as lines of price 0
        if (ds->FindField(row.ValueColumn()) >= 0)
            s.Price = ds->Value(row.ValueColumn()).toDouble();
        lines << s;
    }
    return lines;
}

bool HasOwnerSuppliedColumns(const TDocModuleRow &row)
{
    const QString t = row.HeaderTable();
    return t.compare(QStringLiteral("tbInLib"), Qt::CaseInsensitive) == 0 ||
           t.compare(QStringLiteral("tbOutLib"), Qt::CaseInsensitive) == 0;
}

QString StoredLinesReader(const TDocModuleRow &row)
{
    const QString no = row.DocNoColumn();
    // In SQL a NULL operand makes the whole sum NULL, so each part falls back to 0 by itself.
    const QString quantity =
        row.AddedQuantityColumn().isEmpty()
            ? QStringLiteral("D.QUANTITY")
            : QStringLiteral("COALESCE(D.QUANTITY,0)+COALESCE(D.") + row.AddedQuantityColumn() + QStringLiteral(",0)");
    QString sql = QStringLiteral("SELECT H.PRONO AS PRONO,D.LIBNO AS LIBNO,D.RESID AS RESID,D.BATCHNO AS BATCHNO,") +
                  quantity + QStringLiteral(" AS QUANTITY,D.") + row.ValueColumn() + QStringLiteral(" AS PRICE,H.") +
                  row.DateColumn() + QStringLiteral(" AS OPDATE,H.") + no +
                  QStringLiteral(" AS RECNO,'' AS RECKIND,H.OPUSER AS OPUSER,'' AS REMARK FROM ") + row.LineTable() +
                  QStringLiteral(" D JOIN ") + row.HeaderTable() + QStringLiteral(" H ON D.") + no +
                  QStringLiteral("=H.") + no + QStringLiteral(" WHERE 1=1");
    // The first character is tested, so a table without a kind column needs "" in its row, not a
    // null pointer.
    if (row.kindColumn[0] && row.kind)
        sql += QStringLiteral(" AND H.") + QString::fromLatin1(row.kindColumn) + QStringLiteral("=") +
               QString::number(row.kind);
    // Other header tables lack these columns, and naming them would make the query fail. A NULL
    // flag counts as not owner-supplied.
    if (HasOwnerSuppliedColumns(row)) {
        sql += row.partyA ? QStringLiteral(" AND H.PARTYAMAT=1")
                          : QStringLiteral(" AND (H.PARTYAMAT IS NULL OR H.PARTYAMAT<>1)");
        sql += QStringLiteral(" AND (H.DIRECTINOUTNO IS NULL OR H.DIRECTINOUTNO='')");
    }
    return sql;
}

ledger::TMovementKind ModuleMovementKind(TDocModule module, int order)
{
    const TDocModuleRow &row = DocModuleRow(module);
    ledger::TMovementKind k;
    k.Name = row.MovementText();
    k.Order = order;
    k.Tables = {row.HeaderTable(), row.LineTable()};
    k.Direction = row.direction;
    k.Sides = ledger::TPostingSides::DepotAndProject;
    // Captures the enum value and looks the row up when called, so the reader holds no reference
    // to this function's locals.
    k.Reader = [module](const platform::TSqlDialect &) { return StoredLinesReader(DocModuleRow(module)); };
    return k;
}

void PostMovements(shell::TDocumentMan &workspace, db::TIntfDbOp &db, const TDocModuleRow &row,
                   const TDocPostingTarget &target, const QList<TDocMovement> &movements)
{
    // Comes before the ledger check, so a save that moves no stock succeeds even where stock
    // posting is unavailable.
    if (movements.isEmpty())
        return;
    if (!workspace.StockPosting())
        platform::RaiseError(QStringLiteral("库存过账失败！"));
    for (const TDocMovement &m : movements) {
        shell::TResRunAccountInfo info;
        info.ProNo = target.ProNo;
        info.BatchNo = m.BatchNo;
        info.RecNo = target.DocNo;
        info.RecKind = row.MovementText();
        info.Price = m.Price;
        info.Quantity = m.Quantity;
        info.LibNo = m.LibNo;
        info.OpDate = target.Date;
        info.Remark = target.Remark;
        // The direction stays the module's own even for a reversal; the negative quantity alone
        // undoes the stock. If the depot update fails, the project update isn't tried.
        if (!workspace.UpdateDepotStock(db, info, m.LibNo, m.ResID, row.direction) ||
            !workspace.UpdateProjectStock(db, info, m.LibNo, target.ProNo, m.ResID, row.direction))
            platform::RaiseError(QStringLiteral("库存过账失败！"));
        // Checked after each movement, so a failed transaction stops the run even when both
        // updates returned true.
        if (db.TransactionFailed())
            platform::RaiseError(QStringLiteral("库存过账失败！"));
    }
}

} // namespace senvara::document
