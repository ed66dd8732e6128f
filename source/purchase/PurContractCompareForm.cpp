/*
 * Runs the purchase contract window in two layouts chosen by mode: one searches contracts, the
 * other compares them with stock-in. The constructor builds the controls and grids and registers
 * the rights and the figures to withhold; SetManager then passes the mode and grids to the
 * manager, and ReloadModule applies the rights and runs Search. Search fills the contract list and
 * focuses its first row, and later focus changes reach the lines through the same
 * ShowFocusedContract. Controls that belong to the other mode stay null, so shared code tests the
 * mode or the pointer first.
 */
#include "purchase/PurContractCompareForm.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/PurchaseQuery.h"
#include "toolkit/GridRows.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::purchase {

TPurContractQueryForm::TPurContractQueryForm(TContractQueryMode mode, QWidget *parent)
    : TModuleForm(parent), m_mode(mode)
{
    const bool search = mode == TContractQueryMode::Search;
    setObjectName(search ? QStringLiteral("PurContractSearchForm") : QStringLiteral("PurContractCompareForm"));
    setWindowTitle(search ? QStringLiteral("采购合同查询") : QStringLiteral("采购合同与入库对比"));
    auto *layout = new QVBoxLayout(this);
    // Has to come before the connections and rights below, which use the buttons and print actions
    // it creates. It reads m_mode, already set in the initializer list.
    layout->addWidget(BuildSearchPanel());

    auto *split = new QSplitter(Qt::Vertical, this);
    tlContractsView = QueryView(split, "tlContracts");
    tlContracts = tlContractsView->grid();
    SetUpContractListGrid(tlContracts, mode);
    split->addWidget(tlContractsView);
    // Only the search layout has the tab pages and the text box. In the comparison pgcLines and
    // memContent stay null, which ReloadModule, Search and ShowFocusedContract test for.
    if (search) {
        pgcLines = new QTabWidget(split);
        tlLinesView = QueryView(pgcLines, "tlLines");
        pgcLines->addTab(tlLinesView, QStringLiteral("材料明细"));
        memContent = new QPlainTextEdit(pgcLines);
        memContent->setObjectName(QStringLiteral("memContent"));
        memContent->setReadOnly(true);
        pgcLines->addTab(memContent, QStringLiteral("合同内容"));
        split->addWidget(pgcLines);
    } else {
        tlLinesView = QueryView(split, "tlLines");
        split->addWidget(tlLinesView);
    }
    tlLines = tlLinesView->grid();
    SetUpContractLineGrid(tlLines, mode);
    layout->addWidget(split, 1);

    // A focus change raised while the manager is rebuilding the list reads no lines, because
    // FillContractLines returns false during that time.
    tlContracts->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        GuardUi([this] { ShowFocusedContract(); });
    };
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    connect(btnSupplier, &QPushButton::clicked, this, Guarded([this] { PickSupplier(); }));
    // a typed supplier is matched by name: the one picked before no longer counts
    connect(edtSupplier, &QLineEdit::textEdited, this, [this] { m_supplierId.clear(); });
    connect(actPrintContract, &QAction::triggered, this, Guarded([this] { PrintContract(); }));
    connect(actPrintList, &QAction::triggered, this, Guarded([this] { PrintList(); }));

    // the contract's prices and amounts are withheld as its form withholds them, the received ones as the
    // stock-in's, a difference of the two by either
    using document::TDocModule;
    using document::TFigure;
    const QList<TDocModule> contract{TDocModule::PurchaseContract}, both = contract + document::ReceivedKinds();
    if (search) {
        // The column indexes depend on the mode: the cs names fit the search line grid and the cc
        // names the comparison grid, so the branches cannot be merged.
        m_figures.AddColumn(tlContracts, clTotal, TFigure::Amount, contract);
        m_figures.AddColumn(tlLines, csPrice, TFigure::Price, contract);
        m_figures.AddColumn(tlLines, csAmount, TFigure::Amount, contract);
    } else {
        m_figures.AddBesideReceived(tlLines, TDocModule::PurchaseContract, ccPrice, ccAmount, ccInPrice, ccInAmount);
        // A difference is tied to both sides because it gives the other one away: a contract price
        // of 12 and a difference of 2 show that the received price is 10.
        m_figures.AddColumn(tlLines, ccPriceDiff, TFigure::Price, both);
        m_figures.AddColumn(tlLines, ccAmountDiff, TFigure::Amount, both);
    }

    // In both branches the first right has no action; the other two are tied to the print actions,
    // which must exist by now.
    if (search) {
        m_rights.AddRight(QStringLiteral("2400"), QStringLiteral("材料采购合同查询"), nullptr, QStringLiteral("-1"));
        m_rights.AddRight(QStringLiteral("2401"), QStringLiteral("打印当前采购合同"), actPrintContract, QString());
        m_rights.AddRight(QStringLiteral("2402"), QStringLiteral("打印采购合同列表"), actPrintList, QString());
    } else {
        m_rights.AddRight(QStringLiteral("24100"), QStringLiteral("采购合同与入库对比"), nullptr, QStringLiteral("-1"));
        m_rights.AddRight(QStringLiteral("24101"), QStringLiteral("打印当前采购合同与入库对比"), actPrintContract,
                          QString());
        m_rights.AddRight(QStringLiteral("24102"), QStringLiteral("打印采购合同与入库列表"), actPrintList, QString());
    }
}

