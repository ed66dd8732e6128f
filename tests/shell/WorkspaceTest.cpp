// The project workspace: opening and switching projects, default tabs, tabs by title, purging deleted
// projects, numbering and the approval services, on both database engines.
#include "DB/Engine/RecNo.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "shell/ShellTestSupport.h"
#include "support/DatabaseDay.h"
#include "toolkit/DocRoutines.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTabWidget>
#include <QThread>
#include <gtest/gtest.h>
#include <set>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;
using namespace senvara::organisation;
using namespace senvara::shell;

using namespace shelltest;
using senvara::organisation::TProjectInfo;
using senvara::organisation::TProjectInfoTable;
using testenv::Backend;

namespace {

class WorkspaceTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        ASSERT_TRUE(StartAsAdministrator(builder, db));
        window.SetBuilder(&builder);
        ws = builder.Workspace();
        ASSERT_NE(ws, nullptr);
        SetRights(QStringLiteral("118;120;117;"));
    }
    void SetRights(const QString &rights) { builder.User()->Permission = rights; }

    // A project stored directly; returns the record held by a table of the test.
    TProjectInfo *AddProject(const QString &proNo, const QString &name, const QString &prefix = QString(),
                             int disable = 0, const QString &rights = QString())
    {
        if (!projects) {
            projects = std::make_unique<TProjectInfoTable>(builder.DbOp());
            projects->Open();
        }
        auto *p = projects->NewRecordAs<TProjectInfo>();
        p->ProNo = proNo;
        p->Name = name;
        p->RecNo = prefix;
        p->ParentID = QStringLiteral("-1");
        p->Disable = disable;
        p->Rights = rights;
        EXPECT_TRUE(p->Save());
        return p;
    }
    QString Title() const { return window.windowTitle(); }
    QStringList Tabs() const { return builder.HasTabHost() ? builder.TabHost()->Titles() : QStringList(); }
    int Count(const QString &sql, const QVariantList &params = {}) { return RawValue(db, sql, params).toInt(); }

    // Every message box of a test is answered (the first button) unless a test scripts its own.
    TScriptedPresenterScope anyMessage;
    testenv::TestDatabase db{GetParam()};
    testenv::TempAppDir dir;
    AppDirScope appDir{dir.path()};
    TestModulesScope modules{{QStringLiteral("材料入库"), QStringLiteral("领料出库"), QStringLiteral("材料预算计划"),
                              QStringLiteral("材料采购计划")}};
    TAppBuilder builder;
    TMainForm window{&builder};
    TDocumentMan *ws = nullptr;
    std::unique_ptr<TProjectInfoTable> projects;
};

TEST_P(WorkspaceTest, OpeningAProjectSetsTitleManagersAndTheDefaultTab)
{
    TScriptedPresenterScope presenter;
    TProjectInfo *p = AddProject(QStringLiteral("P-01"), QStringLiteral("一号楼"), QStringLiteral("YH"));
    ASSERT_TRUE(ws->OpenProject(TOpenRequester::ProjectList, p));
    EXPECT_TRUE(presenter->Messages().isEmpty()); // nothing was open: nothing to ask
    EXPECT_EQ(Title(), QStringLiteral("澄翊建设施工材料管理系统[一号楼]"));
    EXPECT_EQ(ws->CurrentProject()->ProNo, QStringLiteral("P-01"));
    EXPECT_EQ(ws->CurrentProject()->ID, p->ID);
    EXPECT_NE(ws->CurrentProject(), p); // a copy held by the workspace ...
    TTestManager *plans = modules.Manager(TManagerId::PurchasePlan);
    ASSERT_NE(plans, nullptr);
    EXPECT_EQ(plans->Project(), ws->CurrentProject()); // ... and every manager holds that very copy
    EXPECT_EQ(plans->reminders, 1);                    // opened from the list: the plan reminds of arrivals
    EXPECT_EQ(Tabs(), QStringList{QStringLiteral("材料入库")});
    EXPECT_TRUE(window.ProjectOpen());

    // The same project again (its number in another case, with blanks): no question, the record refreshed.
    TProjectInfo *same = AddProject(QStringLiteral(" p-01 "), QStringLiteral("一号楼（改）"));
    ASSERT_TRUE(ws->OpenProject(TOpenRequester::Workspace, same));
    EXPECT_TRUE(presenter->Messages().isEmpty());
    EXPECT_EQ(Title(), QStringLiteral("澄翊建设施工材料管理系统[一号楼（改）]"));
    EXPECT_EQ(plans->reminders, 1); // not from the list: no reminder
    EXPECT_EQ(Tabs(), QStringList{QStringLiteral("材料入库")});

    // Closing the last tab closes the project; the main window locks its project pages again.
    QPointer<TDocForm> host = builder.TabHost();
    ASSERT_TRUE(host->CloseActivePage());
    EXPECT_FALSE(ws->ProjectOpen());
    EXPECT_FALSE(window.ProjectOpen());
    EXPECT_EQ(plans->Project(), ws->CurrentProject());
}

