/*
 * Compares what a project has requisitioned, material by material, with its tender, budget,
 * transfer, purchase plan and stock-in figures. Search takes the project number and the three
 * criteria to ReadRequisitionCompare, which merges the summed documents into rows, and hands those
 * rows to FillRequisitionCompareGrid, which works out the differences. The column enum ties the
 * setup, the fill, the red colouring and the withheld figures together, so a column has to be
 * moved in the enum and the setup table at once. The constructor sets up the grid's columns before
 * it registers any of them in m_figures, and the user's rights are applied again before new rows
 * go in.
 */
#include "purchase/PurRequisitionCompareForm.h"

#include "basedata/organisation/OrganisationTables.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/QueryTables.h"
#include "purchase/RequisitionSummary.h"
#include "shell/DocumentMan.h"
#include "shell/ProjectPreset.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::purchase {

// The requisition sums decide which materials get a row; the other five kinds only add figures to
// it. A material that was bought or received but never requisitioned therefore does not appear.
// The filter comes by value, so forcing its match below leaves the caller's copy as it was.
QList<TRequisitionCompareRow> ReadRequisitionCompare(db::TIntfDbOp *db, const QString &proNo, TSumMaterialFilter filter)
{
    QList<TRequisitionCompareRow> rows;
    if (!db || proNo.trimmed().isEmpty())
        return rows;
    TMaterialSumsQuery q;
    q.ProNo = proNo;
    // Each kind looked up with Get further down is asked for here, in one read. A new figure needs
    // its kind in this list as well as in the row.
    q.Kinds = {TSumKind::Requisition, TSumKind::Tender,       TSumKind::Budget,
               TSumKind::TransferIn,  TSumKind::PurchasePlan, TSumKind::Received};
    const TMaterialSums sums = ReadMaterialSums(db, q);
    filter.Match = TSumMaterialFilter::TMatch::Exact;
    // Number, name and category narrow the rows here, after the summing, so the criteria change
    // which materials are listed and not the quantities shown for them.
    const QHash<QString, TSumMaterial> materials = ReadSumMaterials(db, sums.Materials(TSumKind::Requisition), filter);
    for (auto it = materials.cbegin(); it != materials.cend(); ++it) {
        const TSumMaterial &m = *it;
        // The values are matched to the struct's fields by position. The six sums share one type,
        // so two of them swapped would still compile and put figures under the wrong captions.
        rows << TRequisitionCompareRow{m.ID,
                                       m.ResNo,
                                       m.Name,
                                       m.Spec,
                                       m.Unt,
                                       m.ResType,
                                       sums.Get(it.key(), TSumKind::Tender),
                                       sums.Get(it.key(), TSumKind::Budget),
                                       sums.Get(it.key(), TSumKind::Requisition),
                                       sums.Get(it.key(), TSumKind::TransferIn),
                                       sums.Get(it.key(), TSumKind::PurchasePlan),
                                       sums.Get(it.key(), TSumKind::Received)};
    }
    // A QHash gives its entries in no fixed order, so without this sort the same search could list
    // its rows differently each time.
    SortByMaterialNumber(rows);
    return rows;
}

