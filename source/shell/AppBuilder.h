#pragma once
// The application object: connects, runs the one-time upgrade script, creates the hubs, logs the user in,
// creates the module forms, and owns all of them until the program ends. The main window and the hubs never
// hold each other; they meet through the builder's forwarding operations.
#include "shell/ModuleInterfaces.h"
#include "shell/ShellHub.h"
#include "shell/ShellNumbers.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QWidget;
#include "shell/DocForm.h"

namespace senvara::organisation {
class TRightsControlList;
class TSysUser;
} // namespace senvara::organisation

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::toolkit {
struct TDecimalRec;
struct TRecAuditRec;
struct TSqlFilter;
} // namespace senvara::toolkit

namespace senvara::shell {

class TBasicDataMan;
class TDocumentMan;
class TAppOption;
class TMaintenanceCommands;
enum class TOpenRequester;

class TAppBuilder : public QObject {
    Q_OBJECT
public:
    using TSysUser = senvara::organisation::TSysUser;
    using TRightsControlList = senvara::organisation::TRightsControlList;

    // Creates the database operation on demand; tests may hand in their own factory.
    using DbOpFactory = std::function<std::unique_ptr<db::TIntfDbOp>(QObject *owner)>;

    explicit TAppBuilder(QObject *parent = nullptr);
    ~TAppBuilder() override;

    // Connect, upgrade, create hubs, login, create forms. False: the program must end (the reason was shown).
    bool Initialize();
    bool CreateServices();
    bool Connect();
    // Runs "$APPDIR/Conf/UpdateDb.Sql" once (renamed to "_UPDATEDB.SQL" afterwards); false when it failed.
    bool RunUpgradeScript();
    bool Login();
    // The tables of every module made (or brought up to date) on the database, in one schema change: the forms are
    // made when their tabs first open, and what a report or query reads is there from the start.
    void EnsureModuleTables();
    void CreateForms();

    void SetDbOpFactory(DbOpFactory factory) { m_dbOpFactory = std::move(factory); }

    db::TIntfDbOp *DbOp() const { return m_dbOp.get(); }
    TBasicDataMan *BasicDataMan() const { return m_basic.get(); }
    TDocumentMan *Workspace() const { return m_workspace; }
    TAppOption *Options() const { return m_options.get(); }
    organisation::TSysUser *User() const { return m_user; }
    QString OperatorName() const;
    QString Permission() const;
    bool HoldsRight(const QString &code) const;
    TShellHub *Hub(const QString &name) const;
    QList<TShellHub *> Hubs() const;

    // ---- tab host ----
    // The main window's client panel into which the tab host is docked.
    void SetClientPanel(QWidget *panel) { m_clientPanel = panel; }
    TDocForm *GetDocForm();
    QWidget *GetTabSheet(const QString &title);
    bool HasTabHost() const { return !m_docForm.isNull(); }
    TDocForm *TabHost() const { return m_docForm.data(); }
    // Closes page by page; false when a module refused to close.
    bool CloseTabHost();
    // Closes the whole tab host at once (the modules were asked already): every module is undocked.
    void CloseTabHostNow();

    // ---- modules and commands ----
    bool ModuleAvailable(const QString &title, bool finance) const;
    // Opens the module of that title in the tab host; false when no hub has it.
    bool OpenModule(const QString &title, bool finance = false);
    // Named operations published by the builder, the master-data hub or another hub (Q_INVOKABLE, no
    // arguments). An object may publish "bool IsCommandAvailable(QString)" to say which of its operations
    // can run in this build.
    bool CommandAvailable(const QString &name) const;
    bool RunCommand(const QString &name);
    // Menus the main window fills when the user opens them: "ExternalReports" (the external reports of the
    // report data form, "外挂报表"). Available while their filler is part of the build.
    bool SubmenuAvailable(const QString &name) const;
    void FillSubmenu(const QString &name, QMenu *menu);

    // ---- components of module libraries (nullptr while their module is not part of the build) ----
    QObject *Component(TBuilderComponent id) const;
    TIntfReportPrinter *ReportPrinter() const;
    TIntfSmsQueue *SmsQueue() const;
    TIntfShortCuts *ShortCuts() const;
    // The finance hub (a registered hub that implements TIntfFinanceHub) and the hub's flow controller.
    TIntfFinanceHub *FinanceHub() const;
    TIntfFlowControl *FlowControl() const;

