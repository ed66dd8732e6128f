// The seams through which business modules plug into the shell: a fake module registered here (no shell file
// knows it) gets its buttons, its hub window, its tab by title, its service answers, its stock postings, its
// approval and its print calls; without it every service answers "not available".
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "shell/BasicDataMan.h"
#include "shell/ModuleInterfaces.h"
#include "shell/ShellRegistry.h"
#include "shell/ShellTestSupport.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/SearchFilter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;
using namespace senvara::organisation;
using namespace senvara::shell;
using namespace shelltest;

namespace {

// ---- the fake module ------------------------------------------------------------------------------------------

// The stock ledger: records what it was asked to post.
class FakeLedger : public TWorkspaceManager, public TIntfStockPosting {
public:
    using TWorkspaceManager::TWorkspaceManager;
    // One recorded call. The database is kept as an address purely to compare it with the caller's
    // object, which shows the workspace handed that object on and did not use another one.
    struct Posting {
        TIntfDbOp *db;
        QString kind, opUser, libNo, resId;
        double quantity;
        TStockDirection dir;
    };
    bool UpdateDepotStock(TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo, const QString &resId,
                          double quantity, TStockDirection dir) override
    {
        postings.append({&db, QStringLiteral("depot"), info.OpUser, libNo, resId, quantity, dir});
        return true;
    }
    // The unnamed string is dropped, so a recorded posting does not tell which project it was for;
    // a test that needs this must add a field to the record.
    bool UpdateProjectStock(TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo, const QString &,
                            const QString &resId, double quantity, TStockDirection dir) override
    {
        postings.append({&db, QStringLiteral("project"), info.OpUser, libNo, resId, quantity, dir});
        return true;
    }
    // Succeeds without leaving a record, so batch postings do not count in the number of postings
    // a test compares.
    bool UpdateBatchStock(TIntfDbOp &, const TResRunAccountInfo &, const QString &, const QString &, const QString &,
                          double, TStockDirection) override
    {
        return true;
    }
    bool PostOpeningStock(TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo, const QString &,
                          const QString &resId, double quantity, TStockDirection dir) override
    {
        postings.append({&db, QStringLiteral("opening"), info.OpUser, libNo, resId, quantity, dir});
        return true;
    }
    // Joins document and date into one text for a plain string comparison: RK1 with 6 May 2024
    // becomes RK1@2024-05-06.
    bool SetRunAccountDate(TIntfDbOp &, const QString &recNo, const QDate &date) override
    {
        datedDocuments << recNo + QLatin1Char('@') + date.toString(Qt::ISODate);
        return true;
    }
    // Builds the key from the project number it is given, so finding P1-M1 with 12.5 also proves
    // that the workspace asked for project P1.
    QHash<QString, double> GetProjectStockMap(const QString &proNo) override
    {
        return {{proNo + QStringLiteral("-M1"), 12.5}};
    }
    // The one operation here that reports failure; the posting test needs it to show that the log
    // row is written even then.
    bool RecalculateBatchStock(const QString &) override { return false; }
    bool RebuildDepotStock() override { return true; }
    bool RebuildProjectStock(const QString &) override { return true; }
    void ConvertInLibToBatchStock() override {}
    void SetProgressCallback(std::function<void(const QString &, bool)>) override {}
    // Answers depot K1 whatever material is asked for, so the test checks that the answer travels
    // back through the reference, not how a depot is chosen.
    bool PickDepotWithStock(const QString &, const QString &, QString &libNo) override
    {
        libNo = QStringLiteral("K1");
        return true;
    }
    QList<Posting> postings;
    QStringList datedDocuments;
};

// The stock-in manager: its table service and the payment picker.
class FakeStockIn : public TWorkspaceManager {
public:
    FakeStockIn(TDocumentMan &ws, TIntfDbOp *db) : TWorkspaceManager(ws), table(db) {}
    bool OpenDocumentTable() override { return table.Open(); }
    TIoTable *GetDocumentTable() override { return &table; }
    // Keeps the first and the last method and ignores the middle one. It returns nothing, so a
    // test sees the call through the stored members; the kind starts at 0, and a 1 afterwards
    // shows that the call arrived.
    void PickDocument(int kind, const TPublishedMethod &addInLib, const TPublishedMethod &,
                      const TPublishedMethod &calcPayRecInfo) override
    {
        pickedKind = kind;
        firstMethod = addInLib;
        lastMethod = calcPayRecInfo;
    }
    TProjectInfoTable table; // any table of the module
    int pickedKind = 0;
    TPublishedMethod firstMethod, lastMethod;
};

// The approval dialog: asks nothing, approval goes on with a next approver.
class FakeAudit : public TWorkspaceManager, public TIntfReceiptAudit {
public:
    using TWorkspaceManager::TWorkspaceManager;
    // Changes the caller's record in place: the next approver set here is what the test later
    // reads from the record it submitted.
    bool RunAuditDialog(TRecAuditRec &rec) override
    {
        asked << rec.ModId;
        rec.InProgress = true;
        rec.NextUser = QStringLiteral("李四");
        return true;
    }
    QStringList asked;
};

// The flow controller of the master-data hub.
class FakeFlow : public QObject, public TIntfFlowControl {
    Q_OBJECT
public:
    // The parameter type is written with its full namespace because moc records the type as
    // spelled, and a lookup or call by type name has to match that text.
    Q_INVOKABLE void GoNextStep(const senvara::shell::TStepInfo &step) override { steps.append(step); }
    // A null user is noted as "-", which keeps a call without a user distinct from no call at all,
    // where the text stays empty.
    void StartStockWarning(TSysUser *user) override { warnedFor = user ? user->SysUserName : QStringLiteral("-"); }
    void ShowMsgFlowForm() override {}
    void ShowAuditRuleForm() override { ++ruleForms; }
    QList<TStepInfo> steps;
    QString warnedFor;
    int ruleForms = 0;
};

// The material library window of the hub.
class FakeLibraryWindow : public QDialog, public TIntfHubWindow, public TIntfRightsOwner {
public:
    // The right is added with no object attached. The rights test compares the address of the list
    // and not its contents, so one entry is enough.
    FakeLibraryWindow()
    {
        rights.AddRight(QStringLiteral("153-1"), QStringLiteral("材料库-新增"), static_cast<QObject *>(nullptr),
                        QString());
    }
    // Collects the argument of each call, so the size of the list tells how often the window was
    // prepared for showing.
    void PrepareShow(const QVariant &argument) override { prepared << argument; }
    TRightsControlList *RightsList() override { return &rights; }
    TRightsControlList rights;
    QVariantList prepared;
};

// The payment manager of the finance hub, with its published operations.
class FakePayments : public QObject {
    Q_OBJECT
public:
    // The bodies are empty because the tests look at the name and the object of these methods.
    // They must stay invokable and keep their spelling, since the finance hub below finds them by
    // name in the meta-object.
    Q_INVOKABLE void AddInLib() {}
    Q_INVOKABLE void GetFormInfo() {}
    Q_INVOKABLE void CalcPayRecInfo() {}
};

class FakeFinance : public TShellHub, public TIntfFinanceHub {
public:
    using TShellHub::TShellHub;
    bool IsFinanceHub() const override { return true; }
    // Knows the payment manager alone and answers null for other kinds. The object is a member of
    // the hub, so the pointer is valid as long as the hub lives.
    QObject *GetManager(TFinanceManagerKind kind) override
    {
        return kind == TFinanceManagerKind::PayRec ? &payments : nullptr;
    }
    // The integer value of the enum is the index into the name table, so the names must stand in
    // the order of the enum: value 1 gives AddInLib, value 3 gives CalcPayRecInfo. The table
    // covers 0 to 3, and a new enum value needs its own entry.
    TPublishedMethod GetPayRecMethod(TPayRecMethod method) override
    {
        static const char *const names[] = {"", "AddInLib", "GetFormInfo", "CalcPayRecInfo"};
        return TBasicDataMan::FindPublishedMethod(&payments, names[int(method)]);
    }
    bool EditProofRecord(const TProofRecord &record) override
    {
        proofs.append(record);
        return true;
    }
    bool SelectInvoice(QString &invoiceNo) override
    {
        invoiceNo = QStringLiteral("FP-1");
        return true;
    }
    FakePayments payments;
    QList<TProofRecord> proofs;
};

class FakePrinter : public QObject, public TIntfReportPrinter {
public:
    // Packs kind, condition text and first parameter into one string. The filter PRONO=? with P1
    // for kind 8 gives 8:PRONO=?|P1. Without parameters value(0) is an invalid variant, whose text
    // is empty, and the entry ends at the bar.
    bool PrintDocument(TDataReport kind, const TSqlFilter &condition, const QStringList &) override
    {
        documents << QString::number(int(kind)) + QLatin1Char(':') + condition.Sql + QLatin1Char('|') +
                         condition.Params.value(0).toString();
        return true;
    }
    bool RunReportByCode(int code, const QString &variables, bool, TdxTreeList *) override
    {
        reports << QString::number(code) + QLatin1Char(':') + variables;
        return true;
    }
    QStringList documents, reports;
};

class FakeSms : public QObject, public TIntfSmsQueue {
public:
    bool QueueSMS(const TSMSMsgRec &message) override
    {
        queued << message.Recipient;
        return true;
    }
    QStringList queued;
};

// A picked supplier as the supplier picker answers it: a record with published fields.
class PickedSupplier : public QObject {
public:
    // The class declares no properties, so setProperty creates dynamic ones on the object. They
    // are read back by name, which makes the spelling of ID and CompanyName part of what the
    // picker's caller relies on.
    PickedSupplier()
    {
        setProperty("ID", QStringLiteral("S-7"));
        setProperty("CompanyName", QStringLiteral("宏达建材"));
    }
};

// Registers every part of the fake module for the scope's life; the parts it made are reachable afterwards.
struct FakeModule {
    // The factories capture this object's address, so it must stay where it is and outlive
    // whatever may still call them. Nothing is made here: a part comes into being when the shell
    // runs its factory, and until then its pointer below is null.
    FakeModule()
    {
        // The raw pointer is taken before the return because ownership then passes to the caller
        // of the factory. The other factories that keep a pointer do the same.
        RegisterWorkspaceManager(TManagerId::StockCount, [this](TDocumentMan &ws) {
            auto m = std::make_unique<FakeLedger>(ws);
            ledger = m.get();
            return m;
        });
        // The fake table works on the workspace's own database object, passed on here, so it opens
        // on the same connection the shell uses.
        RegisterWorkspaceManager(TManagerId::MatStorage, [this](TDocumentMan &ws) {
            auto m = std::make_unique<FakeStockIn>(ws, ws.DbOp());
            stockIn = m.get();
            return m;
        });
        RegisterWorkspaceManager(TManagerId::ReceiptAudit, [this](TDocumentMan &ws) {
            auto m = std::make_unique<FakeAudit>(ws);
            audit = m.get();
            return m;
        });
        // The forms need no pointer back to the module: the tests recognise them by the title
        // given here, which they search for among the tab titles.
        RegisterModuleForm(QStringLiteral("TStockCountForm"), [](TDocumentMan &) {
            return std::make_unique<TTestModuleForm>(QStringLiteral("材料盘点单"));
        });
        RegisterModuleForm(QStringLiteral("TMatStorageForm"), [](TDocumentMan &) {
            return std::make_unique<TTestModuleForm>(QStringLiteral("材料入库"));
        });
        RegisterBasicManager(TBasicManagerId::FlowControlMan, [this](TBasicDataMan &, TIntfDbOp &) {
            auto f = std::make_unique<FakeFlow>();
            flow = f.get();
            return f;
        });
        RegisterBasicForm(TBasicFormId::MatManForm, [this](TBasicDataMan &) {
            auto w = std::make_unique<FakeLibraryWindow>();
            library = w.get();
            return w;
        });
        // Unlike the factories, this hands out the one supplier that is a member of the module, so
        // nothing is created per call. The variant is explicitly made for a QObject pointer;
        // otherwise it would hold the derived pointer type.
        RegisterBasicService(TBasicService::PickSupplier,
                             [this](TBasicDataMan &) { return QVariant::fromValue<QObject *>(&supplier); });
        RegisterBuilderComponent(TBuilderComponent::ReportData, [this](TAppBuilder &, TIntfDbOp &) {
            auto p = std::make_unique<FakePrinter>();
            printer = p.get();
            return p;
        });
        RegisterBuilderComponent(TBuilderComponent::SmsMan, [this](TAppBuilder &, TIntfDbOp &) {
            auto s = std::make_unique<FakeSms>();
            sms = s.get();
            return s;
        });
        RegisterShellHub(QStringLiteral("FinanceMan"), 10, [this](TAppBuilder &builder, TIntfDbOp &) {
            auto f = std::make_unique<FakeFinance>(builder);
            finance = f.get();
            return f;
        });
    }
    // The registry is shared by the whole test process, so each registration of the constructor
    // has its counterpart here. One left behind would hold a dangling module address and would
    // also break the tests below that expect no module at all. Extend both places together.
    ~FakeModule()
    {
        for (TManagerId slot : {TManagerId::StockCount, TManagerId::MatStorage, TManagerId::ReceiptAudit})
            UnregisterWorkspaceManager(slot);
        UnregisterModuleForm(QStringLiteral("TStockCountForm"));
        UnregisterModuleForm(QStringLiteral("TMatStorageForm"));
        UnregisterBasicManager(TBasicManagerId::FlowControlMan);
        UnregisterBasicForm(TBasicFormId::MatManForm);
        UnregisterBasicService(TBasicService::PickSupplier);
        UnregisterBuilderComponent(TBuilderComponent::ReportData);
        UnregisterBuilderComponent(TBuilderComponent::SmsMan);
        UnregisterShellHub(QStringLiteral("FinanceMan"));
    }
    // Borrowed pointers, not owned and not reset when the shell destroys the part. Read them after
    // the step that makes the shell create the part and while the builder is still alive.
    FakeLedger *ledger = nullptr;
    FakeStockIn *stockIn = nullptr;
    FakeAudit *audit = nullptr;
    FakeFlow *flow = nullptr;
    FakeLibraryWindow *library = nullptr;
    FakePrinter *printer = nullptr;
    FakeSms *sms = nullptr;
    FakeFinance *finance = nullptr;
    PickedSupplier supplier;
};

class SeamsTest : public ::testing::Test {
protected:
    // The window was constructed on the builder before anyone was logged in, so it is given the
    // builder again after the login. The workspace is fetched last, from the started builder.
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        ASSERT_TRUE(StartAsAdministrator(builder, db));
        window.SetBuilder(&builder);
        ws = builder.Workspace();
    }
    // The project is saved before it is opened. The table that made the record is a member of the
    // fixture, not a local, so it stays alive for the rest of the test while the workspace may use
    // the record.
    void OpenProject()
    {
        projects = std::make_unique<TProjectInfoTable>(builder.DbOp());
        projects->Open();
        auto *p = projects->NewRecordAs<TProjectInfo>();
        p->ProNo = QStringLiteral("P1");
        p->Name = QStringLiteral("一号楼");
        p->ParentID = QStringLiteral("-1");
        ASSERT_TRUE(p->Save());
        ASSERT_TRUE(ws->OpenProject(TOpenRequester::ProjectList, p));
    }
    bool HasButton(const char *name) const { return window.Button(QString::fromLatin1(name)) != nullptr; }

