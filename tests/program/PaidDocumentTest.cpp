// Deleting a paid document in the running program: a stock-in named in a payment line stays, with its stock,
// while the user holds "已参与付款不允许修改" ("2594"), also when the payment is entered while "确定删除？" is open
// (the manager checks again inside the deletion's transaction) and when the payment is one the payment manager
// saved; without the right, or unpaid, it is deleted and its stock taken back.
#include "DB/Engine/IntfDbOp.h"
#include "PaySteps.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"

using namespace senvara;
using namespace programtest;

namespace {

enum class Payment { None, Before, WhileAsked, Saved };

struct PaidCase {
    const char *name;
    bool guardRight; // "2594" held
    Payment payment;
    bool deleted;
};

const PaidCase kPaidCases[] = {
    {"PaidIsKept", true, Payment::Before, false},
    {"PaidWhileAskedIsKept", true, Payment::WhileAsked, false},
    {"PaidByASavedPaymentIsKept", true, Payment::Saved, false},
    {"PaidWithoutTheRightIsDeleted", false, Payment::Before, true},
    {"UnpaidIsDeleted", true, Payment::None, true},
};

class PaidDocument : public testenv::ProgramTest<std::tuple<testenv::Backend, PaidCase>> {};

TEST_P(PaidDocument, DeletionFollowsThePaymentGuard)
{
    TestProgram &p = app();
    const PaidCase &c = std::get<1>(GetParam());
    // "2594" restricts, so every right leaves it out: the guarded cases hold it by name
    QStringList codes = ClerkRights(p).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes.removeAll(QStringLiteral("2594"));
    if (c.guardRight)
        codes << QStringLiteral("2594");
    p.SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
    const QString number = EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("5"));
    ASSERT_FALSE(number.isEmpty());
    ASSERT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 5);

    // a payment saved by the payment manager, of 1 on the stock-in
    if (c.payment == Payment::Saved) {
        const double total =
            p.Value(QStringLiteral("SELECT TOTALMONEY FROM tbInLib WHERE INLIBNO=?"), {number}).toDouble();
        ASSERT_FALSE(testenv::SavePayDocument(p, finance::prkPayment,
                                              {testenv::PayLineOf(number, finance::kind_text::StockIn, total, 1)})
                         .isEmpty());
        ASSERT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE RELATIONNO=?"), {number}).toInt(),
                  1);
    } else {
        // finance's payment lines (the finance module keeps them, made when the program starts; a line names the
        // document it pays)
        ASSERT_TRUE(p.Db().TableExists(QStringLiteral("TBPAYRECDETAIL")));
    }
    const auto pay = [&] {
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO TBPAYRECDETAIL (ID,PAYRECNO,RELATIONNO,PAIDRECV) "
                                                  "VALUES ('1','FK-1',?,100)"),
                                   {number}));
    };
    if (c.payment == Payment::Before)
        pay();
    if (c.payment == Payment::WhileAsked)
        p.WhileShowing(QStringLiteral("确定删除？"), pay);

    QWidget *form = p.TabForm(QStringLiteral("材料入库"));
    ASSERT_TRUE(ShowDocument(p, form, number));
    p.Messages().AnswerWhenText(QStringLiteral("确定删除？"), platform::mrYes);
    const int said = p.Messages().Messages().size();
    ASSERT_TRUE(p.Click(form, QStringLiteral("删除单据")));
    const QStringList texts = p.MessageTexts().mid(said);

    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO=?"), {number}).toInt(),
              c.deleted ? 0 : 1);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail WHERE INLIBNO=?"), {number}).toInt(),
              c.deleted ? 0 : 1);
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), c.deleted ? 0 : 5);
    EXPECT_EQ(texts.contains(QStringLiteral("此单已参与付款，不允许修改或删除！")), !c.deleted)
        << texts.join('|').toStdString();
    EXPECT_EQ(texts.contains(QStringLiteral("删除成功")), c.deleted) << texts.join('|').toStdString();
    // the outcome box is titled as every hint of the program, never left without a title
    QStringList outcomeTitles;
    for (const platform::TRecordedMessage &m : p.Messages().Messages().mid(said))
        if (m.text() == QStringLiteral("删除成功"))
            outcomeTitles << m.caption();
    EXPECT_EQ(outcomeTitles, c.deleted ? QStringList{QStringLiteral("提示")} : QStringList());
    // a refusal before the question does not ask it
    EXPECT_EQ(texts.contains(QStringLiteral("确定删除？")),
              (c.payment != Payment::Before && c.payment != Payment::Saved) || c.deleted)
        << texts.join('|').toStdString();
    // the refused document is still shown in the list
    if (!c.deleted) {
        EXPECT_TRUE(ShowDocument(p, form, number));
    }
    EXPECT_TRUE(p.LedgerConsistent());
}

INSTANTIATE_TEST_SUITE_P(Cases, PaidDocument,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kPaidCases)),
                         [](const ::testing::TestParamInfo<std::tuple<testenv::Backend, PaidCase>> &info) {
                             return std::string(std::get<1>(info.param).name) +
                                    (std::get<0>(info.param) == testenv::Backend::SQLite ? "_SQLite" : "_PostgreSQL");
                         });

} // namespace
