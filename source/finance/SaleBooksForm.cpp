/*
 * Shows what each buyer was sold, with cost and profit, and below it the documents and material
 * lines behind the selected row. A search stores its filter in m_query and its rows in m_rows, and
 * FillSummary focuses the first row. Focusing a row sets m_key and reloads the visible lower page;
 * the other page loads when its tab is opened. The lower lists use the stored m_query, so editing
 * the header changes nothing until the next search. m_mode selects which material lines are asked
 * for: 0 for the row, 1 for one document, 2 for totals by material.
 */
#include "finance/SaleBooksForm.h"

#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "finance/BooksKit.h"
#include "finance/FinanceGrids.h"
#include "finance/FinanceMan.h"
#include "finance/PayRecMan.h"
#include "finance/SupplierBooksMan.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "settlement/SettlementQuery.h"
#include "shell/ShellNumbers.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::finance::books;
using senvara::shell::TDocumentKind;

namespace senvara::finance {

namespace {

// The buyer summary.
enum { scSeq, scBuyer, scSale, scActual, scReturn, scCost, scProfit, scProName, scProNo, scBuyerID };
// The sale documents.
enum {
    // These values are column positions in tlSaleRecList and must keep the order of its
    // AddGridColumns call: dcAmount is 7, the eighth column there. A column added in one place has
    // to be added in the other.
    dcSeq,
    dcProName,
    dcKind,
    dcDate,
    dcDocNo,
    dcOriginalNo,
    dcName,
    dcAmount,
    dcHandled,
    dcRemark,
    dcProNo,
    dcID,
    dcRealSupplier
};

} // namespace

TSaleBooksForm::TSaleBooksForm(TFinanceMan &hub, QWidget *parent) : QWidget(parent), m_hub(hub)
{
    setObjectName(QStringLiteral("SaleBooksForm"));
    setWindowTitle(QStringLiteral("销售往来对账"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const TBooksHeader &header = m_header = BuildBooksHeader(this, QStringLiteral("买家"), "edtBuyerName", "btnBuyer");
    edtBuyerName = header.partyBox;
    btnBuyer = header.partyButton;
    // Takes over the rest of the header's controls; it has to come before the connects below,
    // which use edtProNO, chkTime and the header's buttons.
    TakeHeaderFields(header);
    layout->addWidget(header.panel);

    auto *summary = new TdxTreeListView(this);
    summary->setObjectName(QStringLiteral("tlSaleSum"));
    tlSaleSum = summary->grid();
    tlSaleSum->setObjectName(QStringLiteral("tlSaleSum"));
    // Same order as the sc values above. The last two columns hold the project number and buyer id
    // that FocusedKey reads back from a row.
    AddGridColumns(tlSaleSum, {{"序号", "colSeq"},
                               {"买家", "colBuyer"},
                               {"销售总金额", "colSale", 2},
                               {"实际销售总金额", "colActual", 2},
                               {"销售退货总金额", "colReturn", 2},
                               {"进货总金额", "colCost", 2},
                               {"利润金额", "colProfit", 2},
                               {"所属工程", "colProName"},
                               {"ProNO", "colProNo", -1, false},
                               {"BuyerID", "colBuyerID", -1, false}});
    SumColumnFooters(tlSaleSum, {scSale, scActual, scReturn, scCost, scProfit});
    toolkit::PrepareTreeList(tlSaleSum, false);

    pgcBottom = new QTabWidget(this);
    pgcBottom->setObjectName(QStringLiteral("pgcBottom"));
    QHBoxLayout *row = nullptr;
    TdxTreeListView *view = nullptr;
    // view and row are filled by this call and overwritten by the second AddListPage, so the grid
    // pointer and this page's buttons must be taken care of before that.
    QWidget *docs = AddListPage(pgcBottom, QStringLiteral("销售单列表"), "tlSaleRecList", view, row);
    tlSaleRecList = view->grid();
    AddGridColumns(tlSaleRecList, {{"序号", "colSeq"},
                                   {"所属工程", "colProName"},
                                   {"单据类型", "colKind"},
                                   {"时间", "colDate"},
                                   {"单据编号", "colDocNo"},
                                   {"原始单号", "colOriginalNo"},
                                   {"单据名称", "colName"},
                                   {"金额", "colAmount", 2},
                                   {"经办人", "colHandled"},
                                   {"备注", "colRemark"},
                                   {"ProNo", "colProNo", -1, false},
                                   {"ID", "colID", -1, false},
                                   {"实际供应商", "colRealSupplier"}});
    SumColumnFooters(tlSaleRecList, {dcAmount});
    toolkit::PrepareTreeList(tlSaleRecList, false);
    QPushButton *detail = Command(QStringLiteral("查看单据明细"), "btnRecDetail", docs, row);
    QPushButton *locate = Command(QStringLiteral("定位原始单据"), "btnLocateRec", docs, row);
    ckbRecDate = DateBox("ckbRecDate", docs, row);
    row->addStretch(1);
    QPushButton *docsExport = Command(QStringLiteral("导出Excel"), "btnRecExport", docs, row);
    QWidget *lines = AddListPage(pgcBottom, QStringLiteral(" 材料明细 "), "tlDetail", view, row);
    tlDetail = view->grid();
    AddMaterialColumns(tlDetail);
    // the lines of the buyer's sales and sales returns
    BindMaterialFigures(m_figures, tlDetail, {document::TDocModule::Sale, document::TDocModule::SalesReturn});
    QPushButton *sum = Command(QStringLiteral("按材料分组汇总"), "btnSumRes", lines, row);
    ckbResDate = DateBox("ckbResDate", lines, row);
    row->addStretch(1);
    QPushButton *linesExport = Command(QStringLiteral("导出Excel"), "btnResExport", lines, row);

    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->addWidget(summary);
    splitter->addWidget(pgcBottom);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({320, 260});
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);

    // a typed name or project forgets the pick; the pickers write the box first and keep the pick after it
    connect(edtBuyerName, &QLineEdit::textChanged, this, [this] { m_buyerId.clear(); });
    connect(edtProNO, &QLineEdit::textChanged, this, [this] { m_proNo.clear(); });
    // The signals of both boxes are blocked while they follow the header's box, since each toggle
    // would otherwise reload the lower page. The lists change at their next load.
    connect(chkTime, &QCheckBox::toggled, this, [this](bool on) {
        for (QCheckBox *box : {ckbRecDate, ckbResDate}) {
            const QSignalBlocker quiet(box);
            box->setChecked(on);
        }
    });
    connect(btnBuyer, &QPushButton::clicked, this, Guarded([this] { btnBuyerClick(); }));
    connect(btnProNo, &QPushButton::clicked, this, Guarded([this] { btnProNoClick(); }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { btnSearchClick(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { btnExportExcelClick(); }));
    // Connected after both pages were added, because adding the first page to a QTabWidget already
    // changes the current index.
    connect(pgcBottom, &QTabWidget::currentChanged, this, Guarded([this] { ReloadLowerPage(); }));
    for (QCheckBox *box : {ckbRecDate, ckbResDate})
        connect(box, &QCheckBox::toggled, this, [this] { GuardUi([this] { ReloadLowerPage(); }); });
    connect(detail, &QPushButton::clicked, this, Guarded([this] { btnRecDetailClick(); }));
    connect(locate, &QPushButton::clicked, this, Guarded([this] { btnLocateRecClick(); }));
    connect(sum, &QPushButton::clicked, this, Guarded([this] { btnSumResClick(); }));
    connect(docsExport, &QPushButton::clicked, this, Guarded([this] { toolkit::ExportGridToExcel(tlSaleRecList); }));
    connect(linesExport, &QPushButton::clicked, this, Guarded([this] { toolkit::ExportGridToExcel(tlDetail); }));
    // Focus changes and clicks both lead to ShowFocusedRow. The click matters when the row is
    // already focused: it brings back the row's own lines after a summary by material or the lines
    // of a single document.
    tlSaleSum->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) { ShowFocusedRow(); };
    tlSaleSum->OnClick = [this](TdxTreeList *) { ShowFocusedRow(); };
    settlement::PaintOddRows(tlSaleRecList);
}

TSaleBooksForm::~TSaleBooksForm() = default;

// Created at the first call and kept in m_rights, so the pointer is valid only as long as the
// form.
organisation::TRightsControlList *TSaleBooksForm::RightsList()
{
    if (!m_rights)
        m_rights = std::make_unique<organisation::TRightsControlList>();
    return m_rights.get();
}

void TSaleBooksForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window,
    // and need no new permission pass. When the program shows the form again, the user's current
    // permission is applied.
    if (event->spontaneous())
        return;
    if (organisation::TSysUser *user = m_hub.User())
        m_figures.Apply(user->Permission);
}

void TSaleBooksForm::btnBuyerClick()
{
    QString id, name;
    if (!m_hub.PickBuyer(id, name))
        return;
    // The id is assigned even if the text stays the same, so picking another buyer of the same
    // name still replaces the old id.
    edtBuyerName->setText(name);
    m_buyerId = id;
}

void TSaleBooksForm::btnProNoClick()
{
    PickProjectInto(m_hub, edtProNO, m_proNo);
}

// Combines the header's boxes with the picked ids. An id is empty when its box was edited after
// the pick, or when nothing was picked.
TSupplierBooksQuery TSaleBooksForm::ReadFilter() const
{
    return m_header.Read(m_hub, m_buyerId, m_proNo);
}

void TSaleBooksForm::btnSearchClick()
{
    m_header.CheckPeriod();
    TPayRecMan *man = m_hub.PayRecMan();
    if (!man)
        return;
    const TBusyCommand busy(btnSearch);
    // Kept as a member because the lower lists are loaded later with this filter, whatever the
    // header shows by then.
    m_query = ReadFilter();
    const bool ok = QuerySaleLedger(*man, m_query, m_rows);
    // Runs on failure too, so the lower lists and the key of the previous search are gone before
    // the error is raised.
    FillSummary();
    if (!ok)
        RaiseError(QStringLiteral("查询失败！"));
}

void TSaleBooksForm::FillSummary()
{
    m_documents.clear();
    m_materials.clear();
    tlSaleRecList->clearNodes();
    tlDetail->clearNodes();
    // The old key belongs to the previous result. With an empty result there is no top node to set
    // a new one, and the lower lists stay empty.
    m_key.reset();
    FillGrid(tlSaleSum, m_rows, scSeq, [](TdxTreeListNode *node, const TSaleLedgerRow &r) {
        node->setText(scBuyer, r.BuyerName);
        node->setValue(scSale, r.SaleTotal);
        node->setValue(scActual, r.ActualSale());
        node->setValue(scReturn, r.ReturnTotal);
        node->setValue(scCost, r.Cost());
        node->setValue(scProfit, r.Profit());
        node->setText(scProName, r.ProName);
        node->setText(scProNo, r.ProNo);
        node->setText(scBuyerID, r.BuyerID);
    });
    if (TdxTreeListNode *top = tlSaleSum->topNode()) {
        // If filling the grid already focused the first row, focusing it again would bring no
        // change event, so the lower page is loaded directly. Otherwise the change of focus does
        // it through OnChangeNode.
        if (tlSaleSum->focusedNode() == top)
            ShowFocusedRow();
        else
            tlSaleSum->setFocusedNode(top);
    }
}

// Buyer id and project number form the key together, read from the hidden columns of the focused
// row. Without a focused row there is no key, and the lists that depend on it load empty.
std::optional<TSupplierBooksKey> TSaleBooksForm::FocusedKey() const
{
    const TdxTreeListNode *node = tlSaleSum->focusedNode();
    if (!node)
        return std::nullopt;
    return TSupplierBooksKey{node->text(scBuyerID), node->text(scProNo)};
}

void TSaleBooksForm::ShowFocusedRow()
{
    m_key = FocusedKey();
    // A newly shown row starts with its own lines, not with those of a document opened earlier.
    m_mode = 0;
    ReloadLowerPage();
}

// Bundles the stored filter, the row key and the number of the document last opened for detail.
// dateBox is the state of the date box on the page being loaded.
TBooksListRequest TSaleBooksForm::Request(int mode, bool dateBox) const
{
    return ListRequest(m_query, m_key, mode, m_jumpNo, dateBox);
}

// Loads the visible page only. The hidden one may still hold an earlier row's data, but switching
// to it comes through here and replaces that before use.
void TSaleBooksForm::ReloadLowerPage()
{
    if (pgcBottom->currentIndex() == pgMaterials)
        LoadMaterialLines(m_mode);
    else
        LoadDocuments();
}

void TSaleBooksForm::LoadDocuments()
{
    const TBusyCursor busy;
    TPayRecMan *man = m_hub.PayRecMan();
    // Without a manager or a key the list is emptied, which also clears the grid. The mode is
    // fixed at 0 because m_mode concerns only the material lines.
    m_documents =
        man && m_key ? LoadSaleDocuments(*man, Request(0, ckbRecDate->isChecked())) : QList<TSaleDocumentRow>();
    FillGrid(tlSaleRecList, m_documents, dcSeq, [](TdxTreeListNode *node, const TSaleDocumentRow &r) {
        node->setText(dcProName, r.ProName);
        node->setText(dcKind, r.Kind);
        node->setText(dcDate, Day(r.Date));
        node->setText(dcDocNo, r.DocNo);
        node->setText(dcOriginalNo, r.OriginalNo);
        node->setText(dcName, r.DocName);
        node->setValue(dcAmount, r.Amount());
        node->setText(dcHandled, r.Handled);
        node->setText(dcRemark, r.Remark);
        node->setText(dcProNo, r.ProNo);
        node->setText(dcID, r.RecordID);
        node->setText(dcRealSupplier, r.RealSupplier);
    });
}

void TSaleBooksForm::LoadMaterialLines(int mode)
{
    const TBusyCursor busy;
    TPayRecMan *man = m_hub.PayRecMan();
    // Mode 1 works without a row key because the document number in m_jumpNo says what to load;
    // modes 0 and 2 need the key.
    m_materials = man && (mode == 1 || m_key) ? LoadSaleMaterials(*man, Request(mode, ckbResDate->isChecked()))
                                              : QList<TBooksMaterialRow>();
    ShowMaterials(tlDetail, m_materials);
}

void TSaleBooksForm::btnRecDetailClick()
{
    const TdxTreeListNode *node = tlSaleRecList->focusedNode();
    const QString number = node ? node->text(dcDocNo).trimmed() : QString();
    if (number.isEmpty())
        return;
    m_jumpNo = number;
    m_mode = 1;
    // Mode 1 holds for this one load. Resetting it on every exit, an exception included, makes
    // later tab changes and date box toggles load the row's lines again.
    const auto reset = qScopeGuard([this] { m_mode = 0; });
    // Setting the index that is already current raises no currentChanged, so that case reloads
    // directly. Otherwise the signal runs ReloadLowerPage inside setCurrentIndex, while m_mode is
    // still 1.
    if (pgcBottom->currentIndex() == pgMaterials)
        ReloadLowerPage();
    else
        pgcBottom->setCurrentIndex(pgMaterials); // loads it
}

void TSaleBooksForm::btnSumResClick()
{
    if (!m_key)
        return;
    // The page is switched without its usual load, which would fetch the plain lines just before
    // the grouped ones replace them. m_mode stays 0, so toggling the date box afterwards returns
    // to the plain lines.
    ShowPageQuietly(pgcBottom, pgMaterials);
    LoadMaterialLines(2);
}

void TSaleBooksForm::btnLocateRecClick()
{
    const TdxTreeListNode *node = tlSaleRecList->focusedNode();
    bool ok = false;
    // The node's data is used as an index into m_documents. A value that is not a number, lies out
    // of range or leads to a row without a document number ends the command quietly.
    const int i = node ? node->data().toInt(&ok) : -1;
    if (!ok || i < 0 || i >= m_documents.size() || m_documents.at(i).DocNo.isEmpty())
        return;
    // A copy, so the values passed to OpenDocument hold even if the list is refilled while it
    // runs.
    const TSaleDocumentRow doc = m_documents.at(i);
    // a sales return opens in the sales-return module
    const TDocumentKind kind = doc.IsReturn() ? TDocumentKind::MatSalesReturn : TDocumentKind::MatSale;
    m_hub.OpenDocument(int(kind), doc.DocNo, doc.RecordID, doc.ProNo);
}

void TSaleBooksForm::btnExportExcelClick()
{
    toolkit::ExportGridToExcel(tlSaleSum);
}

void RegisterSaleBooksForm()
{
    // The factory creates the form without a parent, so whoever receives the pointer has to give
    // it one or delete it.
    RegisterFinanceForm(finance_tab::SaleBooks, [](TFinanceMan &hub) -> QWidget * { return new TSaleBooksForm(hub); });
}

void UnregisterSaleBooksForm()
{
    // Must name the same tab as the registration above.
    UnregisterFinanceForm(finance_tab::SaleBooks);
}

} // namespace senvara::finance