    TScriptedPresenterScope anyMessage;
    testenv::TestDatabase db{testenv::Backend::SQLite};
    testenv::TempAppDir dir;
    AppDirScope appDir{dir.path()};
    // The order of these members matters. The fake module is registered before the builder and the
    // window exist, so they find it from the start. Destruction runs backwards: the project table
    // goes first, then window and builder, and after them the module unregisters, while the
    // database and the directory are still there.
    FakeModule module;
    TAppBuilder builder;
    TMainForm window{&builder};
    TDocumentMan *ws = nullptr;
    std::unique_ptr<TProjectInfoTable> projects;
};

TEST_F(SeamsTest, TheModuleGetsItsButtonsHubWindowAndTab)
{
    // Buttons of the hub window (page and right-hand panel), of the flow and of the module tabs.
    for (const char *name : {"btnMatMan2", "spSkinSpeedButton2", "btnAuditFlow2", "btnStockCount2", "btnMatStorage2"})
        EXPECT_TRUE(HasButton(name)) << name;
    EXPECT_FALSE(HasButton("btnSuppliersMan2")); // the supplier module is not registered

    // The hub window: its own step, the hook, modal.
    QStringList shown;
    {
        // The handler notes the dialog and rejects it at once, so that the click returns instead
        // of waiting for a user. The inner block ends the handler's life right after the click.
        TModalHandlerScope modal([&](QDialog &dlg) {
            shown << dlg.objectName();
            dlg.reject();
        });
        window.Button(QStringLiteral("btnMatMan2"))->click();
    }
    // The fake window sets no object name itself, so this name can only have come from the shell.
    EXPECT_EQ(shown, QStringList{QStringLiteral("TMatManForm")});
    EXPECT_EQ(module.library->prepared.size(), 1);
    // The service must answer with the very window that was shown, compared by address, and not
    // with a second one.
    EXPECT_EQ(ServiceObject<QWidget>(builder.GetBasicService(TBasicService::MatManForm)), module.library);
    window.Button(QStringLiteral("btnAuditFlow2"))->click();
    EXPECT_EQ(module.flow->ruleForms, 1);

    // The window's rights reach the rights editor.
    QList<TRightsControlList *> lists;
    builder.CollectRights(lists);
    EXPECT_TRUE(lists.contains(&module.library->rights));

    // The tab by title.
    OpenProject();
    window.Button(QStringLiteral("btnStockCount2"))->click();
    ASSERT_TRUE(builder.HasTabHost());
    EXPECT_TRUE(builder.TabHost()->Titles().contains(QStringLiteral("材料盘点单")));
}

