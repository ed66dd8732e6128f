// The state commands of the issue family's list, on both backends: 批量审核 / 清除审核 of the selected documents
// change the state alone (no stock, and only 清除审核 drops approval history), refused writes roll everything back,
// the commands show by the marker file, and the returns have no command that sets the state of every document.
#include "DB/Engine/IntfDbOp.h"
#include "IssueFixture.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/out/CollarMatMan.h"
#include "stock/out/OutLibForm.h"
#include "support/FailingWrites.h"
#include "support/LedgerCheck.h"
#include "toolkit/DocRoutines.h"

#include <QAction>
#include <QFile>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::out;
using namespace issuetest;
using senvara::document::TDocModule;
using testenv::Backend;

namespace {

class StateCommands : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(env.db);
        ASSERT_TRUE(env.ready()) << env.messages->presenter().Texts().join('|').toStdString();
        env.Receive(kM, "01", "B1", 50);
        for (int i = 0; i < 3; ++i)
            docs << env.Document(TDocModule::Issue, {{kM, "01", "B1", double(i + 1), 5}});
        returned = env.Document(TDocModule::ReturnToStore, {{kM, "01", "B1", 1, 5}});
        ASSERT_FALSE(returned.isEmpty());
        if (!env.Db().TableExists(QStringLiteral("TBRECEIPTAUDITINFO"))) {
            ASSERT_TRUE(env.Db().ExecSQL(
                QStringLiteral(
                    "CREATE TABLE TBRECEIPTAUDITINFO (ID VARCHAR(16), MODID VARCHAR(20), RECNO VARCHAR(50))"),
                true));
        }
        for (const QString &no : docs)
            ASSERT_TRUE(
                env.Db().ExecSQL(QStringLiteral("INSERT INTO TBRECEIPTAUDITINFO (ID, MODID, RECNO) VALUES (?, 'M', ?)"),
                                 QVariantList{QString(QStringLiteral("H") + no.right(3)), no}));
        stockBefore = env.Batch(kM, "B1");
    }
    platform::TScriptedPresenter &Messages() { return env.messages->presenter(); }
    TOutLibForm *Form(TDocModule m = TDocModule::Issue) { return env.Form(m); }
    int Status(const QString &no)
    {
        return env.Db().QueryValue(QStringLiteral("SELECT AUDITSTATUS FROM tbOutLib WHERE OUTLIBNO=?"), {no}).toInt();
    }
    int History(const QString &no)
    {
        return env.Count(QStringLiteral("TBRECEIPTAUDITINFO"), QStringLiteral("RECNO=?"), {no});
    }
    int Logs(const char *text)
    {
        return env.Count(QStringLiteral("TBSYSLOG"), QStringLiteral("OPCONTENT=?"), {QString::fromUtf8(text)});
    }
    // The marker file beside the program shows (and so enables) 批量审核 and 清除审核.
    void UseMarker()
    {
        QFile file(env.dir.path() + QStringLiteral("/_DEBUG.LOG"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        Form()->ReloadModule();
    }
    // Focuses the first number and selects every number given.
    void Select(const QStringList &numbers)
    {
        ASSERT_TRUE(env.Focus(TDocModule::Issue, numbers.first()));
        platform::TdxTreeList *list = Form()->DocumentGrid();
        list->clearSelection();
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(numbers.contains(list->item(i)->text(1)));
    }
    void ExpectStockUntouched()
    {
        EXPECT_DOUBLE_EQ(env.Batch(kM, "B1"), stockBefore);
        EXPECT_LEDGER_CONSISTENT(env.Db());
    }

    IssueEnv env{GetParam()};
    QStringList docs;
    QString returned;
    double stockBefore = 0;
};

TEST_P(StateCommands, SelectedDocumentsChangeStateAloneAndClearingDropsTheirHistory)
{
    UseMarker();
    Select({docs[0], docs[1]});
    Messages().Clear();
    ASSERT_TRUE(Form()->Run(QStringLiteral("batchaudit")));
    EXPECT_TRUE(Messages().HasText(QStringLiteral("完成！")));
    EXPECT_EQ(Status(docs[0]), 2);
    EXPECT_EQ(Status(docs[1]), 2);
    EXPECT_EQ(Status(docs[2]), 0);
    EXPECT_EQ(History(docs[0]), 1) << "approval history stays when the state is set to approved";
    EXPECT_EQ(Logs("设置当前工程所有出库单为已审状态"), 1);
    EXPECT_EQ(Form()->DocumentGrid()->focusedNode()->text(0), toolkit::AuditStatusName(2));
    ExpectStockUntouched();

    Select({docs[1], docs[2]});
    Messages().Clear();
    Form()->Run(QStringLiteral("clearaudit"));
    EXPECT_TRUE(Messages().HasText(QStringLiteral("完成！")));
    EXPECT_EQ(Status(docs[0]), 2);
    EXPECT_EQ(Status(docs[1]), 0);
    EXPECT_EQ(Status(docs[2]), 0);
    EXPECT_EQ(History(docs[0]), 1);
    EXPECT_EQ(History(docs[1]), 0);
    EXPECT_EQ(History(docs[2]), 0);
    EXPECT_EQ(Logs("设置当前工程所有出库单为原始状态"), 1);
    ExpectStockUntouched();

    // no focused document: the hint, nothing changed
    Form()->DocumentGrid()->setFocusedNode(nullptr);
    Messages().Clear();
    EXPECT_FALSE(env.Man(TDocModule::Issue)->SetAuditStatusOfSelected(2));
    EXPECT_TRUE(Messages().HasText(QStringLiteral("请选择一行再进行操作！")));
    EXPECT_EQ(Status(docs[2]), 0);
}

TEST_P(StateCommands, ARefusedWriteRollsTheWholeSelectionBack)
{
    ASSERT_TRUE(env.Db().ExecSQL(QStringLiteral("UPDATE tbOutLib SET AUDITSTATUS=1"), QVariantList{}));
    env.Man(TDocModule::Issue)->LoadDocuments();
    // the refused document is the later of the two in the list: the earlier one was written when it fails
    platform::TdxTreeList *list = Form()->DocumentGrid();
    QString written, refused;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text(1) == docs[0] || list->item(i)->text(1) == docs[1])
            (written.isEmpty() ? written : refused) = list->item(i)->text(1);
    ASSERT_FALSE(refused.isEmpty());
    testenv::RefuseWrites(env.Db(), QStringLiteral("tbOutLib"), QStringLiteral("OUTLIBNO"), refused,
                          testenv::RefusedWrite::Update);
    UseMarker();
    for (const char *command : {"clearaudit", "batchaudit"}) {
        Select({written, refused});
        Messages().Clear();
        Form()->Run(QString::fromLatin1(command));
        EXPECT_FALSE(Messages().HasText(QStringLiteral("完成！"))) << command;
        EXPECT_EQ(Status(written), 1) << command;
        EXPECT_EQ(History(written), 1) << command;
        EXPECT_EQ(Form()->DocumentGrid()->focusedNode()->text(0), toolkit::AuditStatusName(1)) << command;
    }
    EXPECT_EQ(
        env.Count(QStringLiteral("TBSYSLOG"), QStringLiteral("OPCONTENT LIKE ?"), {QStringLiteral("设置当前工程%")}),
        0);
}

