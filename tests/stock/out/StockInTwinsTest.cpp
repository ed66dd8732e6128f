// The stock-in form's twins, each the stock-in form configured by its module: the owner-supplied stock-in, the
// return to supplier and the owner-supplied return, on both backends: what they store and post and the return's
// checks before a save (their guards are in tests/document).
#include "DB/Engine/IntfDbOp.h"
#include "IssueFixture.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "stock/in/MatStorageFrm.h"
#include "support/LedgerCheck.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace senvara;
using namespace issuetest;
using senvara::document::TDocModule;
using testenv::Backend;

namespace {

class StockInTwins : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(env.db);
        ASSERT_TRUE(env.ready()) << env.messages->presenter().Texts().join('|').toStdString();
    }
    platform::TScriptedPresenter &Messages() { return env.messages->presenter(); }
    QVariant Value(const QString &sql, const QString &docNo) { return env.Db().QueryValue(sql, {docNo}); }

    IssueEnv env{GetParam()};
};

TEST_P(StockInTwins, EachTwinShowsItsOwnFormAndKeepsItsFlag)
{
    struct Case {
        TDocModule module;
        QString title;
    };
    for (const Case &c : {Case{TDocModule::PartyAStockIn, "甲供材入库"}, Case{TDocModule::ReturnToSupplier, "材料退货"},
                          Case{TDocModule::PartyAReturn, "甲供材退货"}}) {
        stockin::TMatStorageForm *form = env.InForm(c.module);
        EXPECT_EQ(form->windowTitle(), c.title);
        EXPECT_FALSE(form->Pages()->isTabVisible(1)) << "no fee page";
        EXPECT_FALSE(form->Command(QStringLiteral("adjustprice"))) << "no price adjustment";
    }
    // an owner-supplied stock-in stores every field it shows, under its own flag and movement text
    env.InForm(TDocModule::PartyAStockIn)->ReloadModule();
    env.InForm(TDocModule::PartyAStockIn)->Run(QStringLiteral("new"));
    const QString docNo = [&] {
        stockin::TMatStorageForm *f = env.InForm(TDocModule::PartyAStockIn);
        f->SupplierID = QStringLiteral("OWNER1");
        f->edtSupplier->setText(QStringLiteral("建设单位"));
        f->edtName->setText(QStringLiteral("甲供钢筋"));
        f->edtLibNo->setText(QStringLiteral("02"));
        f->mmoRemark->setPlainText(QStringLiteral("甲方提供"));
        const document::TDocLineColumns &c = f->DocManager()->LineColumns();
        f->LineGrid()->clearNodes();
        platform::TdxTreeListNode *n = f->LineGrid()->add();
        n->setValue(c.Seq, QStringLiteral("1"));
        n->setValue(c.ResID, kM);
        n->setValue(c.ResNo, QStringLiteral("NO-001"));
        n->setValue(c.Name, QStringLiteral("钢筋1"));
        n->setValue(c.LibNo, QStringLiteral("02"));
        n->setValue(c.Qty, 7);
        n->setValue(c.Price, 3);
        n->setValue(c.Remark, QStringLiteral("第一批"));
        const QString number = f->DocNo();
        f->Run(QStringLiteral("save"));
        return number;
    }();
    EXPECT_TRUE(Messages().HasText(QStringLiteral("保存成功！"))) << Messages().Texts().join('|').toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT PARTYAMAT FROM tbInLib WHERE INLIBNO=?"), docNo).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT LIBNO FROM tbInLib WHERE INLIBNO=?"), docNo).toString(), "02");
    EXPECT_EQ(Value(QStringLiteral("SELECT REMARK FROM tbInLibDetail WHERE INLIBNO=?"), docNo).toString(), "第一批");
    EXPECT_EQ(Value(QStringLiteral("SELECT MAX(RECKIND) FROM tbProStockRunAccount WHERE RECNO=?"), docNo).toString(),
              QStringLiteral("甲供入库"));
    EXPECT_DOUBLE_EQ(env.Depot(kM, "02"), 7);
    EXPECT_LEDGER_CONSISTENT(env.Db());
}

