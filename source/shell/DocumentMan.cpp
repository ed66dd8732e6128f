#include "shell/DocumentMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RecNo.h"
#include "basedata/organisation/ItemInfoForm.h"
#include "basedata/organisation/ItemInfoMan.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/AppBuilder.h"
#include "shell/AppOption.h"
#include "shell/BasicDataMan.h"
#include "shell/DocForm.h"
#include "shell/ModuleInterfaces.h"
#include "shell/ModuleTables.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/SearchFilter.h"
#include "toolkit/SmallDialogs.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHash>
#include <QLayout>
#include <QPointer>
#include <QSet>
#include <functional>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;
using namespace senvara::organisation;

namespace senvara::shell {

using senvara::organisation::IsRightHeld;
using senvara::organisation::TItemInfoForm;
using senvara::organisation::TItemInfoMan;
using senvara::organisation::TRightsControlList;

namespace {

// Where a form's toolbar dock lives while its form is not in a tab.
constexpr const char *kToolbarHome = "workspaceToolbarHome";

bool SameProjectNo(const QString &a, const QString &b)
{
    return a.trimmed().toUpper() == b.trimmed().toUpper();
}

} // namespace

QString PadWithZeros(int number, int width)
{
    QString text = QString::number(number);
    while (width - text.size() > 0)
        text.prepend(QLatin1Char('0'));
    return text;
}

TDocumentMan::TDocumentMan(TAppBuilder &builder, TIntfDbOp *dbOp)
    : TShellHub(builder), m_dbOp(dbOp), m_project(std::make_unique<TProjectInfo>())
{
    setObjectName(QStringLiteral("DocumentMan"));
}

TDocumentMan::~TDocumentMan()
{
    // Forms before the managers they are bound to; the project manager and the other managers, the current
    // project, and last the labour-cost, other-fee and machinery managers.
    for (auto &entry : m_forms)
        delete entry.second.data();
    m_forms.clear();
    m_projectForm.reset();
    for (auto it = m_managers.begin(); it != m_managers.end();) {
        if (int(it->first) <= int(TManagerId::RentalMat))
            it = m_managers.erase(it);
        else
            ++it;
    }
    m_projectMan.reset();
    for (auto &entry : m_managers) {
        if (entry.second)
            entry.second->SetProject(nullptr);
    }
    m_project.reset();
    m_managers.clear();
}

void TDocumentMan::CreateManagers()
{
    m_projectMan = std::make_unique<TItemInfoMan>(this);
    m_projectMan->SetDbOp(m_dbOp);
    for (const TManagerSlot &slot : WorkspaceManagerSlots()) {
        if (slot.slot == TManagerId::ItemInfo)
            continue;
        if (const TWorkspaceManagerFactory factory = RegisteredWorkspaceManager(slot.slot)) {
            if (std::unique_ptr<TWorkspaceManager> manager = factory(*this))
                m_managers[slot.slot] = std::move(manager);
        }
    }
}

void TDocumentMan::EnsureTables()
{
    for (auto &entry : m_managers)
        if (entry.second)
            entry.second->EnsureTables();
    if (m_dbOp)
        for (const TModuleTablesFn &make : RegisteredModuleTables())
            make(*m_dbOp);
}

void TDocumentMan::CreateForms()
{
    for (const QString &formClass : UnplacedModuleForms())
        qWarning("A module registered the form class %s, which no form slot of the workspace names.",
                 qPrintable(formClass));
    if (m_projectMan) {
        m_projectForm = std::make_unique<TItemInfoForm>();
        m_projectForm->SetItemInfoMan(m_projectMan.get());
    }
}

TWorkspaceManager *TDocumentMan::Manager(TManagerId slot) const
{
    const auto it = m_managers.find(slot);
    return it == m_managers.end() ? nullptr : it->second.get();
}

const TFormSlot *TDocumentMan::BuildableSlot(TFormId slot, TWorkspaceManager **manager) const
{
    if (slot == TFormId::ItemInfoForm)
        return nullptr; // the project list is the workspace's own
    for (const TFormSlot &row : WorkspaceFormSlots()) {
        if (row.slot != slot)
            continue;
        if (!RegisteredModuleForm(QString::fromLatin1(row.className)))
            return nullptr;
        TWorkspaceManager *bound = row.managerSlot != TManagerId::None ? Manager(row.managerSlot) : nullptr;
        if (row.managerSlot != TManagerId::None && !bound)
            return nullptr; // a form without its manager cannot work
        if (manager)
            *manager = bound;
        return &row;
    }
    return nullptr;
}

bool TDocumentMan::HasForm(TFormId slot) const
{
    // a form made once and gone with the window is not made again
    return m_forms.count(slot) ? MadeForm(slot) != nullptr : BuildableSlot(slot) != nullptr;
}

TModuleForm *TDocumentMan::MadeForm(TFormId slot) const
{
    const auto it = m_forms.find(slot);
    return it == m_forms.end() ? nullptr : it->second.data();
}

TModuleForm *TDocumentMan::Form(TFormId slot)
{
    if (TModuleForm *made = MadeForm(slot))
        return made;
    TWorkspaceManager *manager = nullptr;
    const TFormSlot *row = BuildableSlot(slot, &manager);
    if (!row || m_forms.count(slot))
        return nullptr; // none in this build, or made once and gone with the window
    std::unique_ptr<TModuleForm> form = RegisteredModuleForm(QString::fromLatin1(row->className))(*this);
    if (!form)
        return nullptr;
    form->setObjectName(QString::fromLatin1(row->className));
    form->hide();
    form->SetWorkspace(this);
    form->SetManager(manager);
    m_forms[slot] = form.release();
    KeepPickerWithShownTab(slot);
    return m_forms[slot].data();
}

void TDocumentMan::KeepPickerWithShownTab(TFormId made)
{
    // A document form binds the shared material browser to its manager when it is made; a form made while
    // another document's tab shows (for its rights, or for its work behind a list) gives the browser back.
    const TDocForm *host = Builder().TabHost();
    const QString shownTitle = host ? host->GetActiveTitle().trimmed() : QString();
    if (shownTitle.isEmpty())
        return;
    for (const TTitleRow &row : WorkspaceTitleRows()) {
        if (QString::fromUtf8(row.title) != shownTitle)
            continue;
        TModuleForm *shown = row.formSlot != made ? MadeForm(row.formSlot) : nullptr;
        if (shown && row.reload == TReloadKind::Document && shown->Manager())
            shown->Manager()->CreateResPicker();
        return;
    }
}

void TDocumentMan::MakeEveryForm()
{
    for (const TFormSlot &row : WorkspaceFormSlots())
        Form(row.slot);
}

QString TDocumentMan::UserName() const
{
    return m_user ? m_user->SysUserName : QString();
}

QString TDocumentMan::UserRights() const
{
    return m_user ? m_user->Permission : QString();
}

// ---- the open project -----------------------------------------------------------------------------------------

bool TDocumentMan::ProjectOpen() const
{
    return !m_project->ProNo.trimmed().isEmpty();
}

bool TDocumentMan::CloseAllTabs()
{
    // Every module is asked first; one that refuses (a document it cannot leave) stops the switch, so no module
    // goes on editing the old project's document while the shared project record holds the new one.
    if (!CanCloseModuleByTitle(QString()))
        return false;
    Builder().CloseTabHostNow();
    return true;
}

bool TDocumentMan::OpenProject(TOpenRequester requester, TProjectInfo *project)
{
    if (!project)
        return false;
    const bool switching = ProjectOpen() && !SameProjectNo(m_project->ProNo, project->ProNo);
    if (switching) {
        const QString question = requester == TOpenRequester::Workspace
                                     ? QStringLiteral("关闭当前工程打开此单据所属工程吗？")
                                     : QStringLiteral("关闭当前工程打开此工程吗？");
        if (AskBox(question) == mrNo)
            return false;
        if (!CloseAllTabs())
            return false;
    }
    const QString id = project->ID;
    m_project->Assign(*project);
    m_project->ID = id;
    Builder().SetProjectTitle(m_project->Name);
    HandProjectToManagers(requester == TOpenRequester::ProjectList);
    OpenDefaultTabs();
    Builder().NotifyProjectState(1);
    return true;
}

void TDocumentMan::HandProjectToManagers(bool fromProjectList)
{
    for (TManagerId slot : ProjectManagerOrder()) {
        TWorkspaceManager *manager = Manager(slot);
        if (!manager)
            continue;
        manager->SetProject(m_project.get());
        // Plans and contracts remind of due arrivals when the user picked the project in the list.
        if (fromProjectList && (slot == TManagerId::PurchasePlan || slot == TManagerId::PurchaseContract))
            manager->ShowArrivalReminder();
    }
}

void TDocumentMan::UpdateCurrentProject(TProjectInfo *project)
{
    if (!project || project->ID.isEmpty() || project->ID != m_project->ID)
        return;
    const QString id = project->ID;
    m_project->Assign(*project);
    m_project->ID = id;
    HandProjectToManagers(false);
}

void TDocumentMan::NewProject()
{
    if (!m_projectMan)
        return;
    TProjectInfo *project = m_projectMan->EditProject(nullptr, nullptr, false);
    if (project)
        OpenProject(TOpenRequester::Workspace, project);
}

void TDocumentMan::OpenProjectList()
{
    if (!m_projectForm)
        return;
    ApplyFormShownHook(m_projectForm.get());
    m_projectForm->SetOpenMode(0);
    RunModal(*m_projectForm);
}

bool TDocumentMan::ShowProjectPicker(TProjectInfo *&project, bool allProjects)
{
    if (!m_projectForm)
        return false;
    ApplyFormShownHook(m_projectForm.get());
    m_projectForm->SetOpenMode(allProjects || project ? 2 : 1);
    bool picked = false;
    if (m_projectForm->isVisible()) {
        HintBox(QStringLiteral("项目信息窗口已打开，请先关闭再操作此处"));
    } else if (RunModal(*m_projectForm) == QDialog::Accepted && m_projectForm->PickedProject()) {
        project = m_projectForm->PickedProject();
        picked = true;
    }
    m_projectForm->SetOpenMode(0);
    return picked;
}

void TDocumentMan::OpenDefaultTabs()
{
    if (!m_user)
        return;
    // The first held code whose module is part of this build names the tab; the payment list of "17009" is the
    // finance hub's; only a user without any of these codes gets the stock-in tab.
    const QString rights = UserRights();
    bool holdsDefaultTab = false;
    for (const TDefaultTabRow &row : DefaultTabRows()) {
        if (!IsRightHeld(rights, QString::fromLatin1(row.right)))
            continue;
        holdsDefaultTab = true;
        if (HasForm(row.formSlot)) {
            OpenFormTab(row.formSlot);
            return;
        }
    }
    if (IsRightHeld(rights, QStringLiteral("17009"))) {
        Builder().OpenDefaultFinanceTabs(rights);
        return;
    }
    if (!holdsDefaultTab)
        OpenFormTab(TFormId::MatStorageForm);
}

bool TDocumentMan::CanDeleteProject(const QString &proNo)
{
    return Builder().DeleteProjectData(QString(), proNo);
}

bool TDocumentMan::ConsentToDeleteProject(const QString &, const QString &proNo)
{
    return !proNo.trimmed().isEmpty();
}

bool TDocumentMan::PurgeDeletedProjects()
{
    if (!m_dbOp)
        return false;
    // The deleted projects this user may see.
    QString sql = QStringLiteral("SELECT PRONO FROM TBPROJECTINFO WHERE DISABLE=1");
    QVariantList params;
    if (!IsRightHeld(UserRights(), QStringLiteral("1695"))) {
        const TSqlFilter visible = BrowseListFilter(QStringLiteral("RIGHTS"), UserName());
        sql += QStringLiteral(" AND ") + visible.Sql;
        params = visible.Params;
    }
    QStringList projects;
    try {
        std::unique_ptr<TDataSet> rows = m_dbOp->OpenQuery(sql, params);
        if (!rows)
            return false;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString proNo = rows->FieldByName(QStringLiteral("PRONO")).AsString();
            if (!proNo.isEmpty())
                projects << proNo;
        }
    } catch (const EDatabaseError &) {
        return false;
    }
    if (projects.isEmpty())
        return false;

