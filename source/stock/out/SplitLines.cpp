#include "stock/out/SplitLines.h"

#include "platform/grid/TreeList.h"
#include "shell/WorkspaceModule.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"

#include <QHash>
#include <optional>

using namespace senvara::platform;
using namespace senvara::toolkit;
using senvara::document::TDocLineColumns;
using senvara::document::TDocLineState;

namespace senvara::out {

void SetLineOrigins(QVector<TSplitLine> &lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        lines[i].Origin = i;
        lines[i].Copy = false;
    }
}

QVector<TSplitLine> ReadGridLines(TdxTreeList *grid, const TDocLineColumns &c, const QList<TDocLineState> &stored,
                                  QList<TdxTreeListNode *> &rows, const QList<int> &fieldColumns)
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
        QStringList fields;
        for (int column : fieldColumns)
            fields << (column >= 0 ? node->text(column).trimmed() : QString());
        line.Fields = fields.join(QChar(0x1f));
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
    QList<TdxTreeListNode *> gone;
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
        if (line.Gone)
            gone << node;
        else
            write(node, line);
    }
    grid->endUpdate();
    // a stored line joined to another goes as a removed line does: the save deletes what the grid no longer has
    if (!gone.isEmpty())
        grid->deleteNodes(gone);
}

} // namespace senvara::out