TEST_P(WorkspaceTest, SwitchingAsksAndAModuleThatIsEditingStopsTheSwitch)
{
    TProjectInfo *a = AddProject(QStringLiteral("A"), QStringLiteral("甲工程"));
    TProjectInfo *b = AddProject(QStringLiteral("B"), QStringLiteral("乙工程"));
    ASSERT_TRUE(ws->OpenProject(TOpenRequester::ProjectList, a));
    ASSERT_TRUE(ws->OpenFormTab(TFormId::CollarMatForm)); // "领料出库"
    EXPECT_EQ(Tabs(), (QStringList{QStringLiteral("材料入库"), QStringLiteral("领料出库")}));

    { // No: nothing changes.
        TScriptedPresenterScope presenter;
        presenter->QueueButton(mrNo);
        EXPECT_FALSE(ws->OpenProject(TOpenRequester::ProjectList, b));
        EXPECT_EQ(presenter->Texts(), QStringList{QStringLiteral("关闭当前工程打开此工程吗？")});
        EXPECT_EQ(ws->CurrentProject()->ProNo, QStringLiteral("A"));
        EXPECT_EQ(Tabs().size(), 2);
    }
    { // A document being edited that its module will not leave: the switch stops, the project stays.
        TScriptedPresenterScope presenter;
        modules.Form(QStringLiteral("材料入库"))->editing = true;
        EXPECT_FALSE(ws->OpenProject(TOpenRequester::Workspace, b));
        EXPECT_EQ(presenter->Texts(), QStringList{QStringLiteral("关闭当前工程打开此单据所属工程吗？")});
        EXPECT_EQ(ws->CurrentProject()->ProNo, QStringLiteral("A"));
        EXPECT_EQ(Title(), QStringLiteral("澄翊建设施工材料管理系统[甲工程]"));
        EXPECT_EQ(Tabs().size(), 2);
        modules.Form(QStringLiteral("材料入库"))->editing = false;
    }
    { // Yes: the old project's tabs close, the new project opens with its default tab.
        TScriptedPresenterScope presenter;
        ASSERT_TRUE(ws->OpenProject(TOpenRequester::ProjectList, b));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ws->CurrentProject()->ProNo, QStringLiteral("B"));
        EXPECT_EQ(Tabs(), QStringList{QStringLiteral("材料入库")});
        EXPECT_EQ(modules.Form(QStringLiteral("领料出库"))->parent(), nullptr); // undocked
    }
}