TPurContractQueryForm::~TPurContractQueryForm()
{
    // The callback holds this, and the grid is a child widget destroyed only after this class's
    // own members. Without the reset, a focus change raised at that point would call into a form
    // already partly gone.
    tlContracts->OnChangeNode = nullptr;
    // The manager keeps plain pointers to the grids, so they are taken back before the grids are
    // destroyed.
    if (m_man)
        m_man->SetGrids(nullptr, nullptr);
}

QWidget *TPurContractQueryForm::BuildSearchPanel()
{
    const bool search = m_mode == TContractQueryMode::Search;
    auto *panel = QueryPanel(this);
    auto *g = new QGridLayout(panel);
    g->addWidget(QueryTitle(search ? QStringLiteral("采购合同查询") : QStringLiteral("采购合同与入库单对比"), panel), 0,
                 0, 1, 9, Qt::AlignHCenter);
    edtContractNo = LabelledEdit(g, 1, 0, "合同编号：", panel);
    edtContractName = LabelledEdit(g, 1, 2, "合同名称：", panel);
    edtSupplier = LabelledEdit(g, 1, 4, "供应商：", panel);
    btnSupplier = new QPushButton(QStringLiteral("..."), panel);
    btnSupplier->setObjectName(QStringLiteral("btnSupplier"));
    btnSupplier->setMaximumWidth(30);
    g->addWidget(btnSupplier, 1, 6);
    // Both dates start at today, but they limit the search only when their box is ticked; see
    // Filter.
    dtpBegin = new QDateEdit(QDate::currentDate(), panel);
    dtpEnd = new QDateEdit(QDate::currentDate(), panel);
    for (QDateEdit *d : {dtpBegin, dtpEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    // The search layout has a box for each bound, so one end can stay open. The comparison has a
    // single box that switches both bounds together.
    if (search) {
        edtContractOrgNo = LabelledEdit(g, 2, 0, "原始编号：", panel);
        edtContent = LabelledEdit(g, 2, 2, "合同内容：", panel);
        chkBegin = new QCheckBox(QStringLiteral("起始日期："), panel);
        chkEnd = new QCheckBox(QStringLiteral("结束日期："), panel);
        g->addWidget(chkBegin, 3, 0);
        g->addWidget(dtpBegin, 3, 1);
        g->addWidget(chkEnd, 3, 2);
        g->addWidget(dtpEnd, 3, 3);
    } else {
        g->addWidget(new QLabel(QStringLiteral("起始日期："), panel), 2, 0);
        g->addWidget(dtpBegin, 2, 1);
        g->addWidget(new QLabel(QStringLiteral("结束日期："), panel), 2, 2);
        g->addWidget(dtpEnd, 2, 3);
        ckbDate = new QCheckBox(QStringLiteral("按日期查询"), panel);
        ckbDate->setObjectName(QStringLiteral("ckbDate"));
        g->addWidget(ckbDate, 2, 4);
    }
    btnSearch = new QPushButton(QStringLiteral("查询"), panel);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    // The search layout has one more row of fields, so its buttons stand in row 3 instead of row
    // 2.
    g->addWidget(btnSearch, search ? 3 : 2, 7);
    mnuPrint = new QToolButton(panel);
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    mnuPrint->setText(QStringLiteral("报表打印"));
    mnuPrint->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(mnuPrint);
    // The texts of the two actions are also what PrintContract and PrintList write to the log.
    actPrintContract =
        menu->addAction(search ? QStringLiteral("打印当前采购合同") : QStringLiteral("打印当前采购合同与入库对比"));
    actPrintList =
        menu->addAction(search ? QStringLiteral("打印采购合同列表") : QStringLiteral("打印采购合同与入库列表"));
    mnuPrint->setMenu(menu);
    g->addWidget(mnuPrint, search ? 3 : 2, 8);
    // The original number and content edits are null in the comparison layout, hence the test.
    for (QLineEdit *e : {edtContractNo, edtContractName, edtSupplier, edtContractOrgNo, edtContent})
        if (e)
            connect(e, &QLineEdit::returnPressed, this, Guarded([this] { Search(); }));
    return panel;
}

void TPurContractQueryForm::SetManager(shell::TWorkspaceManager *manager)
{
    TModuleForm::SetManager(manager);
    // The cast gives null for a manager of another type, and the form then does nothing on search
    // or print.
    m_man = qobject_cast<TPurContractCompareMan *>(manager);
    if (!m_man)
        return;
    // The mode must match the one the grids were set up with: the manager writes cells by column
    // index, and the same index holds different figures in the two modes.
    m_man->SetMode(m_mode);
    m_man->SetGrids(tlContracts, tlLines);
}

void TPurContractQueryForm::ReloadModule()
{
    if (!m_man)
        return;
    m_man->SetGrids(tlContracts, tlLines);
    // Rights and withheld figures are applied before Search puts new rows into the grids.
    m_rights.ApplyRightsAfresh(m_man->UserRights());
    m_figures.Apply(m_man->UserRights());
    if (pgcLines)
        pgcLines->setCurrentIndex(0);
    Search();
}

// A bound whose box is not ticked stays an invalid date, which means no limit. The picked
// supplier's identifier travels with the text, and the list query accepts a match on either.
TContractFilter TPurContractQueryForm::Filter() const
{
    TContractFilter f;
    f.ContractNo = edtContractNo->text();
    f.ContractName = edtContractName->text();
    f.Supplier = edtSupplier->text();
    f.SupplierId = m_supplierId;
    if (m_mode == TContractQueryMode::Search) {
        f.ContractOrgNo = edtContractOrgNo->text();
        f.Content = edtContent->text();
        if (chkBegin->isChecked())
            f.From = dtpBegin->date();
        if (chkEnd->isChecked())
            f.To = dtpEnd->date();
    } else if (ckbDate->isChecked()) {
        f.From = dtpBegin->date();
        f.To = dtpEnd->date();
    }
    return f;
}

void TPurContractQueryForm::Search()
{
    if (!m_man)
        return;
    btnSearch->setEnabled(false);
    // Enables the button again on every way out, including an exception from the query.
    const auto enable = qScopeGuard([this] { btnSearch->setEnabled(true); });
    if (memContent)
        memContent->clear();
    m_man->FillContractList(Filter());
    if (tlContracts->count() > 0)
        tlContracts->setFocusedNode(tlContracts->item(0));
    // Called directly so that the lines do not depend on setFocusedNode raising a change, which it
    // may not do if that row already has the focus.
    ShowFocusedContract();
}

void TPurContractQueryForm::ShowFocusedContract()
{
    if (!m_man)
        return;
    const std::optional<TContractRow> contract = TPurContractCompareMan::ContractOf(tlContracts->focusedNode());
    // Without a focused contract an empty record is passed; its blank number makes the manager
    // empty the line grid without a query.
    m_man->FillContractLines(contract ? *contract : TContractRow{});
    if (memContent)
        memContent->setPlainText(contract ? contract->Content : QString());
}

void TPurContractQueryForm::PickSupplier()
{
    QString id, name;
    // If nothing is picked, the earlier identifier and text both stay.
    if (m_man && m_man->PickSupplier(id, name)) {
        m_supplierId = id.trimmed();
        // setText does not emit textEdited, so the handler that clears m_supplierId for typed text
        // does not run and the identifier just stored is kept.
        edtSupplier->setText(name.trimmed());
    }
}

void TPurContractQueryForm::PrintContract()
{
    if (!m_man)
        return;
    if (tlContracts->count() == 0) {
        HintBox(QStringLiteral("没有选中单据！"));
        return;
    }
    // Done before the lines are counted, because focusing a row is what loads them.
    if (!tlContracts->focusedNode())
        tlContracts->setFocusedNode(tlContracts->item(0));
    if (tlLines->count() == 0) {
        HintBox(QStringLiteral("没有单据明细不予打印!"));
        return;
    }
    const std::optional<TContractRow> contract = TPurContractCompareMan::ContractOf(tlContracts->focusedNode());
    const bool search = m_mode == TContractQueryMode::Search;
    // The log entry is written only after Print returns true.
    if (m_man->Print(search ? 29 : 27, toolkit::GetFocusedRowText(tlContracts), tlLines))
        m_man->LogAction(contract ? contract->ContractNo : QString(), actPrintContract->text());
}

void TPurContractQueryForm::PrintList()
{
    if (!m_man)
        return;
    if (tlContracts->count() == 0) {
        HintBox(QStringLiteral("单据列表没有数据，不予打印!"));
        return;
    }
    const bool search = m_mode == TContractQueryMode::Search;
    const QString day = QStringLiteral("yyyy-MM-dd");
    // The values are joined as name=value pairs with a single backslash between them. A comparison
    // for number HT-1 with no name starts 合同编号=HT-1\合同名称=\供应商=, so blank fields keep their name.
    QString vars = QStringLiteral("合同编号=") + edtContractNo->text().trimmed();
    if (search)
        vars += QStringLiteral("\\原始编号=") + edtContractOrgNo->text().trimmed();
    vars += QStringLiteral("\\合同名称=") + edtContractName->text().trimmed() + QStringLiteral("\\供应商=") +
            edtSupplier->text().trimmed() + QStringLiteral("\\起始日期=") + dtpBegin->date().toString(day) +
            QStringLiteral("\\结束日期=") + dtpEnd->date().toString(day);
    if (m_man->Print(search ? 30 : 28, vars, tlContracts))
        m_man->LogAction(QString(), actPrintList->text());
}

} // namespace senvara::purchase
