#pragma once
// The workspace of the one open project: the project manager and list, one manager and one form per business
// module (registered by the module libraries; a form is made when it is first needed, usually when its tab first
// opens), the current project shared by reference, tabs opened and routed by title, and the numbered services that
// the document modules use (numbering, approval, log, tables).
#include "basedata/organisation/ProjectWorkspace.h"
#include "shell/ModuleInterfaces.h"
#include "shell/ShellHub.h"
#include "shell/ShellNumbers.h"
#include "shell/WorkspaceModule.h"

#include <QPointer>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

namespace senvara::organisation {
class TItemInfoForm;
class TItemInfoMan;
class TProjectInfo;
} // namespace senvara::organisation

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::toolkit {
struct TRecAuditRec;
struct TDecimalRec;
} // namespace senvara::toolkit

namespace senvara::shell {

// Who asks the workspace to open a project: the project list (the user picked it), the workspace itself (a
// document of another project, a new project) or anyone else.
enum class TOpenRequester { Other, Workspace, ProjectList };

class TDocumentMan : public TShellHub, public senvara::organisation::TProjectWorkspace {
    Q_OBJECT
public:
    using TProjectInfo = senvara::organisation::TProjectInfo;
    using TSysUser = senvara::organisation::TSysUser;

    TDocumentMan(TAppBuilder &builder, db::TIntfDbOp *dbOp);
    ~TDocumentMan() override;

    db::TIntfDbOp *DbOp() const { return m_dbOp; }

    // ---- construction (the builder's order) ----
    void CreateManagers();
    // The project list; the module forms are made when first needed (Form).
    void CreateForms() override;
    // Every module manager's tables (TWorkspaceManager::EnsureTables).
    void EnsureTables() override;
    // A login (the first or another) hands the workspace its user; UserChanged tells the windows that show what
    // the user may see.
    void SetUser(organisation::TSysUser *user) override
    {
        m_user = user;
        emit UserChanged();
    }
    organisation::TSysUser *LoggedInUser() const override { return m_user; }

    senvara::organisation::TItemInfoMan *ProjectManager() const { return m_projectMan.get(); }
    senvara::organisation::TItemInfoForm *ProjectForm() const { return m_projectForm.get(); }
    TWorkspaceManager *Manager(TManagerId slot) const;
    // Whether this build has the form of the slot: its class registered and the manager it is bound to made.
    bool HasForm(TFormId slot) const;
    // The form of the slot, made and bound when first asked for (nullptr when this build has none).
    TModuleForm *Form(TFormId slot);
    // The form of the slot when it has been made (a form never made holds no edit and shows nothing).
    TModuleForm *MadeForm(TFormId slot) const;

    // ---- the open project ----
    // The one current project (empty while none is open). Managers hold this very object.
    organisation::TProjectInfo *CurrentProject() const { return m_project.get(); }
    bool ProjectOpen() const;
    // Makes the project the open one: asks before leaving another project, closes its tabs (every module may
    // refuse, which stops the switch), copies the project, sets the title, hands it to the managers and opens
    // the user's default tab. False when nothing changed.
    bool OpenProject(TOpenRequester requester, organisation::TProjectInfo *project);
    bool OpenProject(organisation::TProjectInfo *project) override
    {
        return OpenProject(TOpenRequester::ProjectList, project);
    }
    void UpdateCurrentProject(organisation::TProjectInfo *project) override;
    // "新建项目": the project dialog, then the new project is opened.
    Q_INVOKABLE void NewProject();
    // "打开项目": the project list, in which a project is opened.
    Q_INVOKABLE void OpenProjectList();
    // The project picker (mode 2 lists every project); true with the chosen project. pickable, when given, says
    // which projects the pick may take (the others are shown only as the way to those below them).
    using TProjectPickable = std::function<bool(const organisation::TProjectInfo &project)>;
    bool ShowProjectPicker(organisation::TProjectInfo *&project, bool allProjects = false,
                           const TProjectPickable &pickable = {});
    void OpenDefaultTabs();
    bool CanDeleteProject(const QString &proNo) override;
    // The workspace's own consent (after the builder checked that no tab is open): a project number is given.
    bool ConsentToDeleteProject(const QString &value, const QString &proNo);
    bool PurgeDeletedProjects() override;
    QString DepotName(const QString &libNo) override;
    bool PickDepot(QString &libNo, QString &name) override;
    void WriteLog(const QString &docNo, const QString &opType, const QString &content) override;

