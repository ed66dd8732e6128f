/*
 * Builds a two-page window over one receipt manager: a filterable list of receipts, and a table of
 * totals. The constructor creates the widgets, gives m_list one callback that fills a row and one
 * that reads the filter, and connects the buttons. The list buttons pass straight through to
 * m_list, which works on the same manager as the form. The summary page bypasses m_list and draws
 * the manager's totals itself. ReloadModule applies the user's rights and loads the list page,
 * leaving the summary to its own query button.
 */
#include "finance/ProjectBillingList.h"

#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "finance/FinanceMan.h"
#include "finance/PayRecForm.h"
#include "finance/ProjectBillingForm.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "settlement/SettlementQuery.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridSetup.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::finance {

namespace {

// the receipt's print on its template "工程项目收款单"
constexpr int kPrintCode = 105;

} // namespace

// The order of the steps matters: a grid needs its columns before m_list is built on it, and the
// three document buttons must exist before their pointers go to NewDocumentRights. The manager is
// made in the initialiser list because m_list takes a reference to it further down.
TProjectBillingListForm::TProjectBillingListForm(TFinanceMan &hub, QWidget *parent)
    : QWidget(parent), m_hub(hub), m_man(std::make_unique<TProjectBillingMan>(&hub, hub.DbOp()))
{
    setObjectName(QStringLiteral("ProjectBillingListForm"));
    setWindowTitle(QStringLiteral("工程项目收款单列表"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pgcMain = new QTabWidget(this);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    layout->addWidget(pgcMain);

    // the list page
    auto *listPage = new QWidget(pgcMain);
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    tbrMain = NewListToolBar(listPage);
    btnAdd = NewToolAction(tbrMain, "btnAdd", "新增收款单");
    btnAlter = NewToolAction(tbrMain, "btnAlter", "修改收款单");
    btnDelete = NewToolAction(tbrMain, "btnDelete", "删除收款单");
    QAction *printMenu = NewToolAction(tbrMain, "mnuPrint", "打印");
    // QAction::setMenu does not take ownership, so the menu is made a child of the form and is
    // deleted with it.
    auto *menu = new QMenu(this);
    btnPrint = menu->addAction(QStringLiteral("打印当前单据"));
    btnPrint->setObjectName(QStringLiteral("btnPrintCurRec"));
    printMenu->setMenu(menu);
    // With InstantPopup a plain click opens the menu. In the default mode a click would trigger
    // the parent action, which has no handler here; only the menu entry is connected.
    if (auto *b = qobject_cast<QToolButton *>(tbrMain->widgetForAction(printMenu)))
        b->setPopupMode(QToolButton::InstantPopup);

    QGridLayout *g = NewSearchPanel(listPage, listLayout);
    QWidget *panel = g->parentWidget();
    PlacePickField(g, 0, 0, "项目部：", edtProDepartment, "edtProDepartment", btnProDepart, "btnProDepart");
    PlacePickField(g, 0, 2, "项目名称：", edtProName, "edtProName", btnProName, "btnProName");
    PlacePickField(g, 0, 4, "付款单位：", edtUnt, "edtUnt", btnUnt, "btnUnt");
    ckDate = new QCheckBox(QStringLiteral("收款时间"), panel);
    ckDate->setObjectName(QStringLiteral("ckDate"));
    // addMonths stops at the last day of a shorter month: opened on 31 March, the range begins on
    // 28 February, or on the 29th in a leap year.
    dtpBegin = settlement::NewDateBox(panel, "dtpBegin", QDate::currentDate().addMonths(-1));
    dtpEnd = settlement::NewDateBox(panel, "dtpEnd", QDate::currentDate());
    g->addWidget(ckDate, 1, 0);
    g->addWidget(dtpBegin, 1, 1);
    g->addWidget(NewCaption(panel, "至"), 1, 2, Qt::AlignCenter);
    g->addWidget(dtpEnd, 1, 3);
    btnSearch = new QPushButton(QStringLiteral("查询"), panel);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    g->addWidget(btnSearch, 1, 5);
    for (int column : {1, 3, 5})
        g->setColumnStretch(column, 1);
    m_view = new TdxTreeListView(listPage);
    m_view->setObjectName(QStringLiteral("tlBillingList"));
    tlBillingList = m_view->grid();
    tlBillingList->setObjectName(QStringLiteral("tlBillingList"));
    // The captions must stand in the order of TBillingColumn, because FillRow addresses cells by
    // that enum: the sixth caption, the contract amount, is position 5, bcContract. The second
    // list gives the positions of the amount columns, so a new column needs its enum entry, its
    // caption and its FillRow line together.
    AddListColumns(tlBillingList,
                   {QStringLiteral("序号"), QStringLiteral("项目部"), QStringLiteral("工程名称"),
                    QStringLiteral("付款单位"), QStringLiteral("实际付款单位"), QStringLiteral("合同金额"),
                    QStringLiteral("决算金额"), QStringLiteral("完工进度"), QStringLiteral("累计收款"),
                    QStringLiteral("本次申请进度款"), QStringLiteral("实际日期"), QStringLiteral("实际金额")},
                   {bcContract, bcFinal, bcCollection, bcReqAmount, bcActualAmount});
    listLayout->addWidget(m_view, 1);
    toolkit::PrepareTreeList(tlBillingList, false);
    // Both callbacks capture the form and run later, so the filter is read from the fields as they
    // stand when m_list asks for it, not as they are now.
    m_list = std::make_unique<THeaderDocList<TProjectBillingMan, TProjectBilling, TProjectBillingFilter>>(
        m_hub, *m_man, tlBillingList,
        [this](TdxTreeListNode *node, int row, const TProjectBilling &r) { FillRow(node, row, r); },
        [this] { return Filter(); }, kPrintCode);
    pgcMain->addTab(listPage, QStringLiteral(" 工程项目收款单列表 "));

    // the summary page
    auto *sumPage = new QWidget(pgcMain);
    auto *sumLayout = new QVBoxLayout(sumPage);
    sumLayout->setContentsMargins(0, 0, 0, 0);
    auto *sumPanel = new QWidget(sumPage);
    SetPanelColour(sumPanel, HeaderDocPanelColour());
    auto *sg = new QHBoxLayout(sumPanel);
    btnTotalSearch = new QPushButton(QStringLiteral("查询"), sumPanel);
    btnTotalSearch->setObjectName(QStringLiteral("btnTotalSearch"));
    sg->addStretch(1);
    sg->addWidget(btnTotalSearch);
    sumLayout->addWidget(sumPanel);
    auto *sumView = new TdxTreeListView(sumPage);
    sumView->setObjectName(QStringLiteral("tlBillingTotalList"));
    tlBillingTotalList = sumView->grid();
    tlBillingTotalList->setObjectName(QStringLiteral("tlBillingTotalList"));
    // This table has no enum. Positions 4, 5 and 7 are the contract, settled and received amounts;
    // 6 is the progress, which is text. LoadSummary uses the same literal positions and must
    // change along with this list.
    AddListColumns(tlBillingTotalList,
                   {QStringLiteral("序号"), QStringLiteral("项目部"), QStringLiteral("工程名称"),
                    QStringLiteral("付款单位"), QStringLiteral("合同金额"), QStringLiteral("决算金额"),
                    QStringLiteral("完成进度"), QStringLiteral("实际收款")},
                   {4, 5, 7});
    sumLayout->addWidget(sumView, 1);
    toolkit::PrepareTreeList(tlBillingTotalList, false);
    pgcMain->addTab(sumPage, QStringLiteral(" 工程项目收款汇总表"));

    // new, changed and deleted documents each need their right
    m_rights = NewDocumentRights(QStringLiteral("GCSK"), QStringLiteral("工程项目收款单"), btnAdd, btnAlter, btnDelete);
    connect(btnAdd, &QAction::triggered, this, Guarded([this] { btnAddClick(); }));
    connect(btnAlter, &QAction::triggered, this, Guarded([this] { btnAlterClick(); }));
    connect(btnDelete, &QAction::triggered, this, Guarded([this] { btnDeleteClick(); }));
    connect(btnPrint, &QAction::triggered, this, Guarded([this] { btnPrintClick(); }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { LoadList(Filter()); }));
    connect(btnTotalSearch, &QPushButton::clicked, this, Guarded([this] { LoadSummary(); }));
    // Ticking the box only opens or closes the two date fields; the rows change at the next load.
    connect(ckDate, &QCheckBox::toggled, this, [this](bool on) {
        dtpBegin->setEnabled(on);
        dtpEnd->setEnabled(on);
    });
    // toggled fires only on a change, and the box starts unticked, so the matching disabled state
    // has to be set by hand once.
    dtpBegin->setEnabled(false);
    dtpEnd->setEnabled(false);
    // The picker is given m_proNo along with the name box, and nothing else in this class sets
    // that number. Filter relies on it, since receipts are selected by project number rather than
    // by name.
    ConnectProjectPicker(btnProName, edtProName, m_proNo, &m_hub);
    // The choice goes into a local first, so a cancelled dialog leaves the field as it was. The
    // departments are asked for at each click.
    connect(btnProDepart, &QPushButton::clicked, this, Guarded([this] {
                QString v;
                if (ChooseText(Man().Departments(), v, this))
                    edtProDepartment->setText(v);
            }));
    connect(btnUnt, &QPushButton::clicked, this, Guarded([this] {
                QString v;
                if (ChooseText(Man().Units(), v, this))
                    edtUnt->setText(v);
            }));
    // OnDblClick is a plain callback rather than a Qt signal, so the handler is wrapped in GuardUi
    // here instead of going through connect.
    tlBillingList->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { btnAlterClick(); }); };
}

