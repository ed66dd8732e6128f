/*
 * Follows the materials of one document through the stages from budget to sale, and searches
 * document lines in a second pane below. TrackDocument stores the request, applies the user's
 * rights and loads the flow grid with a row per material; clicking a row copies its number into
 * the conditions, and a double click also runs Search, which fills the detail grid. kFlowBands is
 * the shared map: the constructor builds columns from it, FigureColumn finds them again and
 * BindFigures ties their amounts to rights, so all three must walk it in the same order. Rights
 * are applied again before each load or search that goes ahead.
 */
#include "reports/queries/RecTrackingDialog.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/PurchaseQuery.h"
#include "reports/queries/MatFlowSum.h"
#include "reports/queries/RecDetailQueryForm.h"
#include "reports/queries/StreamedRows.h"
#include "settlement/SettlementQuery.h"
#include "shell/DocumentMan.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace senvara::queries {

using namespace senvara::platform;

namespace {

// The right ShowBatchColumn looks for in the logged-in user's permissions; without it the batch
// number column of the detail grid is withheld.
const QString kBatchRight = QStringLiteral("SJCL-1");

// The flow's figure columns by stage: the band's caption and its columns (caption, name, figure).
struct TFlowBandColumn {
    const char *caption;
    const char *name;
    // Ties the column to a position in the flow query: LoadTracking reads figure i from the i-th
    // field after the material columns and asks FigureColumn where to put it.
    TFlowFigure figure;
};
// The order of bands, and of columns within a band, is the left-to-right order in the grid. The
// band caption is also the key BindFigures uses to find the document kinds whose rights govern the
// amounts, so a caption changed here must be changed there too, or its amounts lose their binding.
struct TFlowBand {
    const char *caption;
    QList<TFlowBandColumn> columns;
};
// clang-format off
const QList<TFlowBand> kFlowBands = {
    {"预算", {{"数量", "tlColMatInfoBudgetQty", ffBudgetQty}, {"总金额", "tlColMatInfoBudgetTotal", ffBudgetTotal}}},
    {"申请采购", {{"数量", "tlColMatInfoReqQty", ffReqQty}}},
    {"采购计划", {{"数量", "tlColMatInfoPurchaseQty", ffPurQty}, {"总金额", "tlColMatInfoPurchaseTotal", ffPurTotal}}},
    {"采购合同", {{"数量", "tlColMatInfoContractQty", ffContractQty},
                  {"金额", "tlColMatInfoContractTotal", ffContractTotal}}},
    {"期初登记", {{"数量", "tlColMatInfoRegQty", ffMatRegQty}, {"总金额", "tlColMatInfoRegTotal", ffMatRegTotal}}},
    {"入库", {{"数量", "tlColMatInfoInLibQty", ffInLibQty}, {"总金额", "tlColMatInfoInLibTotal", ffInLibTotal}}},
    {"领料", {{"数量", "tlColMatInfoCollarQty", ffOutLibQty}, {"总金额", "tlColMatInfoCollarTotal", ffOutLibTotal}}},
    {"退货", {{"数量", "tlColMatInfoReturnQty", ffReturnQty}, {"总金额", "tlColMatInfoReturnTotal", ffReturnTotal},
              {"退货折扣差", "tlColMatInfoReturnZK", ffReturnZkTotal}}},
    {"返料", {{"数量", "tlColMatInfoBackQty", ffBackQty}, {"总金额", "tlColMatInfoBackTotal", ffBackTotal}}},
    {"调入", {{"数量", "tlColMatInfoAllocationInQty", ffInQty},
              {"总金额", "tlColMatInfoAllocationInTotal", ffInTotal}}},
    {"调出", {{"数量", "tlColMatInfoAllocationOutQty", ffOutQty},
              {"总金额", "tlColMatInfoAllocationOutTotal", ffOutTotal}}},
    {"损耗", {{"数量", "tlColMatInfoLossQty", ffLossQty}, {"总金额", "tlColMatInfoLossTotal", ffLossTotal}}},
    {"盘点盈/亏", {{"数量", "tlColMatInfoCheckQty", ffCheckQty}, {"总金额", "tlColMatInfoCheckTotal", ffCheckTotal}}},
    {"库存", {{"数量", "tlColMatInfoStockQty", ffStockQty}, {"总金额", "tlColMatInfoStockTotal", ffStockTotal}}},
    {"销售", {{"数量", "tlColMatInfoSaleQty", ffSaleQty}, {"总金额", "tlColMatInfoSaleTotal", ffSaleTotal}}},
    {"销售退货", {{"数量", "tlColMatInfoSaleReturnQty", ffSaleReturnQty},
                  {"总金额", "tlColMatInfoSaleReturnTotal", ffSaleReturnTotal}}},
};
// clang-format on

// The quick-kind buttons: caption (a kind of the search) and control name.
const QList<QPair<const char *, const char *>> kKindButtons = {
    {"预算计划", "btnYS"},   {"采购申请", "Button2"}, {"采购计划", "Button3"}, {"采购合同", "Button4"},
    {"材料入库", "Button5"}, {"材料退货", "Button6"}, {"领料出库", "Button7"}, {"返料归库", "Button8"}};

// Trimming makes a box holding nothing but spaces count as an empty condition.
QString Text(const QLineEdit *box)
{
    return box->text().trimmed();
}

// The column of a figure in the flow grid.
int FigureColumn(TFlowFigure figure)
{
    // Counts through the bands in the order the constructor appended them. For ffPurQty it passes
    // the two budget columns and the one request column, giving fcFirstFigure + 3.
    int column = fcFirstFigure;
    for (const TFlowBand &band : kFlowBands)
        for (const TFlowBandColumn &c : band.columns) {
            if (c.figure == figure)
                return column;
            ++column;
        }
    // Reached when no band lists the figure. LoadTracking hands the result straight to setValue,
    // so a figure added to TFlowFigure needs an entry in kFlowBands as well.
    return -1;
}

} // namespace