TEST_P(StockInTwins, AReturnToSupplierLeavesThatSuppliersBatch)
{
    const QString in = env.InDocument(TDocModule::StockIn, "S1", {{kM, "01", "", 10, 5}});
    ASSERT_FALSE(in.isEmpty()) << Messages().Texts().join('|').toStdString();
    const QString batch = env.BatchOf(in);
    ASSERT_FALSE(batch.isEmpty());
    ASSERT_DOUBLE_EQ(env.Batch(kM, batch), 10);

    const QString back = env.InDocument(TDocModule::ReturnToSupplier, "S1", {{kM, "01", batch, 4, 5}});
    ASSERT_FALSE(back.isEmpty()) << Messages().Texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(env.Batch(kM, batch), 6);
    EXPECT_EQ(Value(QStringLiteral("SELECT MAX(RECKIND) FROM tbStockRunAccount WHERE RECNO=?"), back).toString(),
              QStringLiteral("退货"));
    EXPECT_LEDGER_CONSISTENT(env.Db());

    // the batch came from another supplier: grey, and No keeps the return from being saved
    Messages().QueueButton(platform::mrNo);
    EXPECT_TRUE(env.InDocument(TDocModule::ReturnToSupplier, "S2", {{kM, "01", batch, 1, 5}}).isEmpty());
    EXPECT_TRUE(Messages().HasText(QStringLiteral("不属于此供应商,是否继续保存")));
    // more than the batch holds: the batch check asks to split; No saves nothing
    Messages().QueueButton(platform::mrNo);
    EXPECT_TRUE(env.InDocument(TDocModule::ReturnToSupplier, "S1", {{kM, "01", batch, 7, 5}}).isEmpty());
    EXPECT_TRUE(Messages().HasText(QStringLiteral("当前批次库存数量不足")));
    // a negative quantity is refused
    EXPECT_TRUE(env.InDocument(TDocModule::ReturnToSupplier, "S1", {{kM, "01", batch, -1, 5}}).isEmpty());
    EXPECT_TRUE(Messages().HasText(QStringLiteral("单据明细中不允许存在数量为负数的材料！")));
    EXPECT_DOUBLE_EQ(env.Batch(kM, batch), 6);
    EXPECT_LEDGER_CONSISTENT(env.Db());
}

// A stored return line lowered on a batch that is now empty needs no stock.
TEST_P(StockInTwins, ALoweredReturnLineNeedsNoStock)
{
    const QString in = env.InDocument(TDocModule::StockIn, "S1", {{kM, "01", "", 10, 5}});
    const QString batch = env.BatchOf(in);
    const QString back = env.InDocument(TDocModule::ReturnToSupplier, "S1", {{kM, "01", batch, 10, 5}});
    ASSERT_FALSE(back.isEmpty()) << Messages().Texts().join('|').toStdString();
    ASSERT_DOUBLE_EQ(env.Batch(kM, batch), 0);
    stockin::TMatStorageForm *form = env.InForm(TDocModule::ReturnToSupplier);
    form->ReloadModule();
    ASSERT_GT(form->DocumentGrid()->count(), 0);
    form->DocumentGrid()->setFocusedNode(form->DocumentGrid()->item(0));
    ASSERT_EQ(form->DocNo(), back);
    const document::TDocLineColumns &c = form->DocManager()->LineColumns();
    platform::TdxTreeListNode *row = form->LineGrid()->item(0);
    // the tests' materials are not in the material library: their number and name as the library gives them
    row->setValue(c.ResNo, QStringLiteral("NO-001"));
    row->setValue(c.Name, QStringLiteral("钢筋1"));
    form->Run(QStringLiteral("alter"));
    ASSERT_EQ(form->EditStatus(), shell::esAlter);
    row->setValue(c.Qty, 8);
    Messages().Clear();
    form->Run(QStringLiteral("save"));
    EXPECT_TRUE(Messages().HasText(QStringLiteral("保存成功！"))) << Messages().Texts().join('|').toStdString();
    EXPECT_FALSE(Messages().HasText(QStringLiteral("当前批次库存数量不足")));
    EXPECT_DOUBLE_EQ(env.Batch(kM, batch), 2);
    EXPECT_LEDGER_CONSISTENT(env.Db());
}

INSTANTIATE_TEST_SUITE_P(Backends, StockInTwins, testenv::AllBackends(), testenv::BackendName);

} // namespace