    WriteLog(QStringLiteral("清空已删工程"), QStringLiteral("工程信息"), projects.join(QLatin1Char(',')));

    QString marks;
    QVariantList numbers;
    for (const QString &p : projects) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        numbers << p;
    }
    struct Pair {
        const char *detail, *key, *header;
    };
    static const Pair pairs[] = {
        {"TBBUDGETPLANDETAIL", "PLANNO", "TBBUDGETPLAN"},
        {"TBPURCHASEPLANDETAIL", "PLANNO", "TBPURCHASEPLAN"},
        {"TBINLIBDETAIL", "INLIBNO", "TBINLIB"},
        {"TBOUTLIBDETAIL", "OUTLIBNO", "TBOUTLIB"},
        {"TBALLOCATIONDETAIL", "ALLOCATIONNO", "TBALLOCATION"},
        {"TBDIRECTINOUTDETAIL", "INOUTNO", "TBDIRECTINOUT"},
        {"TBLOSSDETAIL", "RECNO", "TBLOSS"},
        {"TBPURCHASEREQUISITIONDETAIL", "RECNO", "TBPURCHASEREQUISITION"},
        {"TBPURCHASECONTRACTDETAIL", "CONTRACTNO", "TBPURCHASECONTRACT"},
        {"TBMATREGDETAIL", "RECNO", "TBMATREG"},
        {"TBCHECKDETAIL", "CHECKNO", "TBCHECK"},
    };
    // Documents of modules that are not part of this database have no tables to clean.
    const auto exists = [this](const char *table) {
        return !m_dbOp->CanDescribeSchema() || m_dbOp->TableExists(QString::fromLatin1(table));
    };
    QList<TSqlStatement> removeProjects, orphanHeaders, orphanDetails;
    removeProjects << TSqlStatement{
        QStringLiteral("DELETE FROM TBPROJECTINFO WHERE DISABLE=1 AND PRONO IN (%1)").arg(marks), numbers};
    for (const Pair &p : pairs) {
        const bool header = exists(p.header), detail = exists(p.detail);
        const QString h = QString::fromLatin1(p.header), d = QString::fromLatin1(p.detail),
                      k = QString::fromLatin1(p.key);
        if (header && detail) {
            removeProjects << TSqlStatement{
                QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT %2 FROM %3 WHERE PRONO IN (%4))")
                    .arg(d, k, h, marks),
                numbers};
            orphanDetails << TSqlStatement{
                QStringLiteral("DELETE FROM %1 WHERE %2 NOT IN (SELECT %2 FROM %3 WHERE %2 IS NOT NULL)").arg(d, k, h),
                {}};
        }
        if (header) {
            removeProjects << TSqlStatement{QStringLiteral("DELETE FROM %1 WHERE PRONO IN (%2)").arg(h, marks),
                                            numbers};
            orphanHeaders << TSqlStatement{
                QStringLiteral(
                    "DELETE FROM %1 WHERE PRONO NOT IN (SELECT PRONO FROM TBPROJECTINFO WHERE PRONO IS NOT NULL)")
                    .arg(h),
                {}};
        }
    }
    // All or nothing: a purge that stops half-way would leave documents without their project.
    try {
        m_dbOp->BeginTrans();
        const bool ok = m_dbOp->ExecBatchSQL(removeProjects + orphanHeaders + orphanDetails);
        if (!ok) {
            m_dbOp->RollbackTrans();
            return false;
        }
        return m_dbOp->CommitTrans();
    } catch (const EDatabaseError &) {
        m_dbOp->RollbackTrans();
        return false;
    }
}

