/*
 * Keeps the one open project together with the managers and forms that work on it. CreateManagers
 * has to run before CreateForms and before Form is asked for a form bound to a manager, because
 * both look up managers that must already exist. Managers are handed a pointer to a single shared
 * project record, so opening or updating a project overwrites that record in place and then hands
 * it round again. Opening runs from the question to the user through closing tabs, copying the
 * record and informing the managers to the default tab. Purging deleted projects works on the
 * database alone and uses only the user's name and rights.
 */
#include "shell/DocumentMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/ItemInfoForm.h"
#include "basedata/organisation/ItemInfoMan.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "shell/DocForm.h"
#include "shell/ModuleInterfaces.h"
#include "shell/ModuleTables.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/SearchFilter.h"
#include "toolkit/SmallDialogs.h"

#include <functional>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;
using namespace senvara::organisation;

namespace senvara::shell {

using senvara::organisation::IsRightHeld;
using senvara::organisation::TItemInfoForm;
using senvara::organisation::TItemInfoMan;

namespace {

// Outer blanks and letter case do not count: " p01" and "P01" are one project, so opening it again
// under the other spelling is no switch.
bool SameProjectNo(const QString &a, const QString &b)
{
    return a.trimmed().toUpper() == b.trimmed().toUpper();
}

} // namespace

QString PadWithZeros(int number, int width)
{
    QString text = QString::number(number);
    // 7 at width 3 grows through "07" to "007"; a width no larger than the text, zero or negative
    // included, leaves it uncut.
    while (width - text.size() > 0)
        text.prepend(QLatin1Char('0'));
    return text;
}

// The project record exists, empty, from construction until the destructor, so the methods use it
// without a null check; whether a project is open is told by its number.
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
        // The split relies on the numeric order of TManagerId: slots up to RentalMat are destroyed
        // here while the project record still exists, and those above it outlive the record.
        if (int(it->first) <= int(TManagerId::RentalMat))
            it = m_managers.erase(it);
        else
            ++it;
    }
    m_projectMan.reset();
    // The remaining managers still point to the shared record, so they are detached before it is
    // freed and cannot reach it from their own destructors.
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
        // The project manager was made above and lives in m_projectMan, so
        // Manager(TManagerId::ItemInfo) finds no entry in the map.
        if (slot.slot == TManagerId::ItemInfo)
            continue;
        if (const TWorkspaceManagerFactory factory = RegisteredWorkspaceManager(slot.slot)) {
            // A factory that returns nothing leaves no entry, the same as a slot without a
            // factory: Manager then answers nullptr and BuildableSlot turns down the forms bound
            // to that slot.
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
    // Without the project manager there is no project form either, and OpenProjectList and
    // ShowProjectPicker then return at once.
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

// Decides whether a form could be made without making it, so HasForm can ask with no side effect.
// The form class must be registered, and a manager the row names must exist; a row naming
// TManagerId::None needs none.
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
        // Written only on success; after a nullptr result the caller's pointer is as it was.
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

// Null has two meanings here: the form was never made, or it was made and has since been
// destroyed. HasForm and Form tell them apart by whether m_forms still has an entry for the slot.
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
    // Ownership passes from the unique_ptr to the map's QPointer, which turns null if a parent
    // widget destroys the form first; the destructor's delete then does nothing.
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
        // If the form just made belongs to the shown tab, the browser is already bound to the
        // right manager and nothing is given back.
        TModuleForm *shown = row.formSlot != made ? MadeForm(row.formSlot) : nullptr;
        if (shown && row.reload == TReloadKind::Document && shown->Manager())
            shown->Manager()->CreateResPicker();
        return;
    }
}

// Safe to repeat in effect: Form returns what is already made and nullptr for slots it cannot
// build, so only missing forms are added.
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
    // The number alone decides; a record with a name but a blank number counts as no open project.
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
    // With no project open, or the same one opened again, nothing is asked and no tab is closed,
    // but the record is still copied and handed to the managers afresh.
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
    // The ID is read first and set again after Assign, so the record ends with it whatever Assign
    // does to that field, even if project is the shared record itself. UpdateCurrentProject later
    // matches on this ID.
    const QString id = project->ID;
    m_project->Assign(*project);
    m_project->ID = id;
    Builder().SetProjectTitle(m_project->Name);
    // Has to follow the copy, so managers see the new data, and precede the default tabs, whose
    // forms work through those managers.
    HandProjectToManagers(requester == TOpenRequester::ProjectList);
    OpenDefaultTabs();
    Builder().NotifyProjectState(1);
    return true;
}