TEST_P(WorkspaceTest, DefaultTabFollowsTheFirstHeldRightInRuleOrder)
{
    const struct {
        QString rights;
        QStringList tabs;
    } cases[] = {
        {QStringLiteral("17003;17001;"), {QStringLiteral("材料预算计划")}}, // rule order, not text order
        {QStringLiteral("17003;"), {QStringLiteral("材料采购计划")}},
        {QStringLiteral("118;"), {QStringLiteral("材料入库")}},         // no default-tab right: stock-in
        {QStringLiteral("117001;"), {QStringLiteral("材料入库")}},      // a longer code is another right
        {QStringLiteral("17009;"), {}},                                 // the finance hub's (not built)
        {QStringLiteral("17002;"), {}},                                 // its module is not built
        {QStringLiteral("17002;17007;"), {QStringLiteral("领料出库")}}, // the first held code whose module is built
    };
    int n = 0;
    for (const auto &c : cases) {
        SetRights(c.rights);
        ++n;
        TProjectInfo *p = AddProject(QStringLiteral("D%1").arg(n), QStringLiteral("工程%1").arg(n));
        builder.CloseTabHostNow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(ws->OpenProject(TOpenRequester::Workspace, p)) << c.rights.toStdString();
        EXPECT_EQ(Tabs(), c.tabs) << c.rights.toStdString();
    }
}

TEST_P(WorkspaceTest, TabsRouteByTitle)
{
    TProjectInfo *p = AddProject(QStringLiteral("T"), QStringLiteral("工程"));
    ASSERT_TRUE(ws->OpenProject(TOpenRequester::ProjectList, p));
    TTestModuleForm *stockIn = modules.Form(QStringLiteral("材料入库"));
    TTestModuleForm *issue = modules.Form(QStringLiteral("领料出库"));
    const int issueReloads = issue->reloads;
    ASSERT_TRUE(ws->OpenFormTab(TFormId::CollarMatForm));
    EXPECT_TRUE(builder.TabHost()->PageControl()->currentWidget()->isAncestorOf(issue));
    // Opening a tab beside others loads its module once, with the form already in its page; opening the
    // active tab again loads nothing.
    EXPECT_EQ(issue->reloads, issueReloads + 1);
    ASSERT_TRUE(ws->OpenFormTab(TFormId::CollarMatForm));
    EXPECT_EQ(issue->reloads, issueReloads + 1);

    // Leaving a tab whose document is being edited: the module is asked and may keep the user there.
    issue->editing = true;
    builder.TabHost()->PageControl()->setCurrentIndex(0);
    EXPECT_EQ(builder.TabHost()->GetActiveTitle(), QStringLiteral("领料出库"));
    issue->editing = false;
    const int reloads = stockIn->reloads;
    builder.TabHost()->PageControl()->setCurrentIndex(0);
    EXPECT_EQ(builder.TabHost()->GetActiveTitle(), QStringLiteral("材料入库"));
    EXPECT_EQ(stockIn->reloads, reloads + 1);

    // Opening any tab asks every editing module first.
    issue->editing = true;
    EXPECT_FALSE(ws->OpenFormTab(TFormId::MatStorageForm));
    issue->editing = false;

    // Deleting a project's data needs every tab closed.
    TScriptedPresenterScope presenter;
    EXPECT_FALSE(ws->CanDeleteProject(QStringLiteral("T")));
    EXPECT_TRUE(presenter->HasText(QStringLiteral("请先关闭所有的窗口，再到项目信息窗口使用本功能！")));
    builder.CloseTabHostNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ws->CanDeleteProject(QStringLiteral("T")));
    EXPECT_FALSE(ws->CanDeleteProject(QStringLiteral("  ")));
}

TEST_P(WorkspaceTest, UpdateCurrentProjectTouchesOnlyTheOpenProject)
{
    TProjectInfo *a = AddProject(QStringLiteral("A"), QStringLiteral("甲"));
    TProjectInfo *b = AddProject(QStringLiteral("B"), QStringLiteral("乙"));
    ASSERT_TRUE(ws->OpenProject(TOpenRequester::ProjectList, a));
    b->Name = QStringLiteral("乙（改）");
    ws->UpdateCurrentProject(b);
    EXPECT_EQ(ws->CurrentProject()->Name, QStringLiteral("甲"));
    a->Name = QStringLiteral("甲（改）");
    ws->UpdateCurrentProject(a);
    EXPECT_EQ(ws->CurrentProject()->Name, QStringLiteral("甲（改）"));
    EXPECT_EQ(ws->CurrentProject()->ProNo, QStringLiteral("A"));
}

