// 调价 of a stock-in as a clerk runs it in the running program: the price of the line's batch is replaced wherever
// the batch went — the stock-in and its total, a return to the supplier of the batch (its line and its total), an
// issue from the batch, the batch stock — in one go; a batch of another stock-in keeps its price.
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"

using namespace senvara;
using namespace programtest;

namespace {

class BatchPrice : public testenv::ProgramFixture {
protected:
    void SetUp() override
    {
        testenv::ProgramFixture::SetUp();
        if (!HasFatalFailure() && !IsSkipped())
            app().SetRights(ClerkRights(app()));
    }
    double Number(const QString &sql, const QVariantList &params) const { return app().Value(sql, params).toDouble(); }
};

TEST_P(BatchPrice, TheNewPriceReachesEveryRegistrationOfTheBatchAndTheTotalsFollow)
{
    TestProgram &p = app();
    // 10 t received at 4000 (batch B1), 3 t of it returned to the supplier, 2 t issued; 5 t more received at 3900
    // by a second stock-in (its own batch)
    const QString in =
        EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10"), QStringLiteral("4000"));
    ASSERT_FALSE(in.isEmpty());
    ASSERT_TRUE(Approve(p, p.TabForm(QStringLiteral("材料入库"))));
    const QString batch = p.Value(QStringLiteral("SELECT BATCHNO FROM tbInLibDetail WHERE INLIBNO=?"), {in}).toString();
    ASSERT_FALSE(batch.isEmpty());
    const QString returned = EnterDocument(p, Walk(TDocModule::ReturnToSupplier), Seed::Rebar, QStringLiteral("3"));
    ASSERT_FALSE(returned.isEmpty());
    const QString issued = EnterDocument(p, Walk(TDocModule::Issue), Seed::Rebar, QStringLiteral("2"));
    ASSERT_FALSE(issued.isEmpty());
    const QString other =
        EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("5"), QStringLiteral("3900"));
    ASSERT_FALSE(other.isEmpty());
    const QString otherBatch =
        p.Value(QStringLiteral("SELECT BATCHNO FROM tbInLibDetail WHERE INLIBNO=?"), {other}).toString();
    ASSERT_NE(otherBatch, batch);
    // the return and the issue took the first batch at its price
    ASSERT_EQ(p.Value(QStringLiteral("SELECT BATCHNO FROM tbInLibDetail WHERE INLIBNO=?"), {returned}).toString(),
              batch);
    ASSERT_EQ(p.Value(QStringLiteral("SELECT BATCHNO FROM tbOutLibDetail WHERE OUTLIBNO=?"), {issued}).toString(),
              batch);
    const QString totalOf = QStringLiteral("SELECT TOTALMONEY FROM tbInLib WHERE INLIBNO=?");
    ASSERT_DOUBLE_EQ(Number(totalOf, {returned}), 3 * 4000.0);

    // 调价 of the first stock-in's line to 4321
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QStringLiteral("材料入库")));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(ShowDocument(p, form, in));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    TestProgram::Choose(lines, lines->item(0));
    p.Messages().Clear();
    p.Messages().AnswerWhenText(QStringLiteral("本操作将替换用到此批次材料的所有单价"), platform::mrYes);
    p.Messages().QueueInput(QStringLiteral("4321"));
    ASSERT_TRUE(p.Click(form, QStringLiteral("调价")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("修改成功"))) << p.MessageTexts().join('|').toStdString();

    const double price = 4321;
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT PRICE FROM tbInLibDetail WHERE INLIBNO=?"), {in}), price);
    EXPECT_DOUBLE_EQ(Number(totalOf, {in}), 10 * price);
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT PRICE FROM tbInLibDetail WHERE INLIBNO=?"), {returned}), price);
    EXPECT_DOUBLE_EQ(Number(totalOf, {returned}), 3 * price);
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT PRICE FROM tbOutLibDetail WHERE OUTLIBNO=?"), {issued}), price);
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT MIN(PRICE) FROM tbBatchStock WHERE BATCHNO=?"), {batch}), price);
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT MAX(PRICE) FROM tbBatchStock WHERE BATCHNO=?"), {batch}), price);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("单价")).toDouble(), price);
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, 0, QStringLiteral("金额")).toDouble(), 10 * price);
    // the second stock-in's batch and total stay
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT PRICE FROM tbInLibDetail WHERE INLIBNO=?"), {other}), 3900);
    EXPECT_DOUBLE_EQ(Number(totalOf, {other}), 5 * 3900.0);
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT MAX(PRICE) FROM tbBatchStock WHERE BATCHNO=?"), {otherBatch}), 3900);
}

INSTANTIATE_TEST_SUITE_P(Backends, BatchPrice, testenv::AllBackends(), testenv::BackendName);

} // namespace
