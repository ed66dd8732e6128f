// What the header shows once a document is saved: the figures the save derived (the amount paid and the amount
// still owed of a document finance pays) are those now stored, for a new document and for an altered one,
// without leaving the tab.
#include "DB/Engine/IntfDbOp.h"
#include "StockWalk.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "sales/SaleForms.h"
#include "stock/in/MatStorageFrm.h"

#include <QLineEdit>

using namespace senvara;
using namespace programtest;

namespace {

struct PaidFields {
    QLineEdit *paid = nullptr;
    QLineEdit *owed = nullptr;
};

PaidFields PaidFieldsOf(QWidget *form)
{
    if (auto *in = qobject_cast<stockin::TMatStorageForm *>(form))
        return {in->edtAmountPaid, in->edtAmountOwed};
    if (auto *sale = qobject_cast<sales::TMatSaleForm *>(form))
        return {sale->edtAmountPaid, sale->edtAmountOwed};
    return {};
}

bool Save(TestProgram &p, QWidget *form)
{
    p.Messages().Clear();
    p.Click(form, QStringLiteral("保存单据"));
    return p.Messages().HasText(QStringLiteral("保存成功！"));
}

class SavedHeader : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {};

// 2 t at 100 saved new: 0 paid and 200 owed at once; altered to 1 t: 100 owed (the copy shown before the save said
// 200 until the tab was entered again).
TEST_P(SavedHeader, PaidAndOwedAreTheStoredFiguresAfterEverySave)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(std::get<1>(GetParam()));
    m.before(p);
    const QString number = EnterDocument(p, m, Seed::Rebar, QStringLiteral("2"), QStringLiteral("100"));
    ASSERT_FALSE(number.isEmpty());
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QString::fromUtf8(m.tab)));
    ASSERT_NE(form, nullptr);
    const PaidFields f = PaidFieldsOf(form);
    ASSERT_NE(f.paid, nullptr);
    EXPECT_EQ(form->DocNo(), number);
    EXPECT_FALSE(f.paid->text().isEmpty());
    EXPECT_DOUBLE_EQ(f.paid->text().toDouble(), 0);
    EXPECT_DOUBLE_EQ(f.owed->text().toDouble(), 200) << f.owed->text().toStdString();

    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    ASSERT_TRUE(p.TypeCell(form->LineGrid(), 0, QString::fromUtf8(m.quantityColumn), QStringLiteral("1")));
    ASSERT_TRUE(Save(p, form)) << p.MessageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(f.paid->text().toDouble(), 0);
    EXPECT_DOUBLE_EQ(f.owed->text().toDouble(), 100) << f.owed->text().toStdString();
    EXPECT_TRUE(p.LedgerConsistent());
}

INSTANTIATE_TEST_SUITE_P(
    Modules, SavedHeader,
    ::testing::Combine(testenv::AllBackends(),
                       ::testing::Values(TDocModule::StockIn, TDocModule::ReturnToSupplier, TDocModule::SalesReturn)),
    [](const auto &info) { return BackendAndModule(std::get<0>(info.param), std::get<1>(info.param)); });

class ReceivedMoney : public testenv::ProgramFixture {};

// Finance received 60 of a return's 200 while it was on screen: 单据收款 shows 60 received and 140 still to receive,
// and logs "单据收款"; it takes no money itself.
TEST_P(ReceivedMoney, ShowsWhatFinanceReceivedSoFar)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(TDocModule::ReturnToSupplier);
    m.before(p);
    const QString number = EnterDocument(p, m, Seed::Rebar, QStringLiteral("2"), QStringLiteral("100"));
    ASSERT_FALSE(number.isEmpty());
    auto *form = qobject_cast<stockin::TMatStorageForm *>(p.TabForm(QString::fromUtf8(m.tab)));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbInLib SET PAIDMONEY=60 WHERE INLIBNO=?"), {number}));
    EXPECT_DOUBLE_EQ(form->edtAmountPaid->text().toDouble(), 0);
    ASSERT_TRUE(p.Click(form, QStringLiteral("单据收款")));
    EXPECT_DOUBLE_EQ(form->edtAmountPaid->text().toDouble(), 60);
    EXPECT_DOUBLE_EQ(form->edtAmountOwed->text().toDouble(), 140);
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT PAIDMONEY FROM tbInLib WHERE INLIBNO=?"), {number}).toDouble(), 60);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=? AND OPCONTENT=?"),
                      {number, QStringLiteral("单据收款")})
                  .toInt(),
              1);
    // the stock-in pays through finance alone: no such command there
    EXPECT_EQ(
        p.FormCommand(p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库")), QStringLiteral("单据收款")),
        testenv::CommandState::Missing);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReceivedMoney, testenv::AllBackends(), testenv::BackendName);

} // namespace