// Expects a grid without columns: the enum values serve as column indexes elsewhere, so the first
// column added here has to be number 0.
void SetUpRequisitionCompareGrid(TdxTreeList *grid)
{
    grid->setShowBands(true);
    grid->addBand(QString());
    grid->addBand(QStringLiteral("对比数量差"));
    // The entries stand in the order of TReqCompareColumn. A surplus entry does not compile, but a
    // forgotten one would leave a zeroed last element with a null caption, so the enum and this
    // table have to grow together.
    const struct {
        const char *caption, *name;
        bool number, visible;
        int band;
    } columns[rcColumnCount] = {
        {"序号", "ColSeq", false, true, 0},
        {"状态", "ColState", false, false, 0},
        {"材料编号", "ColResNo", false, true, 0},
        {"材料名称", "ColName", false, true, 0},
        {"规格", "ColSpec", false, true, 0},
        {"单位", "ColUnt", false, true, 0},
        {"材料类别", "ColResType", false, true, 0},
        {"标书数量", "ColTenderQty", true, true, 0},
        {"预算数量", "ColBudgetQty", true, true, 0},
        {"预算金额", "ColBudgetTotal", true, false, 0},
        {"申请数量", "ColReqQty", true, true, 0},
        {"调入金额", "ColTransferTotal", true, false, 0},
        {"采购数量", "ColPurchaseQty", true, true, 0},
        {"调入数量", "ColTransferQty", true, true, 0},
        {"采购金额", "ColPurchaseTotal", true, false, 0},
        {"入库数量", "ColReceivedQty", true, true, 0},
        {"入库金额", "ColReceivedTotal", true, false, 0},
        {"投标比申请", "ColTenderLessReq", true, true, 1},
        {"预算比申请", "ColBudgetLessReq", true, true, 1},
        {"申请比采购", "ColReqLessPurchase", true, true, 1},
        {"申请比入库", "ColReqLessReceived", true, true, 1},
        {"采购比入库", "ColPurchaseLessReceived", true, true, 1},
    };
    for (const auto &c : columns) {
        // The column's name is the table's name behind "grid", for example "gridColResNo".
        TdxTreeListColumn *col =
            grid->addColumn(QString::fromUtf8(c.caption), c.number ? TdxColumnKind::Currency : TdxColumnKind::Text,
                            QStringLiteral("grid") + QLatin1String(c.name));
        col->setReadOnly(true);
        col->setVisible(c.visible);
        col->setBandIndex(c.band);
        if (c.number) {
            col->setDisplayFormat(QStringLiteral("0.000"));
            col->setTag(1);
            col->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // a shortfall in red: budget, requisition or plan below what follows it
    grid->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int column, TdxCellStyle &style) {
        if (!node)
            return;
        // Every second row is tinted, starting with the second; a selected row is left alone so
        // that its selection colour stays visible.
        if (!style.selected && node->index() % 2 == 1)
            style.background = OddRowColor();
        // The range starts at the budget difference, so a tender quantity below the requisition
        // stays in the normal colour. With a budget of 80 and a requisition of 100 the cell holds
        // -20 and turns red; a difference of exactly 0 does not.
        if (column >= rcBudgetLessReq && column <= rcPurchaseLessReceived && node->number(column, 0) < 0)
            style.textColor = QColor(Qt::red);
    };
}

// Replaces whatever the grid held, so an empty list leaves it empty. The hidden state column gets
// no value, and the material's ID is not carried into the node.
void FillRequisitionCompareGrid(TdxTreeList *grid, const QList<TRequisitionCompareRow> &rows)
{
    grid->beginUpdate();
    grid->clearNodes();
    // Any separates "no document" from "documents adding up to 0": the first leaves the cell
    // untouched, the second writes a 0.
    const auto set = [](TdxTreeListNode *node, int column, const TSum &sum, double value) {
        if (sum.Any)
            node->setValue(column, value);
    };
    for (const TRequisitionCompareRow &r : rows) {
        TdxTreeListNode *node = grid->add();
        // The node is already counted at this point, so numbering starts at 1.
        node->setValue(rcSeq, QString::number(grid->count()));
        node->setValue(rcResNo, r.ResNo);
        node->setValue(rcName, r.Name);
        node->setValue(rcSpec, r.Spec);
        node->setValue(rcUnt, r.Unt);
        node->setValue(rcResType, r.ResType);
        // a sum without a document behind it stays empty; the differences count it as 0
        set(node, rcTenderQty, r.Tender, r.Tender.Qty);
        set(node, rcBudgetQty, r.Budget, r.Budget.Qty);
        set(node, rcBudgetTotal, r.Budget, r.Budget.Amount);
        set(node, rcReqQty, r.Requisition, r.Requisition.Qty);
        set(node, rcTransferTotal, r.TransferIn, r.TransferIn.Amount);
        set(node, rcPurchaseQty, r.PurchasePlan, r.PurchasePlan.Qty);
        set(node, rcTransferQty, r.TransferIn, r.TransferIn.Qty);
        set(node, rcPurchaseTotal, r.PurchasePlan, r.PurchasePlan.Amount);
        set(node, rcReceivedQty, r.Received, r.Received.Qty);
        set(node, rcReceivedTotal, r.Received, r.Received.Amount);
        // With a budget of 80, a requisition of 100, a plan of 60 and 75 received, the last four
        // differences are -20, 40, 25 and -15. Without any budget document the budget cell stays
        // empty while its difference reads -100.
        node->setValue(rcTenderLessReq, r.Tender.Qty - r.Requisition.Qty);
        node->setValue(rcBudgetLessReq, r.Budget.Qty - r.Requisition.Qty);
        node->setValue(rcReqLessPurchase, r.Requisition.Qty - r.PurchasePlan.Qty);
        node->setValue(rcReqLessReceived, r.Requisition.Qty - r.Received.Qty);
        node->setValue(rcPurchaseLessReceived, r.PurchasePlan.Qty - r.Received.Qty);
    }
    grid->endUpdate();
}

// The widgets are created with Qt parents, which delete them, so the class needs no cleanup of its
// own.
TPurRequisitionCompareForm::TPurRequisitionCompareForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("PurRequisitionCompareForm"));
    setWindowTitle(QStringLiteral("申请采购对比"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("申请采购对比"), this);
    title->setObjectName(QStringLiteral("pnlTitle"));
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 2);
    title->setFont(tf);
    layout->addWidget(title);

    auto *criteria = new QWidget(this);
    criteria->setAutoFillBackground(true);
    QPalette cp = criteria->palette();
    cp.setColor(QPalette::Window, OddRowColor());
    criteria->setPalette(cp);
    auto *g = new QGridLayout(criteria);
    const auto edit = [criteria](const char *name) {
        auto *e = new QLineEdit(criteria);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edtProName = edit("edtProName");
    btnProName = new QPushButton(QStringLiteral("..."), criteria);
    btnProName->setObjectName(QStringLiteral("btnProName"));
    // the project is chosen in its picker: typing in the field opens it
    MakePickerField(edtProName, btnProName);
    btnProName->setMaximumWidth(30);
    edtResName = edit("edtResName");
    edtResNo = edit("edtResNo");
    edtResType = edit("edtResType");
    btnSearch = new QPushButton(QStringLiteral("查询"), criteria);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnExportExcel = new QPushButton(QStringLiteral("导出Excel"), criteria);
    btnExportExcel->setObjectName(QStringLiteral("btnExportExcel"));
    g->addWidget(new QLabel(QStringLiteral("项目名称："), criteria), 0, 0);
    g->addWidget(edtProName, 0, 1);
    g->addWidget(btnProName, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("材料名称："), criteria), 0, 3);
    g->addWidget(edtResName, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("材料编号："), criteria), 1, 0);
    // Spans two grid columns to end level with the project field and its picker button in the row
    // above.
    g->addWidget(edtResNo, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("材料类别："), criteria), 1, 3);
    g->addWidget(edtResType, 1, 4);
    g->addWidget(btnSearch, 0, 5);
    g->addWidget(btnExportExcel, 1, 5);
    layout->addWidget(criteria);

    m_view = new TdxTreeListView(this);
    m_view->setObjectName(QStringLiteral("tlMatInfo"));
    tlMatInfo = m_view->grid();
    SetUpRequisitionCompareGrid(tlMatInfo);
    // Has to follow the column setup, because it is given columns by index.
    SetUpQueryGrid(m_view, rcSeq, rcResNo);
    layout->addWidget(m_view, 1);
    // the budgets' tender quantities, and what is worked from them, as the budget's form shows them
    for (int column : {int(rcTenderQty), int(rcTenderLessReq)})
        m_figures.AddColumn(tlMatInfo, column, document::TFigure::TenderQuantity, {document::TDocModule::BudgetPlan});

    // Search and the other handlers can reach code that throws, such as the database read, and an
    // exception must not escape a Qt slot. A new handler needs the same Guarded wrapper.
    connect(btnProName, &QPushButton::clicked, this, Guarded([this] { PickProject(); }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { ExportExcel(); }));
    for (QLineEdit *e : {edtResName, edtResNo, edtResType})
        connect(e, &QLineEdit::returnPressed, this, Guarded([this] { Search(); }));

    // each amount as its kind's form withholds it (the received as the stock-in's and the returns')
    using document::TDocModule;
    using document::TFigure;
    // These four columns start out hidden, yet they are registered too, so the rights cover them
    // as well as the visible ones.
    m_figures.AddColumn(tlMatInfo, rcBudgetTotal, TFigure::Amount, {TDocModule::BudgetPlan});
    m_figures.AddColumn(tlMatInfo, rcTransferTotal, TFigure::Amount, {TDocModule::TransferIn});
    m_figures.AddColumn(tlMatInfo, rcPurchaseTotal, TFigure::Amount, {TDocModule::PurchasePlan});
    m_figures.AddColumn(tlMatInfo, rcReceivedTotal, TFigure::Amount, document::ReceivedKinds());
}