TEST_P(WorkspaceTest, PurgeRemovesDeletedProjectsWithTheirDocumentsAllOrNothing)
{
    AddProject(QStringLiteral("KEEP"), QStringLiteral("留"));
    AddProject(QStringLiteral("GONE"), QStringLiteral("删"), QString(), 1);
    AddProject(QStringLiteral("OTHER"), QStringLiteral("他人的"), QString(), 1, QStringLiteral("李张三;"));
    TIntfDbOp &op = *builder.DbOp();
    ASSERT_TRUE(
        op.ExecSQL(QStringLiteral("CREATE TABLE TBINLIB (ID VARCHAR(16), INLIBNO VARCHAR(50), PRONO VARCHAR(50))")));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE TBINLIBDETAIL (ID VARCHAR(16), INLIBNO VARCHAR(50))")));
    for (const auto &[no, pro] : {std::pair{"RK1", "KEEP"}, std::pair{"RK2", "GONE"}, std::pair{"RK3", "OTHER"}}) {
        op.ExecSQL(QStringLiteral("INSERT INTO TBINLIB VALUES (?, ?, ?)"),
                   {NewObjectID(), QString::fromLatin1(no), QString::fromLatin1(pro)});
        op.ExecSQL(QStringLiteral("INSERT INTO TBINLIBDETAIL VALUES (?, ?)"), {NewObjectID(), QString::fromLatin1(no)});
    }
    builder.User()->SysUserName = QStringLiteral("张三");

    // Without "1695" a user purges only the deleted projects he may see ("李张三;" does not list "张三").
    SetRights(QStringLiteral("118;"));
    ASSERT_TRUE(ws->PurgeDeletedProjects());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBPROJECTINFO WHERE PRONO='GONE'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBPROJECTINFO WHERE PRONO='OTHER'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBINLIB")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBINLIBDETAIL WHERE INLIBNO='RK2'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=?"), {QStringLiteral("清空已删工程")}),
              1);
    EXPECT_FALSE(ws->PurgeDeletedProjects()); // nothing of his left to purge

    // A statement that fails undoes the whole purge.
    SetRights(QStringLiteral("1695;"));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE TBLOSS (ID VARCHAR(16), RECNO VARCHAR(50))"))); // no PRONO
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE TBLOSSDETAIL (ID VARCHAR(16), RECNO VARCHAR(50))")));
    {
        TScriptedPresenterScope presenter;
        EXPECT_FALSE(ws->PurgeDeletedProjects());
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBPROJECTINFO WHERE PRONO='OTHER'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBINLIB WHERE PRONO='OTHER'")), 1);
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("DROP TABLE TBLOSS")));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("DROP TABLE TBLOSSDETAIL")));
    ASSERT_TRUE(ws->PurgeDeletedProjects());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBPROJECTINFO")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBINLIB")), 1);
}