QString TDocumentMan::DepotName(const QString &libNo)
{
    TBasicDataMan *basic = Builder().BasicDataMan();
    return basic ? basic->DepotName(libNo) : QString();
}

bool TDocumentMan::PickDepot(QString &libNo, QString &name)
{
    TBasicDataMan *basic = Builder().BasicDataMan();
    return basic && basic->PickDepot(libNo, name);
}

void TDocumentMan::WriteLog(const QString &docNo, const QString &opType, const QString &content)
{
    Builder().WriteLog(docNo, opType, content);
}

// ---- tabs by title ----------------------------------------------------------------------------------------------

const TTitleRow *TDocumentMan::RowOfSlot(TFormId formSlot) const
{
    for (const TTitleRow &row : WorkspaceTitleRows()) {
        if (row.formSlot == formSlot)
            return &row;
    }
    return nullptr;
}

const TTitleRow *TDocumentMan::OpenableRow(const QString &title) const
{
    const QString t = title.trimmed();
    for (const TTitleRow &row : WorkspaceTitleRows()) {
        if (QString::fromUtf8(row.title) == t && HasForm(row.formSlot))
            return &row;
    }
    return nullptr;
}

bool TDocumentMan::HasModule(const QString &title) const
{
    return OpenableRow(title) != nullptr;
}

bool TDocumentMan::OpenModule(const QString &title, TDocForm &)
{
    const TTitleRow *row = OpenableRow(title);
    return row && OpenFormTab(row->formSlot);
}

QWidget *TDocumentMan::GetModulePage(const QString &title)
{
    // Opening any tab first settles every pending edit, the tab being reopened included.
    if (!CanCloseModuleByTitle(QString()))
        return nullptr;
    return Builder().GetTabSheet(title);
}

