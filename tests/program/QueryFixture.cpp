#include "QueryFixture.h"

#include "platform/grid/TreeList.h"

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

QString Shown(double value, bool blankZero)
{
    if (blankZero && std::abs(value) < 0.0005)
        return QString();
    return TdxTreeList::formatFloat(QStringLiteral("0.000"), value);
}

} // namespace testenv
