#pragma once
// The master-data hub: master-data managers and their windows, the login and the logged-in user, the operation
// log, numbered services and published methods found by name.
#include "basedata/organisation/OrganisationHub.h"
#include "shell/ShellHub.h"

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
    // Users holding "CW-04": documents dated up to the reconciliation day's cut-off get the reconciliation
    // flag, so they can no longer be changed. The number of documents flagged; -1 when nothing ran.
    int AutoReconcile(const QDate &today = QDate::currentDate());
    // The cut-off of the automatic reconciliation: the reconciliation day ("DZ" of NodeInfo.ini, 20 when not
    // set) of this month, or of the month before while today is earlier; a day beyond the month's end falls on
    // its last day.
    static QDate ReconciliationCutOff(const QDate &today, int day);
    static int ReconciliationDay();

    // A row of the operation log under the logged-in user's display name; nothing without a user.
    void WriteLog(const QString &docNo, const QString &opType, const QString &content) override;
    organisation::TSysUser *LoggedInUser() const override;
    // Every rights list of the program (the builder gathers them).
    void CollectRights(QList<senvara::organisation::TRightsControlList *> &lists) override;

    // Numbered services: the depot services of the hub (4, 41, 42, 43), 31 never, the others as module
    // libraries register them (RegisterBasicService); invalid when none.
    QVariant GetService(int number);
    // 1 "GetResRecToResNo" and 2 "SupplementMat" of TMatMan, 3 "GoNextStep" of TFlowControlMan.
    TPublishedMethod GetBasicMethod(int number) const;
    // A manager by class name (the hub's own or a registered one); nullptr when it is not part of this build.
    QObject *Manager(const QString &className) const;
    // Looks a published method up by name on a manager; invalid when either is missing.
    static TPublishedMethod FindPublishedMethod(QObject *object, const QByteArray &name);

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

    // Windows of the hub (run by name from the main window's commands).
    Q_INVOKABLE void ShowDepotForm();
    Q_INVOKABLE void NewDepot();
    Q_INVOKABLE void ShowSysUserForm();
    Q_INVOKABLE void ShowRightsForm();
    Q_INVOKABLE void ShowLogForm();
    Q_INVOKABLE bool IsCommandAvailable(const QString &name) const;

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
    // Managers of module libraries, by class name, in creation order.
    std::vector<std::pair<QString, std::unique_ptr<QObject>>> m_managers;
    TFormShownHook m_formShown;
};

} // namespace senvara::shell