bool TDocumentMan::OpenFormTab(TFormId formSlot)
{
    TModuleForm *form = Form(formSlot);
    const TTitleRow *row = RowOfSlot(formSlot);
    if (!form || !row)
        return false;
    const QString title = QString::fromUtf8(row->title);
    TDocForm *host = Builder().TabHost();
    const bool wasActive = host && host->GetActiveTitle() == title;
    QWidget *page = GetModulePage(title);
    if (!page)
        return false;
    if (row->partyAFlag >= 0)
        form->SetPartyAMat(row->partyAFlag == 1);
    if (form->parentWidget() != page) {
        form->setParent(page);
        form->setWindowFlags(Qt::Widget);
        if (page->layout())
            page->layout()->addWidget(form);
    }
    if (row->toolbar) {
        if (QWidget *dock = form->ToolbarDock()) {
            if (!dock->property(kToolbarHome).isValid())
                dock->setProperty(kToolbarHome, QVariant::fromValue(QPointer<QWidget>(dock->parentWidget())));
            if (dock->parentWidget() != page) {
                dock->setParent(page);
                if (page->layout())
                    page->layout()->addWidget(dock);
            }
            dock->show();
        }
    }
    ApplyFormShownHook(form);
    form->show();
    // A tab that became active reloads its module, as a click on the tab does.
    if (!wasActive) {
        if (TDocForm *shown = Builder().TabHost())
            shown->ActivatePage();
    }
    return true;
}

void TDocumentMan::UndockForm(const TTitleRow &row)
{
    TModuleForm *form = MadeForm(row.formSlot);
    if (!form)
        return;
    form->close();
    if (row.toolbar) {
        if (QWidget *dock = form->ToolbarDock()) {
            const QPointer<QWidget> home = dock->property(kToolbarHome).value<QPointer<QWidget>>();
            if (home && dock->parentWidget() != home) {
                dock->setParent(home);
                if (auto *box = qobject_cast<QBoxLayout *>(home->layout()))
                    box->insertWidget(0, dock);
                dock->show();
            }
        }
    }
    if (form->parentWidget()) {
        if (QLayout *layout = form->parentWidget()->layout())
            layout->removeWidget(form);
        form->setParent(nullptr);
    }
}

void TDocumentMan::CloseModuleByTitle(const QString &title)
{
    const QString t = title.trimmed();
    for (const TTitleRow &row : WorkspaceTitleRows()) {
        if (t.isEmpty() || QString::fromUtf8(row.title) == t)
            UndockForm(row);
    }
    if (t.isEmpty()) {
        // The last tab closed: the project closes with it, and the title stops naming it.
        Builder().NotifyProjectState(0);
        m_project->Clear();
        Builder().SetProjectTitle(QString());
    }
}

void TDocumentMan::ReloadModuleByTitle(const QString &title)
{
    const QString t = title.trimmed();
    if (t.isEmpty())
        return;
    for (const TTitleRow &row : WorkspaceTitleRows()) {
        if (QString::fromUtf8(row.title) != t)
            continue;
        TModuleForm *form = MadeForm(row.formSlot);
        if (!form)
            return;
        switch (row.reload) {
        case TReloadKind::None: break;
        case TReloadKind::Document:
            if (TWorkspaceManager *manager = form->Manager())
                manager->DockResPicker(manager->CreateResPicker());
            form->ReloadModule();
            break;
        case TReloadKind::Form: form->ReloadModule(); break;
        }
        return;
    }
}

bool TDocumentMan::CanCloseModuleByTitle(const QString &title)
{
    const QString t = title.trimmed();
    if (t.isEmpty()) {
        QList<const TTitleRow *> asked;
        for (const TTitleRow &row : WorkspaceTitleRows()) {
            if (row.question > 0)
                asked << &row;
        }
        std::sort(asked.begin(), asked.end(),
                  [](const TTitleRow *a, const TTitleRow *b) { return a->question < b->question; });
        for (const TTitleRow *row : asked) {
            if (TModuleForm *form = MadeForm(row->formSlot); form && !form->CanCloseModule())
                return false;
        }
        return true;
    }
    for (const TTitleRow &row : WorkspaceTitleRows()) {
        if (QString::fromUtf8(row.title) != t)
            continue;
        if (row.question <= 0)
            return true;
        TModuleForm *form = MadeForm(row.formSlot);
        return !form || form->CanCloseModule();
    }
    return true;
}

bool TDocumentMan::AllowTabChange(const QString &leavingTitle, int)
{
    return leavingTitle.trimmed().isEmpty() || CanCloseModuleByTitle(leavingTitle);
}

void TDocumentMan::OpenCostDetailTab(const TSearchRec &search)
{
    OpenSearchedTab(TFormId::CostAnalysisMatDetailForm, search);
}

void TDocumentMan::OpenCostTypeTab(const TSearchRec &search)
{
    OpenSearchedTab(TFormId::CostAnalysisMatTypeForm, search);
}

void TDocumentMan::OpenSearchedTab(TFormId formSlot, const TSearchRec &search)
{
    // the record before the tab shows: a window that starts on the open project then opens on the record's
    // project, searched once
    if (TModuleForm *form = Form(formSlot); form && RowOfSlot(formSlot)) {
        form->StartSearch(search);
        OpenFormTab(formSlot);
    }
}

namespace {
TSearchRec ProjectSearch(const senvara::organisation::TProjectInfo &project)
{
    TSearchRec search;
    search.Fields[0] = project.ID;
    search.Fields[1] = project.ProNo;
    search.Fields[2] = project.Name;
    return search;
}
} // namespace

void TDocumentMan::OpenProjectCostDetailTab()
{
    OpenCostDetailTab(ProjectSearch(*m_project));
}

void TDocumentMan::OpenProjectCostTypeTab()
{
    OpenCostTypeTab(ProjectSearch(*m_project));
}

void TDocumentMan::OpenRecDetailQueryTab(const TSearchInfo &conditions)
{
    if (OpenFormTab(TFormId::RecDetailQueryForm))
        Form(TFormId::RecDetailQueryForm)->SearchByConditions(conditions);
}

void TDocumentMan::ShowRecTracking(const TTrackRequest &request, bool onlyWhenShown)
{
    TModuleForm *dialog = onlyWhenShown ? MadeForm(TFormId::RecTrackingDialog) : Form(TFormId::RecTrackingDialog);
    if (!dialog || (onlyWhenShown && !dialog->isVisible()))
        return;
    if (!dialog->isVisible()) {
        // a window of its own beside the document forms, kept above them
        dialog->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
        dialog->show();
    }
    dialog->raise();
    dialog->TrackDocument(request);
}

