/*
 * Rules the purchase documents share: what the approval state allows, which lines may be saved,
 * and which commands are offered. The approval rules read only the header's AUDITSTATUS and the
 * user's rights, and answer with Ok or a refusal carrying its message. The line check also changes
 * the grid, since it removes unfilled rows before it judges the rest.
 */
#include "purchase/PurchaseRules.h"

#include "DB/Engine/IoTable.h"
#include "document/DocLineChecks.h"
#include "document/DocLineEntry.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridRows.h"

#include <QAction>

using namespace senvara::document;
using namespace senvara::platform;

namespace senvara::purchase {

namespace {

constexpr int kInApproval = 1;
constexpr int kApproved = 2;

int StatusOf(const db::TIoObject *header)
{
    // No header counts as 0, not yet in approval, so the rules below let it pass.
    return header ? header->Value(QStringLiteral("AUDITSTATUS")).toInt() : 0;
}

QString Cell(TdxTreeListNode *node, int column)
{
    return LineCellText(node, column).trimmed();
}

} // namespace

// An approved document is closed to everyone; one in approval stays open to holders of "1696".
// Deleting knows no such exception.
TDocResult ApprovalAlterRule(const TDocModuleMan &man, const db::TIoObject *header)
{
    const int status = StatusOf(header);
    if (status == kApproved || (status == kInApproval && !man.HoldsRight(QStringLiteral("1696"))))
        return TDocResult::Refuse(QStringLiteral("单据参与审核不能修改！"));
    return TDocResult::Ok();
}

TDocResult ApprovalDeleteRule(const db::TIoObject *header)
{
    const int status = StatusOf(header);
    if (status == kInApproval || status == kApproved)
        return TDocResult::Refuse(QStringLiteral("单据参与审核不能删除！"));
    return TDocResult::Ok();
}

toolkit::TSqlFilter ApprovalStateCondition(int status)
{
    // Only -1 gives a condition, which keeps documents outside approval: states 0 and 3, and a
    // NULL, read as 0. Any other value filters nothing.
    if (status == -1)
        return toolkit::TSqlFilter{QStringLiteral("COALESCE(AUDITSTATUS,0) NOT IN (1,2)"), {}};
    return {};
}

TDocResult CheckPurchaseLineMaterials(TdxTreeList *grid, const TDocLineColumns &c, const QString &noLines)
{
    if (!grid)
        return TDocResult::Refuse();
    // a line never filled (the one Enter adds after the last quantity) is no line of the document
    QList<TdxTreeListNode *> unfilled;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *n = grid->item(i);
        bool empty = true;
        // Quantity is not looked at, so a row holding nothing but a quantity is dropped as well.
        for (int column : {c.LineID, c.ResID, c.ResNo, c.Name, c.Spec})
            empty = empty && Cell(n, column).isEmpty();
        if (empty)
            unfilled << n;
    }
    if (!unfilled.isEmpty()) {
        // Deleted after the loop so that the row indexes do not shift during it; the numbers are
        // then closed up.
        grid->deleteNodes(unfilled);
        toolkit::NumberRows(c.Seq, grid);
    }
    if (grid->count() == 0)
        return TDocResult::Refuse(noLines);
    // a row that names no material of the library (blank, or "-1" from an import)
    TDocResult r = SelectLineRows(
        grid, [&](TdxTreeListNode *n) { return Cell(n, c.ResID).size() < 10; },
        QStringLiteral("单据明细中被选中的材料不在于材料库，请添加"));
    // Runs only when the first check passed, so its message is not overwritten.
    if (r.IsDone())
        r = SelectLineRows(
            grid, [&](TdxTreeListNode *n) { return Cell(n, c.ResNo).isEmpty() || Cell(n, c.Name).isEmpty(); },
            QStringLiteral("单据明细中材料编号、材料名称不能为空！"));
    return r;
}

QList<TDocCommand> PurchaseDocCommands()
{
    QList<TDocCommand> commands;
    for (const TDocCommand &c : StandardDocCommands())
        if (QLatin1String(c.id) != QLatin1String("copynew") && QLatin1String(c.id) != QLatin1String("merge"))
            commands << c;
    return commands;
}

void AllowAlterInApproval(TDocModuleForm &form, shell::TEditStatus status, const QString &alterRight)
{
    TDocModuleMan *man = form.DocManager();
    db::TIoObject *header = man ? man->FocusedHeader() : nullptr;
    // Acts only on a document in approval that is not being edited; otherwise the command keeps
    // the state it had.
    if (!header || status != shell::esNone || StatusOf(header) != kInApproval)
        return;
    if (QAction *alter = form.Command(QStringLiteral("alter")))
        alter->setEnabled(man->HoldsRight(QStringLiteral("1696")) && man->HoldsRight(alterRight));
}

} // namespace senvara::purchase