TRecTrackingDialog::TRecTrackingDialog(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("RecTrackingDialog"));
    setWindowTitle(QStringLiteral("单据跟踪分析"));
    resize(1100, 700);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("AsSplitter1"));
    split->setHandleWidth(8);
    outer->addWidget(split);

    // the flow
    TdxTreeListView *flowView = purchase::QueryView(split, "tlMatInfo");
    flowView->setToolTip(QStringLiteral("双击定位单据明细查询"));
    tlMatInfo = flowView->grid();
    // clang-format off
    QList<purchase::TQueryColumn> columns = {
        {"序号", "tlColMatInfoSeq", false}, {"材料编号", "tlColMatInfoResCode", false, false},
        {"材料名称", "tlColMatInfoName", false}, {"规格", "tlColMatInfoSpec", false, false},
        {"单位", "tlColMatInfoAUnit", false, false}, {"材料类别", "tlColMatInfoResType", false, false},
        {"数量", "tlColMatInfoCurQty", true}, {"单价", "tlColMatInfoCurPrice", false},
        {"金额", "tlColMatInfoCurQtyTotal", true}, {"对比数量差", "tlColMatInfoContrastQty", true, false},
        {"对比金额差", "tlColMatInfoContrastQtyTotal", true, false}, {"ResID", "tlColMatInfoResID", false, false},
    };
    // clang-format on
    QList<purchase::TQueryBand> bands = {{"材料基本信息", fcSeq, fcResID}};
    // Appends each stage's columns after the twelve fixed ones, so the budget band covers columns
    // 12 to 13, the request band 14 to 14 and the purchase plan 15 to 16. fcFirstFigure has to
    // equal the number of fixed columns, because FigureColumn and BindFigures start counting from
    // it.
    for (const TFlowBand &band : kFlowBands) {
        const int first = int(columns.size());
        for (const TFlowBandColumn &c : band.columns)
            columns.append({c.caption, c.name, true});
        bands.append({band.caption, first, int(columns.size()) - 1});
    }
    purchase::AddQueryColumns(tlMatInfo, columns);
    purchase::SetBands(tlMatInfo, bands);
    QList<int> sums;
    // Every stage column gets a sum footer, quantities and amounts alike, so a stage added to
    // kFlowBands is summed without a change here.
    for (int c = fcFirstFigure; c < tlMatInfo->columnCount(); ++c)
        sums << c;
    purchase::SetSumFooters(tlMatInfo, sums, QStringLiteral("0.000"));
    settlement::PaintOddRows(tlMatInfo);
    split->addWidget(flowView);

    // the conditions and the found lines
    pgc = new QTabWidget(split);
    pgc->setObjectName(QStringLiteral("pgc"));
    auto *conditions = new QWidget(pgc);
    conditions->setObjectName(QStringLiteral("pnlTopSearch"));
    auto *g = new QGridLayout(conditions);
    const QDate today = QDate::currentDate();
    dtpBeginDate = settlement::AddDateBox(g, 0, 0, "起始时间：", "dtpBeginDate", today.addMonths(-1));
    dtpEndDate = settlement::AddDateBox(g, 0, 3, "终止时间：", "dtpEndDate", today);
    ckbDate = new QCheckBox(QStringLiteral("时间过滤"), conditions);
    ckbDate->setObjectName(QStringLiteral("ckbDate"));
    g->addWidget(ckbDate, 0, 6);
    edtResNo = AddConditionBox(g, 1, 0, "材料编号：", "edtResNo");
    edtResType = AddConditionBox(g, 1, 3, "材料大类：", "edtResType");
    g->addWidget(new QLabel(QStringLiteral("单据类型："), conditions), 1, 6);
    cbbRecType = new QComboBox(conditions);
    cbbRecType->setObjectName(QStringLiteral("cbbRecType"));
    // The blank first entry means no filter by kind: Conditions leaves RecType empty for it, and
    // SearchKind falls back to this index.
    cbbRecType->addItem(QString());
    for (const TDetailKind &kind : DetailKinds())
        cbbRecType->addItem(QString::fromUtf8(kind.name));
    g->addWidget(cbbRecType, 1, 7, 1, 2);
    edtLibNo = AddConditionBox(g, 1, 9, "仓库编号：", "edtLibNo", "btnLibNo", &btnLibNo);
    edtResName = AddConditionBox(g, 2, 0, "材料名称：", "edtResName");
    edtRecNo = AddConditionBox(g, 2, 3, "单据编号：", "edtRecNo");
    edtRecName = AddConditionBox(g, 2, 6, "单据名称：", "edtRecName");
    edtSupplier = AddConditionBox(g, 2, 9, "供 应 商：", "edtSupplier", "btnSupplier", &btnSupplier);
    edtHandled = AddConditionBox(g, 3, 0, "经 办 人：", "edtHandled", "btnHandled", &btnHandled);
    edtOpUser = AddConditionBox(g, 3, 3, "编 制 人：", "edtOpUser", "btnOpUser", &btnOpUser);
    edtMatStaff = AddConditionBox(g, 3, 6, "领 料 人：", "edtMatStaff", "btnMatStaff", &btnMatStaff);
    edtOrgRecNo = AddConditionBox(g, 3, 9, "原始单号：", "edtOrgRecNo");
    edtSite = AddConditionBox(g, 4, 0, "施工部位：", "edtSite");
    edtDepartment = AddConditionBox(g, 4, 3, "领料部门：", "edtDepartment", "btnDepartment", &btnDepartment);
    edtRemark = AddConditionBox(g, 4, 6, "备注：", "edtRemark");
    // Conditions sit in groups of three grid columns starting at 0, 3, 6 and 9. The second column
    // of each group takes the spare width, and the rows of buttons below span all twelve.
    for (int column : {1, 4, 7, 10})
        g->setColumnStretch(column, 1);
    auto *kinds = new QHBoxLayout;
    for (const auto &[caption, name] : kKindButtons) {
        auto *b = new QPushButton(QString::fromUtf8(caption), conditions);
        b->setObjectName(QLatin1String(name));
        kinds->addWidget(b);
        // Kept so that the click handlers can be connected further down, where each button passes
        // its own caption to SearchKind.
        KindButtons << b;
    }
    kinds->addStretch(1);
    g->addLayout(kinds, 5, 0, 1, 12);
    const TQueryCommands commands = AddQueryCommands(conditions);
    btnSearch = commands.search;
    btnPrint = commands.print;
    btnExportExcel = commands.exportExcel;
    g->addLayout(commands.layout, 6, 0, 1, 12);
    g->setRowStretch(7, 1);
    pgc->addTab(conditions, QStringLiteral(" 查询条件  "));

    TdxTreeListView *detailView = purchase::QueryView(pgc, "dxTreeList1");
    detailView->setObjectName(QStringLiteral("tsRecDetail"));
    detailView->setToolTip(QStringLiteral("双击打开单据"));
    dxTreeList1 = detailView->grid();
    AddDetailColumns(dxTreeList1);
    purchase::SetSumFooters(dxTreeList1, {rcQty, rcTotal}, QStringLiteral("0.000"));
    settlement::PaintOddRows(dxTreeList1);
    pgc->addTab(detailView, QStringLiteral(" 单据明细 "));
    split->addWidget(pgc);
    // Must come after both grids have their columns, since it binds by column index. The bindings
    // are put into force later, when ShowBatchColumn calls Apply.
    BindFigures();
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    // The date boxes can be edited only while the date filter is ticked; their values are kept
    // either way, and Conditions passes them on together with the state of the tick.
    const auto dates = [this] {
        for (QWidget *w : {static_cast<QWidget *>(dtpBeginDate), static_cast<QWidget *>(dtpEndDate)})
            w->setEnabled(ckbDate->isChecked());
    };
    // The toggled signal fires on a change only, so the initial unticked state has to be applied
    // by hand.
    dates();
    connect(ckbDate, &QCheckBox::toggled, this, dates);
    // the pickers: a cancelled one changes nothing
    const auto pick = [this](QLineEdit *box, bool (shell::TDocumentMan::*picker)(QString &, QString &), bool number) {
        // One handler serves all the pickers through a pointer to member. The number flag decides
        // which result goes into the box: the depot is searched by its number, while supplier,
        // employee and department are searched by name.
        return Guarded([this, box, picker, number] {
            QString id, name;
            if (Workspace() && (Workspace()->*picker)(id, name))
                box->setText((number ? id : name).trimmed());
        });
    };
    connect(btnLibNo, &QPushButton::clicked, this, pick(edtLibNo, &shell::TDocumentMan::PickDepot, true));
    connect(btnSupplier, &QPushButton::clicked, this, pick(edtSupplier, &shell::TDocumentMan::PickSupplier, false));
    connect(btnHandled, &QPushButton::clicked, this, pick(edtHandled, &shell::TDocumentMan::PickEmployee, false));
    connect(btnOpUser, &QPushButton::clicked, this, pick(edtOpUser, &shell::TDocumentMan::PickEmployee, false));
    connect(btnMatStaff, &QPushButton::clicked, this, pick(edtMatStaff, &shell::TDocumentMan::PickEmployee, false));
    connect(btnDepartment, &QPushButton::clicked, this,
            pick(edtDepartment, &shell::TDocumentMan::PickDepartment, false));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    connect(btnPrint, &QPushButton::clicked, this, Guarded([this] { Print(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { ExportExcel(); }));
    for (QPushButton *b : KindButtons)
        connect(b, &QPushButton::clicked, this, Guarded([this, b] { SearchKind(b->text()); }));
    // Search dereferences this, and it is bound to the detail grid, so it is created once that
    // grid and its columns exist.
    m_rows = new TStreamedRows(dxTreeList1, this);
    tlMatInfo->OnClick = [this](TdxTreeList *) { TakeFlowMaterial(); };
    // a double click on a material lists its lines
    tlMatInfo->OnDblClick = [this](TdxTreeList *) {
        // The material is taken again before searching, so the search does not depend on an
        // earlier click having filled the box. The other conditions stay as they are and narrow
        // the result further.
        GuardUi([this] {
            TakeFlowMaterial();
            Search();
        });
    };
    dxTreeList1->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { OpenListDocument(); }); };
}

