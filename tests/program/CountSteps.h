#pragma once
// Steps of a stock count entered through the program, shared by the program tests.
#include "basedata/organisation/ItemInfoForm.h"
#include "basedata/organisation/LibManForm.h"
#include "platform/grid/TreeList.h"
#include "stock/count/MatRegisterForm.h"
#include "stock/count/StockCountForm.h"
#include "support/ProgramFixture.h"

#include <QLineEdit>
#include <QPushButton>

namespace testenv {

// The header of a new count: the seeded employee counts the open project's depot, the project and the depot
// chosen in their pickers (the stock of that place is then listed below the lines). False when it is not filled.
inline bool FillCountHeader(TestProgram &app, senvara::count::TStockCountForm *form)
{
    using Seed = TestProgram::Seed;
    if (!form)
        return false;
    app.AnswerPicker(Seed::Employee);
    TestProgram::Press(form->btnCheckUser);
    // the project and the depot each picked by a double-click on its row, as a clerk picks them
    app.AnswerRow(QStringLiteral("TItemInfoForm"), Seed::ProName);
    TestProgram::Press(form->btnItemNo);
    app.AnswerRow(QStringLiteral("TLibManForm"), Seed::Depot);
    TestProgram::Press(form->btnLibNo);
    return form->edtItemNo->text() == Seed::ProNo && form->edtLibNo->text() == Seed::Depot;
}

// A new count (新增单据) with its header filled as above. False when it did not start.
inline bool StartCount(TestProgram &app, senvara::count::TStockCountForm *form)
{
    return form && app.Click(form, QStringLiteral("新增单据")) && FillCountHeader(app, form);
}

// The place of a new opening registration, which starts without one: the project and the depot chosen in their
// pickers (the seeded project and its depot unless named). False when they were not taken.
inline bool FillRegistrationPlace(TestProgram &app, senvara::count::TMatRegisterForm *form,
                                  const QString &proName = TestProgram::Seed::ProName,
                                  const QString &depot = TestProgram::Seed::Depot)
{
    if (!form)
        return false;
    app.AnswerRow(QStringLiteral("TItemInfoForm"), proName);
    if (!TestProgram::Press(form->btnProNo))
        return false;
    app.AnswerRow(QStringLiteral("TLibManForm"), depot);
    if (!TestProgram::Press(form->btnLibNo))
        return false;
    return !form->edtProNo->text().isEmpty() && form->edtLibNo->text() == depot;
}

// A new opening registration (新增单据) with its place filled as above. False when it did not start.
inline bool StartRegistration(TestProgram &app, senvara::count::TMatRegisterForm *form)
{
    return form && app.Click(form, QStringLiteral("新增单据")) && FillRegistrationPlace(app, form);
}

} // namespace testenv