void TDocumentMan::CollectRights(QList<TRightsControlList *> &lists)
{
    if (m_projectForm)
        lists.append(&m_projectForm->Rights());
    MakeEveryForm();
    for (auto &entry : m_forms)
        if (entry.second)
            entry.second->CollectRights(lists);
}

// ---- services -----------------------------------------------------------------------------------------------------

QVariant TDocumentMan::GetService(TDocumentService number)
{
    using S = TDocumentService;
    switch (number) {
    case S::PickInLibForPayment:
    case S::PickReturnForPayment: {
        // The stock-in (return) picker of a payment, wired to the payment manager's three operations.
        TWorkspaceManager *manager =
            Manager(number == S::PickInLibForPayment ? TManagerId::MatStorage : TManagerId::MatsReturn);
        if (manager)
            manager->PickDocument(int(number), GetPayRecMethod(TPayRecMethod::AddInLib),
                                  GetPayRecMethod(TPayRecMethod::GetFormInfo),
                                  GetPayRecMethod(TPayRecMethod::CalcPayRecInfo));
        return {};
    }
    case S::BudgetQtyMap:
    case S::PlannedQtyMap: {
        TWorkspaceManager *manager =
            Manager(number == S::BudgetQtyMap ? TManagerId::BudgetPlan : TManagerId::PurchasePlan);
        if (!manager || !ProjectOpen())
            return {};
        return QVariant::fromValue(manager->GetQtyMap(m_project->ProNo));
    }
    case S::ProjectStockMap: {
        TIntfStockPosting *stock = StockPosting();
        if (!stock || !ProjectOpen())
            return {};
        return QVariant::fromValue(stock->GetProjectStockMap(m_project->ProNo));
    }
    case S::PickProject: {
        TProjectInfo *project = nullptr;
        return ShowProjectPicker(project) ? QVariant::fromValue<QObject *>(project) : QVariant();
    }
    case S::ProjectTable:
        if (m_projectMan && (m_projectMan->ProjectTable() || m_projectMan->OpenTable()))
            return QVariant::fromValue<TIoTable *>(m_projectMan->ProjectTable());
        return {};
    case S::CurrentProject: return QVariant::fromValue<QObject *>(m_project.get());
    case S::Workspace: return QVariant::fromValue<QObject *>(this);
    default: break;
    }
    for (const TTableServiceRow &row : WorkspaceTableServices()) {
        if (row.number != number)
            continue;
        TWorkspaceManager *manager = Manager(row.managerSlot);
        if (!manager)
            return {};
        // The manager (re)opens its table for the current project, then hands it out (it keeps owning it).
        if (row.detail)
            manager->OpenDetailTable();
        else
            manager->OpenDocumentTable();
        TIoTable *table = row.detail ? manager->GetDetailTable() : manager->GetDocumentTable();
        return table ? QVariant::fromValue<TIoTable *>(table) : QVariant();
    }
    return {};
}

QVariant TDocumentMan::GetBasicService(TBasicService number) const
{
    return Builder().GetBasicService(number);
}

TPublishedMethod TDocumentMan::GetBasicMethod(TBasicMethod number) const
{
    return Builder().GetBasicMethod(number);
}

TPublishedMethod TDocumentMan::GetDocumentMethod(TDocumentMethod number)
{
    if (number == TDocumentMethod::OpenReceiptByMsgHint)
        return TBasicDataMan::FindPublishedMethod(this, "OpenReceiptByMsgHint");
    return {};
}

QObject *TDocumentMan::GetFinanceManager(TFinanceManagerKind kind) const
{
    return Builder().GetFinanceManager(kind);
}

TPublishedMethod TDocumentMan::GetPayRecMethod(TPayRecMethod method) const
{
    return Builder().GetPayRecMethod(method);
}

bool TDocumentMan::AddProofRecord(TProofRecord record)
{
    if (m_user)
        record.Handled = m_user->SysUserName;
    return Builder().AddProofRecord(std::move(record));
}

bool TDocumentMan::PickInvoiceNo(QString &invoiceNo)
{
    return Builder().SelectInvoice(invoiceNo);
}

void TDocumentMan::ShowLaborCostsList(const TPaymentPick &pick, QObject *payManager)
{
    if (TWorkspaceManager *manager = Manager(TManagerId::LaborCosts))
        manager->ShowPaymentPicker(pick, payManager);
}

void TDocumentMan::ShowOtherFeePicker(const TPaymentPick &pick, QObject *payManager)
{
    if (TWorkspaceManager *manager = Manager(TManagerId::OtherFee))
        manager->ShowPaymentPicker(pick, payManager);
}

void TDocumentMan::OpenDocument(TOpenRequester requester, int kind, const QString &proNo, const QString &recordId,
                                const QString &docNo)
{
    if (!m_projectMan)
        return;
    if (IsFinanceKind(kind)) {
        Builder().LocateFinanceDocument(kind, recordId, docNo);
        return;
    }
    TProjectInfo *project = m_projectMan->FindProjectByNo(proNo);
    if (!project)
        return;
    // When the user stays in the open project the module tab still comes up (its locate finds nothing).
    OpenProject(requester, project);
    for (const TDocumentKindRow &row : WorkspaceDocumentKinds()) {
        if (int(row.kind) != kind)
            continue;
        TWorkspaceManager *manager = Manager(row.managerSlot);
        if (!manager)
            return;
        OpenFormTab(row.formSlot);
        manager->LocateDocument(proNo, row.kind == TDocumentKind::OtherFee ? QString() : recordId, docNo);
        return;
    }
}

void TDocumentMan::OpenReceiptByMsgHint(const TMsgHintRec &hint)
{
    OpenDocument(TOpenRequester::Workspace, hint.RecKind, hint.ProNo, hint.RecID, hint.RecNo);
}