TEST_F(SeamsTest, ServicesAnswerThroughTheModule)
{
    OpenProject();
    QString id, name;
    ASSERT_TRUE(ws->PickSupplier(id, name));
    EXPECT_EQ(id + name, QStringLiteral("S-7宏达建材"));
    // The test passes no project number, yet the fake builds its key from the number it receives.
    // The key P1-M1 therefore shows that the workspace supplied the open project.
    EXPECT_EQ(ws->GetService(TDocumentService::ProjectStockMap).value<TQtyMap>().value(QStringLiteral("P1-M1")), 12.5);
    EXPECT_EQ(ServiceObject<TIoTable>(ws->GetService(TDocumentService::InLibTable)), &module.stockIn->table);
    EXPECT_EQ(ServiceObject<TIoTable>(ws->GetService(TDocumentService::InLibTableToo)), &module.stockIn->table);

    // Finance: the payment manager and its published operations handed to the stock-in picker.
    EXPECT_EQ(ws->GetFinanceManager(TFinanceManagerKind::PayRec), &module.finance->payments);
    // The picker returns nothing, so an invalid answer is expected here even though the call went
    // through; the next three lines check what the picker received.
    EXPECT_FALSE(ws->GetService(TDocumentService::PickInLibForPayment).isValid());
    EXPECT_EQ(module.stockIn->pickedKind, 1);
    EXPECT_EQ(module.stockIn->firstMethod.name, QByteArray("AddInLib"));
    EXPECT_EQ(module.stockIn->lastMethod.object, &module.finance->payments);
    TProofRecord proof;
    proof.Unt = QStringLiteral("张三");
    EXPECT_TRUE(ws->AddProofRecord(proof));
    // The test filled in one other field, so the operator in the record was added by the
    // workspace. value(0) gives a default record if none arrived, which fails the comparison and
    // does not crash.
    EXPECT_EQ(module.finance->proofs.value(0).Handled, builder.User()->SysUserName);
    QString invoice;
    EXPECT_TRUE(ws->PickInvoiceNo(invoice));
    EXPECT_EQ(invoice, QStringLiteral("FP-1"));

    // Published methods found by name.
    EXPECT_TRUE(builder.GetBasicMethod(TBasicMethod::GoNextStep).IsValid());
    const TPublishedMethod open = builder.GetDocumentMethod(TDocumentMethod::OpenReceiptByMsgHint);
    ASSERT_TRUE(open.IsValid());
    // Names project P1, which is open already, and a stock-in document. Invoking the method by its
    // meta-object must then bring up the tab of the registered stock-in form, checked by its
    // title.
    TMsgHintRec hint{QStringLiteral("P1"), QString(), QStringLiteral("RK9"), QString(), int(TDocumentKind::InLib)};
    EXPECT_TRUE(open.Invoke(Q_ARG(senvara::shell::TMsgHintRec, hint)));
    EXPECT_TRUE(builder.TabHost()->Titles().contains(QStringLiteral("材料入库")));
}

