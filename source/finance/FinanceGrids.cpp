/*
 * Sets up read-only grid columns and their sum footers, copies a picked supplier or project into a
 * form, and holds a command button disabled while its work runs. The functions keep no state of
 * their own; the footer handlers live on in the grid they were set on.
 */
#include "finance/FinanceGrids.h"

#include "finance/FinanceMan.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

using namespace senvara::platform;

namespace senvara::finance {

void AddGridColumns(TdxTreeList *grid, std::initializer_list<TGridColumn> columns)
{
    for (const TGridColumn &d : columns) {
        // Zero decimals still makes a right-aligned number column; only a negative count makes
        // text.
        const bool number = d.decimals >= 0;
        TdxTreeListColumn *c =
            grid->addColumn(QString::fromUtf8(d.caption), number ? TdxColumnKind::Currency : TdxColumnKind::Text);
        c->setName(QString::fromUtf8(d.name));
        c->setVisible(d.visible);
        c->setReadOnly(true);
        if (number) {
            c->setDecimalPlaces(d.decimals);
            // the places shown whatever the user's decimal settings cover (they reach only 数量, 单价, 金额)
            c->setDisplayFormat(toolkit::GridDecimalFormat(d.decimals));
            c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

void SumColumnFooters(TdxTreeList *grid, const QList<int> &columns)
{
    grid->setShowFooter(true);
    // The handler outlives this call, so it holds its own copy of the column list.
    grid->OnIsExistFooterCell = [columns](TdxTreeList *, int column, bool &exist) { exist = columns.contains(column); };
    grid->OnGetFooterCellText = [](TdxTreeList *g, int column, QString &text) {
        // Worked out at each request; a sum of 15.5 shows as 15.500.
        text = QString::number(toolkit::SumColumn(g, column), 'f', 3);
    };
}

bool PickSupplierInto(TFinanceMan &hub, QLineEdit *box, QString &id)
{
    QString picked, name;
    if (!hub.PickSupplier(picked, name))
        return false;
    box->setText(name);
    id = picked.trimmed();
    return true;
}

bool PickProjectInto(TFinanceMan &hub, QLineEdit *box, QString &proNo)
{
    QString picked, name;
    if (!hub.PickProject(picked, name))
        return false;
    box->setText(name);
    proNo = picked.trimmed();
    return true;
}

TBusyCommand::TBusyCommand(QAbstractButton *command) : m_command(command)
{
    m_command->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCommand::~TBusyCommand()
{
    // Override cursors stack in Qt, so this pops the one the constructor pushed; the button must
    // outlive this object.
    QApplication::restoreOverrideCursor();
    m_command->setEnabled(true);
}

} // namespace senvara::finance