bool TDocumentMan::SubmitForAudit(TRecAuditRec &rec)
{
    if (m_user) {
        rec.SubmitUser = m_user->SysUserName;
        rec.SubmitRole = m_user->SysUserTypeID;
    }
    if (ProjectOpen() && rec.ProjectNo.trimmed().isEmpty())
        rec.ProjectNo = m_project->ProNo;
    bool confirmed = true;
    if (TIntfReceiptAudit *audit = ReceiptAudit()) {
        confirmed = audit->RunAuditDialog(rec);
    } else {
        // No approval module in this build: every document is approved at once; what the caller writes with
        // its approval runs in a transaction of its own.
        rec.Complete = true;
        rec.Returned = false;
        rec.InProgress = false;
        if (rec.OnConfirm && m_dbOp) {
            try {
                m_dbOp->BeginTrans();
                confirmed = rec.OnConfirm(rec) && m_dbOp->CommitTrans();
                if (!confirmed && m_dbOp->InTransaction())
                    m_dbOp->RollbackTrans();
            } catch (...) {
                if (m_dbOp->InTransaction())
                    m_dbOp->RollbackTrans();
                confirmed = false;
            }
        }
    }
    if (!confirmed) {
        rec.NextUser.clear();
        return false;
    }
    WriteAuditLog(m_dbOp, rec);
    return true;
}

namespace {
QList<TSqlStatement> AuditCleanup(TIntfDbOp &db, const QString &docNo)
{
    QList<TSqlStatement> statements;
    for (const QString &table : {QStringLiteral("TBRECEIPTAUDITINFO"), QStringLiteral("TBMESSAGEHINT")}) {
        if (!db.CanDescribeSchema() || db.TableExists(table))
            statements << TSqlStatement{QStringLiteral("DELETE FROM %1 WHERE RECNO=?").arg(table), {docNo}};
    }
    return statements;
}
} // namespace

bool TDocumentMan::ResetAuditInfo(const QString &docNo)
{
    if (docNo.trimmed().isEmpty() || !m_dbOp)
        return false;
    bool ok = false;
    try {
        const QList<TSqlStatement> statements = AuditCleanup(*m_dbOp, docNo);
        ok = statements.isEmpty() || m_dbOp->ExecBatchSQL(statements);
    } catch (const EDatabaseError &) {
        ok = false;
    }
    WriteUnauditLog(m_dbOp, docNo, UserName());
    return ok;
}

bool TDocumentMan::DeleteAuditInfo(const QString &docNo)
{
    if (!m_dbOp)
        return false;
    try {
        const QList<TSqlStatement> statements = AuditCleanup(*m_dbOp, docNo);
        return statements.isEmpty() || m_dbOp->ExecBatchSQL(statements);
    } catch (const EDatabaseError &) {
        return false;
    }
}

void TDocumentMan::PostFlowStep(TStepInfo step)
{
    if (!ProjectOpen() || step.SendFlag == 0)
        return;
    step.ProNo = m_project->ProNo;
    if (TIntfFlowControl *flow = Builder().FlowControl())
        flow->GoNextStep(step);
}

bool TDocumentMan::SendSMS(TSMSMsgRec message)
{
    return Builder().SendSMS(std::move(message));
}

TIntfReceiptAudit *TDocumentMan::ReceiptAudit() const
{
    return dynamic_cast<TIntfReceiptAudit *>(Manager(TManagerId::ReceiptAudit));
}

// ---- printing and shortcuts -------------------------------------------------------------------------------------

bool TDocumentMan::PrintReport(int code, const QString &variables, bool flag, platform::TdxTreeList *grid)
{
    return Builder().RunReport(code, CompleteReportVariables(variables), flag, grid);
}

bool TDocumentMan::PrintDataReport(TDataReport kind, const TSqlFilter &condition, const QStringList &withheldCaptions)
{
    return Builder().PrintDocument(kind, condition, withheldCaptions);
}

bool TDocumentMan::PrintBatchReport(int code, const QString &definition, bool flag, platform::TdxTreeList *grid,
                                    const TBatchPrint &batch)
{
    return Builder().RunBatchReport(code, definition, flag, grid, batch);
}

QString TDocumentMan::FindShortCutAction(const QString &moduleCaption, const QString &keyText) const
{
    return Builder().FindShortCutAction(moduleCaption, keyText);
}

// ---- stock ---------------------------------------------------------------------------------------------------------

TIntfStockPosting *TDocumentMan::StockPosting() const
{
    return dynamic_cast<TIntfStockPosting *>(Manager(TManagerId::StockCount));
}

bool TDocumentMan::UpdateDepotStock(TIntfDbOp &db, TResRunAccountInfo info, const QString &libNo, const QString &resId,
                                    TStockDirection dir)
{
    TIntfStockPosting *stock = StockPosting();
    if (!stock)
        return false;
    if (m_user)
        info.OpUser = m_user->SysUserName;
    return stock->UpdateDepotStock(db, info, libNo, resId, info.Quantity, dir);
}

bool TDocumentMan::UpdateProjectStock(TIntfDbOp &db, TResRunAccountInfo info, const QString &libNo,
                                      const QString &proNo, const QString &resId, TStockDirection dir)
{
    TIntfStockPosting *stock = StockPosting();
    if (!stock)
        return false;
    if (m_user)
        info.OpUser = m_user->SysUserName;
    return stock->UpdateProjectStock(db, info, libNo, proNo, resId, info.Quantity, dir);
}

bool TDocumentMan::UpdateStock(TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo,
                               const QString &proNo, const QString &resId, double quantity, TStockDirection dir)
{
    TIntfStockPosting *stock = StockPosting();
    return stock && stock->PostOpeningStock(db, info, libNo, proNo, resId, quantity, dir);
}

void TDocumentMan::BeginStockUpdate()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (TIntfStockPosting *stock = StockPosting())
        stock->BeginStockUpdate();
}

void TDocumentMan::EndStockUpdate()
{
    if (TIntfStockPosting *stock = StockPosting())
        stock->EndStockUpdate();
    QApplication::restoreOverrideCursor();
}

bool TDocumentMan::SetRunAccountDate(TIntfDbOp &db, const QString &recNo, const QDate &date)
{
    TIntfStockPosting *stock = StockPosting();
    return stock && stock->SetRunAccountDate(db, recNo, date);
}

