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
    using senvara::platform::TdxTreeListNode;
    if (!form)
        return false;
    app.AnswerPicker(Seed::Employee);
    TestProgram::Press(form->btnCheckUser);
    app.AnswerNext<senvara::organisation::TItemInfoForm>([](senvara::organisation::TItemInfoForm &list) {
        list.tlItemInfo->forEachNode([&](TdxTreeListNode *node) {
            if (node->text(0) == Seed::ProName || node->text(1) == Seed::ProName)
                TestProgram::Choose(list.tlItemInfo, node);
        });
        if (list.tlItemInfo->OnDblClick) // picked by a double-click on its row
            list.tlItemInfo->OnDblClick(list.tlItemInfo);
    });
    TestProgram::Press(form->btnItemNo);
    app.AnswerNext<senvara::organisation::TLibManForm>([](senvara::organisation::TLibManForm &depots) {
        depots.tlLibMan->forEachNode([&](TdxTreeListNode *node) {
            for (int c = 0; c < depots.tlLibMan->columnCount(); ++c)
                if (node->text(c) == Seed::Depot)
                    TestProgram::Choose(depots.tlLibMan, node);
        });
        TestProgram::Press(depots.btnOk);
    });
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
    using senvara::platform::TdxTreeListNode;
    if (!form)
        return false;
    app.AnswerNext<senvara::organisation::TItemInfoForm>([proName](senvara::organisation::TItemInfoForm &list) {
        list.tlItemInfo->forEachNode([&](TdxTreeListNode *node) {
            if (node->text(0) == proName || node->text(1) == proName)
                list.tlItemInfo->setFocusedNode(node);
        });
        if (list.tlItemInfo->OnDblClick) // picked by a double-click on its row
            list.tlItemInfo->OnDblClick(list.tlItemInfo);
    });
    form->btnProNo->click();
    app.AnswerNext<senvara::organisation::TLibManForm>([depot](senvara::organisation::TLibManForm &depots) {
        depots.tlLibMan->forEachNode([&](TdxTreeListNode *node) {
            for (int c = 0; c < depots.tlLibMan->columnCount(); ++c)
                if (node->text(c) == depot)
                    depots.tlLibMan->setFocusedNode(node);
        });
        depots.btnOk->click();
    });
    form->btnLibNo->click();
    return !form->edtProNo->text().isEmpty() && form->edtLibNo->text() == depot;
}

// A new opening registration (新增单据) with its place filled as above. False when it did not start.
inline bool StartRegistration(TestProgram &app, senvara::count::TMatRegisterForm *form)
{
    return form && app.Click(form, QStringLiteral("新增单据")) && FillRegistrationPlace(app, form);
}

} // namespace testenv