    // ---- tabs by title ----
    bool HasModule(const QString &title) const override;
    bool OpenModule(const QString &title, TDocForm &host) override;
    bool CanCloseModule(const QString &title) override { return CanCloseModuleByTitle(title); }
    void CloseModuleByTitle(const QString &title) override;
    void ReloadModuleByTitle(const QString &title) override;
    bool AllowTabChange(const QString &leavingTitle, int newIndex) override;
    // True when the module(s) of the title may close; a blank title asks every module in question order.
    bool CanCloseModuleByTitle(const QString &title);
    // Opens the form of the slot in its tab (after every editing module agreed); false when it did not open.
    bool OpenFormTab(TFormId formSlot);
    void OpenCostDetailTab(const TSearchRec &search);
    void OpenCostTypeTab(const TSearchRec &search);
    void OpenProjectCostDetailTab();
    void OpenProjectCostTypeTab();
    void OpenRecDetailQueryTab(const TSearchInfo &conditions);
    // "跟踪对比" of a document form: the tracking dialog shown on top of the window and following the request's
    // document. With onlyWhenShown (the form showed another document) a hidden dialog stays hidden.
    void ShowRecTracking(const TTrackRequest &request, bool onlyWhenShown = false);

    void CollectRights(QList<senvara::organisation::TRightsControlList *> &lists) override;

    // ---- services ----
    // The numbered services; invalid when the manager or the open project it needs is missing.
    QVariant GetService(TDocumentService number);
    QVariant GetService(int number) override { return GetService(TDocumentService(number)); }
    QVariant GetBasicService(TBasicService number) const;
    TPublishedMethod GetBasicMethod(TBasicMethod number) const;
    TPublishedMethod GetDocumentMethod(TDocumentMethod number);
    // Finance (nullptr, invalid or false while the finance hub is not part of the build).
    QObject *GetFinanceManager(TFinanceManagerKind kind) const;
    TPublishedMethod GetPayRecMethod(TPayRecMethod method) const;
    bool AddProofRecord(TProofRecord record);
    bool PickInvoiceNo(QString &invoiceNo);
    // The labour-cost and other-fee lists from which finance picks what it pays.
    using TPaymentPick = std::function<void(QObject *picked, QObject *payManager)>;
    void ShowLaborCostsList(const TPaymentPick &pick, QObject *payManager);
    void ShowOtherFeePicker(const TPaymentPick &pick, QObject *payManager);

    // Opens a document of any kind (TDocumentKind) from anywhere: kinds 20 to 49 go to the finance hub.
    void OpenDocument(TOpenRequester requester, int kind, const QString &proNo, const QString &recordId,
                      const QString &docNo);
    // The document a notification names (published; the approval flow finds it by name).
    Q_INVOKABLE void OpenReceiptByMsgHint(const senvara::shell::TMsgHintRec &hint);

    // ---- approval ----
    // Approval of a document: the approval dialog when the approval module is part of this build (a module
    // without a rule is approved at once), else approved at once; the audit row is written when confirmed.
    bool SubmitForAudit(toolkit::TRecAuditRec &rec);
    // The notification for the next approver (only with a project open and the send flag set).
    void PostFlowStep(TStepInfo step);
    // Un-audit of an approved document: its approval history and notifications go, an un-audit row is written.
    bool ResetAuditInfo(const QString &docNo);
    // A document deleted or abandoned: its approval history and notifications go.
    bool DeleteAuditInfo(const QString &docNo);
    bool SendSMS(TSMSMsgRec message);

