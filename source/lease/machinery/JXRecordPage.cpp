/*
 * Shows the records of one machinery kind as grid rows under a toolbar, with captions, object
 * names and columns taken from the kind's row. Filling, appending and refilling a row go through
 * one routine, which writes the cells and ties the record to the row. The rows are then the page's
 * only link to the records: the focused record is read back from its row. Nothing here reads or
 * writes the database, so the caller stores or deletes a record and then has the grid follow.
 */
#include "lease/machinery/JXRecordPage.h"

#include "DB/Engine/IoTable.h"
#include "lease/machinery/JXGrid.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/PurchaseQuery.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::machinery {

TJXRecordPage::TJXRecordPage(TJXKind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    const TJXKindRow &row = JXKindRow(kind);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Commands = new QToolBar(QStringLiteral("工具条"), this);
    const auto command = [this](const char *caption, const char *name) {
        QAction *a = Commands->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    AddCommand = command("增加", row.addCommand);
    AlterCommand = command("修改", row.alterCommand);
    DeleteCommand = command("删除", row.deleteCommand);
    ExportCommand = command("导出Excel", row.exportCommand);
    PrintCommand = command("打印", row.printCommand);
    layout->addWidget(Commands);
    m_view = purchase::QueryView(this, row.grid);
    m_grid = m_view->grid();
    DefineJXColumns(*m_grid, row.columns, row.footer);
    layout->addWidget(m_view, 1);
    // a double-click is "修改", for whoever may use it
    m_grid->OnDblClick = [this](TdxTreeList *) {
        if (AlterCommand->isEnabled())
            AlterCommand->trigger();
    };
}

TJXRecordPage::~TJXRecordPage()
{
    // The grid is a child widget and is destroyed after this body, in the QWidget base; emptied
    // handlers cannot call into a half-destroyed page meanwhile.
    m_grid->OnDblClick = nullptr;
    m_grid->OnChangeNode = nullptr;
}

void TJXRecordPage::Fill(TdxTreeListNode *node, db::TIoObject *record, const QHash<QString, QString> &projectNames)
{
    // m_names is keyed by the address of a column name, not its text, so look-ups match only for
    // the same pointers, here those of the kind's row.
    FillJXRow(node, JXKindRow(m_kind).columns, RecordValues(record, m_names), projectNames);
    // Only the pointer is kept, so a record must outlive its row.
    node->setRecord(record);
}

void TJXRecordPage::Show(const QList<db::TIoObject *> &records, const QHash<QString, QString> &projectNames)
{
    m_grid->beginUpdate();
    m_grid->clearNodes();
    for (db::TIoObject *record : records)
        Fill(m_grid->add(), record, projectNames);
    NumberJXRows(*m_grid, JXKindRow(m_kind).columns);
    m_grid->endUpdate();
    // the first row is at hand for 修改 and 删除
    if (m_grid->count() > 0)
        m_grid->setFocusedNode(m_grid->topNode());
    PrepareJXGrid(*m_grid, JXKindRow(m_kind).columns);
}

void TJXRecordPage::Clear()
{
    m_grid->clearNodes();
}

TdxTreeListNode *TJXRecordPage::Append(db::TIoObject *record, const QHash<QString, QString> &projectNames)
{
    TdxTreeListNode *node = m_grid->add();
    Fill(node, record, projectNames);
    NumberJXRows(*m_grid, JXKindRow(m_kind).columns);
    PrepareJXGrid(*m_grid, JXKindRow(m_kind).columns);
    return node;
}

void TJXRecordPage::Refill(TdxTreeListNode *node, const QHash<QString, QString> &projectNames)
{
    // A null node or a row without a record is left as it is.
    if (auto *record = node ? node->recordAs<db::TIoObject>() : nullptr)
        Fill(node, record, projectNames);
    PrepareJXGrid(*m_grid, JXKindRow(m_kind).columns);
}

db::TIoObject *TJXRecordPage::FocusedRecord() const
{
    TdxTreeListNode *node = m_grid->focusedNode();
    return node ? node->recordAs<db::TIoObject>() : nullptr;
}

void TJXRecordPage::RemoveFocused()
{
    TdxTreeListNode *node = m_grid->focusedNode();
    if (!node)
        return;
    // Chosen before the deletion, while the node still has siblings: of rows 1, 2, 3, removing 2
    // focuses 3, removing 3 focuses 2, and removing a sole row leaves nothing to focus.
    TdxTreeListNode *next = node->nextSibling() ? node->nextSibling() : node->prevSibling();
    m_grid->deleteNode(node);
    NumberJXRows(*m_grid, JXKindRow(m_kind).columns);
    if (next) {
        m_grid->setFocusedNode(next);
        m_grid->makeNodeVisible(next);
    }
}

QStringList TJXRecordPage::ProjectsOf(const QList<db::TIoObject *> &records)
{
    QStringList numbers;
    for (const db::TIoObject *record : records) {
        const QString proNo = record->Value(QStringLiteral("ProNo")).toString();
        // Blanks and repeats are dropped in order of first appearance: P2, blank, P1, P2 gives P2,
        // P1.
        if (!proNo.isEmpty() && !numbers.contains(proNo))
            numbers << proNo;
    }
    return numbers;
}

} // namespace senvara::machinery