// Runs each time the form is shown, not just the first, so the rights are taken afresh from the
// user logged in at that moment.
void TPurRequisitionCompareForm::showEvent(QShowEvent *event)
{
    TModuleForm::showEvent(event);
    shell::PresetOpenProject(Workspace(), edtProName, m_proNo);
    WithholdFigures();
}

// Without a workspace or a logged-in user the step is not skipped: it runs with an empty
// permission text.
void TPurRequisitionCompareForm::WithholdFigures()
{
    const organisation::TSysUser *user = Workspace() ? Workspace()->LoggedInUser() : nullptr;
    m_figures.Apply(user ? user->Permission : QString());
}

// The box shows the project's name while m_proNo keeps its number, and the search goes by the
// number. Both are set together; a cancelled pick changes neither. Picking does not start a
// search.
void TPurRequisitionCompareForm::PickProject()
{
    QString proNo, name;
    if (Workspace() && Workspace()->PickProject(proNo, name)) {
        m_proNo = proNo.trimmed();
        edtProName->setText(name);
    }
}

void TPurRequisitionCompareForm::Search()
{
    // Both are tested because the name in the box and the number behind it are stored apart;
    // either one missing counts as no project.
    if (edtProName->text().trimmed().isEmpty() || m_proNo.isEmpty()) {
        HintBox(QStringLiteral("请选择项目！"));
        return;
    }
    if (!Workspace())
        return;
    // Comes before the read, which needs the query tables in place.
    EnsureQueryTables(Workspace());
    TSumMaterialFilter filter;
    filter.ResNo = edtResNo->text();
    filter.Name = edtResName->text();
    filter.ResType = edtResType->text();
    // The read finishes before the grid is touched, so if it throws, the rows of the previous
    // search are still there.
    const QList<TRequisitionCompareRow> rows = ReadRequisitionCompare(Workspace()->DbOp(), m_proNo, filter);
    WithholdFigures();
    FillRequisitionCompareGrid(tlMatInfo, rows);
    toolkit::PrepareTreeList(tlMatInfo);
}

// Exports the grid as it was last filled. Criteria changed since then have no effect until Search
// runs again.
void TPurRequisitionCompareForm::ExportExcel()
{
    toolkit::ExportGridToExcel(tlMatInfo);
}

} // namespace senvara::purchase
