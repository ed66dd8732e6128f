#include "basedata/organisation/RightsTree.h"

#include "platform/grid/TreeList.h"

#include <QRegularExpression>

using namespace senvara::platform;

namespace senvara::organisation {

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
    desc->setVisible(false);
    grid.setOption(aoEditing, true);
    grid.setOption(aoAutoSort, false);
}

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
        for (int i = 0; i < list->Count(); ++i) {
            const TRightsControl &item = list->Items(i);
            if (item.IsGroupHeader())
                continue;
            TdxTreeListNode *row = group->addChild();
            row->setValue(rtcCode, item.Code);
            row->setValue(rtcName, item.Name);
            row->setValue(rtcCheck, false);
        }
    }
    grid.fullExpand();
    grid.endUpdate();
}

bool IsRightsRowChecked(const TdxTreeListNode *node)
{
    if (!node)
        return false;
    const QVariant v = node->value(rtcCheck);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return v.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

void SetRightsRowChecked(TdxTreeListNode *node, bool checked)
{
    if (node)
        node->setValue(rtcCheck, checked);
}

void ShowRightsText(TdxTreeList &grid, const QString &rightsText)
{
    static const QRegularExpression separators(QStringLiteral("[;\\s]"));
    grid.beginUpdate();
    grid.forEachNode([](TdxTreeListNode *n) { SetRightsRowChecked(n, false); });
    for (const QString &part : rightsText.split(separators, Qt::SkipEmptyParts)) {
        for (TdxTreeListNode *n = grid.topNode(); n; n = n->getNext()) {
            if (n->value(rtcCode).toString() == part) {
                if (!IsRightsRowChecked(n))
                    SetRightsRowChecked(n, true);
                break;
            }
        }
    }
    grid.endUpdate();
}

QString GetRightsText(const TdxTreeList &grid)
{
    QString text;
    grid.forEachNode([&text](TdxTreeListNode *n) {
        if (IsRightsRowChecked(n))
            text += n->value(rtcCode).toString() + QLatin1Char(';');
    });
    return text;
}

void SetSubtreeChecked(TdxTreeListNode *node, bool checked)
{
    if (!node)
        return;
    SetRightsRowChecked(node, checked);
    for (int i = 0; i < node->count(); ++i)
        SetSubtreeChecked(node->item(i), checked);
}

void ToggleRightsRow(TdxTreeListNode *node)
{
    if (!node)
        return;
    SetRightsRowChecked(node, !IsRightsRowChecked(node));
    ApplyToggledRightsRow(node);
}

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
}

} // namespace senvara::organisation