    // ---- printing and shortcuts ----
    // The report of that code with the variables completed (operator, site, project manager, depot keeper).
    bool PrintReport(int code, const QString &variables, bool flag, platform::TdxTreeList *grid);
    bool PrintDataReport(TDataReport kind, const toolkit::TSqlFilter &condition,
                         const QStringList &withheldCaptions = {});
    // "批量打印": the documents batch feeds, in one report of that code (definition: the header's field names,
    // the first one each document's key).
    bool PrintBatchReport(int code, const QString &definition, bool flag, platform::TdxTreeList *grid,
                          const TBatchPrint &batch);
    QString FindShortCutAction(const QString &moduleCaption, const QString &keyText) const;

    // ---- stock (forwarded to the stock ledger; false while it is not part of the build) ----
    TIntfStockPosting *StockPosting() const;
    // One movement of the info's quantity, posted on db (the caller's transaction); the operator becomes the
    // logged-in user.
    bool UpdateDepotStock(db::TIntfDbOp &db, TResRunAccountInfo info, const QString &libNo, const QString &resId,
                          TStockDirection dir);
    bool UpdateProjectStock(db::TIntfDbOp &db, TResRunAccountInfo info, const QString &libNo, const QString &proNo,
                            const QString &resId, TStockDirection dir);
    // Opening stock: the quantity given; the caller's operator is kept.
    bool UpdateStock(db::TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo, const QString &proNo,
                     const QString &resId, double quantity, TStockDirection dir);
    void BeginStockUpdate();
    void EndStockUpdate();
    bool SetRunAccountDate(db::TIntfDbOp &db, const QString &recNo, const QDate &date);
    // Recalculations; each writes its log row whatever the outcome.
    bool RecalculateBatchStock(const QString &proNo);
    bool RecalculateStock();
    bool RecalculateProjectStock(const QString &proNo);
    // The recalculation on a middleware server has no body here: false.
    bool HookStockInfoForm() { return false; }
    void SetStockInfoCallback(std::function<void(const QString &text, bool visible)> callback);
    Q_INVOKABLE void ConvertInLibToBatchStock();
    // Which of the published operations this build can run: the conversion needs the stock ledger module.
    Q_INVOKABLE bool IsCommandAvailable(const QString &name) const;

    // ---- pickers and lookups over the master-data hub ----
    bool PickDepartment(QString &id, QString &name);
    bool PickEmployee(QString &id, QString &name);
    bool PickSupplier(QString &id, QString &name);
    bool PickProject(QString &proNo, QString &name);
    // The same, taking only the projects pickable allows.
    bool PickProject(QString &proNo, QString &name, const TProjectPickable &pickable);
    // The import-lines picker (TIntfImportPicker): the stored documents of the kind of the open project, shown
    // stay-on-top without waiting, its price columns shown or hidden; the lines the user inserts reach onInsert
    // while receiver lives. False when the picker is not part of the build or no project is open.
    bool ShowImportPicker(int kind, bool priceVisible, QObject *receiver, TImportedLines onInsert);
    // The number of a purchase plan (kind 2) of the open project chosen in the picker, modal; false, number
    // empty, when none was chosen.
    bool PickPurchasePlanNo(int kind, QString &number);
    // The supplier's company name; the default when no supplier has that identifier.
    QString LookupSupplierName(const QString &supplierId, const QString &defaultName) const;
    // The supplier's fax, tax number, bank and bank account, found by identifier, else by company name (blank
    // texts when no supplier matches); the account's blanks become full-width blanks. False when both are blank
    // or the query failed.
    bool GetSupplierBankInfo(const QString &supplierId, const QString &companyName, QString &bankNo, QString &bankName,
                             QString &taxNo, QString &fax) const;
    // A purchase contract of the open project chosen in the picker, modal (newest first); true with its number,
    // false and the number untouched when cancelled or when no project is open.
    bool PickPurchaseContractNo(QString &number);
    bool PickDepotWithStock(const QString &resId, QString &libNo);
    materials::TResource *FindMaterial(const QString &resId) const;
    bool SupplementMaterials(QObject *requester, materials::TResRec &line);
    // Fills an empty tree with the material categories (column 0 the identifier, 1 the name).
    void FillMaterialTypeTree(platform::TdxTreeList &tree) const;