QString TRecTrackingDialog::FlowLayoutName() const
{
    // LoadTracking renames the flow grid after the prefix of the tracked kind, so this answer
    // changes with the request and is empty for a kind that FindFlowKind does not know.
    return tlMatInfo->objectName();
}

void TRecTrackingDialog::TrackDocument(const shell::TTrackRequest &request)
{
    // The request is stored first because RunTracking and the methods below it take no arguments
    // and read it from here. Rights are applied before loading, so figures arrive in columns
    // already set for this user.
    m_request = request;
    ShowBatchColumn();
    RunTracking();
}

void TRecTrackingDialog::BindFigures()
{
    // each stage's amounts are its kind's (the count's and the stock's value follow no document's right); the tracked
    // document's figures and the found lines may be of any kind: withheld while any kind's is
    using document::TDocModule;
    using document::TFigure;
    const QHash<QString, QList<TDocModule>> stages = {
        {QStringLiteral("预算"), {TDocModule::BudgetPlan}},
        {QStringLiteral("采购计划"), {TDocModule::PurchasePlan}},
        {QStringLiteral("采购合同"), {TDocModule::PurchaseContract}},
        {QStringLiteral("期初登记"), {TDocModule::OpeningRegistration}},
        {QStringLiteral("入库"), {TDocModule::StockIn, TDocModule::PartyAStockIn}},
        {QStringLiteral("领料"), {TDocModule::Issue, TDocModule::PartyAIssue}},
        {QStringLiteral("退货"), {TDocModule::ReturnToSupplier, TDocModule::PartyAReturn}},
        {QStringLiteral("返料"), {TDocModule::ReturnToStore, TDocModule::PartyAReturnToStore}},
        {QStringLiteral("调入"), {TDocModule::TransferIn}},
        {QStringLiteral("调出"), {TDocModule::TransferOut}},
        {QStringLiteral("损耗"), {TDocModule::Loss}},
        {QStringLiteral("销售"), {TDocModule::Sale}},
        {QStringLiteral("销售退货"), {TDocModule::SalesReturn}},
    };
    // Collects each kind once, although the stages are walked in the unspecified order of a hash.
    // It serves the columns whose figures can come from a document of any of these kinds.
    QList<TDocModule> any;
    for (const QList<TDocModule> &kinds : stages)
        for (TDocModule kind : kinds)
            if (!any.contains(kind))
                any << kind;
    // Counts along with the bands exactly as FigureColumn does; the counter has to advance for
    // columns that are skipped too, or later bindings would land on the wrong column.
    int column = fcFirstFigure;
    for (const TFlowBand &band : kFlowBands)
        for (const TFlowBandColumn &c : band.columns) {
            const QList<TDocModule> kinds = stages.value(QString::fromUtf8(band.caption));
            // Quantities stay visible to everyone, and a column counts as a quantity when its
            // caption contains the word for it. In the returns band the first column is skipped,
            // while the total and the discount difference are both bound. Stages missing from the
            // map yield an empty list and are left unbound.
            if (!kinds.isEmpty() && !QString::fromUtf8(c.caption).contains(QStringLiteral("数量")))
                m_figures.AddColumn(tlMatInfo, column, TFigure::Amount, kinds);
            ++column;
        }
    m_figures.AddColumn(tlMatInfo, fcCurPrice, TFigure::Price, any);
    m_figures.AddColumn(tlMatInfo, fcCurTotal, TFigure::Amount, any);
    m_figures.AddColumn(tlMatInfo, fcContrastTotal, TFigure::Amount, any);
    m_figures.AddColumn(dxTreeList1, rcPrice, TFigure::Price, any);
    m_figures.AddColumn(dxTreeList1, rcTotal, TFigure::Amount, any);
}