TEST_P(WorkspaceTest, DocumentNumbersTakeTheLowestFreeSerialAndStopAt999)
{
    TScriptedPresenterScope presenter;
    TProjectInfo *p = AddProject(QStringLiteral("N"), QStringLiteral("编号"), QStringLiteral("YH"));
    ASSERT_TRUE(ws->OpenProject(TOpenRequester::ProjectList, p));
    const QString stamp = testenv::DatabaseDayStamp(builder.DbOp());
    ASSERT_EQ(stamp.size(), 8);

    QString first, second, plan, contract;
    ASSERT_TRUE(ws->NewDocumentNumber(7, first));
    ASSERT_TRUE(ws->NewDocumentNumber(7, second));
    EXPECT_EQ(first, QStringLiteral("YHRK") + stamp + QStringLiteral("001"));
    EXPECT_EQ(second, QStringLiteral("YHRK") + stamp + QStringLiteral("002"));
    // Plans and contracts share the prefix "CG" and with it one sequence.
    ASSERT_TRUE(ws->NewDocumentNumber(2, plan));
    ASSERT_TRUE(ws->NewDocumentNumber(2, contract));
    EXPECT_EQ(contract, QStringLiteral("YHCG") + stamp + QStringLiteral("002"));
    // A freed number is handed out again before higher ones.
    ASSERT_TRUE(ws->FreeNumber(first));
    QString again;
    ASSERT_TRUE(ws->NewDocumentNumber(7, again));
    EXPECT_EQ(again, first);
    QString batch;
    ASSERT_TRUE(ws->NewDateSerialNumber(batch));
    EXPECT_EQ(batch, stamp + QStringLiteral("001"));
    EXPECT_TRUE(presenter->Messages().isEmpty());

    // Every serial of a stem taken: a clear error, no endless search.
    const QString stem = QStringLiteral("YHSH") + stamp;
    QList<TSqlStatement> fill;
    for (int i = 1; i <= 999; ++i)
        fill << TSqlStatement{QStringLiteral("INSERT INTO TBRECNO (ID, RECNO, STATE) VALUES (?, ?, 0)"),
                              {NewObjectID(), QString(stem + PadWithZeros(i, 3))}};
    ASSERT_TRUE(builder.DbOp()->ExecBatchSQL(fill));
    QString loss;
    EXPECT_FALSE(ws->NewDocumentNumber(14, loss));
    EXPECT_TRUE(loss.isEmpty());
    ASSERT_EQ(presenter->Messages().size(), 1);
    EXPECT_TRUE(presenter->Messages().first().text().contains(stem));
}

TEST(Numbering, PadWithZeros)
{
    EXPECT_EQ(PadWithZeros(7, 3), QStringLiteral("007"));
    EXPECT_EQ(PadWithZeros(12, 3), QStringLiteral("012"));
    EXPECT_EQ(PadWithZeros(1000, 3), QStringLiteral("1000"));
    EXPECT_EQ(PadWithZeros(0, 0), QStringLiteral("0"));
}

TEST_P(WorkspaceTest, ApprovalWithoutTheFlowModuleApprovesAtOnceAndWritesTheAuditRow)
{
    TProjectInfo *p = AddProject(QStringLiteral("S"), QStringLiteral("审核"));
    ASSERT_TRUE(ws->OpenProject(TOpenRequester::ProjectList, p));
    TRecAuditRec rec;
    rec.DocNo = QStringLiteral("RK20240101001");
    rec.ModId = QStringLiteral("118");
    ASSERT_TRUE(ws->SubmitForAudit(rec));
    EXPECT_TRUE(rec.Complete);
    EXPECT_EQ(rec.ProjectNo, QStringLiteral("S"));
    EXPECT_EQ(rec.SubmitUser, builder.User()->SysUserName);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=? AND OPCONTENT=?"),
                    {rec.DocNo, QStringLiteral("审核完成")}),
              1);
    // Un-audit: a blank number does nothing; a number writes its un-audit row.
    EXPECT_FALSE(ws->ResetAuditInfo(QStringLiteral("  ")));
    EXPECT_TRUE(ws->ResetAuditInfo(rec.DocNo));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=? AND OPTYPE=?"),
                    {rec.DocNo, QStringLiteral("反审")}),
              1);
}

