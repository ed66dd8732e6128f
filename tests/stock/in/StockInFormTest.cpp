// A user enters a stock-in end to end in the form, offscreen: materials picked from the docked browser, save,
// approval, un-audit, a change of depot, deletion; the ledger agrees with the stored lines after every step.
#include "StockInFormFixture.h"
#include "basedata/materials/ResInfoForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "stock/in/MatStorageFrm.h"
#include "support/DatabaseDay.h"
#include "toolkit/DocRoutines.h"

#include <QAction>
#include <QLineEdit>

using namespace senvara;
using namespace senvara::shell;
using namespace senvara::stockin;
using namespace stockintest;
using senvara::platform::TScriptedPresenterScope;

namespace {

class StockInFormTest : public StockInFormFixture {};

TEST_P(StockInFormTest, AUserEntersApprovesChangesAndDeletesAStockIn)
{
    ASSERT_EQ(form->PickerPanel()->findChild<materials::TResInfoForm *>(), browser); // docked below the lines
    ASSERT_TRUE(form->Run(QStringLiteral("new")));
    EXPECT_EQ(form->EditStatus(), esAdd);
    Pick(QStringLiteral("GJ-0001"));
    Pick(QStringLiteral("SN-0002"));
    platform::TdxTreeList *grid = form->LineGrid();
    ASSERT_EQ(grid->count(), 2); // the empty first line took the first material
    grid->item(0)->setValue(9, 10);
    grid->item(1)->setValue(9, 4);
    form->edtName->setText(QStringLiteral("钢筋进场"));
    form->edtSupplier->setText(QStringLiteral("供应商甲"));
    {
        TScriptedPresenterScope presenter;
        ASSERT_TRUE(form->Run(QStringLiteral("save")));
        EXPECT_TRUE(presenter->HasText(QStringLiteral("保存成功！")));
    }
    const QString number = form->DocNo();
    EXPECT_EQ(number, QStringLiteral("A1RK") + testenv::DatabaseDayStamp(&db()) + QStringLiteral("001"));
    EXPECT_EQ(form->EditStatus(), esNone);
    EXPECT_EQ(form->DocumentGrid()->item(0)->text(1), number);
    EXPECT_LEDGER_CONSISTENT(db());

    // approval (no rule in this build: approved at once), then un-audit: no stock moves
    ASSERT_TRUE(form->Run(QStringLiteral("audit")));
    EXPECT_EQ(form->Command(QStringLiteral("audit"))->text(), QStringLiteral("已审核"));
    EXPECT_FALSE(form->Command(QStringLiteral("alter"))->isEnabled()); // an approved document is not altered
    EXPECT_LEDGER_CONSISTENT(db());
    {
        TScriptedPresenterScope presenter;
        presenter->QueueButton(platform::mrYes);
        ASSERT_TRUE(form->Run(QStringLiteral("unaudit")));
        EXPECT_TRUE(presenter->HasText(QStringLiteral("反审成功！")));
    }
    EXPECT_TRUE(form->Command(QStringLiteral("alter"))->isEnabled());
    EXPECT_LEDGER_CONSISTENT(db());

    // a change of depot
    ASSERT_TRUE(form->Run(QStringLiteral("alter")));
    grid->item(0)->setText(8, QStringLiteral("D2"));
    ASSERT_TRUE(form->Run(QStringLiteral("save")));
    EXPECT_EQ(
        db().QueryValue(QStringLiteral("SELECT LIBNO FROM tbInLibDetail WHERE INLIBNO=? AND QUANTITY=10"), {number})
            .toString(),
        QStringLiteral("D2"));
    EXPECT_LEDGER_CONSISTENT(db());

    // deletion
    {
        TScriptedPresenterScope presenter;
        presenter->QueueButton(platform::mrYes);
        ASSERT_TRUE(form->Run(QStringLiteral("delete")));
        EXPECT_TRUE(presenter->HasText(QStringLiteral("删除成功")));
    }
    EXPECT_EQ(form->DocumentGrid()->count(), 0);
    EXPECT_EQ(db().QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbInLib")).toInt(), 0);
    EXPECT_LEDGER_CONSISTENT(db());
}

TEST_P(StockInFormTest, AStoppedSaveKeepsTheEditAndClosingAsksFirst)
{
    ASSERT_TRUE(form->Run(QStringLiteral("new")));
    // Enter on a typed material number takes the material from the library
    platform::TdxTreeList *grid = form->LineGrid();
    grid->item(0)->setText(2, QStringLiteral("GJ-0001"));
    grid->setFocusedNode(grid->item(0));
    grid->setFocusedColumn(2);
    int key = Qt::Key_Return;
    grid->OnKeyDown(grid, key, Qt::NoModifier);
    EXPECT_EQ(grid->item(0)->text(3), QStringLiteral("钢筋"));
    EXPECT_FALSE(grid->item(0)->text(1).isEmpty());
    form->LineGrid()->item(0)->setValue(9, 0);
    form->edtSupplier->setText(QStringLiteral("供应商甲"));
    TScriptedPresenterScope presenter;
    EXPECT_TRUE(form->Run(QStringLiteral("save")));
    EXPECT_TRUE(presenter->HasText(QStringLiteral("单据明细中不允许存在数量为0的材料！")));
    EXPECT_EQ(form->EditStatus(), esAdd);
    EXPECT_EQ(form->LineGrid()->count(), 1);
    // closing the tab: No cancels the new document and frees its number
    const QString number = form->DocNo();
    presenter->QueueButton(platform::mrNo);
    EXPECT_TRUE(form->CanCloseModule());
    EXPECT_TRUE(presenter->HasText(QStringLiteral("数据正在编辑中，是否保存？")));
    EXPECT_EQ(form->EditStatus(), esNone);
    EXPECT_EQ(db().QueryValue(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {number}).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, StockInFormTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
