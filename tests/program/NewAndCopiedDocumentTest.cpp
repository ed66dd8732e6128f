// 新增单据 and 复制新增 in the running program: a new document starts unapproved whatever was shown before it, and
// an issue's copy keeps the header and lines as shown while its lines take their batches anew.
#include "StockWalk.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "stock/out/OutLibForm.h"

#include <QAction>
#include <QLineEdit>

using namespace senvara;
using namespace programtest;

namespace {

class NewAfterApproved : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {};

// The document shown is approved ("已审核"): 新增单据 and 复制新增 show the new document's 审核 as "审核".
TEST_P(NewAfterApproved, ShowsTheNewDocumentUnapproved)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(std::get<1>(GetParam()));
    m.before(p);
    const QString number = EnterDocument(p, m, Seed::Rebar, QStringLiteral("2"), QStringLiteral("100"));
    ASSERT_FALSE(number.isEmpty());
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QString::fromUtf8(m.tab)));
    ASSERT_NE(form, nullptr);
    QAction *audit = form->Command(QStringLiteral("audit"));
    ASSERT_NE(audit, nullptr);
    QStringList starts{QStringLiteral("新增单据")};
    if (QAction *copy = form->Command(QStringLiteral("copynew")); copy && copy->isVisible())
        starts << copy->text();
    ASSERT_TRUE(Approve(p, form)) << p.MessageTexts().join('|').toStdString();
    for (const QString &start : std::as_const(starts)) {
        SCOPED_TRACE(start.toStdString());
        ASSERT_TRUE(ShowDocument(p, form, number));
        ASSERT_EQ(audit->text(), QStringLiteral("已审核"));
        ASSERT_TRUE(p.Click(form, start));
        EXPECT_EQ(form->EditStatus(), shell::esAdd);
        EXPECT_EQ(audit->text(), QStringLiteral("审核"));
        ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, NewAfterApproved,
                         ::testing::Combine(testenv::AllBackends(),
                                            ::testing::Values(TDocModule::StockIn, TDocModule::Issue,
                                                              TDocModule::TransferOut, TDocModule::Loss)),
                         [](const auto &info) {
                             return BackendAndModule(std::get<0>(info.param), std::get<1>(info.param));
                         });

class IssueCopy : public testenv::ProgramFixture {};

// An issue whose handler and depot are not those a new issue gets is copied: the copy keeps them and every other
// header field, its lines keep material, quantity and depot but no batch; saved, the lines take a batch of stock
// again and post in full.
TEST_P(IssueCopy, KeepsTheHeaderAndTakesBatchesAnew)
{
    TestProgram &p = app();
    Walk(TDocModule::Issue).before(p);
    const QString number = EnterDocument(p, Walk(TDocModule::Issue), Seed::Rebar, QStringLiteral("2"));
    ASSERT_FALSE(number.isEmpty());
    auto *form = qobject_cast<out::TOutLibForm *>(p.TabForm(QStringLiteral("领料出库")));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    TestProgram::TypeInto(form->edtHandled, Seed::OtherEmployee);
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    const QString batch = TestProgram::Cell(form->LineGrid(), 0, QStringLiteral("批次编号"));
    ASSERT_FALSE(batch.isEmpty());
    const QString receiver = form->edtMatStaff->text();
    const QString depot = form->edtLibNo->text();

    ASSERT_TRUE(p.Click(form, QStringLiteral("复制新增")));
    const QString copy = form->edtRecNo->text();
    EXPECT_NE(copy, number);
    EXPECT_EQ(form->edtHandled->text(), Seed::OtherEmployee);
    EXPECT_EQ(form->edtLibNo->text(), depot);
    EXPECT_EQ(form->edtMatStaff->text(), receiver);
    EXPECT_EQ(form->edtRecName->text(), QStringLiteral("一号楼钢筋"));
    ASSERT_EQ(form->LineGrid()->count(), 1);
    EXPECT_EQ(TestProgram::Cell(form->LineGrid(), 0, QStringLiteral("材料编号")), Seed::Rebar);
    EXPECT_DOUBLE_EQ(TestProgram::Cell(form->LineGrid(), 0, QStringLiteral("领出数量")).toDouble(), 2);
    EXPECT_TRUE(TestProgram::Cell(form->LineGrid(), 0, QStringLiteral("批次编号")).isEmpty());

    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    const QList<QVariantList> lines =
        p.Rows(QStringLiteral("SELECT BATCHNO, QUANTITY FROM tbOutLibDetail WHERE OUTLIBNO=?"), {copy});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines[0][0].toString().trimmed().isEmpty());
    EXPECT_DOUBLE_EQ(lines[0][1].toDouble(), 2);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT HANDLED FROM tbOutLib WHERE OUTLIBNO=?"), {copy}).toString(),
              Seed::OtherEmployee);
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 6);
    EXPECT_TRUE(p.LedgerConsistent());
}

INSTANTIATE_TEST_SUITE_P(Backends, IssueCopy, testenv::AllBackends(), testenv::BackendName);

} // namespace
