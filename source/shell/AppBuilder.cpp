/*
 * Builds the running program and then acts as its switchboard. Initialize is the way in: it
 * connects to the database, creates the components, the master-data manager and the hubs, logs the
 * user in, lets the hubs ensure their tables and finally has the forms made. After that, menu
 * commands, module titles, print requests and messages arrive here and are passed to the part that
 * answers them. The hubs share one tab host, made on demand by GetDocForm, whose tab events come
 * back here and go out to the hubs by title.
 */
#include "shell/AppBuilder.h"

#include "DB/Engine/InstAdoOp.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "shell/AppOption.h"
#include "shell/BasicDataMan.h"
#include "shell/DecimalPlaces.h"
#include "shell/DocForm.h"
#include "shell/DocumentMan.h"
#include "shell/Maintenance.h"
#include "shell/ShellForms.h"
#include "shell/ShellRegistry.h"
#include "shell/ShortCuts.h"
#include "shell/UpgradeScript.h"
#include "toolkit/ExportColumns.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridSetup.h"
#include "toolkit/SearchFilter.h"
#include "util/PathUtils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QMetaMethod>
#include <QTabWidget>

using namespace senvara::platform;
using namespace senvara::util;
using namespace senvara::db;
using namespace senvara::toolkit;
using namespace senvara::organisation;

