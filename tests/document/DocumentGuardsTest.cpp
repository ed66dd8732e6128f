// The guards of every module's stored documents, through its form: a reconciled document cannot be altered by a
// holder of "CW-03"; a stock-in or issue document named in a payment cannot be altered or deleted by a holder of
// "2594"; a right is held as a whole code, and without the right the guard lets the user through.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "DocCoreFixture.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"

using namespace senvara;
using namespace senvara::document;
using namespace doccoretest;
using Seed = testenv::TestProgram::Seed;

namespace {

class DocumentGuards : public DocCoreFixture {};

TEST_P(DocumentGuards, ReconciledAndPaidDocumentsAreGuardedForHoldersOfTheRights)
{
    testenv::TestProgram &p = app();
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("CREATE TABLE TBPAYRECDETAIL (ID VARCHAR(16), RELATIONNO VARCHAR(50))")));
    struct Case {
        const char *rights;
        bool reconciled;
        bool paid;
        const char *message; // empty: the guards let the change through
    };
    const QList<Case> cases = {
        {"CW-03;", true, false, "已对账不允许修改！"},
        {"CW-030;", true, false, ""}, // a right is held as a whole code
        {"", true, true, ""},
        {"2594;", false, true, "此单已参与付款，不允许修改或删除！"},
        {"1;2594;", false, false, ""},
    };
    // By hand: the documents that payments name (the stock-in and issue families; a direct in-out is paid through
    // its stock-in, tests/stock/direct).
    const QList<TDocModule> paidGuard = {
        TDocModule::StockIn, TDocModule::ReturnToSupplier, TDocModule::PartyAStockIn, TDocModule::PartyAReturn,
        TDocModule::Issue,   TDocModule::ReturnToStore,    TDocModule::PartyAIssue,   TDocModule::PartyAReturnToStore};
    for (const TDocModuleRow &row : DocumentModules()) {
        SCOPED_TRACE(row.key);
        if (QString::fromUtf8(row.tabTitle).isEmpty())
            continue; // the opening entry has no list of its own: the registration form shows its documents
        TDocModuleForm *form = Form(row.module);
        ASSERT_NE(form, nullptr);
        TDocModuleMan *man = form->DocManager();
        // A stored document of the module (its header is enough for the guards).
        QString docNo;
        ASSERT_TRUE(man->NewDocumentNumber(docNo));
        db::TIoDataTable *headers = man->HeaderTable();
        ASSERT_NE(headers, nullptr);
        db::TIoObject *h = headers->NewRecord(db::NewObjectID());
        h->SetValue(row.DocNoColumn(), docNo);
        h->SetValue(QStringLiteral("PRONO"), Seed::ProNo);
        h->SetValue(row.DateColumn(), QDate(2026, 12, 12).startOfDay());
        if (*row.kindColumn)
            h->SetValue(QString::fromLatin1(row.kindColumn), row.kind);
        if (row.partyA)
            h->SetValue(QStringLiteral("PARTYAMAT"), 1);
        ASSERT_TRUE(h->Save());

        for (const Case &c : cases) {
            SCOPED_TRACE(c.rights);
            if (c.paid && !paidGuard.contains(row.module))
                continue;
            SetRights({QStringLiteral("CW-03"), QStringLiteral("2594")}, QString::fromLatin1(c.rights));
            ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE ") + row.HeaderTable() +
                                           QStringLiteral(" SET DZFLAG=? WHERE ") + row.DocNoColumn() +
                                           QStringLiteral("=?"),
                                       {c.reconciled ? 1 : 0, docNo}));
            ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("DELETE FROM TBPAYRECDETAIL")));
            if (c.paid) {
                ASSERT_TRUE(p.Db().ExecSQL(
                    QStringLiteral("INSERT INTO TBPAYRECDETAIL (ID, RELATIONNO) VALUES ('P1', ?)"), {docNo}));
            }
            ASSERT_TRUE(Show(row.module, docNo));
            p.Messages().Clear();
            ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
            if (QString::fromUtf8(c.message).isEmpty()) {
                EXPECT_EQ(form->EditStatus(), shell::esAlter) << p.MessageTexts().join('|').toStdString();
                ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
                continue;
            }
            EXPECT_EQ(form->EditStatus(), shell::esNone);
            EXPECT_TRUE(p.Messages().HasText(QString::fromUtf8(c.message))) << p.MessageTexts().join('|').toStdString();
            if (!c.paid)
                continue;
            // A paid document is not deleted either.
            p.Messages().Clear();
            ASSERT_TRUE(p.Click(form, QStringLiteral("删除单据")));
            EXPECT_TRUE(p.Messages().HasText(QString::fromUtf8(c.message))) << p.MessageTexts().join('|').toStdString();
            EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM ") + row.HeaderTable() + QStringLiteral(" WHERE ") +
                                  row.DocNoColumn() + QStringLiteral("=?"),
                              {docNo})
                          .toInt(),
                      1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DocumentGuards, testenv::AllBackends(), testenv::BackendName);

} // namespace
