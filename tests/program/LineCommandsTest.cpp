// Line commands of the stock documents that a user reaches in their forms: the return to supplier's "库存列表"
// (the project's stock, a double-click a new line) and the popup on the lines of the loss and the opening stock
// registration ("增加材料", "删除材料", only while a document is edited).
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "stock/in/MatStorageFrm.h"
#include "support/ProgramFixtureExtras.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <cmath>

using namespace senvara;
using testenv::ClickRow;
using testenv::RowWithText;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

class LineCommands : public testenv::ProgramFixture {};

TEST_P(LineCommands, AReturnToSupplierTakesItsLinesFromTheStockList)
{
    TestProgram &p = app();
    ASSERT_FALSE(testenv::EnterStockIn(p, Seed::Rebar, QStringLiteral("20")).isEmpty());
    auto *form = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料退货"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("库存列表")), testenv::CommandState::Disabled);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    p.AnswerPicker(Seed::Supplier);
    TestProgram::Press(form->btnSupplier);
    platform::TdxTreeList *lines = form->LineGrid();

    bool listed = false;
    p.AnswerNext<QDialog>([&](QDialog &dlg) {
        listed = dlg.windowTitle() == QStringLiteral("库存列表");
        auto *view = dlg.findChild<platform::TdxTreeListView *>(QStringLiteral("tlStock"));
        ASSERT_NE(view, nullptr);
        const int row = RowWithText(view->grid(), QStringLiteral("编号"), Seed::Rebar);
        ASSERT_GE(row, 0);
        EXPECT_EQ(TestProgram::Cell(view->grid(), row, QStringLiteral("数量")), QStringLiteral("20"));
        ASSERT_TRUE(ClickRow(p, view->grid(), row, true));
        dlg.reject();
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("库存列表")));
    ASSERT_TRUE(listed) << p.DialogsSeen().join('|').toStdString();
    const int row = RowWithText(lines, QStringLiteral("材料名称"), QStringLiteral("螺纹钢"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(lines->item(row)->text(1), p.MaterialId(Seed::Rebar));

    // the line taken from the list, 3 of the 20 returned and saved: stored on the stock-in's depot and batch,
    // the stock 17 in every table
    ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("数量"), QStringLiteral("3")));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    const QString rebar = p.MaterialId(Seed::Rebar);
    const QList<QVariantList> stored =
        p.Rows(QStringLiteral("SELECT D.RESID, D.QUANTITY, D.LIBNO, D.BATCHNO FROM tbInLibDetail D WHERE D.INLIBNO=?"),
               {form->DocNo()});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), rebar);
    EXPECT_DOUBLE_EQ(std::abs(stored[0][1].toDouble()), 3);
    EXPECT_EQ(stored[0][2].toString(), Seed::Depot);
    EXPECT_EQ(stored[0][3].toString(),
              p.Value(QStringLiteral("SELECT D.BATCHNO FROM tbInLibDetail D, tbInLib H WHERE D.INLIBNO=H.INLIBNO AND "
                                     "H.KIND=1 AND D.RESID=?"),
                      {rebar})
                  .toString());
    for (const char *table : {"tbBatchStock", "tbStock", "tbProStock"})
        EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT SUM(QUANTITY) FROM ") + QString::fromLatin1(table) +
                                     QStringLiteral(" WHERE RESID=? AND LIBNO=?"),
                                 {rebar, Seed::Depot})
                             .toDouble(),
                         17)
            << table;
    EXPECT_TRUE(p.LedgerConsistent());
}

// The popup on the lines of the loss and of the opening stock registration: 增加材料 / 删除材料 do what 增加行 /
// 删除行 do, and only while a document is edited.
TEST_P(LineCommands, TheLinesPopupAddsAndRemovesLinesWhileEditing)
{
    TestProgram &p = app();
    for (const char *tab : {"材料损耗", "材料期初登记"}) {
        SCOPED_TRACE(tab);
        auto *form = p.OpenTab<document::TDocModuleForm>(QString::fromUtf8(tab));
        ASSERT_NE(form, nullptr);
        platform::TdxTreeList *lines = form->LineGrid();
        // browsing: the items are there but do nothing
        QMenu *popup = testenv::OpenRowPopup(p, lines, -1);
        ASSERT_NE(popup, nullptr);
        EXPECT_FALSE(testenv::ChooseMenuItem(popup, QStringLiteral("增加材料")));
        popup->hide();

        ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
        const int before = lines->count();
        ASSERT_TRUE(testenv::ChooseMenuItem(testenv::OpenRowPopup(p, lines, -1), QStringLiteral("增加材料")));
        ASSERT_EQ(lines->count(), before + 1);
        ASSERT_TRUE(
            testenv::ChooseMenuItem(testenv::OpenRowPopup(p, lines, lines->count() - 1), QStringLiteral("删除材料")));
        EXPECT_EQ(lines->count(), before);
        ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, LineCommands, testenv::AllBackends(), testenv::BackendName);

} // namespace