// Defaulted here because the header only forward-declares TRightsControlList, and unique_ptr needs
// the complete type to delete it.
TProjectBillingListForm::~TProjectBillingListForm() = default;

// Text fields are trimmed, so one holding only blanks counts as empty.
TProjectBillingFilter TProjectBillingListForm::Filter() const
{
    TProjectBillingFilter f;
    f.ProDepartment = edtProDepartment->text().trimmed();
    f.PayUnt = edtUnt->text().trimmed();
    // m_proNo can still hold an earlier pick after the name box is emptied, so the box decides
    // whether it counts. With "P12" picked and the name then cleared, ProNo stays empty.
    if (!edtProName->text().trimmed().isEmpty())
        f.ProNo = m_proNo;
    // The dates are copied even when the box is unticked; ByDate carries whether they were asked
    // for.
    f.ByDate = ckDate->isChecked();
    f.From = dtpBegin->date();
    f.To = dtpEnd->date();
    return f;
}

TProjectBilling *TProjectBillingListForm::FocusedReceipt() const
{
    return m_list->Focused();
}

void TProjectBillingListForm::FillRow(TdxTreeListNode *node, int row, const TProjectBilling &r)
{
    // row counts from 0 and the shown sequence from 1, so the first receipt reads 1.
    node->setValue(bcSeq, row + 1);
    node->setText(bcDepartment, r.ProDepartment);
    // The receipt stores only the project's number; the manager supplies the name for display.
    node->setText(bcProject, m_man->ProjectName(r.ProNo));
    node->setText(bcPayUnt, r.PayUnt);
    node->setText(bcActualPayUnt, r.ActualPayUnt);
    node->setValue(bcContract, r.ContractAmount);
    node->setValue(bcFinal, r.FinalAmount);
    node->setText(bcCompletion, r.Completion);
    node->setValue(bcCollection, r.Collection);
    node->setValue(bcReqAmount, r.ReqAmount);
    // A receipt with no valid date gets an empty cell.
    node->setText(bcActualDate,
                  r.ActualDate.isValid() ? r.ActualDate.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    node->setValue(bcActualAmount, r.ActualAmount);
}

bool TProjectBillingListForm::LoadList(const TProjectBillingFilter &filter)
{
    return m_list->Load(filter);
}

// Rebuilds the table from the manager's current totals. The filter panel of the other page has no
// influence on it.
void TProjectBillingListForm::LoadSummary()
{
    // Without this, each further query would append its rows below the old ones.
    tlBillingTotalList->clearNodes();
    int seq = 0;
    for (const TProjectBillingSum &s : m_man->Summary()) {
        TdxTreeListNode *node = tlBillingTotalList->add();
        node->setValue(0, ++seq);
        node->setText(1, s.ProDepartment);
        node->setText(2, s.ProName);
        node->setText(3, s.PayUnt);
        node->setValue(4, s.ContractAmount);
        node->setValue(5, s.FinalAmount);
        node->setText(6, s.Completion);
        node->setValue(7, s.ActualAmount);
    }
    toolkit::PrepareTreeList(tlBillingTotalList, false);
}

// Rights come first, so they are applied before the rows are requested. The list is loaded with a
// default-constructed filter, not with Filter(), so entries still standing in the panel take
// effect only at the next search.
void TProjectBillingListForm::ReloadModule()
{
    ApplyUserRights(m_hub, *m_rights);
    pgcMain->setCurrentIndex(0);
    LoadList({});
}

void TProjectBillingListForm::btnAddClick()
{
    m_list->Add();
}

void TProjectBillingListForm::btnAlterClick()
{
    m_list->Alter();
}

void TProjectBillingListForm::btnDeleteClick()
{
    m_list->Delete();
}

void TProjectBillingListForm::btnPrintClick()
{
    m_list->Print();
}

void RegisterProjectBillingList()
{
    // Ties the manager, this list and the modal editor to the project billing tab. Unregistering
    // must name the same tab constant and manager type.
    RegisterHeaderDocList<TProjectBillingMan, TProjectBillingListForm>(finance_tab::ProjectBilling,
                                                                       &RunProjectBillingForm);
}

void UnregisterProjectBillingList()
{
    UnregisterHeaderDocList<TProjectBillingMan>(finance_tab::ProjectBilling);
}

} // namespace senvara::finance
