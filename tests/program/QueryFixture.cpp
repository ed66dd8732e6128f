#include "QueryFixture.h"

#include "platform/grid/TreeList.h"
#include "reports/PrintFields.h"
#include "reports/RptDataForm.h"
#include "shell/AppBuilder.h"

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

void ExpectSentAsDeclared(TestProgram &app, int code)
{
    auto *data = dynamic_cast<senvara::reports::TRptDataForm *>(app.Builder().ReportPrinter());
    ASSERT_NE(data, nullptr);
    bool declared = false;
    for (const senvara::reports::TPrintSource &s : senvara::reports::PrintSources()) {
        if (s.code != code)
            continue;
        declared = true;
        EXPECT_EQ(data->RecQuery().FieldNames(), s.master) << code;
        EXPECT_EQ(data->RecDetailQuery().FieldNames(), s.detail) << code;
    }
    EXPECT_TRUE(declared) << code;
}

} // namespace testenv