void TDocumentMan::HandProjectToManagers(bool fromProjectList)
{
    // Follows the sequence of ProjectManagerOrder, not of the map; a manager whose slot is not in
    // that list receives no project here.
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
    // Matching by ID lets an edit change the project number. The test for an empty ID keeps a
    // project without one from matching the empty record while nothing is open.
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
    // Opened as Workspace, so no arrival reminders appear; a null result from the dialog leaves
    // the current project open.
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

bool TDocumentMan::ShowProjectPicker(TProjectInfo *&project, bool allProjects, const TProjectPickable &pickable)
{
    if (!m_projectForm)
        return false;
    ApplyFormShownHook(m_projectForm.get());
    // project is input as well as output: a caller passing a non-null project gets mode 2 even
    // with allProjects false, and only a null one gives mode 1.
    m_projectForm->SetOpenMode(allProjects || project ? 2 : 1);
    m_projectForm->SetPickFilter(pickable);
    bool picked = false;
    // The list and the picker share one form, so a pick requested while the list is showing cannot
    // run it modally a second time and ends with a hint and false.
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
        // Set before the form check on purpose of the last test below: a user who holds a listed
        // code whose form this build lacks goes on to the next codes and then "17009", but does
        // not fall back to the stock-in tab.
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

// Collects the numbers of the disabled projects the user may see, then deletes them, their
// documents and any orphaned documents in one transaction. False also means there was nothing to
// purge, not only a failure.
bool TDocumentMan::PurgeDeletedProjects()
{
    if (!m_dbOp)
        return false;
    // The deleted projects this user may see.
    QString sql = QStringLiteral("SELECT PRONO FROM TBPROJECTINFO WHERE DISABLE=1");
    QVariantList params;
    // Without right "1695" the list is narrowed by a condition on RIGHTS for this user; its
    // parameters must travel with its text.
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

    // Logged before the transaction begins, so the entry records the attempt, not its success.
    WriteLog(QStringLiteral("清空已删工程"), QStringLiteral("工程信息"), projects.join(QLatin1Char(',')));

    QString marks;
    QVariantList numbers;
    // Three projects give "?,?,?" and three values in the same order; every statement with this
    // list binds the same numbers.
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
            // Details are found through their header's PRONO, so this must run before the header
            // delete below; afterwards the subquery would find no keys and the details would stay.
            removeProjects << TSqlStatement{
                QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT %2 FROM %3 WHERE PRONO IN (%4))")
                    .arg(d, k, h, marks),
                numbers};
            // The IS NOT NULL matters: in SQL a single NULL in the subquery keeps NOT IN from ever
            // being true, and no orphan would be deleted.
            orphanDetails << TSqlStatement{
                QStringLiteral("DELETE FROM %1 WHERE %2 NOT IN (SELECT %2 FROM %3 WHERE %2 IS NOT NULL)").arg(d, k, h),
                {}};
        }
        if (header) {
            removeProjects << TSqlStatement{QStringLiteral("DELETE FROM %1 WHERE PRONO IN (%2)").arg(h, marks),
                                            numbers};
            // Not limited to the projects collected above: it removes headers whose project row is
            // gone altogether. Disabled projects this user may not see still have their row, so
            // their documents stay.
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
        // The order counts: project rows go before the orphan headers are sought, and orphan
        // details come last so that they include the lines of headers removed just before.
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
    // Without the master-data manager this is false, and libNo and name stay untouched.
    return basic && basic->PickDepot(libNo, name);
}

void TDocumentMan::WriteLog(const QString &docNo, const QString &opType, const QString &content)
{
    Builder().WriteLog(docNo, opType, content);
}

} // namespace senvara::shell
