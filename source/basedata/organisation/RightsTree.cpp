/*
 * Turns rights lists into a two-level tree, a heading row per list with its rights below, and
 * converts between the ticks of that tree and a rights text. The columns are set up first, then
 * the rows are built, and only then can a text be shown or read back. A row is known by its code,
 * and one code may stand in several groups, so a toggle is carried down to the children, up to the
 * heading and across to equal codes elsewhere. Restricting rows are marked while building, and
 * ticking a whole group passes them over.
 */
#include "basedata/organisation/RightsTree.h"

#include "platform/grid/TreeList.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <functional>

using namespace senvara::platform;

namespace senvara::organisation {

// Starts by clearing the columns, so it can be called again on the same grid. The flag only
// chooses between two wordings of the code and check captions; the check column is the one left
// editable.
void SetupRightsTree(TdxTreeList &grid, bool dialogCaptions)
{
    grid.clearColumns();
    auto *code = grid.addColumn(dialogCaptions ? QStringLiteral("权限编号") : QStringLiteral("权限代号"),
                                TdxColumnKind::Text, QStringLiteral("tlcRightsCode"));
    code->setReadOnly(true);
    code->setWidth(120);
    auto *name = grid.addColumn(QStringLiteral("权限名称"), TdxColumnKind::Text, QStringLiteral("tlcRightsName"));
    name->setReadOnly(true);
    name->setWidth(220);
    auto *check = grid.addColumn(dialogCaptions ? QStringLiteral("选中") : QStringLiteral("勾选"), TdxColumnKind::Check,
                                 QStringLiteral("tlcRightsIsSel"));
    check->setWidth(60);
    auto *desc = grid.addColumn(QStringLiteral("权限说明"), TdxColumnKind::Text, QStringLiteral("tlcRightsDesc"));
    desc->setReadOnly(true);
    desc->setWidth(320);
    grid.setOption(aoEditing, true);
    grid.setOption(aoAutoSort, false);
}

namespace {

// Rows of restricting rights carry this in their data slot.
constexpr int kRestrictingRow = 1;

// Every row of the tree, depth first.
QList<TdxTreeListNode *> AllRows(const TdxTreeList &grid)
{
    QList<TdxTreeListNode *> rows;
    grid.forEachNode([&rows](TdxTreeListNode *n) { rows << n; });
    return rows;
}

} // namespace

// Lists without a group header give no rows. Rebuilding discards all ticks, so the caller shows a
// rights text afterwards.
void BuildRightsTree(TdxTreeList &grid, const QList<TRightsControlList *> &lists)
{
    grid.beginUpdate();
    grid.clearNodes();
    for (const TRightsControlList *list : lists) {
        if (!list || !list->GroupHeader())
            continue;
        TdxTreeListNode *group = grid.add();
        group->setValue(rtcCode, list->GroupHeader()->Code);
        group->setValue(rtcName, list->GroupHeader()->Name);
        group->setValue(rtcCheck, false);
        // Kept per group: a code repeated within one list shares a row, while the same code in
        // another list gets a row of its own there.
        QHash<QString, TdxTreeListNode *> rowOfCode;
        for (int i = 0; i < list->Count(); ++i) {
            const TRightsControl &item = list->Items(i);
            if (item.IsGroupHeader() || item.Code.isEmpty())
                continue;
            // For example, two items with one code named "新增" and "修改" give a single row "新增/修改";
            // a third item named "新增" adds nothing, since names are compared whole.
            if (TdxTreeListNode *row = rowOfCode.value(item.Code)) {
                // one right on several controls: one row named after all of them
                const QStringList names = row->value(rtcName).toString().split(QLatin1Char('/'));
                if (!names.contains(item.Name))
                    row->setValue(rtcName, QString(names.join(QLatin1Char('/')) + QLatin1Char('/') + item.Name));
                // One restricting item is enough to mark the shared row, even when the item that
                // created it was not restricting.
                if (item.Restricts() && !IsRestrictingRow(row)) {
                    row->setData(kRestrictingRow);
                    row->setValue(rtcDescription, RestrictionNote(item));
                }
                continue;
            }
            TdxTreeListNode *row = group->addChild();
            row->setValue(rtcCode, item.Code);
            row->setValue(rtcName, item.Name);
            row->setValue(rtcCheck, false);
            if (item.Restricts()) {
                row->setData(kRestrictingRow);
                row->setValue(rtcDescription, RestrictionNote(item));
            }
            rowOfCode.insert(item.Code, row);
        }
    }
    grid.fullExpand();
    grid.endUpdate();
}

bool IsRestrictingRow(const TdxTreeListNode *node)
{
    return node && node->data() == kRestrictingRow;
}

bool IsRightsRowChecked(const TdxTreeListNode *node)
{
    if (!node)
        return false;
    const QVariant v = node->value(rtcCheck);
    // The cell may hold a real boolean or text. Of the texts only "true", in any letter case,
    // counts as ticked; an empty cell or "1" does not.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return v.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

void SetRightsRowChecked(TdxTreeListNode *node, bool checked)
{
    if (node)
        node->setValue(rtcCheck, checked);
}

// Sets each row to exactly what the text says, without passing ticks on to children or headings.
// "460;461;" ticks those two codes wherever they appear and unticks the rest; an empty text
// unticks everything.
void ShowRightsText(TdxTreeList &grid, const QString &rightsText)
{
    static const QRegularExpression separators(QStringLiteral("[;\\s]"));
    const QStringList parts = rightsText.split(separators, Qt::SkipEmptyParts);
    const QSet<QString> held(parts.begin(), parts.end());
    grid.beginUpdate();
    grid.forEachNode(
        [&held](TdxTreeListNode *n) { SetRightsRowChecked(n, held.contains(n->value(rtcCode).toString())); });
    grid.endUpdate();
}

// Codes come out in tree order, a heading before its rights, and a code ticked in several groups
// is written once. Codes without a row in the tree cannot appear in the result.
QString GetRightsText(const TdxTreeList &grid)
{
    QString text;
    QSet<QString> seen;
    grid.forEachNode([&text, &seen](TdxTreeListNode *n) {
        const QString code = n->value(rtcCode).toString();
        if (IsRightsRowChecked(n) && !seen.contains(code)) {
            seen.insert(code);
            text += code + QLatin1Char(';');
        }
    });
    return text;
}

// The starting row is set even when it is restricting, so such a right can still be ticked by
// itself. Unticking does reach restricting children; only ticking skips them.
void SetSubtreeChecked(TdxTreeListNode *node, bool checked)
{
    if (!node)
        return;
    SetRightsRowChecked(node, checked);
    for (int i = 0; i < node->count(); ++i) {
        TdxTreeListNode *child = node->item(i);
        if (checked && IsRestrictingRow(child))
            continue; // given one by one, never with the whole group
        SetSubtreeChecked(child, checked);
    }
}

void ToggleRightsRow(TdxTreeListNode *node)
{
    if (!node)
        return;
    SetRightsRowChecked(node, !IsRightsRowChecked(node));
    ApplyToggledRightsRow(node);
}

// Expects the row to hold its new tick already; ToggleRightsRow is the variant that flips it
// first.
void ApplyToggledRightsRow(TdxTreeListNode *node)
{
    if (!node)
        return;
    SetSubtreeChecked(node, IsRightsRowChecked(node));
    TdxTreeListNode *parent = node->parent();
    if (parent && !IsRightsRowChecked(parent)) {
        int checked = 0;
        for (int i = 0; i < parent->count(); ++i)
            if (IsRightsRowChecked(parent->item(i)))
                ++checked;
        if (checked >= parent->count() - 1)
            SetRightsRowChecked(parent, true);
    }
    // The same right shown in other groups follows its rows here.
    TdxTreeList *grid = node->grid();
    // A row outside a grid has no other groups to keep in step, so the work ends with its own
    // children and parent.
    if (!grid)
        return;
    // Records the resulting tick of each code in the toggled subtree. Toggling heading 460 with
    // rights 461 and 462 records all three, so a row 461 in another group follows.
    QHash<QString, bool> state;
    std::function<void(TdxTreeListNode *)> collect = [&](TdxTreeListNode *n) {
        state.insert(n->value(rtcCode).toString(), IsRightsRowChecked(n));
        for (int i = 0; i < n->count(); ++i)
            collect(n->item(i));
    };
    collect(node);
    if (parent)
        state.insert(parent->value(rtcCode).toString(), IsRightsRowChecked(parent));
    // Matching rows are set directly, so the headings and children around them in other groups are
    // not recalculated.
    for (TdxTreeListNode *n : AllRows(*grid)) {
        const auto it = state.constFind(n->value(rtcCode).toString());
        if (it != state.constEnd() && IsRightsRowChecked(n) != it.value())
            SetRightsRowChecked(n, it.value());
    }
}

} // namespace senvara::organisation