TEST_F(SeamsTest, StockPostingGoesToTheLedgerOnTheCallersDatabase)
{
    TResRunAccountInfo info;
    info.OpUser = QStringLiteral("caller");
    // The first two postings take their quantity from this field, as their calls have no quantity
    // argument; the third passes 7 explicitly. The ledger must therefore see 4 and later 7.
    info.Quantity = 4;
    TIntfDbOp &op = *builder.DbOp();
    ws->BeginStockUpdate();
    EXPECT_TRUE(ws->UpdateDepotStock(op, info, QStringLiteral("K1"), QStringLiteral("M1"), TStockDirection::Add));
    EXPECT_TRUE(ws->UpdateProjectStock(op, info, QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("M1"),
                                       TStockDirection::Subtract));
    EXPECT_TRUE(ws->UpdateStock(op, info, QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("M1"), 7,
                                TStockDirection::Set));
    ws->EndStockUpdate();
    const QList<FakeLedger::Posting> &p = module.ledger->postings;
    ASSERT_EQ(p.size(), 3);
    const QString user = builder.User()->SysUserName;
    // The same address means that the posting ran on the caller's database object, and so inside a
    // transaction the caller may have open on it.
    EXPECT_EQ(p[0].db, &op);
    EXPECT_EQ(p[0].opUser, user); // the workspace's services post as the logged-in user ...
    EXPECT_EQ(p[0].quantity, 4);
    EXPECT_EQ(p[1].dir, TStockDirection::Subtract);
    EXPECT_EQ(p[2].opUser, QStringLiteral("caller")); // ... the opening stock keeps the caller's operator
    EXPECT_EQ(p[2].quantity, 7);
    EXPECT_EQ(info.OpUser, QStringLiteral("caller")); // the caller's record is not changed

    EXPECT_TRUE(ws->SetRunAccountDate(op, QStringLiteral("RK1"), QDate(2024, 5, 6)));
    EXPECT_EQ(module.ledger->datedDocuments, QStringList{QStringLiteral("RK1@2024-05-06")});
    QString depot;
    EXPECT_TRUE(ws->PickDepotWithStock(QStringLiteral("M1"), depot));
    EXPECT_EQ(depot, QStringLiteral("K1"));
    // A failed recalculation still writes its log row.
    EXPECT_FALSE(ws->RecalculateBatchStock(QStringLiteral("P1")));
    EXPECT_EQ(
        RawValue(db, QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE OPTYPE=?"), {QStringLiteral("重算批次库存")})
            .toInt(),
        1);
}

TEST_F(SeamsTest, ApprovalFlowAndMessagesGoThroughTheModule)
{
    // The stock warning starts with the post-login work of the window's first showing (its project list is
    // closed at once).
    {
        // Showing the window opens its project list as a modal dialog, which is rejected so that
        // processEvents can return. This step also comes first because it makes the shell create
        // the flow controller, whose pointer is read below.
        TModalHandlerScope modal([](QDialog &dlg) { dlg.reject(); });
        window.show();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(window.PostLoginDone());
    EXPECT_EQ(module.flow->warnedFor, builder.User()->SysUserName);

    TStepInfo step;
    step.SendFlag = 1;
    step.RecNo = QStringLiteral("RK1");
    ws->PostFlowStep(step); // no project open: nothing
    EXPECT_TRUE(module.flow->steps.isEmpty());
    OpenProject();
    // With a project open, the send flag alone now decides: 0 adds nothing and 1 adds one step, so
    // exactly one is expected. Its project number was left empty by the test and comes from the
    // open project.
    step.SendFlag = 0;
    ws->PostFlowStep(step); // nothing to send
    step.SendFlag = 1;
    ws->PostFlowStep(step);
    ASSERT_EQ(module.flow->steps.size(), 1);
    EXPECT_EQ(module.flow->steps[0].ProNo, QStringLiteral("P1"));

    TRecAuditRec rec;
    rec.ModId = QStringLiteral("11100");
    rec.DocNo = QStringLiteral("ZJ1");
    ASSERT_TRUE(ws->SubmitForAudit(rec));
    EXPECT_EQ(module.audit->asked, QStringList{QStringLiteral("11100")});
    EXPECT_EQ(rec.NextUser, QStringLiteral("李四"));
    // The submitted record had no project number; the workspace filled in that of the open
    // project.
    EXPECT_EQ(rec.ProjectNo, QStringLiteral("P1"));

    TSMSMsgRec sms;
    sms.Recipient = QStringLiteral("李四");
    EXPECT_TRUE(ws->SendSMS(sms));
    EXPECT_EQ(module.sms->queued, QStringList{QStringLiteral("李四")});
}

TEST_F(SeamsTest, PrintCallsReachTheReportModule)
{
    OpenProject();
    EXPECT_TRUE(ws->PrintReport(101, QStringLiteral("\\标题=付款单"), false, nullptr));
    ASSERT_EQ(module.printer->reports.size(), 1);
    // The caller's variables must come first, followed by the operator the workspace appends. The
    // comparison stops before the operator's name, which depends on the login.
    EXPECT_TRUE(module.printer->reports[0].startsWith(QStringLiteral("101:\\标题=付款单\\操作员=")));
    EXPECT_TRUE(ws->PrintDataReport(TDataReport::MaterialLedger,
                                    TSqlFilter{QStringLiteral("PRONO=?"), {QStringLiteral("P1")}}));
    // The 8 is the integer value of the material ledger kind, so this text changes if the enum is
    // reordered.
    EXPECT_EQ(module.printer->documents, QStringList{QStringLiteral("8:PRONO=?|P1")});
}

// The maintenance popup "维护" and the cloud popup exist only with the maintenance marker (its name in any letter
// case); their rows are the commands modules registered, the repair tools guarded by their rights.
TEST(MaintenancePopups, FollowTheMarkerTheRegisteredCommandsAndTheRights)
{
    // Counts runs of the registered command. The command holds a reference to this local, so it
    // must be unregistered before the test returns, as the end of the test does.
    int sqlRuns = 0;
    RegisterShellCommand(QStringLiteral("ShowSQLForm"), {[&](TAppBuilder &) { ++sqlRuns; }, {}});
    RegisterShellCommand(QStringLiteral("ShowCloudMaterials"), {[](TAppBuilder &) {}, {}});
    // Each row gives the marker, the rights and the items expected in menu order. Rights 156 and
    // 152 leave the maintenance popup empty; adding 1698 brings back S1 alone. The cloud entry
    // depends on the marker and is the same for all three rows that have one.
    const struct {
        const char *marker; // nullptr: none
        const char *rights; // nullptr: the administrator's
        QStringList maintenance, cloud;
    } cases[] = {
        {nullptr, nullptr, {}, {}},
        {"_debug.LOG",
         nullptr,
         {QStringLiteral("N4"), QStringLiteral("N5"), QStringLiteral("S1")},
         {QStringLiteral("mnuCloudMat")}},
        // the console only for the holders of its right
        {"_DeBug.Log", "156;152;", {}, {QStringLiteral("mnuCloudMat")}},
        {"_DeBug.Log", "156;152;1698;", {QStringLiteral("S1")}, {QStringLiteral("mnuCloudMat")}},
    };
    for (const auto &c : cases) {
        TScriptedPresenterScope anyMessage;
        testenv::TestDatabase db{testenv::Backend::SQLite};
        testenv::TempAppDir dir;
        AppDirScope appDir{dir.path()};
        // An empty file is enough, since its presence is what counts. It must exist before the
        // builder and the window are constructed, so that they can find it from the start.
        if (c.marker) {
            QFile marker(QDir(dir.path()).filePath(QString::fromLatin1(c.marker)));
            ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        }
        TAppBuilder builder;
        TMainForm window{&builder};
        ASSERT_TRUE(StartAsAdministrator(builder, db));
        window.SetBuilder(&builder);
        // The rights change after the window was set up with those of the administrator, so the
        // window is told to work out its state again before the popups are read.
        if (c.rights) {
            builder.User()->Permission = QString::fromLatin1(c.rights);
            window.ProjectStateChanged(0);
        }
        // A missing and a hidden button both give an empty list, which is what a row without
        // entries expects. isHidden is asked because the window is never shown here, and isVisible
        // would be false for every button in it.
        const auto visibleItems = [&](const char *button) {
            QStringList names;
            QToolButton *b = window.Button(QString::fromLatin1(button));
            if (!b || b->isHidden())
                return names;
            for (QAction *action : b->findChild<QMenu *>()->actions())
                if (action->isVisible())
                    names << action->objectName();
            return names;
        };
        EXPECT_EQ(visibleItems("btnSQL2"), c.maintenance) << (c.marker ? c.marker : "-");
        EXPECT_EQ(visibleItems("btnCloud"), c.cloud) << (c.marker ? c.marker : "-");
        // Runs the item as a click would. A disabled action ignores trigger, so a count of 1 also
        // shows that it was enabled. The counter goes back to 0 because a later row runs the
        // command again.
        if (c.maintenance.contains(QStringLiteral("S1"))) {
            window.Button(QStringLiteral("btnSQL2"))
                ->findChild<QMenu *>()
                ->findChild<QAction *>(QStringLiteral("S1"))
                ->trigger();
            EXPECT_EQ(sqlRuns, 1);
            sqlRuns = 0;
        }
    }
    for (const char *name : {"ShowSQLForm", "ShowCloudMaterials"})
        UnregisterShellCommand(QString::fromLatin1(name));
}

// Without any module: every forward answers "not available" and no button of a missing module exists.
class AbsentModulesTest : public ::testing::Test {
protected:
    // The same start as with the fake module but with nothing registered, so it depends on the
    // earlier tests having removed their registrations.
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        ASSERT_TRUE(StartAsAdministrator(builder, db));
        window.SetBuilder(&builder);
    }
    TScriptedPresenterScope anyMessage;
    testenv::TestDatabase db{testenv::Backend::SQLite};
    testenv::TempAppDir dir;
    AppDirScope appDir{dir.path()};
    TAppBuilder builder;
    TMainForm window{&builder};
};

TEST_F(AbsentModulesTest, EveryForwardAnswersNotAvailable)
{
    TDocumentMan *ws = builder.Workspace();
    // Hides the fixture member of the same name: inside this test db is the builder's database
    // object, not the test database.
    TIntfDbOp &db = *builder.DbOp();
    QString a, b;
    TRecAuditRec rec;
    // Each entry is true when the forward gives its answer for an absent module, and the text
    // names the entry in a failure. The entries run in order and share the strings, so the
    // supplier entry also relies on the earlier pickers having left the first one empty. Two
    // answers are not refusals: the supplier name falls back to the caller's default, and an
    // approval succeeds and is complete at once.
    const struct {
        const char *what;
        std::function<bool()> notAvailable;
    } cases[] = {
        {"depot posting", [&] { return !ws->UpdateDepotStock(db, {}, "K", "M", TStockDirection::Add); }},
        {"project posting", [&] { return !ws->UpdateProjectStock(db, {}, "K", "P", "M", TStockDirection::Add); }},
        {"opening stock", [&] { return !ws->UpdateStock(db, {}, "K", "P", "M", 1, TStockDirection::Add); }},
        {"journal date", [&] { return !ws->SetRunAccountDate(db, "RK1", QDate(2024, 1, 1)); }},
        {"stock map", [&] { return !ws->GetService(TDocumentService::ProjectStockMap).isValid(); }},
        {"depot with stock", [&] { return !ws->PickDepotWithStock("M", a); }},
        {"print report", [&] { return !ws->PrintReport(1, {}, false, nullptr); }},
        {"print document", [&] { return !ws->PrintDataReport(TDataReport::InLib, {}); }},
        {"finance manager", [&] { return !ws->GetFinanceManager(TFinanceManagerKind::PayRec); }},
        {"payment method", [&] { return !ws->GetPayRecMethod(TPayRecMethod::AddInLib).IsValid(); }},
        {"fee voucher", [&] { return !ws->AddProofRecord({}); }},
        {"invoice", [&] { return !ws->PickInvoiceNo(a); }},
        {"sms", [&] { return !ws->SendSMS({}); }},
        {"shortcut", [&] { return ws->FindShortCutAction("材料入库", "F2").isEmpty(); }},
        {"material", [&] { return !ws->FindMaterial("M"); }},
        {"supplier picker", [&] { return !ws->PickSupplier(a, b) && a.isEmpty(); }},
        {"employee picker", [&] { return !ws->PickEmployee(a, b); }},
        {"supplier name", [&] { return ws->LookupSupplierName("S1", "默认") == QStringLiteral("默认"); }},
        {"flow method", [&] { return !builder.GetBasicMethod(TBasicMethod::GoNextStep).IsValid(); }},
        {"material service", [&] { return !builder.GetBasicService(TBasicService::ResPicker).isValid(); }},
        {"audit rule window", [&] { return !builder.CommandAvailable("ShowAuditRuleForm"); }},
        {"library window", [&] { return !builder.CommandAvailable("ShowMatManForm"); }},
        {"approval at once", [&] { return ws->SubmitForAudit(rec) && rec.Complete; }},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(c.notAvailable()) << c.what;
    // This call and the next return nothing to check; the test is that they come back without a
    // module behind them.
    ws->PostFlowStep({}); // nothing happens
    ws->ConvertInLibToBatchStock();
    for (const char *name : {"btnMatMan2", "spSkinSpeedButton2", "btnAuditFlow2", "btnEmployyMan2", "btnStockCount2"})
        EXPECT_EQ(window.Button(QString::fromLatin1(name)), nullptr) << name;
}

} // namespace

#include "SeamsTest.moc"