    // Report variables "\caption=value" with the operator, the site, the project manager and the depot keeper
    // added when the text does not name them yet.
    QString CompleteReportVariables(const QString &variables);
    // The decimal places of a document kind (the dialog first when showDialog); a cancelled dialog ends the
    // caller's action silently (EAbort).
    void GetDecimalPlaces(bool showDialog, const QString &kind, toolkit::TDecimalRec &rec);

    // ---- numbering ----
    // The kind prefix (1..17), upper-cased; empty for other kinds.
    QString GetNumberPrefix(int kind) const;
    // Reserves the lowest free serial of the number's stem (the number without its last three characters);
    // the number then carries that serial. False (with the reason shown) when every serial is taken or the
    // database refused. pending: the number of a document about to be typed, given again when this run ends
    // before its save confirms it (db/RecNo.h).
    bool ReserveNumber(QString &number, bool pending = false);
    // A new document number of the kind for the open project: project prefix + kind prefix + server date +
    // serial, reserved.
    bool NewDocumentNumber(int kind, QString &number);
    // A new batch number: server date + serial, reserved.
    bool NewDateSerialNumber(QString &number);
    // A number no longer used (abandoned or deleted document).
    bool FreeNumber(const QString &number);

signals:
    // Another user logged in: the windows read again what depends on the user.
    void UserChanged();

private:
    TIntfReceiptAudit *ReceiptAudit() const;
    TIntfImportPicker *ImportPicker();
    bool CloseAllTabs();
    void HandProjectToManagers(bool fromProjectList);
    QWidget *GetModulePage(const QString &title);
    const TTitleRow *RowOfSlot(TFormId formSlot) const;
    // Hands the form of the slot the drill-down record (StartSearch), then opens its tab.
    void OpenSearchedTab(TFormId formSlot, const TSearchRec &search);
    // The first row of the title whose form exists in this build.
    const TTitleRow *OpenableRow(const QString &title) const;
    void UndockForm(const TTitleRow &row);
    QString UserName() const;
    QString UserRights() const;

    db::TIntfDbOp *m_dbOp = nullptr;
    organisation::TSysUser *m_user = nullptr;
    std::unique_ptr<organisation::TProjectInfo> m_project;
    std::unique_ptr<senvara::organisation::TItemInfoMan> m_projectMan;
    std::unique_ptr<senvara::organisation::TItemInfoForm> m_projectForm;
    std::map<TManagerId, std::unique_ptr<TWorkspaceManager>> m_managers;
    // The slot's row of the form table, with the manager it is bound to; nullptr when this build has no such form.
    const TFormSlot *BuildableSlot(TFormId slot, TWorkspaceManager **manager = nullptr) const;
    // Makes every form of this build (whose rights lists the rights editors need).
    void MakeEveryForm();
    // The shared material browser stays bound to the document whose tab shows when another form is made.
    void KeepPickerWithShownTab(TFormId made);

    // Owned, made on first use (Form); a form docked in a tab page is a child of that page, so a window torn down
    // first takes its forms with it: the pointers then read null and are not freed twice.
    std::map<TFormId, QPointer<TModuleForm>> m_forms;
};

// Reserves the lowest free serial of the number's stem (the number without its last three characters) on
// that database; the number then carries the serial. False with the reason in error when every serial of the
// stem is taken or the database refused. Shows nothing (any thread may call it on its own connection).
bool ReserveDocumentNumber(db::TIntfDbOp &db, QString &number, QString *error = nullptr, bool pending = false);

// The decimal text of number with zeros in front up to width characters ("007"; 1234 stays "1234").
QString PadWithZeros(int number, int width);

} // namespace senvara::shell