void TRecTrackingDialog::ShowBatchColumn()
{
    // With no workspace or no user the batch column is withheld and the figures are applied with
    // an empty permission string.
    const auto *user = Workspace() ? Workspace()->LoggedInUser() : nullptr;
    const bool shown = user && organisation::IsRightHeld(user->Permission, kBatchRight);
    // withheld, not merely hidden: no column dialog shows it again, no export or print has it
    dxTreeList1->column(rcBatchNo)->setWithheld(!shown);
    dxTreeList1->column(rcBatchNo)->setVisible(shown);
    m_figures.Apply(user ? user->Permission : QString());
}

bool TRecTrackingDialog::RunTracking()
{
    const bool listed = LoadTracking();
    // Set after LoadTracking has returned, because its scope guard prepares the grid on the way
    // out and this width is meant to have the last word.
    tlMatInfo->column(fcSeq)->setWidth(30);
    return listed;
}

bool TRecTrackingDialog::LoadTracking()
{
    // Override cursors stack, so this needs exactly one restore. The guard below supplies it on
    // every return, which is why nothing may return between here and the guard.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // each kind keeps its own column layout
    const TFlowKind *kind = FindFlowKind(m_request.Kind);
    // The grid's object name follows the tracked kind, so code must not rely on finding this grid
    // under a fixed name.
    tlMatInfo->setObjectName(kind ? QString::fromLatin1(kind->prefix) : QString());
    tlMatInfo->beginUpdate();
    tlMatInfo->clearNodes();
    // Runs on every way out, including the early returns, which leave an empty grid because the
    // old rows are already cleared. It is declared before the query's rows and therefore runs
    // after they are released.
    const auto done = qScopeGuard([this] {
        tlMatInfo->endUpdate();
        toolkit::PrepareTreeList(tlMatInfo, true);
        QApplication::restoreOverrideCursor();
    });
    // the project open now (a project changed while the window stays open is followed)
    const auto *project = Workspace() ? Workspace()->CurrentProject() : nullptr;
    if (!project || !Workspace()->DbOp())
        return false;
    db::TIntfDbOp &db = *Workspace()->DbOp();
    // Built from the open project, the tracked kind and number, and the materials listed in the
    // request's grid. Empty SQL means there is nothing to ask, and the flow stays empty.
    const toolkit::TSqlFilter sql = BuildFlowSql(db, project->ProNo, m_request.Kind, m_request.RecNo,
                                                 GridMaterials(m_request.Grid.data(), m_request.ResIDColumn));
    if (sql.IsEmpty())
        return false;
    std::unique_ptr<TDataSet> rows = db.OpenQuery(sql.Sql, sql.Params);
    if (!rows)
        return false;
    const int first = kFlowMaterialColumns;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TdxTreeListNode *node = tlMatInfo->add();
        const auto text = [&rows](int c) { return rows->Fields(c).AsString().trimmed(); };
        // The node is already in the grid, so the count includes it and numbering starts at 1.
        node->setValue(fcSeq, QString::number(tlMatInfo->count()));
        node->setValue(fcResID, text(0));
        node->setValue(fcResNo, text(1));
        // One readable cell made of number, name, specification and unit, three spaces apart. The
        // number also gets its own column because TakeFlowMaterial needs it alone.
        node->setValue(fcName, QStringList{text(1), text(2), text(3), text(4)}.join(QStringLiteral("   ")));
        node->setValue(fcSpec, text(3));
        node->setValue(fcUnit, text(4));
        node->setValue(fcResType, text(5));
        double f[ffFigureCount];
        for (int i = 0; i < ffFigureCount; ++i) {
            const TField field = rows->Fields(first + i);
            // A stage without movement may come back as null; it counts as zero so that the
            // differences below can still be computed.
            f[i] = field.IsNull() ? 0.0 : field.AsFloat();
            node->setValue(FigureColumn(TFlowFigure(i)), f[i]);
        }
        // what the book movements leave against the batch stock (0 when they agree)
        const double qty = f[ffMatRegQty] + f[ffInLibQty] - f[ffOutLibQty] - f[ffReturnQty] + f[ffBackQty] +
                           f[ffInQty] - f[ffOutQty] - f[ffLossQty] + f[ffCheckQty] - f[ffSaleQty] + f[ffSaleReturnQty] -
                           f[ffStockQty];
        // The same balance in money. With 100 registered, 500 received, 300 issued, 50 returned
        // and a stock value of 250, the result is 0; a stock value of 230 gives 20. Budget, plan
        // and contract amounts move no stock and are left out, as is the discount difference on
        // returns.
        const double total = f[ffMatRegTotal] + f[ffInLibTotal] - f[ffOutLibTotal] - f[ffReturnTotal] + f[ffBackTotal] +
                             f[ffInTotal] - f[ffOutTotal] - f[ffLossTotal] + f[ffCheckTotal] - f[ffSaleTotal] +
                             f[ffSaleReturnTotal] - f[ffStockTotal];
        node->setValue(fcContrastQty, qty);
        node->setValue(fcContrastTotal, total);
    }
    // Needs the rows in place, since it matches them by the ResID written above.
    FillCurrentColumns();
    return tlMatInfo->count() > 0;
}

