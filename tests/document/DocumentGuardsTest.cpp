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
    // finance's payment lines (made when the program starts; a line names the document it pays)
    ASSERT_TRUE(p.Db().TableExists(QStringLiteral("TBPAYRECDETAIL")));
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
        CloseForm(row.module);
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
        return p
            .Value(QStringLiteral("SELECT DZFLAG FROM ") + row.HeaderTable() + QStringLiteral(" WHERE ") +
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
        EXPECT_TRUE(p.Messages().HasText(QStringLiteral("已对账不允许修改！")))
            << p.MessageTexts().join('|').toStdString();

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
        CloseForm(row.module);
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
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT QUANTITY FROM TBINLIBDETAIL WHERE INLIBNO=?"), {docNo}).toDouble(),
                     6);
    EXPECT_TRUE(p.LedgerConsistent());
}

// Documents that keep an amount paid on their header (the stock-in family and the sales family): 删除单据 on one
// with an amount paid asks "此单有做付款,是否继续？" after "确定删除？", a No ends the deletion without a further word
// and a Yes deletes it; one with nothing paid is deleted without the question. The amount is read as stored, so
// a payment finance wrote after the list was read is asked about.
TEST_P(DocumentGuards, DeletingADocumentWithAnAmountPaidAsksFirst)
{
    testenv::TestProgram &p = app();
    SetRights({QStringLiteral("2594")}, QString());
    const QList<TDocModule> paidAmount = {TDocModule::StockIn,       TDocModule::ReturnToSupplier,
                                          TDocModule::PartyAStockIn, TDocModule::PartyAReturn,
                                          TDocModule::Sale,          TDocModule::SalesReturn};
    struct Case {
        double paid;
        int answer; // to the question (when asked)
        bool asked;
        bool deleted;
    };
    const QList<Case> cases = {
        {0.5, platform::mrNo, true, false},
        {0.5, platform::mrYes, true, true},
        {0, platform::mrYes, false, true},
    };
    const QString question = QStringLiteral("此单有做付款,是否继续？");
    for (TDocModule module : paidAmount) {
        const TDocModuleRow &row = DocModuleRow(module);
        SCOPED_TRACE(row.key);
        TDocModuleForm *form = Form(module);
        ASSERT_NE(form, nullptr);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.paid);
            SCOPED_TRACE(c.answer);
            const QString docNo = StoredHeader(row, *form->DocManager());
            ASSERT_FALSE(docNo.isEmpty());
            ASSERT_TRUE(Show(module, docNo));
            ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE ") + row.HeaderTable() +
                                           QStringLiteral(" SET PAIDMONEY=? WHERE ") + row.DocNoColumn() +
                                           QStringLiteral("=?"),
                                       {c.paid, docNo}));
            p.Messages().Clear();
            p.Messages().QueueButton(platform::mrYes); // 确定删除？
            if (c.asked)
                p.Messages().QueueButton(c.answer);
            ASSERT_TRUE(p.Click(form, QStringLiteral("删除单据")));
            QStringList expected{QStringLiteral("确定删除？")};
            if (c.asked)
                expected << question;
            if (c.deleted)
                expected << QStringLiteral("删除成功");
            EXPECT_EQ(p.MessageTexts(), expected);
            EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM ") + row.HeaderTable() + QStringLiteral(" WHERE ") +
                                  row.DocNoColumn() + QStringLiteral("=?"),
                              {docNo})
                          .toInt(),
                      c.deleted ? 0 : 1);
            // the manager's deletion, which every path takes, asks the same question
            if (!c.deleted) {
                const TDocResult r = form->DocManager()->Delete();
                EXPECT_EQ(r.kind, TDocResult::Kind::Question);
                EXPECT_EQ(r.text, question);
            }
        }
    }
}

// A sale's header saved again while finance wrote its amount paid and its reconciliation flag since the header
// was read keeps what finance wrote (the header's own fields are saved).
TEST_P(DocumentGuards, ASaleHeaderSaveKeepsWhatFinanceWroteMeanwhile)
{
    testenv::TestProgram &p = app();
    for (TDocModule module : {TDocModule::Sale, TDocModule::SalesReturn}) {
        const TDocModuleRow &row = DocModuleRow(module);
        SCOPED_TRACE(row.key);
        TDocModuleMan *man = Man(module);
        ASSERT_NE(man, nullptr);
        const QString docNo = StoredHeader(row, *man);
        ASSERT_FALSE(docNo.isEmpty());
        ASSERT_TRUE(Show(module, docNo));
        db::TIoObject *header = man->FocusedHeader();
        ASSERT_NE(header, nullptr);
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbSale SET PAIDMONEY=7.5, DZFLAG=1 WHERE RECNO=?"), {docNo}));
        header->SetValue(QStringLiteral("REMARK"), QStringLiteral("改过"));
        ASSERT_TRUE(header->Save());
        const auto rows = p.Rows(QStringLiteral("SELECT PAIDMONEY, DZFLAG, REMARK FROM tbSale WHERE RECNO=?"), {docNo});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_DOUBLE_EQ(rows[0][0].toDouble(), 7.5);
        EXPECT_EQ(rows[0][1].toInt(), 1);
        EXPECT_EQ(rows[0][2].toString(), QStringLiteral("改过"));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DocumentGuards, testenv::AllBackends(), testenv::BackendName);

} // namespace
