#include "BasicDataMan.h"

#include "AppBuilder.h"
#include "LoginForm.h"
#include "MessageBoxes.h"
#include "PasswordHash.h"
#include "RightsControl.h"
#include "RightsForm.h"
#include "SysLog.h"
#include "SysUserMan.h"
#include "SysUserManForm.h"
#include "UserTypeMan.h"

#include <QWidget>

using namespace senvara::organisation;

TBasicDataMan::TBasicDataMan(TAppBuilder &owner, TIntfDbOp *dbOp)
    : m_owner(owner), m_dbOp(dbOp)
{
    setObjectName(QStringLiteral("BasicDataMan"));
}

TBasicDataMan::~TBasicDataMan()
{
    // Forms first, then the managers; the user record belongs to the users table of its manager.
    m_logForm.reset();
    m_rightsForm.reset();
    m_sysUserForm.reset();
    while (!m_managers.empty())
        m_managers.pop_back();
    m_user = nullptr;
    m_userTypeMan.reset();
    m_sysUserMan.reset();
    m_logMan.reset();
    m_logRights.reset();
}

void TBasicDataMan::CreateManagers()
{
    m_sysUserMan = std::make_unique<TSysUserMan>(this);
    m_sysUserMan->SetDbOp(m_dbOp);
    m_userTypeMan = std::make_unique<TUserTypeMan>(this);
    m_userTypeMan->SetDbOp(m_dbOp);
    m_logMan = std::make_unique<TLogMan>();
    m_logMan->SetDbOp(m_dbOp);
    m_logMan->EnsureTable();
    // The log viewer's rights are known before its window exists (the first administrator gets them).
    m_logRights = std::make_unique<TRightsControlList>();
    m_logRights->AddRight(QStringLiteral("162"), QStringLiteral("系统日志"), static_cast<QObject *>(nullptr),
                          QStringLiteral("-1"));
    m_logRights->AddRight(QStringLiteral("162-1"), QStringLiteral("系统日志-清空日志"), static_cast<QObject *>(nullptr),
                          QStringLiteral("0"));
    for (const auto &entry : RegisteredBasicManagers()) {
        if (!entry.second || !m_dbOp)
            continue;
        if (QObject *manager = entry.second(*this, *m_dbOp))
            m_managers.emplace_back(entry.first, std::unique_ptr<QObject>(manager));
    }
}

void TBasicDataMan::CreateForms()
{
    if (m_sysUserMan) {
        m_sysUserForm = std::make_unique<TSysUserManForm>();
        m_sysUserForm->SetManager(m_sysUserMan.get());
    }
    if (m_userTypeMan) {
        m_rightsForm = std::make_unique<TRightsForm>();
        m_rightsForm->SetManager(m_userTypeMan.get());
    }
    if (m_logMan) {
        m_logForm = std::make_unique<TLogForm>();
        m_logForm->SetLogMan(m_logMan.get());
        m_logForm->SetUser(OperatorName(), Permission());
    }
}

// ---- login --------------------------------------------------------------------------------------------------

TBasicDataMan::TSysUser *TBasicDataMan::Login()
{
    m_user = nullptr;
    if (!m_sysUserMan)
        return nullptr;
    m_sysUserMan->OpenUsersTable();
    m_sysUserMan->OpenUserTypesTable();

    if (!m_sysUserMan->HasAnyUser()) {
        // A new database: the person starting it sets the administrator's account and password.
        QString account, name, password;
        if (!AskFirstAdministrator(account, name, password))
            return nullptr;
        TSysUser *admin = m_sysUserMan->CreateFirstAdministrator(account, name, password);
        if (!admin) {
            ErrorBox(QStringLiteral("创建管理员失败！"));
            return nullptr;
        }
        m_user = admin;
        WriteLog(QString(), QStringLiteral("登陆"), account + QLatin1Char('/') + admin->SysUserName);
        m_sysUserMan->RememberUser(account, QString());
        return m_user;
    }

    QString name, password;
    m_sysUserMan->ReadRememberedUser(name, password);
    for (int attempt = 0; attempt < 3 && !m_user; ++attempt) {
        password.clear();
        if (!ShowLoginDialog(name, password))
            return nullptr;
        TSysUser *user = m_sysUserMan->Login(name, password);
        if (user) {
            m_user = user;
            WriteLog(QString(), QStringLiteral("登陆"), name + QLatin1Char('/') + user->SysUserName);
            m_sysUserMan->RememberUser(name, password);
        } else {
            HintBox(QStringLiteral("用户名或密码错误！"));
        }
    }
    return m_user;
}

QString TBasicDataMan::OperatorName() const
{
    return m_user ? m_user->SysUserName : QString();
}

QString TBasicDataMan::Account() const
{
    return m_user ? m_user->SysUserID : QString();
}

QString TBasicDataMan::Permission() const
{
    return m_user ? m_user->Permission : QString();
}

bool TBasicDataMan::CanChangePassword() const
{
    return m_user && m_sysUserMan;
}