void TRecTrackingDialog::FillCurrentColumns()
{
    const TdxTreeList *grid = m_request.Grid.data();
    // Without a source grid or a ResID column there is nothing to match, and the current quantity,
    // price and amount stay unset.
    if (!grid || m_request.ResIDColumn < 0)
        return;
    const QHash<QString, TCurrentFigures> sums = SumCurrentMaterials(grid, m_request.ResIDColumn);
    for (int i = 0; i < tlMatInfo->count(); ++i) {
        TdxTreeListNode *node = tlMatInfo->item(i);
        // A material that the source grid does not hold gets a default TCurrentFigures. Keys are
        // compared after trimming, and the price is derived from the summed figures rather than
        // taken from a single line.
        const TCurrentFigures f = sums.value(node->text(fcResID).trimmed());
        node->setValue(fcCurQty, f.Qty);
        node->setValue(fcCurTotal, f.Amount);
        node->setValue(fcCurPrice, CurrentPriceText(f));
    }
}

void TRecTrackingDialog::TakeFlowMaterial()
{
    // With no focused row the box keeps what it had, so a typed number survives a click on empty
    // space.
    if (const TdxTreeListNode *node = tlMatInfo->focusedNode())
        edtResNo->setText(node->text(fcResNo).trimmed());
}