bool TDocumentMan::RecalculateBatchStock(const QString &proNo)
{
    TIntfStockPosting *stock = StockPosting();
    const bool ok = stock && stock->RecalculateBatchStock(proNo);
    WriteLog(QStringLiteral("重算批次库存"), QStringLiteral("重算批次库存"), QStringLiteral("重算批次库存"));
    return ok;
}

bool TDocumentMan::RecalculateStock()
{
    TIntfStockPosting *stock = StockPosting();
    const bool ok = stock && stock->RebuildDepotStock();
    WriteLog(QStringLiteral("重算库存"), QStringLiteral("重算库存"), QStringLiteral("重算库存"));
    return ok;
}

bool TDocumentMan::RecalculateProjectStock(const QString &proNo)
{
    TIntfStockPosting *stock = StockPosting();
    const bool ok = stock && stock->RebuildProjectStock(proNo);
    WriteLog(QStringLiteral("重算工程库存"), QStringLiteral("重算工程库存"), QStringLiteral("重算工程库存"));
    return ok;
}

void TDocumentMan::SetStockInfoCallback(std::function<void(const QString &text, bool visible)> callback)
{
    if (TIntfStockPosting *stock = StockPosting())
        stock->SetProgressCallback(std::move(callback));
}

void TDocumentMan::ConvertInLibToBatchStock()
{
    if (TIntfStockPosting *stock = StockPosting())
        stock->ConvertInLibToBatchStock();
}

bool TDocumentMan::IsCommandAvailable(const QString &name) const
{
    if (name == QLatin1String("ConvertInLibToBatchStock"))
        return StockPosting() != nullptr;
    return true;
}

// ---- pickers and lookups -------------------------------------------------------------------------------------------

namespace {

// The identifier and name of a record a picker chose (its published fields).
bool TakePicked(const QVariant &picked, const char *idField, const char *nameField, QString &id, QString &name)
{
    QObject *record = picked.value<QObject *>();
    if (!record)
        return false;
    id = record->property(idField).toString();
    name = record->property(nameField).toString();
    return true;
}

} // namespace

bool TDocumentMan::PickDepartment(QString &id, QString &name)
{
    return TakePicked(GetBasicService(TBasicService::PickDepartment), "ID", "NodeName", id, name);
}

bool TDocumentMan::PickEmployee(QString &id, QString &name)
{
    return TakePicked(GetBasicService(TBasicService::PickEmployee), "ID", "Name", id, name);
}

TIntfImportPicker *TDocumentMan::ImportPicker()
{
    return dynamic_cast<TIntfImportPicker *>(Form(TFormId::ImportPlanResForm));
}

bool TDocumentMan::ShowImportPicker(int kind, bool priceVisible, QObject *receiver, TImportedLines onInsert)
{
    TIntfImportPicker *picker = ImportPicker();
    if (!picker || !ProjectOpen())
        return false;
    picker->ShowLines(kind, priceVisible, receiver, std::move(onInsert));
    return true;
}

bool TDocumentMan::PickPurchasePlanNo(int kind, QString &number)
{
    number.clear();
    TIntfImportPicker *picker = ImportPicker();
    return picker && ProjectOpen() && picker->PickNumber(kind, number);
}

bool TDocumentMan::PickSupplier(QString &id, QString &name)
{
    id.clear();
    name.clear();
    return TakePicked(GetBasicService(TBasicService::PickSupplier), "ID", "CompanyName", id, name);
}

bool TDocumentMan::PickProject(QString &proNo, QString &name)
{
    proNo.clear();
    name.clear();
    return TakePicked(GetService(TDocumentService::PickProject), "ProNo", "Name", proNo, name);
}

QString TDocumentMan::LookupSupplierName(const QString &supplierId, const QString &defaultName) const
{
    TBasicDataMan *basic = Builder().BasicDataMan();
    const QString name = basic ? basic->LookupSupplierName(supplierId) : QString();
    return name.isEmpty() ? defaultName : name;
}

bool TDocumentMan::GetSupplierBankInfo(const QString &supplierId, const QString &companyName, QString &bankNo,
                                       QString &bankName, QString &taxNo, QString &fax) const
{
    const auto fullWidthBlanks = [&bankNo] { bankNo.replace(QLatin1Char(' '), QChar(0x3000)); };
    const QString id = supplierId.trimmed();
    const QString name = companyName.trimmed();
    if (!m_dbOp || (id.isEmpty() && name.isEmpty())) {
        fullWidthBlanks();
        return false;
    }
    std::unique_ptr<TDataSet> ds;
    try {
        ds = m_dbOp->OpenQuery(QStringLiteral("SELECT FAXNUM, TAXNO, BANKNAME, BANKNO FROM TBSUPPLIERS WHERE ") +
                                   (id.isEmpty() ? QStringLiteral("COMPANYNAME=?") : QStringLiteral("ID=?")),
                               {id.isEmpty() ? name : id});
    } catch (const db::EDatabaseError &) {
        ds.reset();
    }
    if (!ds) {
        fullWidthBlanks();
        return false;
    }
    const bool found = !ds->Eof();
    const auto text = [&](const char *column) {
        return found ? ds->Value(QString::fromLatin1(column)).toString().trimmed() : QString();
    };
    fax = text("FAXNUM");
    taxNo = text("TAXNO");
    bankName = text("BANKNAME");
    bankNo = text("BANKNO");
    fullWidthBlanks();
    return true;
}

bool TDocumentMan::PickPurchaseContractNo(QString &number)
{
    TIntfImportPicker *picker = ImportPicker();
    QString chosen;
    if (!picker || !ProjectOpen() || !picker->PickNumber(4, chosen))
        return false;
    number = chosen;
    return true;
}

bool TDocumentMan::PickDepotWithStock(const QString &resId, QString &libNo)
{
    TIntfStockPosting *stock = StockPosting();
    return stock && m_user && stock->PickDepotWithStock(resId, m_user->SysUserName, libNo);
}

