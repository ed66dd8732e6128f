/*
 * Builds the window for picking lines or a document number from stored documents, and leaves
 * loading and copying to its manager. The constructor creates the pages and SetManager hands their
 * grids to the manager; until then inserting, showing and picking do nothing. ShowLines and
 * PickNumber both set the kind, then the price columns, then the callback state, and call Refresh
 * to fill the grids. The two uses share one set of grids and one callback slot, so starting a pick
 * ends a running insert session.
 */
#include "purchase/ImportPlanResFrm.h"

#include "basedata/organisation/OrganisationTables.h"
#include "document/FigureRights.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/WindowPlacement.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DocumentMan.h"
#include "toolkit/GridSetup.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::purchase {

namespace {

// Every unselected row at an even position (the second, fourth, ...) light blue.
void PaintOddRows(TdxTreeList *grid)
{
    // Positions count from 0, so index 1, the second row, is the first one coloured. Child nodes
    // are skipped, and a selected row keeps its selection background.
    grid->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (!node->parent() && node->index() % 2 == 1 && !style.selected)
            style.background = OddRowColor();
    };
}

} // namespace

TImportPlanResForm::TImportPlanResForm(QWidget *parent) : shell::TModuleForm(parent)
{
    setObjectName(QStringLiteral("TImportPlanResForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    pgcMain = new QTabWidget(this);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    // only the page of the kind in force is seen
    pgcMain->tabBar()->hide();
    layout->addWidget(pgcMain);
    BuildPage(TImportPage::Plan, QStringLiteral("tsPlan"), QStringLiteral("预算计划、采购计划"), "tlReceiptList",
              "tlMatInfo", "btnInsert");
    BuildPage(TImportPage::Requisition, QStringLiteral("tsRequisition"), QStringLiteral("申请采购"),
              "tlRequisitionList", "tlReqMatInfo", "btnReqInsert");
    BuildPage(TImportPage::Contract, QStringLiteral("tsPurchaseContract"), QStringLiteral("采购合同"),
              "tlPurchaseContract", "tlContractMat", "btnContractInsert");
    BuildPage(TImportPage::InLib, QStringLiteral("tsInLib"), QStringLiteral("材料入库"), "tlInLibList", "tlInLibMat",
              "btnInLibInsert");
    BuildPage(TImportPage::OutLib, QStringLiteral("tsOutLib"), QStringLiteral("材料出库"), "tlOutLibList",
              "tlOutLibMat", "TBXItem1");
    resize(920, 560);
}

TImportPlanResForm::~TImportPlanResForm() = default;

// The sheet owns the toolbar and splitter, while both grids have the form as parent and outlive a
// change of page or window. The page's enum value is the index into all the member arrays.
void TImportPlanResForm::BuildPage(TImportPage page, const QString &objectName, const QString &caption,
                                   const char *listName, const char *linesName, const char *buttonName)
{
    auto *sheet = new QWidget(pgcMain);
    sheet->setObjectName(objectName);
    auto *v = new QVBoxLayout(sheet);
    v->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(sheet);
    bar->setStyleSheet(QStringLiteral("QToolBar { background: rgb(213, 229, 250); }"));
    auto *insert = new QPushButton(QStringLiteral("插入"), bar);
    insert->setObjectName(QString::fromLatin1(buttonName));
    bar->addWidget(insert);
    v->addWidget(bar);
    auto *split = new QSplitter(Qt::Vertical, sheet);
    auto *list = new TdxTreeList(this);
    list->setObjectName(QString::fromLatin1(listName));
    list->setOption(aoRowSelect, true);
    // The column definitions are static functions of the manager class, so the grids have their
    // columns before a manager is set.
    TImportPlanResMan::DefineListColumns(page, list);
    auto *lines = new TdxTreeList(this);
    lines->setObjectName(QString::fromLatin1(linesName));
    lines->setOption(aoRowSelect, true);
    lines->setOption(aoMultiSelect, true);
    TImportPlanResMan::DefineLineColumns(page, lines);
    PaintOddRows(list);
    PaintOddRows(lines);
    auto *listView = new TdxTreeListView(list, split);
    auto *linesView = new TdxTreeListView(lines, split);
    linesView->setToolTip(QStringLiteral("双击插入材料"));
    for (TdxTreeListView *view : {listView, linesView})
        view->setStyleSheet(QStringLiteral("QHeaderView::section { background: rgb(213, 229, 250); }"));
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    v->addWidget(split, 1);
    pgcMain->addTab(sheet, caption);
    m_pages[size_t(page)] = sheet;
    m_lists[size_t(page)] = list;
    m_lines[size_t(page)] = lines;
    m_listViews[size_t(page)] = listView;
    m_lineViews[size_t(page)] = linesView;
    m_insert[size_t(page)] = insert;
    // the plan and contract pages insert the selected lines, the others every line of the focused document
    const bool selected = page == TImportPage::Plan || page == TImportPage::Contract;
    // The manager is looked up at click time because the button exists before SetManager runs.
    // InsertSelectedLines falls back to the focused line and then to all lines, so a click with
    // nothing selected can still insert.
    connect(insert, &QPushButton::clicked, this, [this, page, selected] {
        if (!m_man)
            return;
        if (selected)
            m_man->InsertSelectedLines(page);
        else
            m_man->InsertAllLines(page);
    });
}

void TImportPlanResForm::SetManager(shell::TWorkspaceManager *manager)
{
    shell::TModuleForm::SetManager(manager);
    // A manager of another class gives null here, and the methods that need one then return early
    // or give empty results.
    m_man = qobject_cast<TImportPlanResMan *>(manager);
    if (!m_man)
        return;
    // Relies on the page values running from 0 to kImportPageCount - 1, the same numbering
    // BuildPage used to fill the arrays.
    for (int i = 0; i < kImportPageCount; ++i)
        m_man->BindPage(TImportPage(i), m_lists[size_t(i)], m_lines[size_t(i)]);
}

void TImportPlanResForm::SetImportKind(int kind)
{
    const std::optional<TImportPage> page = TImportPlanResMan::PageOfKind(kind);
    if (!page)
        return;
    // The page alone does not identify the kind: 1 and 2 share the plan page but read different
    // tables. This sets the kind without loading rows; Refresh does that.
    if (m_man)
        m_man->SetKind(kind);
    pgcMain->setCurrentWidget(Page(*page));
    setWindowTitle(TImportPlanResMan::CaptionOfKind(kind));
}

// Call it after SetImportKind, since the rights are checked for the kind then in force. With
// visible true and rights that withhold just the price of kind 5, the price column is hidden on
// all four pages and the amount column stays.
void TImportPlanResForm::SetPriceVisible(bool visible)
{
    // Every page whose lines carry prices follows the calling module's price rights, and the rights that withhold
    // the listed kind's own figures: what either withholds is withheld (no column dialog shows it, no export or
    // print of the grid has it).
    const organisation::TSysUser *user = Workspace() ? Workspace()->LoggedInUser() : nullptr;
    const QString rights = user ? user->Permission : QString();
    const std::optional<document::TDocModule> listed = TImportPlanResMan::ModuleOfKind(ImportKind());
    const auto withheld = [&](document::TFigure figure) {
        return !visible || (listed && document::FigureWithheld(rights, figure, {*listed}));
    };
    const bool price = withheld(document::TFigure::Price), amount = withheld(document::TFigure::Amount);
    // The requisition page is left out because its lines have no price or amount column.
    for (TImportPage page : {TImportPage::Plan, TImportPage::Contract, TImportPage::InLib, TImportPage::OutLib})
        for (const auto &[column, hidden] : {std::pair{ilcPrice, price}, std::pair{ilcAmount, amount}}) {
            TdxTreeListColumn *c = LinesGrid(page)->column(column);
            // The flag matters beyond display: CopyLines reads it and then keeps the material's
            // own price instead of the line's.
            c->setWithheld(hidden);
            c->setVisible(!hidden);
        }
}

void TImportPlanResForm::SetOnInsert(QObject *receiver, shell::TImportedLines onInsert)
{
    if (m_man)
        m_man->SetOnInsert(receiver, std::move(onInsert));
}

QString TImportPlanResForm::GetSelectedContractNo() const
{
    // Reads the contract grid whichever kind is in force.
    return m_man ? m_man->FocusedNumber(TImportPage::Contract) : QString();
}

QString TImportPlanResForm::GetSelectedPlanNo() const
{
    return m_man ? m_man->FocusedNumber(TImportPage::Plan) : QString();
}

void TImportPlanResForm::ShowLines(int kind, bool priceVisible, QObject *receiver, shell::TImportedLines onInsert)
{
    if (!m_man || !TImportPlanResMan::PageOfKind(kind))
        return;
    // The kind goes first because SetPriceVisible looks it up. An unknown kind has already
    // returned above, leaving the window and the earlier receiver as they were.
    SetImportKind(kind);
    m_callerPrices = priceVisible;
    SetPriceVisible(priceVisible);
    SetOnInsert(receiver, std::move(onInsert));
    // the documents as stored now, also when the window was open for another kind or project
    m_man->Refresh();
    platform::ShowOnTop(this);
}

void TImportPlanResForm::BecomeWindow()
{
    // Taking the form away from its parent keeps it from being destroyed with the pick dialog.
    setParent(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    hide();
}

// Accepts the plan and contract kinds, 1, 2 and 4. The number is cleared first, so it is empty
// whenever the result is false.
bool TImportPlanResForm::PickNumber(int kind, QString &number)
{
    number.clear();
    const std::optional<TImportPage> page = TImportPlanResMan::PageOfKind(kind);
    if (!m_man || !page || (*page != TImportPage::Plan && *page != TImportPage::Contract))
        return false;
    // a pick ends the stay-on-top use: its receiver gets nothing more
    hide();
    // ListDoubleClicked tries the insert callback before OnPick, so one left in place would insert
    // lines instead of closing the dialog.
    SetOnInsert(nullptr, {});
    SetImportKind(kind);
    SetPriceVisible(m_callerPrices); // the listed kind's figure rights over what the last caller showed
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("ImportPlanResPick"));
    dialog.setWindowTitle(windowTitle());
    auto *layout = new QVBoxLayout(&dialog);
    // the window lends its pages to the dialog while it runs
    setParent(&dialog, Qt::Widget);
    layout->addWidget(this, 1);
    // The form was hidden explicitly above, so it would stay hidden inside the dialog without this
    // call.
    show();
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnOk"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    // 确定 takes the focused row as a double-click does
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [this, page] { m_man->ListDoubleClicked(*page); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The dialog is accepted through this callback and not by the button itself, so confirming a
    // plan without lines leaves it open.
    m_man->OnPick = [&dialog] { dialog.accept(); };
    dialog.resize(size());
    // Refresh focuses the top row and loads its lines, so confirming at once takes the first
    // document listed.
    m_man->Refresh();
    const int result = RunModal(dialog);
    // The callback refers to the local dialog and must not outlive it.
    m_man->OnPick = nullptr;
    layout->removeWidget(this);
    // Done before either return, as the dialog deletes its child widgets when it goes out of
    // scope.
    BecomeWindow();
    if (result != QDialog::Accepted)
        return false;
    // The focused row is still readable here because the grids belong to the form, not to the
    // dialog.
    number = *page == TImportPage::Contract ? GetSelectedContractNo() : GetSelectedPlanNo();
    return !number.isEmpty();
}

} // namespace senvara::purchase
