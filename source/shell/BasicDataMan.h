#pragma once
// The master-data hub: master-data managers and their windows, the login and the logged-in user, the operation
// log, numbered services and published methods found by name.
#include "basedata/organisation/OrganisationHub.h"
#include "shell/ModuleInterfaces.h"
#include "shell/ShellHub.h"
#include "shell/ShellNumbers.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
namespace senvara::organisation {
class TRightsControlList;
class TSysUser;
class TSysUserMan;
class TUserTypeMan;
class TSysUserManForm;
class TRightsForm;
class TLibMan;
class TLibManForm;
class TLibInfo;
class TUserTypeTable;
} // namespace senvara::organisation

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::shell {

class TAppBuilder;
class TLogMan;
class TLogForm;

class TBasicDataMan : public QObject, public senvara::organisation::TOrganisationHub {
    Q_OBJECT
public:
    using TSysUser = senvara::organisation::TSysUser;

    TBasicDataMan(TAppBuilder &owner, db::TIntfDbOp *dbOp);
    ~TBasicDataMan() override;

    TAppBuilder &Owner() const { return m_owner; }
    db::TIntfDbOp *DbOp() const { return m_dbOp; }

    void CreateManagers();
    void CreateForms();

    // Up to three tries; nullptr when cancelled or three wrong pairs. A database without any user first asks
    // for the administrator's account and password and logs that administrator in.
    organisation::TSysUser *Login();
    organisation::TSysUser *User() const { return m_user; }
    // After the forms were created: a first administrator made by this login also gets the rights of the
    // forms that exist only now (projects, depots, modules ...).
    void CompleteFirstAdministrator();
    // The logged-in user's display name, login name and rights text (empty before the login).
    QString OperatorName() const;
    QString Account() const;
    QString Permission() const;
    // Change password of the logged-in user: check of the current one, store of the new one (hashed).
    bool CanChangePassword() const;
    bool CheckPassword(const QString &password) const;
    bool SetPassword(const QString &newPassword);
    // The post-login work: the automatic reconciliation, the "登陆" row and what the registered managers do
    // after a login.
    Q_INVOKABLE void AfterLogin();
    // Users holding "CW-04": documents entered up to the start of the reconciliation day's cut-off (its midnight,
    // not the day's later hours) get the reconciliation flag, so they can no longer be changed. The number of
    // documents flagged; -1 when nothing ran.
    int AutoReconcile(const QDate &today = QDate::currentDate());
    // The cut-off of the automatic reconciliation: the reconciliation day ("DZ" of NodeInfo.ini, 20 when not
    // set) of this month, or of the month before while today is earlier; a day beyond the month's end falls on
    // its last day.
    static QDate ReconciliationCutOff(const QDate &today, int day);
    static int ReconciliationDay();

    // A row of the operation log under the logged-in user's display name; nothing without a user.
    void WriteLog(const QString &docNo, const QString &opType, const QString &content) override;
    organisation::TSysUser *LoggedInUser() const override;
    // The employee picker (service 7) for the depot dialog's keeper: the chosen employee's name.
    bool PickEmployeeName(QString &name) override;
    // Every rights list of the program (the builder gathers them).
    void CollectRights(QList<senvara::organisation::TRightsControlList *> &lists) override;

    // Numbered services: the depot services of the hub (4, 41, 42, 43), 31 never, the others as module
    // libraries register them (RegisterBasicService); invalid when none.
    QVariant GetService(TBasicService number);
    QVariant GetService(int number) { return GetService(TBasicService(number)); }
    // GetResRecToResNo and SupplementMat of the material manager, GoNextStep of the flow controller.
    TPublishedMethod GetBasicMethod(TBasicMethod number) const;
    // A manager of the hub (its own or a registered one); nullptr when it is not part of this build.
    QObject *Manager(TBasicManagerId id) const;
    // A window of the hub; nullptr when it is not part of this build (or before the login).
    QWidget *Form(TBasicFormId id) const;
    // Looks a published method up by name on a manager; invalid when either is missing.
    static TPublishedMethod FindPublishedMethod(QObject *object, const QByteArray &name);
    // What registered managers implement (nullptr while their module is not part of the build).
    TIntfMaterialSource *MaterialSource() const;
    TIntfFlowControl *FlowControl() const;

    // Pickers and lookups over the registered managers (false, nullptr or empty while they are missing).
    QObject *PickEmployee() { return GetService(TBasicService::PickEmployee).value<QObject *>(); }
    // The depot dialog's keeper button is shown only while an employee register offers its picker.
    bool HasEmployeePicker() const override;
    QObject *PickDepartment() { return GetService(TBasicService::PickDepartment).value<QObject *>(); }
    // The supplier's company name; empty for a blank identifier or an unknown supplier.
    QString LookupSupplierName(const QString &supplierId) const;
    // The project chosen in the workspace's project picker: its number and name; false when none was chosen.
    bool PickProject(QString &proNo, QString &name);
    // The roles table (ordered by SEQ), opened on first use.
    organisation::TUserTypeTable *GetRolesTable();
    // Loads the material's pictures into the picture viewer when it is showing.
    void ShowResPictures(const QString &resId);
    bool SyncNetUser(organisation::TSysUser *user, int kind);

    senvara::organisation::TSysUserMan *SysUserMan() const { return m_sysUserMan.get(); }
    TLogMan *LogMan() const { return m_logMan.get(); }
    TLogForm *LogForm() const { return m_logForm.get(); }

    void SetFormShownHook(TFormShownHook hook) { m_formShown = std::move(hook); }
    void ApplyFormShownHook(QWidget *form) const
    {
        if (m_formShown && form)
            m_formShown(form);
    }
    void CollectRightsLists(QList<senvara::organisation::TRightsControlList *> &lists);

    // Depots: the name and keeper of a depot number (empty when there is none), the modal depot window,
    // the picker (mode 1) and the pickers of the numbered services (modes 0, 1, 3 with "确定"/"取消").
    QString DepotName(const QString &libNo);
    QString DepotKeeper(const QString &libNo);
    bool PickDepot(QString &libNo, QString &name);
    senvara::organisation::TLibInfo *PickDepotRecord(int mode);
    senvara::organisation::TLibMan *LibMan() const { return m_libMan.get(); }
    senvara::organisation::TLibManForm *LibManForm() const { return m_libForm.get(); }

    // Windows of the hub (run by name from the main window's commands). Each does nothing while its window is
    // not part of the build; IsCommandAvailable says which are.
    Q_INVOKABLE void ShowDepotForm();
    Q_INVOKABLE void NewDepot();
    Q_INVOKABLE void ShowSysUserForm();
    Q_INVOKABLE void ShowRightsForm();
    Q_INVOKABLE void ShowLogForm();
    Q_INVOKABLE void ShowMatManForm();
    Q_INVOKABLE void ShowTHMatManForm();
    Q_INVOKABLE void ShowEmployeeForm();
    // Mode 0 not modal (the main window's "供应商"), 1 modal, other modes only through the hook.
    void ShowSuppliersForm(int mode);
    Q_INVOKABLE void ShowSuppliersForm() { ShowSuppliersForm(0); }
    // The supplier window listing one supplier (modal); nothing for a blank identifier.
    void ShowSupplierById(const QString &supplierId);
    Q_INVOKABLE void ShowResPictureForm();
    Q_INVOKABLE void ShowBuyerForm();
    Q_INVOKABLE void ShowMsgFlowForm();
    Q_INVOKABLE void ShowAuditRuleForm();
    Q_INVOKABLE bool IsCommandAvailable(const QString &name) const;

    // How a window of the hub is shown: modal (a dialog), not modal, stay-on-top, or only through the hook.
    enum class TShowMode { Modal, Modeless, StayOnTop, HookOnly };
    // Shows a registered window (its own step first, then the form-shown hook); the modal result, -1 when the
    // window is not part of the build.
    int ShowForm(TBasicFormId id, TShowMode mode, const QVariant &argument = {});

private:
    TAppBuilder &m_owner;
    db::TIntfDbOp *m_dbOp = nullptr;
    organisation::TSysUser *m_user = nullptr;
    bool m_firstAdministrator = false;
    std::unique_ptr<senvara::organisation::TSysUserMan> m_sysUserMan;
    std::unique_ptr<senvara::organisation::TUserTypeMan> m_userTypeMan;
    std::unique_ptr<senvara::organisation::TLibMan> m_libMan;
    std::unique_ptr<senvara::organisation::TLibManForm> m_libForm;
    std::unique_ptr<TLogMan> m_logMan;
    std::unique_ptr<senvara::organisation::TSysUserManForm> m_sysUserForm;
    std::unique_ptr<senvara::organisation::TRightsForm> m_rightsForm;
    std::unique_ptr<TLogForm> m_logForm;
    std::unique_ptr<senvara::organisation::TRightsControlList> m_logRights;
    // Managers and windows of module libraries, in creation order.
    std::vector<std::pair<TBasicManagerId, std::unique_ptr<QObject>>> m_managers;
    std::vector<std::pair<TBasicFormId, std::unique_ptr<QWidget>>> m_forms;
    TFormShownHook m_formShown;
};

} // namespace senvara::shell
