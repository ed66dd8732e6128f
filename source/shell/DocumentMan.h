#pragma once
// The workspace of the one open project: the project manager and list, one manager and one pre-created form per
// business module (registered by the module libraries), the current project shared by reference, tabs opened and
// routed by title, and the numbered services that the document modules use (numbering, approval, log, tables).
#include "basedata/organisation/ProjectWorkspace.h"
#include "shell/ShellHub.h"
#include "shell/WorkspaceModule.h"

#include <QPointer>
#include <QVariant>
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
    void CreateForms() override;
    void SetUser(organisation::TSysUser *user) override { m_user = user; }
    organisation::TSysUser *LoggedInUser() const override { return m_user; }

    senvara::organisation::TItemInfoMan *ProjectManager() const { return m_projectMan.get(); }
    senvara::organisation::TItemInfoForm *ProjectForm() const { return m_projectForm.get(); }
    TWorkspaceManager *Manager(int slot) const;
    TModuleForm *Form(int slot) const;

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
    // The project picker (mode 2 lists every project); true with the chosen project.
    bool ShowProjectPicker(organisation::TProjectInfo *&project, bool allProjects = false);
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
    bool OpenFormTab(int formSlot);
    void OpenCostDetailTab(const TSearchRec &search);
    void OpenCostTypeTab(const TSearchRec &search);
    void OpenProjectCostDetailTab();
    void OpenProjectCostTypeTab();
    void OpenRecDetailQueryTab(const toolkit::TSqlFilter &conditions);

    void CollectRights(QList<senvara::organisation::TRightsControlList *> &lists) override;

    // ---- services ----
    QVariant GetService(int number) override;
    QVariant GetBasicService(int number) const;
    TPublishedMethod GetDocumentMethod(int number);
    // Opens a document of any kind from anywhere: kinds 20 to 49 go to the finance hub.
    void OpenDocument(TOpenRequester requester, int kind, const QString &proNo, const QString &recordId,
                      const QString &docNo);
    // The document a notification names (published; the approval flow finds it by name).
    Q_INVOKABLE void OpenReceiptByMsgHint(int kind, const QString &proNo, const QString &recordId,
                                          const QString &docNo);
    // Approval of a document: the approval dialog when the approval module is part of this build and the
    // module has a rule, else approved at once; the audit row is written when confirmed.
    bool SubmitForAudit(toolkit::TRecAuditRec &rec);
    // Un-audit of an approved document: its approval history and notifications go, an un-audit row is written.
    bool ResetAuditInfo(const QString &docNo);
    // A document deleted or abandoned: its approval history and notifications go.
    bool DeleteAuditInfo(const QString &docNo);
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
    // database refused.
    bool ReserveNumber(QString &number);
    // A new document number of the kind for the open project: project prefix + kind prefix + server date +
    // serial, reserved.
    bool NewDocumentNumber(int kind, QString &number);
    // A new batch number: server date + serial, reserved.
    bool NewDateSerialNumber(QString &number);
    // A number no longer used (abandoned or deleted document).
    bool FreeNumber(const QString &number);

private:
    bool CloseAllTabs();
    void HandProjectToManagers(bool fromProjectList);
    QWidget *GetModulePage(const QString &title);
    const TTitleRow *RowOfSlot(int formSlot) const;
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
    std::map<int, std::unique_ptr<TWorkspaceManager>> m_managers;
    // Owned; a form docked in a tab page is a child of that page, so a window torn down first takes its forms
    // with it: the pointers then read null and are not freed twice.
    std::map<int, QPointer<TModuleForm>> m_forms;
};

// Reserves the lowest free serial of the number's stem (the number without its last three characters) on
// that database; the number then carries the serial. False with the reason in error when every serial of the
// stem is taken or the database refused. Shows nothing (any thread may call it on its own connection).
bool ReserveDocumentNumber(db::TIntfDbOp &db, QString &number, QString *error = nullptr);

// The decimal text of number with zeros in front up to width characters ("007"; 1234 stays "1234").
QString PadWithZeros(int number, int width);

// The approval dialog of the approval module: fills the record's flags and next approver; false when the user
// did not confirm. Without one, documents are approved at once.
using TAuditDialogFn = std::function<bool(TDocumentMan &workspace, toolkit::TRecAuditRec &rec)>;
void RegisterAuditDialog(TAuditDialogFn fn);

} // namespace senvara::shell
