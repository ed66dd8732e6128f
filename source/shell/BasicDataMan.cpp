/*
 * Owns the managers and windows of the master data and is the hub through which other parts of the
 * program reach them. CreateManagers must come before Login and CreateForms, which both work on
 * the managers it makes. Login sets m_user, the shared state behind the password methods, the log
 * entries and the automatic reconciliation. Module libraries add managers and windows through
 * registered factories; these are kept by id and found through Manager and Form together with the
 * built-in ones. A module that is absent shows up as a null, empty or -1 result, so callers test
 * for it instead of assuming it.
 */
#include "shell/BasicDataMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/LibMan.h"
#include "basedata/organisation/LibManForm.h"
#include "basedata/organisation/PasswordHash.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "basedata/organisation/RightsForm.h"
#include "basedata/organisation/SysUserMan.h"
#include "basedata/organisation/SysUserManForm.h"
#include "basedata/organisation/UserTypeMan.h"
#include "platform/core/BusyCursor.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/WindowPlacement.h"
#include "shell/AppBuilder.h"
#include "shell/LoginForm.h"
#include "shell/Reconciliation.h"
#include "shell/ShellHub.h"
#include "shell/ShellRegistry.h"
#include "shell/SysLog.h"
#include "util/PathUtils.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QMetaMethod>
#include <QSet>
#include <QWidget>

using namespace senvara::platform;
using namespace senvara::util;
using namespace senvara::db;
using namespace senvara::organisation;

namespace senvara::shell {

TBasicDataMan::TBasicDataMan(TAppBuilder &owner, TIntfDbOp *dbOp) : m_owner(owner), m_dbOp(dbOp)
{
    setObjectName(QStringLiteral("BasicDataMan"));
}

// The two lists are emptied from the back, so objects go in the reverse order of their creation
// and one that uses an earlier object still finds it alive.
TBasicDataMan::~TBasicDataMan()
{
    // Forms first, then the managers; the user record belongs to the users table of its manager.
    while (!m_forms.empty())
        m_forms.pop_back();
    m_libForm.reset();
    m_logForm.reset();
    m_rightsForm.reset();
    m_sysUserForm.reset();
    // The built-in managers are still alive during this loop, so a module's manager may use them
    // while it is being destroyed.
    while (!m_managers.empty())
        m_managers.pop_back();
    m_user = nullptr;
    m_userTypeMan.reset();
    m_libMan.reset();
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
    m_libMan = std::make_unique<TLibMan>(this);
    m_libMan->SetDbOp(m_dbOp);
    m_logMan = std::make_unique<TLogMan>();
    m_logMan->SetDbOp(m_dbOp);
    // Done here because Login already writes log entries.
    m_logMan->EnsureTable();
    // The log viewer's rights are known before its window exists (the first administrator gets them).
    m_logRights = std::make_unique<TRightsControlList>();
    // The null is typed as a QObject pointer: the right is entered in the list with no control to
    // guard.
    m_logRights->AddRight(QStringLiteral("162"), QStringLiteral("系统日志"), static_cast<QObject *>(nullptr),
                          QStringLiteral("-1"));
    m_logRights->AddRight(QStringLiteral("162-1"), QStringLiteral("系统日志-清空日志"), static_cast<QObject *>(nullptr),
                          QStringLiteral("0"));
    // The managers of module libraries, in the hub's order.
    for (const TBasicManagerRow &row : BasicManagerRows()) {
        const TBasicManagerFactory factory = RegisteredBasicManager(row.id);
        // Manager also finds the built-in managers, so a factory registered under one of their ids
        // is not called. The same test keeps a second call of this method from creating a module's
        // manager twice.
        if (!factory || !m_dbOp || Manager(row.id))
            continue;
        if (std::unique_ptr<QObject> manager = factory(*this, *m_dbOp)) {
            // A name set by the factory wins; the class name of the row is only the fallback.
            if (manager->objectName().isEmpty())
                manager->setObjectName(QString::fromLatin1(row.className));
            // Stored at once, so a factory that runs later can already find this manager through
            // Manager.
            m_managers.emplace_back(row.id, std::move(manager));
        }
    }
}

// Each built-in window is made only when its manager exists, and it keeps a plain pointer to that
// manager. This is why the destructor removes windows before managers.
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
    if (m_libMan) {
        m_libForm = std::make_unique<TLibManForm>();
        m_libForm->SetLibMan(m_libMan.get());
    }
    if (m_logMan) {
        m_logForm = std::make_unique<TLogForm>();
        m_logForm->SetLogMan(m_logMan.get());
        // Both values are empty when nobody has logged in yet; ShowLogForm sets them again before
        // each showing.
        m_logForm->SetUser(OperatorName(), Permission());
    }
    // The windows of module libraries, in the hub's order, kept hidden until a command shows them.
    for (const TBasicFormRow &row : BasicFormRows()) {
        const TBasicFormFactory factory = RegisteredBasicForm(row.id);
        // Skips ids without a factory and ids that already have a window, built-in ones included,
        // so the method can be called again without doubling windows.
        if (!factory || Form(row.id))
            continue;
        // A factory may return null; the id then stays without a window and counts as absent.
        if (std::unique_ptr<QWidget> form = factory(*this)) {
            if (form->objectName().isEmpty())
                form->setObjectName(QString::fromLatin1(row.className));
            form->hide();
            m_forms.emplace_back(row.id, std::move(form));
        }
    }
}

