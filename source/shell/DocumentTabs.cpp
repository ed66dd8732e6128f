// The workspace's tabs: opened, docked, undocked, reloaded and closed by their titles, the tabs that open on a
// search (cost details, the document query, the tracking of a document), and the rights of every tab's form.
#include "basedata/organisation/ItemInfoForm.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "shell/DocForm.h"
#include "shell/DocumentMan.h"
#include "shell/ModuleInterfaces.h"

#include <QBoxLayout>
#include <QLayout>
#include <QPointer>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;
using namespace senvara::organisation;

namespace senvara::shell {

namespace {

// Where a form's toolbar dock lives while its form is not in a tab.
constexpr const char *kToolbarHome = "workspaceToolbarHome";

} // namespace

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
    // Only the title passed in is trimmed, so titles in the table must carry no outer spaces to be
    // found. A row whose form is not available is passed over.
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
    // Read before GetModulePage(), which may change the active tab; afterwards it could no longer
    // be told whether this tab had been active before.
    const bool wasActive = host && host->GetActiveTitle() == title;
    QWidget *page = GetModulePage(title);
    // A form that refuses to settle its edit stops the opening here, before the requested form or
    // its toolbar has been moved.
    if (!page)
        return false;
    // A negative flag leaves the form's setting alone; 0 sets it to false and 1 to true. It is set
    // before the form is shown or reloaded.
    if (row->partyAFlag >= 0)
        form->SetPartyAMat(row->partyAFlag == 1);
    // A form already on this page stays put. Otherwise the Qt::Widget flag turns it from a window
    // into an embedded child; setParent() hides it, hence the show() further down.
    if (form->parentWidget() != page) {
        form->setParent(page);
        form->setWindowFlags(Qt::Widget);
        if (page->layout())
            page->layout()->addWidget(form);
    }
    if (row->toolbar) {
        if (QWidget *dock = form->ToolbarDock()) {
            // The home is noted only on the first docking; later the parent may be a tab page,
            // which must not be taken for the home. QPointer turns null if the home is destroyed.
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
    // A tab that became active reloads its module, as a click on the tab does; one that was active already
    // catches up with what other clients saved.
    if (!wasActive) {
        // The host is asked for again, as there may have been none before the page was created.
        if (TDocForm *shown = Builder().TabHost())
            shown->ActivatePage();
    } else {
        form->CatchUpWithOtherSaves();
    }
    return true;
}

void TDocumentMan::UndockForm(const TTitleRow &row)
{
    TModuleForm *form = MadeForm(row.formSlot);
    if (!form)
        return;
    // The form is used again below and on the next opening, so it must not be set to delete itself
    // on close.
    form->close();
    if (row.toolbar) {
        if (QWidget *dock = form->ToolbarDock()) {
            // A toolbar that was never docked has no such property; the value is then a null
            // pointer and the toolbar stays where it is.
            const QPointer<QWidget> home = dock->property(kToolbarHome).value<QPointer<QWidget>>();
            if (home && dock->parentWidget() != home) {
                dock->setParent(home);
                // Position 0 puts the toolbar back in front of everything else in its home layout.
                if (auto *box = qobject_cast<QBoxLayout *>(home->layout()))
                    box->insertWidget(0, dock);
                dock->show();
            }
        }
    }
    if (form->parentWidget()) {
        if (QLayout *layout = form->parentWidget()->layout())
            layout->removeWidget(form);
        // Qt deletes children together with their parent, so the form has to leave the page before
        // the page is destroyed. Without a parent it survives, ready to be docked again.
        form->setParent(nullptr);
    }
}

void TDocumentMan::CloseModuleByTitle(const QString &title)
{
    const QString t = title.trimmed();
    // An empty title matches every row. The loop does not stop at a match, so all rows sharing a
    // title are undocked.
    for (const TTitleRow &row : WorkspaceTitleRows()) {
        if (t.isEmpty() || QString::fromUtf8(row.title) == t)
            UndockForm(row);
    }
    if (t.isEmpty()) {
        // The last tab closed: the project closes with it, and the title stops naming it.
        Builder().NotifyProjectState(0);
        // Cleared only after the notification, so m_project still describes the closing project
        // while that runs. The object itself stays, and pointers handed out by GetService remain
        // valid.
        m_project->Clear();
        Builder().SetProjectTitle(QString());
    }
}

void TDocumentMan::ReloadModuleByTitle(const QString &title)
{
    const QString t = title.trimmed();
    // Here an empty title means no tab at all, unlike in closing, where it means all of them.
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
            // The new resource picker is docked before the form reloads.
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
    // An empty title asks all forms whose row has a positive question number, in ascending order.
    // Rows numbered 3, 0 and 1 lead to asking 1, then 3, and the first refusal ends the round.
    if (t.isEmpty()) {
        QList<const TTitleRow *> asked;
        for (const TTitleRow &row : WorkspaceTitleRows()) {
            if (row.question > 0)
                asked << &row;
        }
        std::sort(asked.begin(), asked.end(),
                  [](const TTitleRow *a, const TTitleRow *b) { return a->question < b->question; });
        for (const TTitleRow *row : asked) {
            // A form that has not been made holds no edits, so it cannot object.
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
    // A title without a row in the workspace table never blocks.
    return true;
}

bool TDocumentMan::AllowTabChange(const QString &leavingTitle, int)
{
    // The empty title is tested first, because CanCloseModuleByTitle would take it as a question
    // to every form.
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
        // The row was checked as well, so no search starts in a form that could not be given a
        // tab.
        form->StartSearch(search);
        OpenFormTab(formSlot);
    }
}

namespace {
// The fields go by position: 0 is the ID, 1 the project number, 2 the name. The searching forms
// rely on this order.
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
    // Here the search follows the opening, so the reload of a newly active tab cannot come after
    // it. If the tab is refused, no search runs.
    if (OpenFormTab(TFormId::RecDetailQueryForm))
        Form(TFormId::RecDetailQueryForm)->SearchByConditions(conditions);
}

void TDocumentMan::ShowRecTracking(const TTrackRequest &request, bool onlyWhenShown)
{
    // With onlyWhenShown the call just updates a tracking window that is already visible; it
    // neither creates nor opens one.
    TModuleForm *dialog = onlyWhenShown ? MadeForm(TFormId::RecTrackingDialog) : Form(TFormId::RecTrackingDialog);
    if (!dialog || (onlyWhenShown && !dialog->isVisible()))
        return;
    // Changing window flags hides a widget in Qt, so this is done only while the window is hidden
    // anyway.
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
    // A form can hand in its rights only once it exists; without this step, modules not yet opened
    // would be missing. The collected pointers lead to lists the forms own, so they last no longer
    // than the forms.
    MakeEveryForm();
    for (auto &entry : m_forms)
        if (entry.second)
            entry.second->CollectRights(lists);
}

} // namespace senvara::shell
