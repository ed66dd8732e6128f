#include "QueryFixture.h"

#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QTest>
#include <QTreeView>
#include <cmath>

namespace testenv {

using senvara::platform::TdxTreeList;

void SeededProgramFixture::SetUp()
{
    ProgramFixture::SetUp();
    if (HasFatalFailure() || IsSkipped())
        return;
    ASSERT_TRUE(m_seed(app()));
}

QStringList ColumnTexts(TdxTreeList *grid, int column)
{
    QStringList texts;
    for (int i = 0; i < grid->count(); ++i)
        texts << grid->item(i)->text(column);
    return texts;
}

bool DoubleClickCell(senvara::platform::TdxTreeListView *view, senvara::platform::TdxTreeListNode *node, int column)
{
    if (!view || !node)
        return false;
    view->treeView()->scrollTo(view->grid()->indexOf(node, column));
    TestProgram::ProcessEvents();
    const QRect cell = view->cellRect(node, column);
    if (cell.isEmpty())
        return false;
    QWidget *viewport = view->treeView()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, cell.center());
    TestProgram::ProcessEvents();
    return true;
}

QString Shown(double value, bool blankZero)
{
    if (blankZero && std::abs(value) < 0.0005)
        return QString();
    return TdxTreeList::formatFloat(QStringLiteral("0.000"), value);
}

} // namespace testenv