// ---- login --------------------------------------------------------------------------------------------------

TBasicDataMan::TSysUser *TBasicDataMan::Login()
{
    // Cleared first, so a cancelled or failed login leaves nobody logged in, even if someone was
    // before.
    m_user = nullptr;
    if (!m_sysUserMan)
        return nullptr;
    m_sysUserMan->OpenUsersTable();
    m_sysUserMan->OpenUserTypesTable();

    if (!m_sysUserMan->HasAnyUser()) {
        // A new database: the person starting it sets the administrator's account and password.
        QString account, name, password;
        // Cancelling here creates nothing, so the next start finds the database still without
        // users and asks again.
        if (!AskFirstAdministrator(account, name, password))
            return nullptr;
        TSysUser *admin = m_sysUserMan->CreateFirstAdministrator(account, name, password);
        if (!admin) {
            ErrorBox(QStringLiteral("创建管理员失败！"));
            return nullptr;
        }
        // Must be set before WriteLog, which drops entries while there is no user. The same order
        // is kept in the normal login below.
        m_user = admin;
        // Only notes that the rights are still to be granted; CompleteFirstAdministrator does that
        // and clears the flag.
        m_firstAdministrator = true;
        WriteLog(QString(), QStringLiteral("登陆"), account + QLatin1Char('/') + admin->SysUserName);
        m_sysUserMan->RememberUser(account, QString());
        return m_user;
    }

    QString name, password;
    m_sysUserMan->ReadRememberedUser(name, password);
    // Allows three attempts. After the third wrong password the hint is shown once more and the
    // method returns null; a success ends the loop because m_user is set.
    for (int attempt = 0; attempt < 3 && !m_user; ++attempt) {
        // Discards the remembered password as well as a wrong one from the previous attempt, so
        // the dialog opens with an empty password each time. The name is kept between attempts.
        password.clear();
        // Cancelling ends the login at once, without using up the remaining attempts.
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

// Acts only after a Login that created the administrator. The flag is cleared in any case, so a
// second call does nothing.
void TBasicDataMan::CompleteFirstAdministrator()
{
    if (m_firstAdministrator && m_user && m_sysUserMan)
        m_sysUserMan->GrantEveryRight(m_user);
    m_firstAdministrator = false;
}

// Like Account and Permission below, this gives an empty string when nobody is logged in, so
// callers need no test for a user.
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

// The user record holds the password in its stored form, so the typed text has to go through
// VerifyPassword and cannot be compared directly. False when nobody is logged in.
bool TBasicDataMan::CheckPassword(const QString &password) const
{
    return m_user && VerifyPassword(password, m_user->SysPassWord);
}

// Does not ask for the old password; a caller that wants it confirmed uses CheckPassword first. A
// password made only of blanks is refused.
bool TBasicDataMan::SetPassword(const QString &newPassword)
{
    if (!m_user || !m_sysUserMan || newPassword.trimmed().isEmpty())
        return false;
    if (!m_sysUserMan->ChangePassword(m_user, newPassword))
        return false;
    // Reached only once the new password is stored; the result of this step does not change the
    // answer.
    m_sysUserMan->SyncNetUser(m_user, 2);
    return true;
}

void TBasicDataMan::AfterLogin()
{
    // The stock-warning check of the flow module, the automatic reconciliation, the material cache, the log.
    if (TIntfFlowControl *flow = FlowControl())
        flow->StartStockWarning(m_user);
    // The result is not looked at: -1, as for a user without the right, does not hold up the rest
    // of the start.
    AutoReconcile();
    if (TIntfMaterialSource *materials = MaterialSource())
        materials->EnsureCacheLoaded();
    if (m_user)
        WriteLog(QString(), QStringLiteral("登陆"), m_user->SysUserName);
}

// ---- automatic reconciliation ----------------------------------------------------------------------------

int TBasicDataMan::ReconciliationDay()
{
    // Text that is not a valid day gives the 20th, so the conversion to a number runs only on text
    // that has passed the test.
    const QString text = ReadReconcileDayText();
    return IsValidReconcileDay(text) ? text.trimmed().toInt() : 20;
}

// Finds the latest cut-off date that is not after today. With day 31 and today 15 March, this
// month's date is 31 March and not yet reached, so the previous month counts: min(31, 28) gives 28
// February in a common year. On the cut-off day itself, the current month's date is returned.
QDate TBasicDataMan::ReconciliationCutOff(const QDate &today, int day)
{
    const auto dayIn = [day](int year, int month) {
        const QDate first(year, month, 1);
        // Limiting the day to the month's length keeps the date valid; day 31 in April would
        // otherwise give an invalid QDate.
        return QDate(year, month, qMin(day, first.daysInMonth()));
    };
    const QDate thisMonth = dayIn(today.year(), today.month());
    if (today >= thisMonth)
        return thisMonth;
    // Only year and month are taken from this date, and addMonths turns January into December of
    // the year before.
    const QDate previous = today.addMonths(-1);
    return dayIn(previous.year(), previous.month());
}

// Returns the number of rows flagged, 0 when no table applies, and -1 when the user lacks the
// right, there is no connection or the database work fails. Rows that already carry the flag match
// again, so the count is not the number of newly locked documents, and repeating the run at each
// login does no harm.
int TBasicDataMan::AutoReconcile(const QDate &today)
{
    if (!m_user || !m_dbOp || !IsRightHeld(m_user->Permission, QStringLiteral("CW-04")))
        return -1;
    // The comparison is with the day alone: documents entered up to the midnight that starts the cut-off day are
    // locked, so what the clerks enter during that day stays open (a date kept without a time of day is that
    // midnight: a plan dated the cut-off day is locked with those before it).
    const QDate cutOff = ReconciliationCutOff(today, ReconciliationDay());
    // With the 20th as cut-off, a document stamped 18:00 on the 19th is flagged and one stamped
    // 09:00 on the 20th is not.
    const QVariant upTo = TIntfDbOp::DateTimeParam(QDateTime(cutOff, QTime(0, 0)));
    struct Rule {
        const char *table, *dateColumn;
        int kind; // 0: every kind
    };
    // Each table names the column that holds its date. TBINLIB and TBOUTLIB have one rule each for
    // kinds 1 and 2, so their rows of any other kind are left alone.
    static const Rule rules[] = {
        {"TBBUDGETPLAN", "OPERATORDATE", 0},   {"TBPURCHASEREQUISITION", "EDITDATE", 0},
        {"TBPURCHASEPLAN", "OPERATORDATE", 0}, {"TBPURCHASECONTRACT", "EDITDATE", 0},
        {"TBINLIB", "OPERATDATE", 1},          {"TBINLIB", "OPERATDATE", 2},
        {"TBOUTLIB", "OPERATDATE", 1},         {"TBOUTLIB", "OPERATDATE", 2},
        {"TBALLOCATION", "OPERATDATE", 0},     {"TBDIRECTINOUT", "EDITDATE", 0},
        {"TBCHECK", "BEGINDATE", 0},           {"TBLOSS", "OPERATDATE", 0},
        {"TBMATREG", "OPERATDATE", 0},
    };
    QList<TSqlStatement> updates;
    QStringList tables;
    for (const Rule &rule : rules) {
        const QString table = QString::fromLatin1(rule.table);
        // Document modules that are not part of this database have nothing to lock.
        if (m_dbOp->CanDescribeSchema() && !m_dbOp->TableExists(table))
            continue;
        // An empty list means the columns could not be told, and the table is kept. A known list
        // without the date column drops it, because the UPDATE would fail and undo the whole run.
        const QStringList columns = m_dbOp->TableColumns(table);
        if (!columns.isEmpty() && !columns.contains(QString::fromLatin1(rule.dateColumn)))
            continue;
        tables << table;
        // Table and column names cannot be bound as parameters; they come from the fixed rules
        // above, and only values are bound.
        QString sql =
            QStringLiteral("UPDATE %1 SET DZFLAG=1 WHERE %2<=?").arg(table, QString::fromLatin1(rule.dateColumn));
        QVariantList params{upTo};
        // The parameters follow the order of the question marks: the date first, then the kind.
        if (rule.kind) {
            sql += QStringLiteral(" AND KIND=?");
            params << rule.kind;
        }
        updates << TSqlStatement{sql, params};
    }
    if (updates.isEmpty())
        return 0;
    // The updates set DZFLAG, so the statements for missing columns are gathered here and run
    // ahead of them in the same transaction.
    const QList<TSqlStatement> alters = MissingReconcileColumns(*m_dbOp, tables);
    const TBusyCursor busy;
    int flagged = 0;
    try {
        m_dbOp->BeginTrans();
        if (!alters.isEmpty() && !m_dbOp->ExecBatchSQL(alters))
            throw EDatabaseError(QStringLiteral("对账失败！"));
        // All tables are flagged together or none: a negative row count is turned into an
        // exception, so the failure reaches the rollback below.
        for (const TSqlStatement &st : updates) {
            const int rows = m_dbOp->ExecSQLRows(st.Sql, st.Params);
            if (rows < 0)
                throw EDatabaseError(QStringLiteral("对账失败！"), st.Sql);
            flagged += rows;
        }
        if (!m_dbOp->CommitTrans())
            return -1;
    } catch (const EDatabaseError &) {
        // The failure is not shown to the user; the caller learns of it only through -1.
        m_dbOp->RollbackTrans();
        return -1;
    }
    return flagged;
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

// Hands the request to the application's builder, whereas CollectRightsLists below adds only the
// lists held here.
void TBasicDataMan::CollectRights(QList<TRightsControlList *> &lists)
{
    m_owner.CollectRights(lists);
}

// The pointers added are borrowed: the lists stay with their windows and managers and become
// invalid when this object is destroyed.
void TBasicDataMan::CollectRightsLists(QList<TRightsControlList *> &lists)
{
    // The material library, departments and employees, suppliers, roles, users and depots, then the log viewer.
    const auto owned = [this](TBasicFormId id) -> TRightsControlList * {
        // For an absent window the cast receives null and yields null, so a missing module simply
        // adds nothing.
        auto *owner = dynamic_cast<TIntfRightsOwner *>(Form(id));
        return owner ? owner->RightsList() : nullptr;
    };
    for (TBasicFormId id : {TBasicFormId::MatManForm, TBasicFormId::EmployeeManForm, TBasicFormId::SuppliersManForm}) {
        if (TRightsControlList *list = owned(id))
            lists.append(list);
    }
    if (m_rightsForm)
        lists.append(&m_rightsForm->Rights());
    if (m_sysUserForm)
        lists.append(&m_sysUserForm->Rights());
    if (m_libForm)
        lists.append(&m_libForm->Rights());
    if (m_logRights)
        lists.append(m_logRights.get());
    // Other windows and managers of module libraries that guard controls.
    for (const auto &entry : m_forms) {
        // These three were added at the top in their fixed order; without the skip their lists
        // would appear twice.
        if (entry.first == TBasicFormId::MatManForm || entry.first == TBasicFormId::EmployeeManForm ||
            entry.first == TBasicFormId::SuppliersManForm)
            continue;
        if (auto *owner = dynamic_cast<TIntfRightsOwner *>(entry.second.get()); owner && owner->RightsList())
            lists.append(owner->RightsList());
    }
    for (const auto &entry : m_managers) {
        if (auto *owner = dynamic_cast<TIntfRightsOwner *>(entry.second.get()); owner && owner->RightsList())
            lists.append(owner->RightsList());
    }
}

// Depot requests are answered here from the built-in window and table. For the flow controller,
// the material manager and the material window, a service registered by a module takes precedence
// over the object itself. Everything else goes to the registered function, and an invalid QVariant
// means cancelled or not available.
QVariant TBasicDataMan::GetService(TBasicService number)
{
    using S = TBasicService;
    switch (number) {
    case S::Nothing: return {};
    case S::PickDepotBrowse:
    case S::PickDepot:
    case S::PickDepotMode3:
        // The three services share one window and differ only in its mode: 0 for browsing, 1 for
        // picking and 3 for the third. The depot is wrapped as a QObject pointer, so the receiver
        // must unwrap it as that type and then cast.
        if (TLibInfo *depot = PickDepotRecord(number == S::PickDepotBrowse ? 0 : number == S::PickDepot ? 1 : 3))
            return QVariant::fromValue<QObject *>(depot);
        return {};
    case S::DepotTable:
        // The table is opened on first request; if that fails, the result is empty.
        if (m_libMan && (m_libMan->DepotsTable() || m_libMan->OpenDepotsTable()))
            return QVariant::fromValue<TIoTable *>(m_libMan->DepotsTable());
        return {};
    case S::FlowControl: {
        // The registered flow controller, unless its module registers a service of its own.
        if (!RegisteredBasicService(number))
            if (QObject *flow = Manager(TBasicManagerId::FlowControlMan))
                return QVariant::fromValue<QObject *>(flow);
        break;
    }
    case S::MatMan:
        // With a registered service, or without a manager, control leaves the switch and reaches
        // the common lookup at the end.
        if (!RegisteredBasicService(number))
            if (QObject *materials = Manager(TBasicManagerId::MatMan))
                return QVariant::fromValue<QObject *>(materials);
        break;
    case S::MatManForm:
        if (!RegisteredBasicService(number))
            if (QWidget *form = Form(TBasicFormId::MatManForm)) {
                // The caller receives the window itself, so the hook has to run before it is
                // handed over.
                ApplyFormShownHook(form);
                return QVariant::fromValue<QObject *>(form);
            }
        break;
    default: break;
    }
    if (TBasicServiceFn fn = RegisteredBasicService(number))
        return fn(*this);
    return {};
}

// Searches the managers of module libraries first, then the built-in ones. Null means the module
// is not there; the object stays owned by the hub.
QObject *TBasicDataMan::Manager(TBasicManagerId id) const
{
    for (const auto &entry : m_managers) {
        if (entry.first == id)
            return entry.second.get();
    }
    switch (id) {
    case TBasicManagerId::SysUserMan: return m_sysUserMan.get();
    case TBasicManagerId::UserTypeMan: return m_userTypeMan.get();
    case TBasicManagerId::LibMan: return m_libMan.get();
    default: return nullptr;
    }
}

// The same search as in Manager, for windows. A window that is found may still be hidden.
QWidget *TBasicDataMan::Form(TBasicFormId id) const
{
    for (const auto &entry : m_forms) {
        if (entry.first == id)
            return entry.second.get();
    }
    switch (id) {
    case TBasicFormId::SysUserManForm: return m_sysUserForm.get();
    case TBasicFormId::LibManForm: return m_libForm.get();
    case TBasicFormId::RightsForm: return m_rightsForm.get();
    case TBasicFormId::LogForm: return m_logForm.get();
    default: return nullptr;
    }
}

// Null both when no material manager is registered and when the registered one does not implement
// the interface; FlowControl below behaves the same way.
TIntfMaterialSource *TBasicDataMan::MaterialSource() const
{
    return dynamic_cast<TIntfMaterialSource *>(Manager(TBasicManagerId::MatMan));
}

TIntfFlowControl *TBasicDataMan::FlowControl() const
{
    return dynamic_cast<TIntfFlowControl *>(Manager(TBasicManagerId::FlowControlMan));
}

// Looks a method up by name in Qt's meta-object data, so the hub needs no knowledge of the
// module's class. Inherited methods are included. Parameter types are not compared, so overloads
// of one name are not told apart.
TPublishedMethod TBasicDataMan::FindPublishedMethod(QObject *object, const QByteArray &name)
{
    if (!object)
        return {};
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // Signals share the same index range and are passed over, since a match must be something
        // that can be called to do work.
        if (method.name() == name &&
            (method.methodType() == QMetaMethod::Method || method.methodType() == QMetaMethod::Slot))
            return {object, name};
    }
    return {};
}

// The result is empty when the manager is absent or does not publish the method, so callers must
// test it before invoking.
TPublishedMethod TBasicDataMan::GetBasicMethod(TBasicMethod number) const
{
    switch (number) {
    case TBasicMethod::GetResRecToResNo:
        return FindPublishedMethod(Manager(TBasicManagerId::MatMan), "GetResRecToResNo");
    case TBasicMethod::SupplementMat: return FindPublishedMethod(Manager(TBasicManagerId::MatMan), "SupplementMat");
    case TBasicMethod::GoNextStep: return FindPublishedMethod(Manager(TBasicManagerId::FlowControlMan), "GoNextStep");
    }
    return {};
}

bool TBasicDataMan::PickEmployeeName(QString &name)
{
    QObject *employee = PickEmployee();
    if (!employee)
        return false;
    // Read as a Qt property, which avoids a dependency on the employee class. On a cancelled pick,
    // name keeps its old value.
    name = employee->property("Name").toString();
    return true;
}

QString TBasicDataMan::LookupSupplierName(const QString &supplierId) const
{
    if (supplierId.trimmed().isEmpty())
        return {};
    auto *suppliers = dynamic_cast<TIntfSupplierNames *>(Manager(TBasicManagerId::SuppliersMan));
    return suppliers ? suppliers->GetSupplierName(supplierId) : QString();
}

TUserTypeTable *TBasicDataMan::GetRolesTable()
{
    if (!m_sysUserMan)
        return nullptr;
    // Opened on demand; the result can still be null if opening does not produce a table.
    if (!m_sysUserMan->RolesTable())
        m_sysUserMan->OpenUserTypesTable();
    return m_sysUserMan->RolesTable();
}

void TBasicDataMan::ShowResPictures(const QString &resId)
{
    if (resId.isEmpty())
        return;
    QWidget *viewer = Form(TBasicFormId::ResPictureForm);
    // Only updates a viewer that is already on screen and never opens one, so moving through
    // materials does not bring up a window. A successful cast also proves that viewer is not null.
    if (auto *pictures = dynamic_cast<TIntfResPictureViewer *>(viewer); pictures && viewer->isVisible())
        pictures->ShowResPictures(resId);
}

bool TBasicDataMan::SyncNetUser(TSysUser *user, int kind)
{
    return m_sysUserMan && m_sysUserMan->SyncNetUser(user, kind);
}

// ---- windows ---------------------------------------------------------------------------------------------

namespace {

// The window on top of the others; opened from a modal window, it is usable over that window.
void ShowStayOnTop(QWidget *form)
{
    // Changing the window flags hides a visible window in Qt, so the flags must be set before the
    // window is shown.
    form->setWindowFlags(form->windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint);
    ShowToolWindow(form);
}

} // namespace

// ---- depots ------------------------------------------------------------------------------------------------

QString TBasicDataMan::DepotName(const QString &libNo)
{
    // An unknown number and a missing manager both give an empty name; DepotKeeper below follows
    // the same rule with the Workers field.
    TLibInfo *depot = m_libMan ? m_libMan->FindDepot(libNo) : nullptr;
    return depot ? depot->Name : QString();
}

QString TBasicDataMan::DepotKeeper(const QString &libNo)
{
    TLibInfo *depot = m_libMan ? m_libMan->FindDepot(libNo) : nullptr;
    return depot ? depot->Workers : QString();
}

bool TBasicDataMan::HasEmployeePicker() const
{
    // Asks only whether the service is registered, so no dialog opens just to find out.
    return RegisteredBasicService(TBasicService::PickEmployee) != nullptr;
}

bool TBasicDataMan::PickDepot(QString &libNo, QString &name)
{
    if (!m_libForm)
        return false;
    ApplyFormShownHook(m_libForm.get());
    m_libForm->SetMode(1);
    // Accepting without a picked depot counts as cancelled. The two output values are written only
    // after this test, so the caller's values survive a cancel.
    if (RunModal(*m_libForm) != QDialog::Accepted || !m_libForm->PickedDepot())
        return false;
    libNo = m_libForm->PickedDepot()->LibNo;
    name = m_libForm->PickedDepot()->Name;
    return true;
}

TLibInfo *TBasicDataMan::PickDepotRecord(int mode)
{
    if (!m_libForm)
        return nullptr;
    ApplyFormShownHook(m_libForm.get());
    // One window serves browsing and picking and keeps its last mode, so the mode has to be set
    // before every run.
    m_libForm->SetMode(mode);
    m_libForm->SetPickerPanelVisible(true);
    const bool ok = RunModal(*m_libForm) == QDialog::Accepted;
    // Hidden again after a cancel too, because ShowDepotForm uses the same window and does not
    // reset the panel.
    m_libForm->SetPickerPanelVisible(false);
    return ok ? m_libForm->GetSelectedLibInfo() : nullptr;
}

void TBasicDataMan::ShowDepotForm()
{
    if (!m_libForm)
        return;
    ApplyFormShownHook(m_libForm.get());
    m_libForm->SetMode(0);
    RunModal(*m_libForm);
}

void TBasicDataMan::NewDepot()
{
    if (m_libMan)
        m_libMan->NewDepot(false);
}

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
    // Refreshed at each showing, since the window may have been built before the login or under
    // another user.
    m_logForm->SetUser(OperatorName(), Permission());
    ApplyFormShownHook(m_logForm.get());
    ShowStayOnTop(m_logForm.get());
}

// ---- windows of module libraries --------------------------------------------------------------------------

int TBasicDataMan::ShowForm(TBasicFormId id, TShowMode mode, const QVariant &argument)
{
    // Returns -1 when the window is absent, the dialog's result for a modal run, and 0 otherwise.
    // A rejected dialog also gives 0, so only -1 tells that nothing was there.
    QWidget *form = Form(id);
    if (!form)
        return -1;
    // The argument is passed before the hook and before the window appears, so the window can set
    // itself up first.
    if (auto *window = dynamic_cast<TIntfHubWindow *>(form))
        window->PrepareShow(argument);
    ApplyFormShownHook(form);
    switch (mode) {
    // Prepares the window without showing it; showing is left to the caller.
    case TShowMode::HookOnly: return 0;
    case TShowMode::Modal:
        // Only a QDialog can run modally. Any other widget leaves the switch here and is shown as
        // a modeless tool window.
        if (auto *dialog = qobject_cast<QDialog *>(form))
            return RunModal(*dialog);
        break;
    case TShowMode::StayOnTop: ShowStayOnTop(form); return 0;
    case TShowMode::Modeless: break;
    }
    ShowToolWindow(form);
    return 0;
}

void TBasicDataMan::ShowMatManForm()
{
    ShowForm(TBasicFormId::MatManForm, TShowMode::Modal);
}

void TBasicDataMan::ShowTHMatManForm()
{
    ShowForm(TBasicFormId::THMatManForm, TShowMode::Modal);
}

void TBasicDataMan::ShowEmployeeForm()
{
    ShowForm(TBasicFormId::EmployeeManForm, TShowMode::Modal);
}

void TBasicDataMan::ShowSuppliersForm(int mode)
{
    // Mode 0 opens the window modeless, 1 modal, and any other value only prepares it. The number
    // itself also goes to the window as its argument.
    ShowForm(TBasicFormId::SuppliersManForm,
             mode == 0   ? TShowMode::Modeless
             : mode == 1 ? TShowMode::Modal
                         : TShowMode::HookOnly,
             mode);
}

void TBasicDataMan::ShowSupplierById(const QString &supplierId)
{
    // Here the argument is the supplier's id as text, where ShowSuppliersForm passes a number. A
    // blank id opens nothing.
    if (!supplierId.trimmed().isEmpty())
        ShowForm(TBasicFormId::SuppliersManForm, TShowMode::Modal, supplierId);
}

void TBasicDataMan::ShowResPictureForm()
{
    ShowForm(TBasicFormId::ResPictureForm, TShowMode::StayOnTop);
}

void TBasicDataMan::ShowBuyerForm()
{
    // 买家管理, registered by the organisation module (the sale's buyer picker opens it too).
    ShowForm(TBasicFormId::BuyerForm, TShowMode::Modal);
}

void TBasicDataMan::ShowMsgFlowForm()
{
    if (TIntfFlowControl *flow = FlowControl())
        flow->ShowMsgFlowForm();
}

void TBasicDataMan::ShowAuditRuleForm()
{
    if (TIntfFlowControl *flow = FlowControl())
        flow->ShowAuditRuleForm();
}

// Tells whether a command has something behind it, not whether the user may run it. Module windows
// are tested through Form, the flow commands through the flow controller and the built-in ones
// through their managers. An unknown name gives false.
bool TBasicDataMan::IsCommandAvailable(const QString &name) const
{
    static const QHash<QString, TBasicFormId> windows = {
        {QStringLiteral("ShowMatManForm"), TBasicFormId::MatManForm},
        {QStringLiteral("ShowTHMatManForm"), TBasicFormId::THMatManForm},
        {QStringLiteral("ShowEmployeeForm"), TBasicFormId::EmployeeManForm},
        {QStringLiteral("ShowSuppliersForm"), TBasicFormId::SuppliersManForm},
        {QStringLiteral("ShowResPictureForm"), TBasicFormId::ResPictureForm},
        {QStringLiteral("ShowBuyerForm"), TBasicFormId::BuyerForm},
    };
    if (const auto it = windows.constFind(name); it != windows.constEnd())
        return Form(it.value()) != nullptr;
    if (name == QLatin1String("ShowMsgFlowForm") || name == QLatin1String("ShowAuditRuleForm"))
        return FlowControl() != nullptr;
    // The manager is tested, not the window, so the command counts as available even before
    // CreateForms has run.
    if (name == QLatin1String("ShowSysUserForm"))
        return m_sysUserMan != nullptr;
    if (name == QLatin1String("ShowRightsForm"))
        return m_userTypeMan != nullptr;
    if (name == QLatin1String("ShowLogForm"))
        return m_logMan != nullptr;
    if (name == QLatin1String("ShowDepotForm") || name == QLatin1String("NewDepot"))
        return m_libMan != nullptr;
    return name == QLatin1String("AfterLogin");
}

bool TBasicDataMan::PickProject(QString &proNo, QString &name)
{
    // Projects belong to the document services, so the request goes through the owner and not
    // through GetService. A null object, as after a cancelled pick, leaves proNo and name
    // unchanged.
    auto *project =
        ServiceObject<organisation::TProjectInfo>(Owner().GetDocumentService(TDocumentService::PickProject));
    if (!project)
        return false;
    proNo = project->ProNo;
    name = project->Name;
    return true;
}

} // namespace senvara::shell
