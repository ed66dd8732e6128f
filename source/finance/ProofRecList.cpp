/*
 * Shows the fee vouchers in a tree list under a search panel, either as a finance tab or inside a
 * modal picker. The panel's fields become a TProofRecFilter, m_list loads the records for it
 * through the manager, and FillRow turns a record into a grid row. Adding, altering, deleting and
 * printing are passed on to m_list, so the business rules stay in TProofRecMan. Whether a TPick
 * callback was given decides the mode: with one, a double-click hands the voucher over; without
 * one, it opens the voucher for altering.
 */
#include "finance/ProofRecList.h"

#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "finance/FinanceMan.h"
#include "finance/PayRecForm.h"
#include "finance/ProofRecForm.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "settlement/SettlementQuery.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridSetup.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::finance {

// The toolbar actions, the grid and the manager must exist before m_rights and m_list are built
// from them. Loading is left to the caller: the constructor itself calls neither LoadList nor
// ReloadModule.
TProofRecListForm::TProofRecListForm(TFinanceMan &hub, TPick pick, QWidget *parent)
    : QWidget(parent), m_hub(hub), m_man(std::make_unique<TProofRecMan>(&hub, hub.DbOp())), m_pick(std::move(pick))
{
    setObjectName(QStringLiteral("ProofRecListForm"));
    setWindowTitle(QStringLiteral("费用凭证管理"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tbrMain = NewListToolBar(this);
    btnAdd = NewToolAction(tbrMain, "btnAdd", "新增");
    btnAlter = NewToolAction(tbrMain, "btnAlter", "修改");
    btnDelete = NewToolAction(tbrMain, "btnDelete", "删除");
    btnPrint = NewToolAction(tbrMain, "btnPrint", "打印");
    // An empty std::function tests false, so the toolbar shows in the tab and is hidden in the
    // picker, where vouchers are only chosen.
    tbrMain->setVisible(!m_pick);

    QGridLayout *g = NewSearchPanel(this, layout);
    QWidget *panel = g->parentWidget();
    PlacePickField(g, 0, 0, "项目名称：", edtProName, "edtProName", btnProName, "btnProName");
    PlacePickField(g, 0, 2, "费用类型：", edtFeeKind, "edtFeeKind", btnFeeKind, "btnFeeKind");
    PlacePickField(g, 0, 4, "往来单位：", edtUnt, "edtUnt", btnUnt, "btnUnt");
    PlacePickField(g, 0, 6, "经办人：", edtHandled, "edtHandled", btnHandled, "btnHandled");
    edtRecNo = NewBox(panel, "edtRecNo");
    edtRecName = NewBox(panel, "edtRecName");
    PlaceField(g, 1, 0, "凭证单号：", edtRecNo);
    PlaceField(g, 1, 2, "凭证摘要：", edtRecName);
    ckReqDate = new QCheckBox(QStringLiteral("申请日期"), panel);
    ckReqDate->setObjectName(QStringLiteral("ckReqDate"));
    ckPayDate = new QCheckBox(QStringLiteral("付款日期"), panel);
    ckPayDate->setObjectName(QStringLiteral("ckPayDate"));
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(ckReqDate);
    boxes->addWidget(ckPayDate);
    g->addLayout(boxes, 1, 4, 1, 2);
    // addMonths keeps to the calendar: opened on 31 March 2024, the range starts on 29 February
    // 2024, the last day that month has.
    dtpBegin = settlement::NewDateBox(panel, "dtpBegin", QDate::currentDate().addMonths(-1));
    dtpEnd = settlement::NewDateBox(panel, "dtpEnd", QDate::currentDate());
    PlaceField(g, 2, 0, "起始时间：", dtpBegin);
    PlaceField(g, 2, 2, "终止时间：", dtpEnd);
    btnSearch = new QPushButton(QStringLiteral("查询"), panel);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    g->addWidget(btnSearch, 2, 7);
    for (int column : {1, 3, 5, 7})
        g->setColumnStretch(column, 1);

    m_view = new TdxTreeListView(this);
    m_view->setObjectName(QStringLiteral("tlProof"));
    tlProof = m_view->grid();
    tlProof->setObjectName(QStringLiteral("tlProof"));
    // The captions stand in the order of TProofColumn, because FillRow addresses cells by those
    // numbers: "总金额" is the tenth caption and pcAmount is 9. A column added to one must go to the
    // same place in the other.
    AddListColumns(tlProof,
                   {QStringLiteral("#ID"), QStringLiteral("序号"), QStringLiteral("状态"), QStringLiteral("所属工程"),
                    QStringLiteral("费用类型"), QStringLiteral("凭证单号"), QStringLiteral("凭证摘要"),
                    QStringLiteral("往来单位"), QStringLiteral("经办人"), QStringLiteral("总金额"),
                    QStringLiteral("已付金额"), QStringLiteral("未付金额"), QStringLiteral("申请时间"),
                    QStringLiteral("付款时间"), QStringLiteral("备注")},
                   {pcAmount, pcPaid, pcUnpaid});
    layout->addWidget(m_view, 1);
    toolkit::PrepareTreeList(tlProof, false);
    // the focused voucher on its template "费用凭证"
    constexpr int kPrintCode = 104;
    // m_list works on *m_man by reference and calls back into this form. It is declared after
    // m_man in the class, so it is destroyed first and does not outlive the manager.
    m_list = std::make_unique<THeaderDocList<TProofRecMan, TProofRec, TProofRecFilter>>(
        m_hub, *m_man, tlProof, [this](TdxTreeListNode *node, int row, const TProofRec &r) { FillRow(node, row, r); },
        [this] { return Filter(); }, kPrintCode);

    // new, changed and deleted documents each need their right
    m_rights = NewDocumentRights(QStringLiteral("FYPZ"), QStringLiteral("费用凭证"), btnAdd, btnAlter, btnDelete);
    connect(btnAdd, &QAction::triggered, this, Guarded([this] { btnAddClick(); }));
    connect(btnAlter, &QAction::triggered, this, Guarded([this] { btnAlterClick(); }));
    connect(btnDelete, &QAction::triggered, this, Guarded([this] { btnDeleteClick(); }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { btnSearchClick(); }));
    connect(btnPrint, &QAction::triggered, this, Guarded([this] { btnPrintClick(); }));
    connect(ckReqDate, &QCheckBox::toggled, this, [this] { UpdateDateRange(); });
    connect(ckPayDate, &QCheckBox::toggled, this, [this] { UpdateDateRange(); });
    ConnectProjectPicker(btnProName, edtProName, m_proNo, &m_hub);
    connect(btnFeeKind, &QPushButton::clicked, this, Guarded([this] {
                QString kind;
                if (ChooseText(Man().FeeKinds(), kind, this))
                    edtFeeKind->setText(kind);
            }));
    // The units offered are narrowed to the fee kind now in edtFeeKind; with that box blank, the
    // units of all vouchers are offered.
    connect(btnUnt, &QPushButton::clicked, this, Guarded([this] {
                QString unt;
                if (ChooseText(Man().Payees(edtFeeKind->text()), unt, this))
                    edtUnt->setText(unt);
            }));
    connect(btnHandled, &QPushButton::clicked, this, Guarded([this] {
                QString id, name;
                if (m_hub.PickEmployee(id, name))
                    edtHandled->setText(name.trimmed());
            }));
    // A plain callback rather than a signal, so the guard is put inside it by hand. In picker mode
    // a double-click with no focused voucher does nothing, and it never falls through to altering.
    tlProof->OnDblClick = [this](TdxTreeList *) {
        GuardUi([this] {
            TProofRec *rec = FocusedVoucher();
            if (m_pick) {
                if (rec)
                    m_pick(*rec);
                return;
            }
            btnAlterClick();
        });
    };
    // Neither box is ticked at first, so this call starts the form with both date fields disabled.
    UpdateDateRange();
}

// Defined here because the header only forward-declares TRightsControlList, and unique_ptr needs
// the complete type to delete it.
TProofRecListForm::~TProofRecListForm() = default;

void TProofRecListForm::UpdateDateRange()
{
    const bool on = ckReqDate->isChecked() || ckPayDate->isChecked();
    dtpBegin->setEnabled(on);
    dtpEnd->setEnabled(on);
}

// Copies the panel as it stands. The dates are filled in even when neither box is ticked; List
// then ignores them, since it looks at ByReqDate and ByPayDate first.
TProofRecFilter TProofRecListForm::Filter() const
{
    TProofRecFilter f;
    // m_proNo may still hold an earlier choice after the name box is emptied, so the visible text
    // decides whether the project counts at all.
    if (!edtProName->text().trimmed().isEmpty())
        f.ProNo = m_proNo;
    f.FeeKind = edtFeeKind->text().trimmed();
    f.Unt = edtUnt->text().trimmed();
    f.Handled = edtHandled->text().trimmed();
    f.RecNo = edtRecNo->text().trimmed();
    f.RecName = edtRecName->text().trimmed();
    f.ByReqDate = ckReqDate->isChecked();
    f.ByPayDate = ckPayDate->isChecked();
    f.From = dtpBegin->date();
    f.To = dtpEnd->date();
    return f;
}

TProofRec *TProofRecListForm::FocusedVoucher() const
{
    return m_list->Focused();
}

void TProofRecListForm::FillRow(TdxTreeListNode *node, int row, const TProofRec &r)
{
    node->setText(pcID, r.ID);
    // row counts from 0 and the list shows it from 1, so the first voucher reads 1.
    node->setValue(pcSeq, row + 1);
    node->setText(pcState, toolkit::AuditStatusName(r.Audit));
    node->setText(pcProject, m_man->ProjectName(r.ProNo));
    node->setText(pcFeeKind, r.FeeKind);
    node->setText(pcRecNo, r.RecNo);
    node->setText(pcRecName, r.RecName);
    node->setText(pcUnt, r.Unt);
    node->setText(pcHandled, r.Handled);
    node->setValue(pcAmount, r.Amount);
    node->setValue(pcPaid, r.PaidAmount);
    // Worked out from the record for display: an amount of 500 with 120 paid shows 380.
    node->setValue(pcUnpaid, r.Unpaid());
    const auto day = [](const QDateTime &d) {
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    };
    node->setText(pcReqDate, day(r.ReqDate));
    node->setText(pcPayDate, day(r.PayDate));
    node->setText(pcRemark, r.Remark);
}

bool TProofRecListForm::LoadList(const TProofRecFilter &filter)
{
    return m_list->Load(filter);
}

void TProofRecListForm::ReloadModule()
{
    ApplyUserRights(m_hub, *m_rights);
    // An empty filter, not the panel's: reloading lists everything in the user's scope whatever
    // the search fields say.
    LoadList({});
}

// Reloads without the panel's filter first, so a voucher the last search left out can still be
// found. The rows are then compared by number and the first match gets the focus; false means no
// row carries it.
bool TProofRecListForm::LocateDocument(const QString &docNo)
{
    LoadList({});
    for (int i = 0; i < tlProof->count(); ++i)
        if (tlProof->item(i)->text(pcRecNo) == docNo.trimmed()) {
            tlProof->setFocusedNode(tlProof->item(i));
            return true;
        }
    return false;
}

void TProofRecListForm::btnSearchClick()
{
    LoadList(Filter());
}

void TProofRecListForm::btnAddClick()
{
    m_list->Add();
}

void TProofRecListForm::btnAlterClick()
{
    m_list->Alter();
}

void TProofRecListForm::btnDeleteClick()
{
    m_list->Delete();
}

void TProofRecListForm::btnPrintClick()
{
    m_list->Print();
}

void RegisterProofRecList()
{
    // The tab key ties the manager, the list form and the editor function together;
    // UnregisterProofRecList must be given the same key.
    RegisterHeaderDocList<TProofRecMan, TProofRecListForm>(finance_tab::ProofRecList, &RunProofRecForm);
}

void UnregisterProofRecList()
{
    UnregisterHeaderDocList<TProofRecMan>(finance_tab::ProofRecList);
}

TProofRecPickerForm::TProofRecPickerForm(TFinanceMan &hub, TProofRecListForm::TPick pick, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ProofRecPickerForm"));
    setWindowTitle(QStringLiteral("费用凭证"));
    auto *layout = new QVBoxLayout(this);
    m_list = new TProofRecListForm(hub, std::move(pick), this);
    layout->addWidget(m_list);
    resize(1000, 520);
    // The list form does not load itself, so without this call the picker would open empty.
    m_list->ReloadModule();
}

// Runs the picker and returns after it closes. A double-click does not close it here, so pick may
// be called several times, and picked stays true after the first. The lambda holds picked and pick
// by reference; both outlive dialog, which is the last local declared.
bool PickProofRec(TFinanceMan &hub, const TProofRecListForm::TPick &pick, QWidget *owner)
{
    bool picked = false;
    TProofRecPickerForm dialog(
        hub,
        [&](const TProofRec &voucher) {
            picked = true;
            pick(voucher);
        },
        owner);
    RunModal(dialog);
    return picked;
}

} // namespace senvara::finance