TEST_P(WorkspaceTest, ServicesAndReportVariables)
{
    TProjectInfo *p = AddProject(QStringLiteral("V"), QStringLiteral("服务"));
    ASSERT_TRUE(ws->OpenProject(TOpenRequester::ProjectList, p));
    EXPECT_EQ(ServiceObject<TProjectInfo>(ws->GetService(TDocumentService::CurrentProject)), ws->CurrentProject());
    EXPECT_EQ(ServiceObject<TDocumentMan>(ws->GetService(TDocumentService::Workspace)), ws);
    EXPECT_NE(ServiceObject<TIoTable>(ws->GetService(TDocumentService::ProjectTable)), nullptr);
    EXPECT_FALSE(ws->GetService(TDocumentService::InLibTable).isValid()); // the stock-in module is not built
    EXPECT_FALSE(ws->GetService(7).isValid());                            // no such service of the workspace
    EXPECT_EQ(ServiceObject<TDocumentMan>(builder.GetDocumentService(TDocumentService::Workspace)), ws);

    // A workspace variable is added unless the print declares it as a pair of its own; a caption that only
    // stands inside a value (a remark) declares nothing.
    const QString user = builder.User()->SysUserName;
    const struct {
        const char *sent;
        QString operatorPair; // the pair of 操作员 the completed text holds
        int operators;        // how often "操作员=" stands in it
    } cases[] = {{"\\标题=入库单\\备注=操作员已签", QStringLiteral("\\操作员=") + user, 1},
                 {"标题=入库单\\备注=操作员=张三", QStringLiteral("\\操作员=") + user, 2},
                 {"标题=入库单\\操作员=张三\\备注=", QStringLiteral("\\操作员=张三"), 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sent);
        const QString vars = ws->CompleteReportVariables(QString::fromUtf8(c.sent));
        EXPECT_TRUE(vars.startsWith(QString::fromUtf8(c.sent))) << vars.toStdString();
        EXPECT_TRUE(vars.contains(c.operatorPair)) << vars.toStdString();
        EXPECT_EQ(vars.count(QStringLiteral("操作员=")), c.operators) << vars.toStdString();
        EXPECT_TRUE(vars.contains(QStringLiteral("\\建设地点="))) << vars.toStdString();
        EXPECT_EQ(vars.count(QStringLiteral("仓库负责人=")), 1) << vars.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, WorkspaceTest, testenv::AllBackends(), testenv::BackendName);

// Two clients reserving numbers of one stem at the same moment never get the same number.
TEST(Numbering, TwoClientsNeverShareANumber)
{
    testenv::TestDatabase db(Backend::PostgreSQL);
    SENVARA_REQUIRE_DB(db);
    {
        TInstAdoOp op;
        ASSERT_TRUE(op.ConnectTo(db.connectionString()));
        EnsureRecNoTable(op);
    }
    constexpr int kEach = 40;
    QStringList numbers[2];
    QString errors[2];
    std::vector<std::unique_ptr<QThread>> threads;
    for (int c = 0; c < 2; ++c) {
        threads.emplace_back(QThread::create([&, c] {
            TInstAdoOp op;
            if (!op.ConnectTo(db.connectionString(), &errors[c]))
                return;
            for (int i = 0; i < kEach; ++i) {
                QString number = QStringLiteral("PRK20261214001");
                if (ReserveDocumentNumber(op, number))
                    numbers[c] << number;
            }
        }));
        threads.back()->start();
    }
    for (auto &t : threads)
        t->wait();
    EXPECT_TRUE(errors[0].isEmpty() && errors[1].isEmpty()) << errors[0].toStdString() << errors[1].toStdString();
    std::set<QString> all;
    for (const QStringList &list : numbers)
        for (const QString &n : list)
            all.insert(n);
    EXPECT_EQ(numbers[0].size() + numbers[1].size(), 2 * kEach);
    EXPECT_EQ(int(all.size()), 2 * kEach);
    EXPECT_EQ(*all.begin(), QStringLiteral("PRK20261214001"));
    EXPECT_EQ(*all.rbegin(), QStringLiteral("PRK20261214080"));
}

} // namespace