namespace senvara::shell {

using senvara::organisation::IsRightHeld;
using senvara::organisation::TRightsControlList;

// Only the maintenance commands and the builder's own rights list exist from the start. Whatever
// needs a database waits for CreateServices, so the other methods have to cope with null members
// until then.
TAppBuilder::TAppBuilder(QObject *parent)
    : QObject(parent), m_maintenance(std::make_unique<TMaintenanceCommands>(*this)),
      m_rights(std::make_unique<TRightsControlList>())
{}

void TAppBuilder::TerminateApplication()
{
    // Set before the callback is looked at, so the request is remembered even when no callback is
    // installed.
    m_terminateRequested = true;
    if (m_terminate)
        m_terminate();
}

TAppBuilder::~TAppBuilder()
{
    // The cloud manager, the hubs (they undock their forms), the report data form, the master-data hub that owns
    // the user, the other components, the tab host, the own rights and last the database operation.
    FreeComponent(TBuilderComponent::CloudMan);
    m_hubs.clear();
    // A plain pointer to an object that m_hubs owned, so it must not outlive the clearing above.
    m_workspace = nullptr;
    FreeComponent(TBuilderComponent::ReportData);
    m_user = nullptr;
    m_basic.reset();
    // Taking them from the back frees the components in the reverse order of their creation.
    while (!m_components.empty())
        m_components.pop_back();
    // m_hubs is empty by now, so a tab event raised while the host goes down finds no hub to call
    // in TabClosed or TabChanged.
    if (m_docForm)
        delete m_docForm.data();
    m_options.reset();
    m_rights.reset();
    // The grid popup is shared by the whole process and was given this database operation in
    // CreateForms. It has to let go before the operation is destroyed; the comparison keeps an
    // operation that somebody else set.
    if (TdxTreeListEx::Instance()->DatabaseOp() == m_dbOp.get())
        TdxTreeListEx::Instance()->SetDatabaseOp(nullptr);
    if (m_dbOp) {
        // An exception leaving a destructor would end the program, so a failed disconnect is
        // swallowed.
        try {
            m_dbOp->Disconnect();
        } catch (...) {}
    }
    m_dbOp.reset();
}

// Stops at the first failure of connection or login and leaves what was already built to the
// destructor. The tables come before the forms, so a form that reads its hub's tables while being
// created finds them ensured.
bool TAppBuilder::Initialize()
{
    if (!CreateServices())
        return false;
    if (!Login())
        return false;
    EnsureModuleTables();
    CreateForms();
    return true;
}

void TAppBuilder::EnsureModuleTables()
{
    if (!m_dbOp || !m_dbOp->IsConnected())
        return;
    // Lives until the end of the method, so the EnsureTables calls of all hubs run within one
    // schema change.
    db::TIntfDbOp::TSchemaChange change(*m_dbOp);
    for (auto &hub : m_hubs)
        hub->EnsureTables();
}

// The order matters: the managers and hubs take the connected m_dbOp, and Login later needs
// m_basic and the hubs to be there. Only a failed connection makes this return false.
bool TAppBuilder::CreateServices()
{
    if (!Connect())
        return false;
    // Runs before any manager exists, so they start on the upgraded database. The result is not
    // used: after a failed script the user has seen the message and the start goes on.
    RunUpgradeScript();
    CreateComponents(true);
    m_basic = std::make_unique<TBasicDataMan>(*this, m_dbOp.get());
    m_basic->CreateManagers();
    auto workspace = std::make_unique<TDocumentMan>(*this, m_dbOp.get());
    // Hub() finds a hub by its object name, so this text is the workspace's lookup key, as
    // entry.name is for the registered hubs.
    workspace->setObjectName(QStringLiteral("DocumentMan"));
    workspace->CreateManagers();
    // Taken before the move below; moving the unique_ptr hands over ownership but leaves the
    // object at the same address, so the pointer stays good. The workspace is also the first entry
    // in m_hubs, so loops over the hubs reach it first.
    m_workspace = workspace.get();
    m_hubs.push_back(std::move(workspace));
    for (const TShellHubEntry &entry : RegisteredShellHubs()) {
        if (!entry.factory)
            continue;
        // A factory may return null to stay out; no empty entry gets into m_hubs, which is why the
        // loops elsewhere use each hub without a check.
        if (std::unique_ptr<TShellHub> hub = entry.factory(*this, *m_dbOp)) {
            hub->setObjectName(entry.name);
            m_hubs.push_back(std::move(hub));
        }
    }
    CreateComponents(false);
    m_options = std::make_unique<TAppOption>();
    // A hook set before this point could not reach the manager and the hubs, which did not exist
    // yet, so it is handed out again.
    if (m_formShown)
        SetFormShownHook(m_formShown);
    return true;
}

// Called twice by CreateServices, once on each side of the hubs. A component without a factory, or
// whose factory returns null, is simply absent, and Component() answers null for it.
void TAppBuilder::CreateComponents(bool beforeHubs)
{
    // The cloud manager comes before the master-data hub, the others after the hubs, in their order.
    static const TBuilderComponent order[] = {TBuilderComponent::CloudMan,   TBuilderComponent::SmsMan,
                                              TBuilderComponent::NewsHolder, TBuilderComponent::ShortCuts,
                                              TBuilderComponent::Middleware, TBuilderComponent::DataExchange,
                                              TBuilderComponent::ReportData};
    for (TBuilderComponent id : order) {
        // With beforeHubs true only CloudMan passes: for SmsMan the comparison gives false, which
        // differs from true, so it is skipped. With false it is the other way round. A component
        // that already exists is never made twice.
        if ((id == TBuilderComponent::CloudMan) != beforeHubs || Component(id))
            continue;
        TBuilderComponentFactory factory = RegisteredBuilderComponent(id);
        if (!factory && id == TBuilderComponent::ShortCuts) {
            // The shell's own shortcut keys, unless a module brings others; keys reach the form under the mouse.
            factory = [](TAppBuilder &, TIntfDbOp &) -> std::unique_ptr<QObject> {
                InstallShortCutKeyFilter();
                return std::make_unique<TShortCutsMan>();
            };
        }
        if (!factory || !m_dbOp)
            continue;
        if (std::unique_ptr<QObject> component = factory(*this, *m_dbOp))
            m_components.emplace_back(id, std::move(component));
    }
}

// Does nothing when the component is absent. Each id occurs at most once, because CreateComponents
// skips those present, so the loop can return right after the erase, which invalidates the
// iterator.
void TAppBuilder::FreeComponent(TBuilderComponent id)
{
    for (auto it = m_components.begin(); it != m_components.end(); ++it) {
        if (it->first == id) {
            m_components.erase(it);
            return;
        }
    }
}

QObject *TAppBuilder::Component(TBuilderComponent id) const
{
    for (const auto &entry : m_components) {
        if (entry.first == id)
            return entry.second.get();
    }
    return nullptr;
}

// Null both when there is no such component and when the one registered does not implement the
// interface, so callers need a single check. SmsQueue and ShortCuts work the same way.
TIntfReportPrinter *TAppBuilder::ReportPrinter() const
{
    return dynamic_cast<TIntfReportPrinter *>(Component(TBuilderComponent::ReportData));
}

TIntfSmsQueue *TAppBuilder::SmsQueue() const
{
    return dynamic_cast<TIntfSmsQueue *>(Component(TBuilderComponent::SmsMan));
}

TIntfShortCuts *TAppBuilder::ShortCuts() const
{
    return dynamic_cast<TIntfShortCuts *>(Component(TBuilderComponent::ShortCuts));
}

// Finds the first hub that implements the finance interface. The tab and module loops go by
// IsFinanceHub() instead, so a finance hub has to satisfy both to be reached everywhere.
TIntfFinanceHub *TAppBuilder::FinanceHub() const
{
    for (const auto &hub : m_hubs) {
        if (auto *finance = dynamic_cast<TIntfFinanceHub *>(hub.get()))
            return finance;
    }
    return nullptr;
}

TIntfFlowControl *TAppBuilder::FlowControl() const
{
    return m_basic ? m_basic->FlowControl() : nullptr;
}

// Uses the installed factory for the database operation, or TInstAdoOp without one. After a
// failure m_dbOp may still hold an unconnected operation, so a non-null m_dbOp alone does not mean
// there is a connection.
bool TAppBuilder::Connect()
{
    bool ok = false;
    try {
        m_dbOp = m_dbOpFactory ? m_dbOpFactory(this) : std::make_unique<TInstAdoOp>(this);
        // Three conditions in turn: the factory gave an operation, Connect reported success, and
        // the connection really is open.
        ok = m_dbOp && m_dbOp->Connect() && m_dbOp->IsConnected();
    } catch (...) {
        // An unreadable stored string or a refused connection: the same answer as a failed connection.
        ok = false;
    }
    if (!ok) {
        HintBox(QStringLiteral("连接数据库失败!"));
        return false;
    }
    return true;
}

// Having no script in the Conf folder is the normal case and counts as success.
bool TAppBuilder::RunUpgradeScript()
{
    const QString path = FindUpgradeScript(ExpandPath(QStringLiteral("$APPDIR\\Conf")));
    if (path.isEmpty())
        return true;
    QString error;
    if (!RunUpgradeScriptFile(*m_dbOp, path, &error)) {
        HintBox(QStringLiteral("数据库升级失败!"));
        return false;
    }
    return true;
}

// Returns false when the manager gives no user. The user is handed to the hubs here, so they must
// already exist, and CreateForms comes later so that the forms are made with the user known.
bool TAppBuilder::Login()
{
    if (!m_basic)
        return false;
    TSysUser *user = m_basic->Login();
    if (!user)
        return false;
    m_user = user;
    for (auto &hub : m_hubs)
        hub->SetUser(user);
    return true;
}

void TAppBuilder::CreateForms()
{
    if (m_basic)
        m_basic->CreateForms();
    for (auto &hub : m_hubs)
        hub->CreateForms();
    if (m_basic)
        m_basic->CompleteFirstAdministrator();
    // The grid popup shared by every grid works on the program's database and offers the export to Excel and
    // the material search.
    TdxTreeListEx::Instance()->SetDatabaseOp(m_dbOp.get());
    RegisterExcelExport();
    // the columns each user chose to export are his own
    const QString account = m_basic ? m_basic->Account().trimmed() : QString();
    // The lambda holds its own copy of the account, so it does not depend on the builder's
    // lifetime. The copy is made once: the columns follow the account that was logged in when the
    // forms were created.
    SetExportColumnsUser([account] { return account; });
    InstallFindMaterialAction();
    // The grids read their decimal places from the settings file.
    InstallDecimalProvider();
}

QString TAppBuilder::OperatorName() const
{
    return m_basic ? m_basic->OperatorName() : QString();
}

QString TAppBuilder::Permission() const
{
    return m_basic ? m_basic->Permission() : QString();
}

bool TAppBuilder::HoldsRight(const QString &code) const
{
    return IsRightHeld(Permission(), code);
}

// Compares the whole name, case included; with two hubs of the same name the first one created
// wins.
TShellHub *TAppBuilder::Hub(const QString &name) const
{
    for (const auto &hub : m_hubs) {
        if (hub->objectName() == name)
            return hub.get();
    }
    return nullptr;
}

// The workspace comes first, then the registered hubs in the order of their registration. The
// pointers stay owned by the builder and must not be deleted or kept beyond it.
QList<TShellHub *> TAppBuilder::Hubs() const
{
    QList<TShellHub *> hubs;
    for (const auto &hub : m_hubs)
        hubs << hub.get();
    return hubs;
}

// ---- tab host ------------------------------------------------------------------------------------------------

TDocForm *TAppBuilder::GetDocForm()
{
    // True on first use and again after TabClosed or OpenModule dropped the host, so callers
    // should ask for the host each time rather than keep the pointer.
    if (!m_docForm) {
        auto *host = new TDocForm(m_clientPanel);
        if (m_clientPanel && m_clientPanel->layout())
            m_clientPanel->layout()->addWidget(host);
        host->show();
        m_docForm = host;
    }
    // The four callbacks are set on every call, for an existing host too. They capture this, which
    // holds because the destructor deletes the host before the builder is gone.
    m_docForm->SetOnTabClosed([this](QWidget *form, const QString &title) { TabClosed(form, title); });
    m_docForm->SetOnPageChange([this](QTabWidget *pages) { TabChanged(pages); });
    m_docForm->SetOnPageChanging([this](const QString &leaving, int index) { return TabChanging(leaving, index); });
    m_docForm->SetCloseQuery([this] { return TabHostCloseQuery(); });
    return m_docForm;
}

QWidget *TAppBuilder::GetTabSheet(const QString &title)
{
    return GetDocForm()->GetPage(title);
}

// No host means nothing stands in the way, so the answer is true; otherwise the host's own answer
// is passed on. CloseTabHostNow reports no answer.
bool TAppBuilder::CloseTabHost()
{
    if (!m_docForm)
        return true;
    return m_docForm->CloseAll();
}

void TAppBuilder::CloseTabHostNow()
{
    if (m_docForm)
        m_docForm->CloseWhole();
}

void TAppBuilder::TabClosed(QWidget *form, const QString &title)
{
    // The workspace first, then the finance hub.
    for (bool finance : {false, true}) {
        for (auto &hub : m_hubs) {
            if (hub->IsFinanceHub() == finance)
                hub->CloseModuleByTitle(title);
        }
    }
    // An empty title stands for the host itself rather than one tab. Forgetting it here makes the
    // next GetDocForm build a new one.
    if (title.isEmpty())
        m_docForm.clear();
}

// The title comes from the host, not from pages. Each hub is told, the finance hubs last, and has
// to ignore a title that is not its own.
void TAppBuilder::TabChanged(QTabWidget *pages)
{
    if (!m_docForm)
        return;
    const QString title = m_docForm->GetActiveTitle();
    for (bool finance : {false, true}) {
        for (auto &hub : m_hubs) {
            if (hub->IsFinanceHub() == finance)
                hub->ReloadModuleByTitle(title);
        }
    }
}

bool TAppBuilder::TabChanging(const QString &leavingTitle, int newIndex)
{
    // The workspace decides: a module that is editing may refuse to be left.
    return !m_workspace || m_workspace->AllowTabChange(leavingTitle, newIndex);
}

bool TAppBuilder::TabHostCloseQuery()
{
    if (!m_docForm || m_docForm->PageCount() == 0)
        return true;
    // The workspace alone answers the close question of the active tab.
    return !m_workspace || m_workspace->CanCloseModule(m_docForm->GetActiveTitle());
}

// ---- modules and commands -------------------------------------------------------------------------------------

bool TAppBuilder::ModuleAvailable(const QString &title, bool finance) const
{
    for (const auto &hub : m_hubs) {
        if (hub->IsFinanceHub() == finance && hub->HasModule(title))
            return true;
    }
    return false;
}

// The first hub of the asked kind that has the module decides: if it refuses, false is returned
// and no other hub is tried.
bool TAppBuilder::OpenModule(const QString &title, bool finance)
{
    for (auto &hub : m_hubs) {
        if (hub->IsFinanceHub() == finance && hub->HasModule(title)) {
            // Fetched only once a hub with the module is found, so an unknown title never leaves
            // an empty host behind.
            TDocForm *host = GetDocForm();
            const bool opened = hub->OpenModule(title, *host);
            // A host that got no page (the module refused) goes again.
            if (m_docForm && m_docForm->PageCount() == 0) {
                // Opening may have closed or replaced the host, so the member is tested again
                // instead of the local pointer. With another tab still open PageCount is at least
                // 1 and the host stays.
                delete m_docForm.data();
                m_docForm.clear();
            }
            return opened;
        }
    }
    return false;
}

namespace {

// Looks the name up as a method without parameters: "ShowHelp" becomes "ShowHelp()". Only methods
// known to Qt's meta-object system are found, and one that takes parameters does not match; the
// result is then -1.
int FindCommandMethod(const QObject *object, const QString &name)
{
    const QByteArray signature = QMetaObject::normalizedSignature((name + QStringLiteral("()")).toLatin1());
    return object->metaObject()->indexOfMethod(signature.constData());
}

// An object that has no IsCommandAvailable allows all its commands. For one that has it, the
// answer starts as false, so a call that could not be made counts as a refusal.
bool ObjectAllows(QObject *object, const QString &name)
{
    if (object->metaObject()->indexOfMethod("IsCommandAvailable(QString)") < 0)
        return true;
    bool available = false;
    QMetaObject::invokeMethod(object, "IsCommandAvailable", Qt::DirectConnection, Q_RETURN_ARG(bool, available),
                              Q_ARG(QString, name));
    return available;
}

} // namespace

// Asks the builder, the maintenance commands, the master-data manager and then the hubs; the first
// that has the method and allows it wins. An object that has the method but refuses it does not
// end the search, so a later one can still take the command.
QObject *TAppBuilder::CommandTarget(const QString &name) const
{
    QList<QObject *> objects;
    objects << const_cast<TAppBuilder *>(this);
    if (m_maintenance && m_dbOp)
        objects << m_maintenance.get();
    if (m_basic)
        objects << m_basic.get();
    for (const auto &hub : m_hubs)
        objects << hub.get();
    for (QObject *object : objects) {
        if (FindCommandMethod(object, name) >= 0 && ObjectAllows(object, name))
            return object;
    }
    return nullptr;
}

bool TAppBuilder::CommandAvailable(const QString &name) const
{
    if (CommandTarget(name))
        return true;
    // A command a module library registered.
    const TShellCommand command = RegisteredShellCommand(name);
    // A registered command without an availability test counts as available; one without a run
    // function does not exist.
    return command.run && (!command.available || command.available(*this));
}

// Availability is checked again here, so a command that was refused since the menu was drawn does
// not run. The direct call returns when the command is done; true means that it was called, not
// that it achieved anything.
bool TAppBuilder::RunCommand(const QString &name)
{
    if (QObject *target = CommandTarget(name))
        return QMetaObject::invokeMethod(target, name.toLatin1().constData(), Qt::DirectConnection);
    const TShellCommand command = RegisteredShellCommand(name);
    if (!command.run || (command.available && !command.available(*this)))
        return false;
    command.run(*this);
    return true;
}

bool TAppBuilder::SubmenuAvailable(const QString &name) const
{
    return name == QLatin1String("ExternalReports") && ReportPrinter();
}

void TAppBuilder::FillSubmenu(const QString &name, QMenu *menu)
{
    if (name == QLatin1String("ExternalReports"))
        if (TIntfReportPrinter *printer = ReportPrinter())
            printer->LoadExternalReports(menu);
}

// A name not listed here is refused. Where ObjectAllows consults this method, a new command of the
// builder therefore needs an entry here as well as the method itself.
bool TAppBuilder::IsCommandAvailable(const QString &name) const
{
    if (name == QLatin1String("ChangePassword"))
        return m_basic && m_basic->CanChangePassword();
    if (name == QLatin1String("ShowAppOptions"))
        return m_options != nullptr;
    // The dialog works on the shell's own TShortCutsMan. A module's replacement of another type
    // can still serve FindShortCutAction, but the command is then not offered.
    if (name == QLatin1String("ShowShortCuts"))
        return dynamic_cast<TShortCutsMan *>(Component(TBuilderComponent::ShortCuts)) != nullptr;
    return name == QLatin1String("ShowAboutBox") || name == QLatin1String("ShowDecimalPlaces") ||
           name == QLatin1String("ShowHelp");
}

// ---- forwarding -----------------------------------------------------------------------------------------------

QVariant TAppBuilder::GetBasicService(TBasicService number) const
{
    // Before CreateServices has run the result is an invalid QVariant. The other forwarding
    // methods do likewise: an empty result, null, false or no action when their target is absent.
    return m_basic ? m_basic->GetService(number) : QVariant();
}

TPublishedMethod TAppBuilder::GetBasicMethod(TBasicMethod number) const
{
    return m_basic ? m_basic->GetBasicMethod(number) : TPublishedMethod();
}

QVariant TAppBuilder::GetDocumentService(TDocumentService number) const
{
    return m_workspace ? m_workspace->GetService(number) : QVariant();
}

TPublishedMethod TAppBuilder::GetDocumentMethod(TDocumentMethod number) const
{
    return m_workspace ? m_workspace->GetDocumentMethod(number) : TPublishedMethod();
}

QObject *TAppBuilder::GetFinanceManager(TFinanceManagerKind kind) const
{
    TIntfFinanceHub *finance = FinanceHub();
    return finance ? finance->GetManager(kind) : nullptr;
}

TPublishedMethod TAppBuilder::GetPayRecMethod(TPayRecMethod method) const
{
    TIntfFinanceHub *finance = FinanceHub();
    return finance ? finance->GetPayRecMethod(method) : TPublishedMethod();
}

// False covers both a missing report component and a printer that declined, so the caller cannot
// tell the two apart.
bool TAppBuilder::PrintDocument(TDataReport kind, const TSqlFilter &condition, const QStringList &withheldCaptions)
{
    TIntfReportPrinter *printer = ReportPrinter();
    return printer && printer->PrintDocument(kind, condition, withheldCaptions);
}

bool TAppBuilder::RunReport(int code, const QString &variables, bool flag, platform::TdxTreeList *grid)
{
    TIntfReportPrinter *printer = ReportPrinter();
    return printer && printer->RunReportByCode(code, variables, flag, grid);
}

bool TAppBuilder::RunBatchReport(int code, const QString &definition, bool flag, platform::TdxTreeList *grid,
                                 const TBatchPrint &batch)
{
    TIntfReportPrinter *printer = ReportPrinter();
    return printer && batch && printer->RunBatchReport(code, definition, flag, grid, batch);
}

void TAppBuilder::OpenDocument(TOpenRequester requester, int kind, const QString &proNo, const QString &recordId,
                               const QString &docNo)
{
    if (m_workspace)
        m_workspace->OpenDocument(requester, kind, proNo, recordId, docNo);
}

// The record is passed on by reference, so whatever the workspace writes into it reaches the
// caller.
bool TAppBuilder::SubmitForAudit(TRecAuditRec &rec)
{
    return m_workspace && m_workspace->SubmitForAudit(rec);
}

void TAppBuilder::ShowLaborCostsList(const std::function<void(QObject *, QObject *)> &pick, QObject *payManager)
{
    if (m_workspace)
        m_workspace->ShowLaborCostsList(pick, payManager);
}

void TAppBuilder::ShowOtherFeePicker(const std::function<void(QObject *, QObject *)> &pick, QObject *payManager)
{
    if (m_workspace)
        m_workspace->ShowOtherFeePicker(pick, payManager);
}

bool TAppBuilder::SelectInvoice(QString &invoiceNo)
{
    TIntfFinanceHub *finance = FinanceHub();
    return finance && finance->SelectInvoice(invoiceNo);
}

bool TAppBuilder::AddProofRecord(TProofRecord record)
{
    TIntfFinanceHub *finance = FinanceHub();
    return finance && finance->EditProofRecord(record);
}

bool TAppBuilder::SendSMS(TSMSMsgRec message)
{
    TIntfSmsQueue *sms = SmsQueue();
    return sms && sms->QueueSMS(message);
}

QString TAppBuilder::FindShortCutAction(const QString &moduleCaption, const QString &keyText) const
{
    TIntfShortCuts *shortCuts = ShortCuts();
    return shortCuts ? shortCuts->FindShortCutAction(moduleCaption, keyText) : QString();
}

// Goes to every hub flagged as finance, unlike the calls through FinanceHub(), which reach only
// the first that implements the interface.
void TAppBuilder::OpenDefaultFinanceTabs(const QString &rights)
{
    for (auto &hub : m_hubs) {
        if (hub->IsFinanceHub())
            hub->OpenDefaultTabs(rights);
    }
}

void TAppBuilder::LocateFinanceDocument(int kind, const QString &recordId, const QString &docNo)
{
    for (auto &hub : m_hubs) {
        if (hub->IsFinanceHub())
            hub->LocateDocument(kind, recordId, docNo);
    }
}

void TAppBuilder::GetDecimalPlaces(bool showDialog, const QString &kind, TDecimalRec &rec)
{
    // Throws EAbort when the lookup fails or gives no name, so code after the call can rely on a
    // filled rec.Name. The shell:: prefix is needed: the plain name would find this member instead
    // of the free function.
    if (!shell::GetDecimalPlaces(showDialog, kind, rec) || rec.Name.isEmpty())
        throw EAbort{};
}

void TAppBuilder::WriteLog(const QString &docNo, const QString &opType, const QString &content)
{
    if (m_basic)
        m_basic->WriteLog(docNo, opType, content);
}

// Nothing is deleted here; the result says whether the deletion may go on. Any open tab refuses it
// at once, otherwise the workspace is asked, and without a workspace the answer is yes.
bool TAppBuilder::DeleteProjectData(const QString &value, const QString &proNo)
{
    if (m_docForm && m_docForm->PageCount() > 0) {
        HintBox(QStringLiteral("请先关闭所有的窗口，再到项目信息窗口使用本功能！"));
        return false;
    }
    return !m_workspace || m_workspace->ConsentToDeleteProject(value, proNo);
}

// Can be called at any time: the parts that exist get the hook now, and CreateServices passes the
// stored one to those created later. From the move on only m_formShown may be used, since hook has
// been emptied into it.
void TAppBuilder::SetFormShownHook(TFormShownHook hook)
{
    m_formShown = std::move(hook);
    if (m_basic)
        m_basic->SetFormShownHook(m_formShown);
    for (auto &hub : m_hubs)
        hub->SetFormShownHook(m_formShown);
}

void TAppBuilder::ApplyFormShownHook(QWidget *form) const
{
    if (m_formShown && form)
        m_formShown(form);
}

void TAppBuilder::NotifyProjectState(int open)
{
    if (m_projectState)
        m_projectState(open);
}

void TAppBuilder::SetProjectTitle(const QString &projectName)
{
    // without a project the title names the program alone
    const QString title = projectName.isEmpty()
                              ? ApplicationTitle()
                              : ApplicationTitle() + QLatin1Char('[') + projectName + QLatin1Char(']');
    // On some platforms Qt appends the application's display name to window titles. With it empty,
    // the window shows just the title composed above, such as the program title followed by
    // [project].
    QApplication::setApplicationDisplayName(QString());
    if (m_clientPanel && m_clientPanel->window())
        m_clientPanel->window()->setWindowTitle(title);
}

// The order of the lists is fixed: the callback's, the hubs outside finance, the finance hubs, the
// master-data manager and last the builder's own. The caller's list is only appended to, never
// cleared.
void TAppBuilder::CollectRights(QList<TRightsControlList *> &lists)
{
    if (m_rightsListCallback)
        m_rightsListCallback(lists);
    for (auto &hub : m_hubs) {
        if (!hub->IsFinanceHub())
            hub->CollectRights(lists);
    }
    for (auto &hub : m_hubs) {
        if (hub->IsFinanceHub())
            hub->CollectRights(lists);
    }
    if (m_basic)
        m_basic->CollectRightsLists(lists);
    // Filled on the first call only; without the check each further call would add the same rows
    // again.
    if (m_rights->Count() == 0) {
        static const char *const rows[][2] = {
            {"SJCL", "数据处理"},
            {"CK-01", "出库-全部审核"},
            {"CK-02", "出库-全部反审核"},
            {"CS-01", "库存-重算库存"},
            {"ZJZC-01", "直进直出-重写批次"},
            {"ZJZC-02", "直进直出-重新同步数据"},
            {"CW-01", "财务-重算"},
            {"CW-02", "财务-调整"},
            {"1692", "快速导入数据"},
            {"CW-03", "开启对账"},
            {"CW-04", "自动对账"},
            {"SJCL-1", "显示批次编号"},
            {"1693", "供应商数据处理"},
            {"1694", "财务数据处理"},
            {"1695", "免选工程查询"},
            {"1696", "单据审核中修改"},
            {"1697", "统计报表设置"},
            {"1698", "执行SQL"},
        };
        // The first row alone gets "-1" as its last argument and the others an empty text, so SJCL
        // has to stay at the top of the table.
        bool first = true;
        for (const auto &row : rows) {
            m_rights->AddRight(QString::fromUtf8(row[0]), QString::fromUtf8(row[1]), static_cast<QObject *>(nullptr),
                               first ? QStringLiteral("-1") : QString());
            first = false;
        }
    }
    // Hands out a plain pointer that is valid only as long as the builder lives.
    lists.append(m_rights.get());
}

// ---- commands of the builder ------------------------------------------------------------------------------------

void TAppBuilder::ChangePassword()
{
    if (!m_basic || !m_user)
        return;
    QString newPassword;
    // The dialog checks the current password through the callback and returns the new one in
    // newPassword. When it returns false nothing is changed and no message follows.
    if (!ChangePasswordDialog([this](const QString &current) { return m_basic->CheckPassword(current); }, newPassword))
        return;
    if (!m_basic->SetPassword(newPassword)) {
        ErrorBox(QStringLiteral("修改密码失败！"));
        return;
    }
    const QString account = m_basic->Account();
    // Written only after SetPassword succeeded, so a failed change leaves no entry. The document
    // number is blank because the entry belongs to no document, and the text names the account,
    // not the password.
    WriteLog(QString(), account, account + QStringLiteral("修改密码！"));
    HintBox(QStringLiteral("修改密码成功！"));
}

void TAppBuilder::ShowAppOptions()
{
    if (m_options)
        shell::ShowAppOptions(*m_options);
}

void TAppBuilder::ShowDecimalPlaces()
{
    ShowDocumentTypeDecimalPlaces();
}

void TAppBuilder::ShowShortCuts()
{
    if (auto *shortCuts = dynamic_cast<TShortCutsMan *>(Component(TBuilderComponent::ShortCuts)))
        ShowShortCutsDialog(*shortCuts);
}

void TAppBuilder::ShowAboutBox()
{
    // Without the shell:: prefix this member would call itself without end.
    shell::ShowAboutBox();
}

void TAppBuilder::ShowHelp()
{
    // The manual is opened when it is installed beside the program; without it the user is told where it belongs
    // rather than left with a button that does nothing.
    const QString file = ExpandPath(QStringLiteral("$APPDIR\\材料管理软件操作手册.doc"));
    if (QFileInfo::exists(file))
        ShellOpen(file);
    else
        HintBox(QStringLiteral("未找到使用手册：") + QDir::toNativeSeparators(file));
}

} // namespace senvara::shell