TSearchInfo TRecTrackingDialog::Conditions() const
{
    TSearchInfo info;
    // An empty ProNo is how Search recognises that no project is open.
    if (Workspace() && Workspace()->CurrentProject()) {
        info.ProName = Workspace()->CurrentProject()->Name;
        info.ProNo = QStringList{Workspace()->CurrentProject()->ProNo};
    }
    info.LibNo = Text(edtLibNo);
    info.BeginDate = dtpBeginDate->date();
    info.EndDate = dtpEndDate->date();
    info.DateChecked = ckbDate->isChecked();
    info.RecNo = Text(edtRecNo);
    info.OrgRecNo = Text(edtOrgRecNo);
    info.RecName = Text(edtRecName);
    // The kind is added only when one is chosen; a list holding an empty string would not be the
    // same as an empty list.
    if (!cbbRecType->currentText().trimmed().isEmpty())
        info.RecType = QStringList{cbbRecType->currentText().trimmed()};
    info.ResNo = Text(edtResNo);
    info.ResName = Text(edtResName);
    info.ResType = Text(edtResType);
    info.SupplierName = Text(edtSupplier);
    info.Handled = Text(edtHandled);
    info.OpUser = Text(edtOpUser);
    info.MatStaff = Text(edtMatStaff);
    info.Site = Text(edtSite);
    info.Department = Text(edtDepartment);
    info.Remark = Text(edtRemark);
    return info;
}