bool TBasicDataMan::CheckPassword(const QString &password) const
{
    return m_user && VerifyPassword(password, m_user->SysPassWord);
}

bool TBasicDataMan::SetPassword(const QString &newPassword)
{
    if (!m_user || !m_sysUserMan || newPassword.trimmed().isEmpty())
        return false;
    if (!m_sysUserMan->ChangePassword(m_user, newPassword))
        return false;
    m_sysUserMan->SyncNetUser(m_user, 2);
    return true;
}

void TBasicDataMan::AfterLogin()
{
    if (m_user)
        WriteLog(QString(), QStringLiteral("登陆"), m_user->SysUserName);
    // Managers of module libraries may publish their own post-login work.
    for (const auto &entry : m_managers) {
        QObject *manager = entry.second.get();
        if (manager->metaObject()->indexOfMethod("AfterLogin()") >= 0)
            QMetaObject::invokeMethod(manager, "AfterLogin", Qt::DirectConnection);
    }
}

// ---- log and services -------------------------------------------------------------------------------------

void TBasicDataMan::WriteLog(const QString &docNo, const QString &opType, const QString &content)
{
    if (m_user && m_logMan)
        m_logMan->WriteSysLog(docNo, opType, content, m_user->SysUserName);
}

TSysUser *TBasicDataMan::LoggedInUser() const
{
    return m_user;
}

void TBasicDataMan::CollectRights(QList<TRightsControlList *> &lists)
{
    m_owner.CollectRights(lists);
}

void TBasicDataMan::CollectRightsLists(QList<TRightsControlList *> &lists)
{
    if (m_sysUserForm)
        lists.append(&m_sysUserForm->Rights());
    if (m_rightsForm)
        lists.append(&m_rightsForm->Rights());
    if (m_logRights)
        lists.append(m_logRights.get());
    for (const auto &entry : m_managers) {
        QObject *manager = entry.second.get();
        if (manager->metaObject()->indexOfMethod("RightsList()") >= 0) {
            void *list = nullptr;
            QMetaObject::invokeMethod(manager, "RightsList", Qt::DirectConnection, Q_RETURN_ARG(void *, list));
            if (list)
                lists.append(static_cast<TRightsControlList *>(list));
        }
    }
}

QObject *TBasicDataMan::GetService(int number)
{
    if (number == 31)
        return nullptr;
    if (TBasicServiceFn fn = RegisteredBasicService(number))
        return fn(*this);
    return nullptr;
}

QObject *TBasicDataMan::Manager(const QString &className) const
{
    for (const auto &entry : m_managers) {
        if (entry.first == className)
            return entry.second.get();
    }
    if (className == QLatin1String("TSysUserMan"))
        return m_sysUserMan.get();
    if (className == QLatin1String("TUserTypeMan"))
        return m_userTypeMan.get();
    return nullptr;
}

TPublishedMethod TBasicDataMan::FindPublishedMethod(QObject *object, const QByteArray &name)
{
    if (!object)
        return {};
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() == name
            && (method.methodType() == QMetaMethod::Method || method.methodType() == QMetaMethod::Slot))
            return {object, name};
    }
    return {};
}

TPublishedMethod TBasicDataMan::GetBasicMethod(int number) const
{
    switch (number) {
    case 1:
        return FindPublishedMethod(Manager(QStringLiteral("TMatMan")), "GetResRecToResNo");
    case 2:
        return FindPublishedMethod(Manager(QStringLiteral("TMatMan")), "SupplementMat");
    case 3:
        return FindPublishedMethod(Manager(QStringLiteral("TFlowControlMan")), "GoNextStep");
    default:
        return {};
    }
}

// ---- windows ---------------------------------------------------------------------------------------------

namespace {

void ShowStayOnTop(QWidget *form)
{
    form->setWindowFlags(form->windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint);
    form->show();
    form->raise();
    form->activateWindow();
}

} // namespace

void TBasicDataMan::ShowSysUserForm()
{
    if (!m_sysUserForm)
        return;
    ApplyFormShownHook(m_sysUserForm.get());
    ShowStayOnTop(m_sysUserForm.get());
}

void TBasicDataMan::ShowRightsForm()
{
    if (!m_rightsForm)
        return;
    ApplyFormShownHook(m_rightsForm.get());
    ShowStayOnTop(m_rightsForm.get());
}

void TBasicDataMan::ShowLogForm()
{
    if (!m_logForm || !m_logMan)
        return;
    m_logForm->SetUser(OperatorName(), Permission());
    ApplyFormShownHook(m_logForm.get());
    ShowStayOnTop(m_logForm.get());
}

bool TBasicDataMan::IsCommandAvailable(const QString &name) const
{
    if (name == QLatin1String("ShowSysUserForm"))
        return m_sysUserMan != nullptr;
    if (name == QLatin1String("ShowRightsForm"))
        return m_userTypeMan != nullptr;
    if (name == QLatin1String("ShowLogForm"))
        return m_logMan != nullptr;
    return name == QLatin1String("AfterLogin");
}
