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

class DocumentGuards : public DocCoreFixture {
protected:
    // A stored header of the module in the seeded project; its number ("" when it could not be stored).
    static QString StoredHeader(const TDocModuleRow &row, TDocModuleMan &man)
    {
        QString docNo;
        db::TIoDataTable *headers = man.HeaderTable();
        if (!headers || !man.NewDocumentNumber(docNo))
            return {};
        db::TIoObject *h = headers->NewRecord(db::NewObjectID());
        h->SetValue(row.DocNoColumn(), docNo);
        h->SetValue(QStringLiteral("PRONO"), Seed::ProNo);
        h->SetValue(row.DateColumn(), QDate(2026, 12, 12).startOfDay());
        if (*row.kindColumn)
            h->SetValue(QString::fromLatin1(row.kindColumn), row.kind);
        if (row.partyA)
            h->SetValue(QStringLiteral("PARTYAMAT"), 1);
        return h->Save() ? docNo : QString();
    }
};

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
    // By hand: the documents that payments name (the stock-in, issue and sales families; a direct in-out is paid
    // through its stock-in, tests/stock/direct).
    const QList<TDocModule> paidGuard = {
        TDocModule::StockIn, TDocModule::ReturnToSupplier, TDocModule::PartyAStockIn, TDocModule::PartyAReturn,
        TDocModule::Issue,   TDocModule::ReturnToStore,    TDocModule::PartyAIssue,   TDocModule::PartyAReturnToStore,
        TDocModule::Sale,    TDocModule::SalesReturn};
    for (const TDocModuleRow &row : DocumentModules()) {
        SCOPED_TRACE(row.key);
        if (QString::fromUtf8(row.tabTitle).isEmpty())
            continue; // the opening entry has no list of its own: the registration form shows its documents
        TDocModuleForm *form = Form(row.module);
        ASSERT_NE(form, nullptr);
        // A stored document of the module (its header is enough for the guards).
        const QString docNo = StoredHeader(row, *form->DocManager());
        ASSERT_FALSE(docNo.isEmpty());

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

// Finance marks documents while clerks have them in their lists or in editing: for a holder of "CW-03" every
// module refuses 修改单据 on a document its list still shows as open, and its manager refuses the save of a
// document marked while it was edited (the edit is kept); the stored flag stays as finance set it.
TEST_P(DocumentGuards, ADocumentReconciledMeanwhileIsRefusedToAHolderOfCw03)
{
    testenv::TestProgram &p = app();
    SetRights({}, QStringLiteral("CW-03;"));
    const auto flag = [&](const TDocModuleRow &row, const QString &docNo, int value) {
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE ") + row.HeaderTable() +
                                       QStringLiteral(" SET DZFLAG=? WHERE ") + row.DocNoColumn() +
                                       QStringLiteral("=?"),
                                   {value, docNo}));
    };
    const auto stored = [&](const TDocModuleRow &row, const QString &docNo) {
        return p.Value(QStringLiteral("SELECT DZFLAG FROM ") + row.HeaderTable() + QStringLiteral(" WHERE ") +
                           row.DocNoColumn() + QStringLiteral("=?"),
                       {docNo})
            .toInt();
    };
    for (const TDocModuleRow &row : DocumentModules()) {
        SCOPED_TRACE(row.key);
        if (QString::fromUtf8(row.tabTitle).isEmpty())
            continue;
        TDocModuleForm *form = Form(row.module);
        ASSERT_NE(form, nullptr);
        TDocModuleMan *man = form->DocManager();
        const QString docNo = StoredHeader(row, *man);
        ASSERT_FALSE(docNo.isEmpty());

        // marked after the list was read
        ASSERT_TRUE(Show(row.module, docNo));
        flag(row, docNo, 1);
        p.Messages().Clear();
        ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
        EXPECT_EQ(form->EditStatus(), shell::esNone);
        EXPECT_TRUE(p.Messages().HasText(QStringLiteral("已对账不允许修改！"))) << p.MessageTexts().join('|').toStdString();

        // marked while it was edited
        flag(row, docNo, 0);
        ASSERT_TRUE(Show(row.module, docNo));
        ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
        ASSERT_EQ(form->EditStatus(), shell::esAlter) << p.MessageTexts().join('|').toStdString();
        flag(row, docNo, 1);
        // the manager's save, which every path of the module takes (the form's own header checks aside)
        const TDocResult r = man->Save(shell::esAlter);
        EXPECT_FALSE(r.IsDone());
        EXPECT_EQ(r.text, QStringLiteral("已对账不允许修改！"));
        EXPECT_EQ(form->EditStatus(), shell::esAlter);
        EXPECT_EQ(stored(row, docNo), 1);
        ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    }
}

// Without "CW-03" a reconciled document is altered, and its save keeps the flag finance set meanwhile instead of
// writing back the one the list had read.
TEST_P(DocumentGuards, ASaveKeepsTheFlagFinanceSetMeanwhile)
{
    testenv::TestProgram &p = app();
    SetRights({QStringLiteral("CW-03")}, QString());
    const QString docNo = NewDocument(TDocModule::StockIn, {{Seed::Rebar, Seed::Depot, {}, 5, 4}});
    ASSERT_FALSE(docNo.isEmpty());
    ASSERT_TRUE(Alter(TDocModule::StockIn, docNo, [&](platform::TdxTreeList &lines, const TDocLineColumns &c) {
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE TBINLIB SET DZFLAG=1 WHERE INLIBNO=?"), {docNo}));
        lines.item(0)->setValue(c.Qty, 6);
    })) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT DZFLAG FROM TBINLIB WHERE INLIBNO=?"), {docNo}).toInt(), 1);
    EXPECT_DOUBLE_EQ(
        p.Value(QStringLiteral("SELECT QUANTITY FROM TBINLIBDETAIL WHERE INLIBNO=?"), {docNo}).toDouble(), 6);
    EXPECT_TRUE(p.LedgerConsistent());
}

INSTANTIATE_TEST_SUITE_P(Backends, DocumentGuards, testenv::AllBackends(), testenv::BackendName);

} // namespace