TEST_P(StateCommands, CommandsShowByTheMarkerFileAndTheirRights)
{
    const QString marker = env.dir.path() + QStringLiteral("/_debug.LOG");
    for (TDocModule m : {TDocModule::Issue, TDocModule::ReturnToStore}) {
        Form(m)->ReloadModule();
        for (const char *id : {"batchaudit", "clearaudit"}) {
            ASSERT_NE(Form(m)->Command(QString::fromLatin1(id)), nullptr) << id;
            EXPECT_FALSE(Form(m)->Command(QString::fromLatin1(id))->isVisible()) << id;
        }
        QFile file(marker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        Form(m)->ReloadModule();
        for (const char *id : {"batchaudit", "clearaudit"})
            EXPECT_TRUE(Form(m)->Command(QString::fromLatin1(id))->isVisible()) << id;
        QFile::remove(marker);
    }
    // the return forms have no command that sets the state of every document, whatever rights the user holds
    // (the rights CK-01 and CK-02 included); the issue form's 全部审核 / 全部返审 show to their holders only
    env.SetRights(kClerkRights + QStringLiteral("CK-01;CK-02;"));
    Form(TDocModule::ReturnToStore)->ReloadModule();
    for (const char *id : {"allaudit", "allunaudit"}) {
        EXPECT_EQ(Form(TDocModule::ReturnToStore)->Command(QString::fromLatin1(id)), nullptr) << id;
        Form(TDocModule::ReturnToStore)->Run(QString::fromLatin1(id)); // nothing answers to it
        EXPECT_FALSE(Messages().HasText(QStringLiteral("确认设置所有出库单为已审状态？"))) << id;
    }
    EXPECT_EQ(env.Count(QStringLiteral("tbOutLib"), QStringLiteral("AUDITSTATUS=2")), 0);
    Form(TDocModule::Issue)->ReloadModule();
    for (const char *id : {"allaudit", "allunaudit"}) {
        ASSERT_NE(Form(TDocModule::Issue)->Command(QString::fromLatin1(id)), nullptr) << id;
        EXPECT_TRUE(Form(TDocModule::Issue)->Command(QString::fromLatin1(id))->isVisible()) << id;
    }
    env.SetRights(kClerkRights);
    Form(TDocModule::Issue)->ReloadModule();
    for (const char *id : {"allaudit", "allunaudit"})
        EXPECT_FALSE(Form(TDocModule::Issue)->Command(QString::fromLatin1(id))->isVisible()) << id;
}

// The manager holds the maintenance commands' rules whoever calls: the marker file, the checks of 审核 per
// document, the stored state as shown, and the change stamp moved so an old copy is refused afterwards.
TEST_P(StateCommands, TheManagerHoldsTheMaintenanceRulesWhoeverCalls)
{
    document::TDocModuleMan *man = env.Man(TDocModule::Issue);
    Select({docs[0], docs[1]});
    Messages().Clear();
    EXPECT_FALSE(man->SetAuditStatusOfSelected(2)) << "no marker file";
    EXPECT_TRUE(Messages().HasText(QStringLiteral("您没有此操作的权限！")));
    EXPECT_EQ(Status(docs[0]), 0);

    UseMarker();
    // a batch an issue takes from went below 0: refused as 审核 refuses it, nothing approved
    const QVariant stock = env.Db().QueryValue(QStringLiteral("SELECT MIN(QUANTITY) FROM TBBATCHSTOCK"), {});
    ASSERT_TRUE(env.Db().ExecSQL(QStringLiteral("UPDATE TBBATCHSTOCK SET QUANTITY=-1"), QVariantList{}));
    Select({docs[0], docs[1]});
    Messages().Clear();
    EXPECT_FALSE(man->SetAuditStatusOfSelected(2));
    EXPECT_TRUE(Messages().HasText(QStringLiteral("明细中,被选中的材料对应的批次库存数量不足,请修改!")))
        << Messages().Texts().join('|').toStdString();
    EXPECT_FALSE(Messages().HasText(QStringLiteral("完成！")));
    EXPECT_EQ(Status(docs[0]), 0);
    EXPECT_EQ(Status(docs[1]), 0);
    ASSERT_TRUE(env.Db().ExecSQL(QStringLiteral("UPDATE TBBATCHSTOCK SET QUANTITY=?"), QVariantList{stock}));

    // another client approved the document since the list was read: the stored state is not the one shown
    ASSERT_TRUE(
        env.Db().ExecSQL(QStringLiteral("UPDATE tbOutLib SET AUDITSTATUS=1 WHERE OUTLIBNO=?"), QVariantList{docs[1]}));
    Select({docs[0], docs[1]});
    Messages().Clear();
    EXPECT_FALSE(man->SetAuditStatusOfSelected(0));
    EXPECT_TRUE(Messages().HasText(QStringLiteral("单据已被他人修改，请刷新后查看！")));
    EXPECT_EQ(Status(docs[1]), 1);
    EXPECT_EQ(History(docs[0]), 1);

    // the change stamp moves: a copy read before is refused when saved afterwards
    const auto stamp = [&](const QString &no) {
        return env.Db().QueryValue(QStringLiteral("SELECT LASTDATE FROM tbOutLib WHERE OUTLIBNO=?"), {no}).toString();
    };
    const QString before = stamp(docs[0]);
    Select({docs[0]});
    Messages().Clear();
    EXPECT_TRUE(man->SetAuditStatusOfSelected(2));
    EXPECT_EQ(Status(docs[0]), 2);
    EXPECT_NE(stamp(docs[0]), before);
}

// The stock-in family runs the same routine: its own log text, and the same stock and history rules.
TEST_P(StateCommands, StockInDocumentsUseTheSameRoutine)
{
    const QString in = env.InDocument(TDocModule::StockIn, "S1", {{kM, "01", "", 10, 5}});
    ASSERT_FALSE(in.isEmpty()) << Messages().Texts().join('|').toStdString();
    ASSERT_TRUE(env.Db().ExecSQL(
        QStringLiteral("INSERT INTO TBRECEIPTAUDITINFO (ID, MODID, RECNO) VALUES ('HIN', 'M', ?)"), QVariantList{in}));
    const double stock = env.Batch(kM, env.BatchOf(in));
    stockin::TMatStorageForm *form = env.InForm(TDocModule::StockIn);
    form->Run(QStringLiteral("batchaudit")); // hidden without the marker: nothing happens
    EXPECT_EQ(env.Count(QStringLiteral("tbInLib"), QStringLiteral("INLIBNO=? AND AUDITSTATUS=2"), {in}), 0);
    QFile file(env.dir.path() + QStringLiteral("/_DeBug.Log"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    form->ReloadModule();
    form->DocumentGrid()->setFocusedNode(form->DocumentGrid()->item(0));
    for (int status : {2, 0}) {
        Messages().Clear();
        ASSERT_TRUE(form->Run(QString::fromLatin1(status ? "batchaudit" : "clearaudit")));
        EXPECT_TRUE(Messages().HasText(QStringLiteral("完成！")));
        EXPECT_EQ(env.Count(QStringLiteral("tbInLib"), QStringLiteral("INLIBNO=? AND AUDITSTATUS=?"), {in, status}), 1);
        EXPECT_EQ(History(in), status ? 1 : 0);
        EXPECT_EQ(Logs(status ? "批量审核" : "清除审核"), 1);
        EXPECT_DOUBLE_EQ(env.Batch(kM, env.BatchOf(in)), stock);
        EXPECT_LEDGER_CONSISTENT(env.Db());
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StateCommands, testenv::AllBackends(), testenv::BackendName);

} // namespace
