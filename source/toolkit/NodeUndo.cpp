/*
 * Remembers the text of deleted rows and adds one back when its submenu entry is clicked. SaveNode
 * appends a step and puts a new entry at the top of the submenu; UndoStep finds the step from the
 * entry's place there. Steps run oldest first and entries newest first, so both must gain and lose
 * items together.
 */
#include "toolkit/NodeUndo.h"

#include "platform/grid/TreeList.h"
#include "util/Variants.h"

#include <QAction>
#include <QMenu>

using namespace senvara::platform;
using namespace senvara::util;

namespace senvara::toolkit {

namespace {
QString stepCaption(int position)
{
    return QStringLiteral("上第%1步").arg(position + 1);
}
} // namespace

TNodeUndo::TNodeUndo(QObject *parent) : QObject(parent) {}

TNodeUndo::~TNodeUndo() = default;

void TNodeUndo::Bind(TdxTreeList *grid, int excludedColumn, QMenu *submenu)
{
    m_grid = grid;
    m_excluded = excludedColumn;
    m_submenu = submenu;
    m_steps.clear();
    if (submenu)
        submenu->clear();
}

void TNodeUndo::SaveNode(TdxTreeListNode *node)
{
    // The row must still be in the bound grid, as its values and its index are read here.
    if (!node || !m_grid || node->grid() != m_grid)
        return;
    QStringList step;
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        if (i == m_excluded)
            continue;
        step << QString::number(i) + QLatin1Char('=') + VarToStrNull(node->value(i));
    }
    step << QStringLiteral("Index=") + QString::number(node->index());
    m_steps.append(step);
    if (!m_submenu)
        return;
    auto *action = new QAction(stepCaption(0), m_submenu);
    const QList<QAction *> existing = m_submenu->actions();
    m_submenu->insertAction(existing.isEmpty() ? nullptr : existing.first(), action);
    connect(action, &QAction::triggered, this, [this, action] { UndoStep(action); });
    const QList<QAction *> all = m_submenu->actions();
    for (int k = 0; k < all.size(); ++k)
        all[k]->setText(stepCaption(k));
}

void TNodeUndo::UndoStep(QAction *sender)
{
    if (!sender || !m_submenu || !m_grid)
        return;
    const int k = m_submenu->actions().indexOf(sender);
    // Turns the menu order round: with 3 steps, entry 0 gives step 2, the newest, and entry 2
    // gives step 0.
    const int stepIndex = int(m_steps.size()) - 1 - k;
    if (k < 0 || stepIndex < 0 || stepIndex >= m_steps.size())
        return;
    const QStringList &step = m_steps[stepIndex];
    QHash<QString, QString> values;
    for (const QString &entry : step) {
        // Splits at the first "=", so a cell text may hold one itself: "2=a=b" gives key "2" and
        // value "a=b".
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq > 0)
            values.insert(entry.left(eq), entry.mid(eq + 1));
    }
    bool ok = false;
    const int position = values.value(QStringLiteral("Index")).trimmed().toInt(&ok);
    if (!ok)
        return;

    TdxTreeListNode *node = m_grid->add();
    // count() already includes the added row. With 4 rows now, a saved position of 3 is the end,
    // so nothing is moved.
    if (position >= 0 && position < m_grid->count() - 1)
        node->moveTo(m_grid->item(position), TdxNodeAttachMode::Insert);
    // Cells come back as text, whatever type they held, and the excluded column is left empty.
    for (int i = 0; i < m_grid->columnCount(); ++i)
        node->setValue(i, i == m_excluded ? QString() : values.value(QString::number(i)));
    m_grid->setFocusedNode(node);
    m_grid->makeNodeVisible(node);

    m_steps.removeAt(stepIndex);
    m_submenu->removeAction(sender);
    sender->deleteLater();
}

} // namespace senvara::toolkit