bool TRecTrackingDialog::Search()
{
    // Index 1 is the detail page, by the order in which the constructor adds the tabs. The switch
    // happens before the checks, so the page changes even when the search is refused.
    pgc->setCurrentIndex(1);
    const TSearchInfo info = Conditions();
    if (!Workspace())
        return false;
    // the lines of the open project only
    if (info.ProNo.isEmpty()) {
        HintBox(QStringLiteral("请先打开项目！"));
        return false;
    }
    // The user's rights are read again here, so the found lines are shown under the permissions
    // held now, not those at the time of tracking.
    ShowBatchColumn();
    TSearchOptions options;
    options.Fuzzy = true;
    options.EntryDates = true;
    options.SupplierByName = true;
    options.HeaderSite = true;
    return SearchDetailLines(*m_rows, btnSearch, Workspace()->DbOp(), info, options);
}

bool TRecTrackingDialog::SearchKind(const QString &kind)
{
    // findText gives -1 for a caption that is not in the list, which max turns into 0, the blank
    // entry, so the search then covers all kinds. The button captions therefore have to match the
    // names in DetailKinds. The chosen kind stays in the box for later searches.
    cbbRecType->setCurrentIndex(std::max(0, cbbRecType->findText(kind)));
    return Search();
}

void TRecTrackingDialog::OpenListDocument()
{
    OpenRowDocument(Workspace(), dxTreeList1, rcRecNo);
}

void TRecTrackingDialog::Print()
{
    if (!Workspace())
        return;
    // Conditions are read from the boxes at the moment of printing, and the kind is passed as
    // shown in its box.
    const QString variables = DetailPrintVariables(Conditions(), cbbRecType->currentText());
    Workspace()->PrintReport(kRecDetailPrintCode, variables, false, dxTreeList1);
}

void TRecTrackingDialog::ExportExcel()
{
    // Exports the found lines, not the flow grid above them.
    toolkit::ExportGridToExcel(dxTreeList1);
}

} // namespace senvara::queries