materials::TResource *TDocumentMan::FindMaterial(const QString &resId) const
{
    TBasicDataMan *basic = Builder().BasicDataMan();
    TIntfMaterialSource *source = basic ? basic->MaterialSource() : nullptr;
    return source ? source->FindMaterial(resId) : nullptr;
}

bool TDocumentMan::SupplementMaterials(QObject *requester, materials::TResRec &line)
{
    TBasicDataMan *basic = Builder().BasicDataMan();
    TIntfMaterialSource *source = basic ? basic->MaterialSource() : nullptr;
    return source && source->SupplementMat(this, line);
}

void TDocumentMan::FillMaterialTypeTree(platform::TdxTreeList &tree) const
{
    if (tree.count() > 0)
        return;
    TDataSet *categories = ServiceObject<TDataSet>(GetBasicService(TBasicService::ResIndexDataSet));
    if (!categories)
        return;
    // Every category, whatever filter the shared dataset carries; its filter and current row are kept.
    struct Category {
        QString id, name, parentId;
    };
    QList<Category> rows;
    const bool filtered = categories->Filtered();
    const TBookmark current = categories->GetBookmark();
    categories->SetFiltered(false);
    for (categories->First(); !categories->Eof(); categories->Next())
        rows.append({categories->FieldByName(QStringLiteral("ID")).AsString(),
                     categories->FieldByName(QStringLiteral("NODENAME")).AsString(),
                     categories->FieldByName(QStringLiteral("ParentID")).AsString()});
    categories->SetFiltered(filtered);
    categories->GotoBookmark(current);

    tree.beginUpdate();
    tree.clearNodes();
    // Children by parent, in dataset order; a category reached twice (a cycle) is added once.
    QSet<QString> added;
    std::function<void(platform::TdxTreeListNode *, const QString &)> fill = [&](platform::TdxTreeListNode *parent,
                                                                                 const QString &parentId) {
        for (const Category &row : std::as_const(rows)) {
            if (row.parentId != parentId || added.contains(row.id))
                continue;
            added.insert(row.id);
            platform::TdxTreeListNode *node = parent ? parent->addChild() : tree.add();
            node->setText(0, row.id);
            node->setText(1, row.name);
            fill(node, row.id);
        }
    };
    fill(nullptr, QStringLiteral("-1"));
    tree.endUpdate();
}

QString TDocumentMan::CompleteReportVariables(const QString &variables)
{
    // The pairs the print declares, "caption=value" separated by "\"; a value never holds a separator (the
    // forms print one as its full-width form), so a caption inside a value (a remark "操作员已签字") is no pair.
    QHash<QString, QString> declared;
    for (const QString &pair : variables.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        declared.insert(eq < 0 ? pair : pair.left(eq), eq < 0 ? QString() : pair.mid(eq + 1));
    }
    QString text = variables;
    const auto add = [&text, &declared](const QString &caption, const QString &value) {
        if (declared.contains(caption))
            return;
        if (!text.isEmpty())
            text += QLatin1Char('\\');
        text += caption + QLatin1Char('=') + value;
    };
    if (m_user)
        add(QStringLiteral("操作员"), m_user->SysUserName);
    if (ProjectOpen()) {
        add(QStringLiteral("建设地点"), m_project->GetInfoValue(QStringLiteral("建设地点")));
        add(QStringLiteral("项目经理"), m_project->GetInfoValue(QStringLiteral("项目经理")));
    }
    // the keeper of the printed document's (or listed depot's) depot; the project's depot when it names none
    QString depot;
    for (const char *caption : {"仓库号", "仓库编号", "目标仓库"})
        if (depot.isEmpty())
            depot = declared.value(QString::fromUtf8(caption)).trimmed();
    if (depot.isEmpty() && ProjectOpen())
        depot = m_project->LibNo;
    if (!depot.isEmpty() || ProjectOpen()) {
        TBasicDataMan *basic = Builder().BasicDataMan();
        add(QStringLiteral("仓库负责人"), basic && !depot.isEmpty() ? basic->DepotKeeper(depot) : QString());
    }
    return text;
}

void TDocumentMan::GetDecimalPlaces(bool showDialog, const QString &kind, TDecimalRec &rec)
{
    Builder().GetDecimalPlaces(showDialog, kind, rec);
}

// ---- numbering ----------------------------------------------------------------------------------------------------

QString TDocumentMan::GetNumberPrefix(int kind) const
{
    const TAppOption *options = Builder().Options();
    return options ? options->PrefixOfKind(kind).toUpper() : QString();
}

bool ReserveDocumentNumber(TIntfDbOp &db, QString &number, QString *error, bool pending)
{
    if (number.size() < 3)
        return false;
    try {
        const QString stem = number.left(number.size() - 3);
        number = pending ? ReservePendingRecNo(db, stem) : ReserveNextRecNo(db, stem);
        return true;
    } catch (const EDatabaseError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}

bool TDocumentMan::ReserveNumber(QString &number, bool pending)
{
    if (!m_dbOp)
        return false;
    QString error;
    if (ReserveDocumentNumber(*m_dbOp, number, &error, pending))
        return true;
    if (!error.isEmpty())
        ErrorBox(error);
    return false;
}

bool TDocumentMan::NewDocumentNumber(int kind, QString &number)
{
    QString candidate = m_project->RecNo + GetNumberPrefix(kind) + GetServerDateStamp(m_dbOp) + QStringLiteral("001");
    if (!ReserveNumber(candidate))
        return false;
    number = candidate;
    return true;
}

bool TDocumentMan::NewDateSerialNumber(QString &number)
{
    QString candidate = GetServerDateStamp(m_dbOp) + QStringLiteral("001");
    if (!ReserveNumber(candidate))
        return false;
    number = candidate;
    return true;
}

bool TDocumentMan::FreeNumber(const QString &number)
{
    if (!m_dbOp || number.trimmed().isEmpty())
        return false;
    try {
        return FreeRecNo(*m_dbOp, number);
    } catch (const EDatabaseError &) {
        return false;
    }
}

} // namespace senvara::shell