    // ---- forwarding: each answers nullptr, an invalid value or false, or does nothing, without its target ----
    QVariant GetBasicService(TBasicService number) const;
    QVariant GetBasicService(int number) const { return GetBasicService(TBasicService(number)); }
    TPublishedMethod GetBasicMethod(TBasicMethod number) const;
    QVariant GetDocumentService(TDocumentService number) const;
    QVariant GetDocumentService(int number) const { return GetDocumentService(TDocumentService(number)); }
    TPublishedMethod GetDocumentMethod(TDocumentMethod number) const;
    QObject *GetFinanceManager(TFinanceManagerKind kind) const;
    TPublishedMethod GetPayRecMethod(TPayRecMethod method) const;
    // The fixed document print of that kind, its rows chosen by the condition.
    bool PrintDocument(TDataReport kind, const toolkit::TSqlFilter &condition,
                       const QStringList &withheldCaptions = {});
    // The report of that code ("\caption=value" variables, the grid's rows; flag: print directly).
    bool RunReport(int code, const QString &variables, bool flag, platform::TdxTreeList *grid);
    // A batch print of that code (TIntfReportPrinter::RunBatchReport).
    bool RunBatchReport(int code, const QString &definition, bool flag, platform::TdxTreeList *grid,
                        const TBatchPrint &batch);
    void OpenDocument(TOpenRequester requester, int kind, const QString &proNo, const QString &recordId,
                      const QString &docNo);
    bool SubmitForAudit(toolkit::TRecAuditRec &rec);
    void ShowLaborCostsList(const std::function<void(QObject *picked, QObject *payManager)> &pick, QObject *payManager);
    void ShowOtherFeePicker(const std::function<void(QObject *picked, QObject *payManager)> &pick, QObject *payManager);
    void OpenDefaultFinanceTabs(const QString &rights);
    void LocateFinanceDocument(int kind, const QString &recordId, const QString &docNo);
    bool SelectInvoice(QString &invoiceNo);
    bool AddProofRecord(TProofRecord record);
    bool SendSMS(TSMSMsgRec message);
    QString FindShortCutAction(const QString &moduleCaption, const QString &keyText) const;
    // The decimal places of a document kind or window (the settings dialog first when showDialog). A cancelled
    // dialog ends the caller's action silently (EAbort).
    void GetDecimalPlaces(bool showDialog, const QString &kind, toolkit::TDecimalRec &rec);
    void WriteLog(const QString &docNo, const QString &opType, const QString &content);
    bool DeleteProjectData(const QString &value, const QString &proNo);

    // ---- settings used by the main window ----
    void SetFormShownHook(TFormShownHook hook);
    void ApplyFormShownHook(QWidget *form) const;
    void SetRightsListCallback(std::function<void(QList<organisation::TRightsControlList *> &)> fn)
    {
        m_rightsListCallback = std::move(fn);
    }
    void SetProjectStateCallback(std::function<void(int open)> fn) { m_projectState = std::move(fn); }
    void NotifyProjectState(int open);
    void SetProjectTitle(const QString &projectName);
    // The main window's list, the hubs' lists, then the builder's own rights (filled once).
    void CollectRights(QList<organisation::TRightsControlList *> &lists);
    organisation::TRightsControlList &OwnRights() { return *m_rights; }

    // Ends the program without the close question (after commands that changed the whole database). The
    // program entry installs how; without it nothing happens (tests read TerminateRequested).
    void SetTerminateHandler(std::function<void()> fn) { m_terminate = std::move(fn); }
    void TerminateApplication();
    bool TerminateRequested() const { return m_terminateRequested; }

    // ---- commands of the builder ----
    Q_INVOKABLE void ChangePassword();
    Q_INVOKABLE void ShowAppOptions();
    // "小数点设置": the decimal places of the document types.
    Q_INVOKABLE void ShowDecimalPlaces();
    // "快捷键设置": the shortcut keys of the document modules.
    Q_INVOKABLE void ShowShortCuts();
    Q_INVOKABLE void ShowAboutBox();
    Q_INVOKABLE void ShowHelp();
    Q_INVOKABLE bool IsCommandAvailable(const QString &name) const;

    static QString ApplicationTitle() { return QStringLiteral("澄翊建设施工材料管理系统"); }

private:
    void TabClosed(QWidget *form, const QString &title);
    void TabChanged(QTabWidget *pages);
    bool TabChanging(const QString &leavingTitle, int newIndex);
    bool TabHostCloseQuery();
    QObject *CommandTarget(const QString &name) const;
    void CreateComponents(bool beforeHubs);
    void FreeComponent(TBuilderComponent id);

    DbOpFactory m_dbOpFactory;
    QPointer<TDocForm> m_docForm;
    QPointer<QWidget> m_clientPanel;
    std::unique_ptr<db::TIntfDbOp> m_dbOp;
    organisation::TSysUser *m_user = nullptr;
    std::unique_ptr<TBasicDataMan> m_basic;
    // The workspace first, then the registered hubs (the finance hub ...).
    std::vector<std::unique_ptr<TShellHub>> m_hubs;
    TDocumentMan *m_workspace = nullptr;
    std::unique_ptr<TAppOption> m_options;
    std::unique_ptr<TMaintenanceCommands> m_maintenance;
    std::function<void()> m_terminate;
    bool m_terminateRequested = false;
    TFormShownHook m_formShown;
    std::function<void(QList<organisation::TRightsControlList *> &)> m_rightsListCallback;
    std::function<void(int)> m_projectState;
    std::unique_ptr<organisation::TRightsControlList> m_rights;
    // Components of module libraries, in creation order.
    std::vector<std::pair<TBuilderComponent, std::unique_ptr<QObject>>> m_components;
};

} // namespace senvara::shell
