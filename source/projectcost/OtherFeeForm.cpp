/*
 * Builds the page that lists fees, both for the tab and for the payment picker. The form owns no
 * fees: the manager fills the grid and keeps the records its rows point to, while the form
 * collects the criteria, passes clicks on and formats the grid after a reload, an addition or a
 * change. SetManager has to come before a list is loaded, because it hands the grid to the
 * manager. Setting a pick callback turns the same form into the picker, where a double-click hands
 * over the fee and does not open it.
 */
#include "projectcost/OtherFeeForm.h"

#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/core/WindowPlacement.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "projectcost/OtherFeeMan.h"
#include "purchase/PurchaseQuery.h"
#include "settlement/SettlementQuery.h"
#include "shell/DocumentMan.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::projectcost {

namespace {

// Clearing the combo also wipes its text, so the text is saved first and put back last. A typed
// value survives even when it is not among the new values. The empty first entry lets the user set
// the box back to nothing.
void FillDropDown(QComboBox *box, const QStringList &values)
{
    const QString typed = box->currentText();
    box->clear();
    box->addItem(QString());
    box->addItems(values);
    box->setEditText(typed);
}

} // namespace

TOtherFeeForm::TOtherFeeForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("OtherFeeForm"));
    setWindowTitle(QStringLiteral("其它费用"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    QGridLayout *g = settlement::AddCriteriaPanel(this, "pnlSearch", QStringLiteral("其他费用"));
    QWidget *panel = g->parentWidget();
    m_project = new settlement::TPickedBox(settlement::TPickedBox::TPicks::Project, this, g, 1, 0, "项目名称：",
                                           "edtProName", "btnProName");
    edtProName = m_project->Edit();
    btnProName = m_project->Button();
    edtFeeName = purchase::LabelledEdit(g, 1, 3, "费用名称：", panel);
    edtFeeName->setObjectName(QStringLiteral("edtFeeName"));
    cbbKind = settlement::AddTypedDropDown(g, 1, 5, "费用类型：", "cbbKind");
    cbbPayee = settlement::AddTypedDropDown(g, 2, 5, "收 款 方：", "cbbPayee");
    // The manager is looked up at each pick and not captured, since the form is built before
    // SetManager binds one. Without a manager the pick counts as cancelled.
    m_handler = new settlement::TPickedBox(
        [this](QString &id, QString &, QString &name) { return FeeManager() && FeeManager()->PickHandler(id, name); },
        g, 2, 0, "经 办 人：", "edtHandled", "btnHandled");
    edtHandled = m_handler->Edit();
    btnHandled = m_handler->Button();
    edtRecNo = purchase::LabelledEdit(g, 2, 3, "费用编号：", panel);
    edtRecNo->setObjectName(QStringLiteral("edtRecNo"));

    const settlement::TPeriodRow period = settlement::AddPeriodRow(g, 3, 0, 3);
    cbDate = period.Box;
    dtpBegin = period.Begin;
    dtpEnd = period.End;
    // Sets btnSearch and btnExportExcel, so it must run before they are connected below.
    settlement::AddSearchButtons(g, 3, 5, 3, btnSearch, btnExportExcel);
    for (int column : {1, 4, 6})
        g->setColumnStretch(column, 1);

    tbFee = new QToolBar(QStringLiteral("工具条"), this);
    tbFee->setObjectName(QStringLiteral("tbFee"));
    btnAddLabor = tbFee->addAction(QStringLiteral("新增"));
    btnAddLabor->setObjectName(QStringLiteral("btnAddLabor"));
    btnAlterLabor = tbFee->addAction(QStringLiteral("修改"));
    btnAlterLabor->setObjectName(QStringLiteral("btnAlterLabor"));
    btnDelLabor = tbFee->addAction(QStringLiteral("删除"));
    btnDelLabor->setObjectName(QStringLiteral("btnDelLabor"));
    btnRefresh = tbFee->addAction(QStringLiteral("刷新"));
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    layout->addWidget(tbFee);

    m_view = settlement::AddResultView(this, "tlOtherFee");
    tlOtherFee = m_view->grid();
    // Adds the columns, so it may run only once for a grid; a second call would add them all
    // again.
    TOtherFeeMan::DefineColumns(*tlOtherFee);
    settlement::PaintOddRows(tlOtherFee);
    tlOtherFee->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { tlOtherFeeDblClick(); }); };

    connect(btnAddLabor, &QAction::triggered, this, Guarded([this] { btnAddLaborClick(); }));
    connect(btnAlterLabor, &QAction::triggered, this, Guarded([this] { btnAlterLaborClick(); }));
    connect(btnDelLabor, &QAction::triggered, this, Guarded([this] { btnDelLaborClick(); }));
    connect(btnRefresh, &QAction::triggered, this, Guarded([this] { btnRefreshClick(); }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { btnSearchClick(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { btnExportExcelClick(); }));
    for (QLineEdit *e : {edtFeeName, edtRecNo})
        connect(e, &QLineEdit::returnPressed, this, Guarded([this] { btnSearchClick(); }));
}

TOtherFeeForm::~TOtherFeeForm()
{
    // The callback captures this, and the grid is a child widget destroyed only after this body
    // has run, so it must not be able to call back into the form.
    tlOtherFee->OnDblClick = nullptr;
    // The manager lets go of the grid only if it is still this one. When the tab's grid is
    // current, destroying the picker's form must not take it away.
    if (TOtherFeeMan *man = FeeManager(); man && man->Grid() == tlOtherFee)
        man->SetGrid(nullptr);
}

TOtherFeeMan *TOtherFeeForm::FeeManager() const
{
    // Gives null while no manager is bound or when it is of another type, which is why the callers
    // test the result.
    return qobject_cast<TOtherFeeMan *>(Manager());
}

void TOtherFeeForm::SetManager(shell::TWorkspaceManager *manager)
{
    // The base class must take the manager first, because FeeManager reads it from there.
    TModuleForm::SetManager(manager);
    if (TOtherFeeMan *man = FeeManager())
        man->SetGrid(tlOtherFee);
}

void TOtherFeeForm::SetPickCallback(std::function<void(TOtherFee *fee)> pick)
{
    // An empty callback turns the form back into the normal page and shows the toolbar again.
    m_pick = std::move(pick);
    // the picker lists; it changes nothing
    tbFee->setVisible(!m_pick);
    for (QAction *a : {btnAddLabor, btnAlterLabor, btnDelLabor, btnRefresh})
        a->setVisible(!m_pick);
}

// Texts typed into the drop-downs are kept, but the criteria of the panel are not applied: the
// search starts from a blank TOtherFeeSearch. After a refresh the boxes may therefore still show
// criteria the list does not follow; the search button applies them.
void TOtherFeeForm::ReloadModule()
{
    TOtherFeeMan *man = FeeManager();
    if (!man)
        return;
    FillDropDown(cbbKind, man->GetFeeKinds());
    FillDropDown(cbbPayee, man->GetPayees());
    TOtherFeeSearch all;
    all.UnpaidOnly = IsPicker();
    man->ListFees(all);
    PrepareGrid();
}

void TOtherFeeForm::PrepareGrid()
{
    toolkit::PrepareTreeList(tlOtherFee);
    // the grid tools give amounts the places of the user's settings; fees are kept in cents
    TOtherFeeMan::ShowAmountsInCents(*tlOtherFee);
}

TOtherFeeSearch TOtherFeeForm::SearchRec() const
{
    TOtherFeeSearch s;
    // The project is passed by its number, not by the name shown in the box.
    s.ProNo = m_project->Number();
    s.FeeName = edtFeeName->text().trimmed();
    s.Kind = cbbKind->currentText().trimmed();
    s.Payee = cbbPayee->currentText().trimmed();
    s.Handled = edtHandled->text().trimmed();
    s.RecNo = edtRecNo->text().trimmed();
    // The two dates below are filled in whether or not the box is ticked, so a reader of the
    // criteria must look at UseDates first.
    s.UseDates = cbDate->isChecked();
    s.Begin = dtpBegin->date();
    s.End = dtpEnd->date();
    return s;
}

void TOtherFeeForm::btnSearchClick()
{
    TOtherFeeMan *man = FeeManager();
    if (!man)
        return;
    settlement::RunSearch(btnSearch, [this, man] { man->ListFees(SearchRec()); });
}

void TOtherFeeForm::btnAddLaborClick()
{
    // AddFee returns true only once the fee is stored and its row added, so a cancelled dialog
    // leaves the grid's set-up alone.
    if (TOtherFeeMan *man = FeeManager(); man && !IsPicker() && man->AddFee())
        PrepareGrid();
}

void TOtherFeeForm::btnAlterLaborClick()
{
    if (TOtherFeeMan *man = FeeManager(); man && !IsPicker() && man->ModifyFee())
        PrepareGrid();
}

void TOtherFeeForm::btnDelLaborClick()
{
    // No PrepareGrid here: deleting writes no new cells, and the manager renumbers the remaining
    // rows itself.
    if (TOtherFeeMan *man = FeeManager(); man && !IsPicker())
        man->DeleteFees();
}

void TOtherFeeForm::btnRefreshClick()
{
    ReloadModule();
}

void TOtherFeeForm::btnHandledClick()
{
    m_handler->Pick();
}

void TOtherFeeForm::btnExportExcelClick()
{
    toolkit::ExportGridToExcel(tlOtherFee);
}

void TOtherFeeForm::tlOtherFeeDblClick()
{
    TOtherFeeMan *man = FeeManager();
    if (!man)
        return;
    if (!IsPicker()) {
        btnAlterLaborClick();
        return;
    }
    TdxTreeListNode *node = tlOtherFee->focusedNode();
    // The fee still belongs to the manager's list for this grid. The callback must not keep the
    // pointer beyond the next listing, which destroys the records.
    if (TOtherFee *fee = node ? node->recordAs<TOtherFee>() : nullptr)
        m_pick(fee);
}

TOtherFeePickerDlg::TOtherFeePickerDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OtherFeePickerDlg"));
    setWindowTitle(QStringLiteral("其它费用"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_form = new TOtherFeeForm(this);
    layout->addWidget(m_form);
    resize(980, 560);
}

// The window is made once and then kept by the manager, so later runs reuse it. SetManager makes
// the picker's grid the manager's current one; ShowPaymentPicker puts the earlier grid back, so
// the picker should be run through it.
void RunOtherFeePicker(TOtherFeeMan &man, const std::function<void(QObject *picked, QObject *payManager)> &pick,
                       QObject *payManager)
{
    if (!man.PickerWindow()) {
        auto window = std::make_unique<TOtherFeePickerDlg>();
        window->Form()->SetWorkspace(&man.Workspace());
        man.SetPickerWindow(std::move(window));
        PlaceOnMainWindow(man.PickerWindow(), 0.8, 0.7);
    }
    // The cast relies on SetPickerWindow being given nothing but a TOtherFeePickerDlg.
    auto *window = static_cast<TOtherFeePickerDlg *>(man.PickerWindow());
    TOtherFeeForm *form = window->Form();
    // Set anew on each run, since it carries that run's pick and payManager. Both are captured by
    // value because the form keeps the callback after this function returns. It must come before
    // ReloadModule, which asks IsPicker whether to list only unpaid fees.
    form->SetPickCallback([pick, payManager](TOtherFee *fee) {
        if (pick)
            pick(fee, payManager);
    });
    form->SetManager(&man);
    form->ReloadModule();
    RunModal(*window);
}

} // namespace senvara::projectcost
