// What the stock documents store and say beside their lines: an owner-supplied stock-in line keeps the unit it was
// accounted in, both sides of a transfer log under "调拨单", a transfer's completed approval says so, and the
// return to store reads as its own.
#include "DB/Engine/IntfDbOp.h"
#include "StockWalk.h"
#include "platform/core/MessagePresenter.h"
#include "stock/out/OutLibForm.h"
#include "toolkit/SmallDialogs.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

using namespace senvara;
using namespace programtest;

namespace {

class StockDocumentTexts : public testenv::ProgramFixture {};

TEST_P(StockDocumentTexts, AccountUnitTransferLogTypeAndApprovalText)
{
    TestProgram &p = app();
    const QString partyA = EnterDocument(p, Walk(TDocModule::PartyAStockIn), Seed::Rebar, QStringLiteral("3"));
    ASSERT_FALSE(partyA.isEmpty());
    EXPECT_EQ(p.Value(QStringLiteral("SELECT ACCOUNTUNIT FROM tbInLibDetail WHERE INLIBNO=?"), {partyA}).toString(),
              QStringLiteral("吨"));

    Walk(TDocModule::TransferOut).before(p);
    const QString out = EnterDocument(p, Walk(TDocModule::TransferOut), Seed::Rebar, QStringLiteral("2"));
    ASSERT_FALSE(out.isEmpty());
    const QString in = EnterDocument(p, Walk(TDocModule::TransferIn), Seed::Rebar, QStringLiteral("1"));
    ASSERT_FALSE(in.isEmpty());
    for (const QString &number : {out, in})
        EXPECT_EQ(p.Value(QStringLiteral("SELECT OPTYPE FROM TBSYSLOG WHERE DOCNO=? AND OPCONTENT=?"),
                          {number, QStringLiteral("新增单据保存成功")})
                      .toString(),
                  QStringLiteral("调拨单"))
            << number.toStdString();

    QWidget *form = p.TabForm(QStringLiteral("材料调拨出库"));
    ASSERT_TRUE(ShowDocument(p, form, out));
    p.Messages().Clear();
    ASSERT_TRUE(Approve(p, form)) << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("修改库存成功！"))) << p.MessageTexts().join('|').toStdString();
}

// The return to store's header reads "材料返库", and its place picker offers the places of every project (an issue's
// offers those of its own project only).
TEST_P(StockDocumentTexts, TheReturnToStoreOffersThePlacesOfEveryProject)
{
    TestProgram &p = app();
    const WalkModule &back = Walk(TDocModule::ReturnToStore);
    back.before(p);
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO tbOutLib (ID, PRONO, OUTLIBNO, SITE, KIND) "
                                              "VALUES ('XSITE0000000001', ?, 'EH-SITE-1', '二号楼屋面', 1)"),
                               {Seed::OtherProNo}));
    auto *form = qobject_cast<out::TOutLibForm *>(StartedDocument(p, back));
    ASSERT_NE(form, nullptr);
    auto *box = qobject_cast<QGroupBox *>(form->HeaderPanel());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QStringLiteral("材料返库"));
    auto offered = std::make_shared<QStringList>();
    p.AnswerNext<toolkit::TChoiceForm>([offered](toolkit::TChoiceForm &f) {
        for (int i = 0; i < f.tlValueList->count(); ++i)
            *offered << f.tlValueList->item(i)->text();
        TestProgram::Choose(f.tlValueList, 0);
        TestProgram::Press(f.btnOK);
    });
    p.Messages().QueueButton(platform::mrNo); // 是否填写到全部明细？
    TestProgram::Press(form->btnSite);
    EXPECT_TRUE(offered->contains(QStringLiteral("二号楼屋面"))) << offered->join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, StockDocumentTexts, testenv::AllBackends(), testenv::BackendName);

} // namespace
