/*
 * Sums received and returned materials, or the fees on those documents, over the projects of a
 * scope, and breaks a clicked row down to its documents. The free functions build the SQL; the
 * form turns its panel into a TInLibSumInfo and a scope and runs the query of the page in front.
 * Search keeps the scope in m_scope, which the click handlers need for the document list and the
 * supplier summary. Material and fee clicks fill the same list through FillList, and
 * OpenListDocument reads its cells back to open a document.
 */
#include "reports/queries/ResInLibTotalForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/OrganisationTables.h"
#include "document/DocModuleMan.h"
#include "document/FigureRights.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/PurchaseQuery.h"
#include "reports/queries/StreamedRows.h"
#include "settlement/SettlementQuery.h"
#include "shell/DocumentMan.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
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

// The lines of the documents of the scope that the conditions name.
TSqlFilter InnerConditions(const TInLibSumInfo &info)
{
    // The text starts with AND because callers put it behind WHERE 1=1, and it needs tbInLib under
    // the alias A. Material name and category are left to InLibMaterialSql, as they need
    // tbResource; fee searches therefore do not use them. A blank kind adds no condition, 入库 asks
    // for KIND 1, any other text for KIND 2.
    TSqlFilter where;
    where.Sql = QStringLiteral(" AND A.PRONO IN (SELECT PRONO FROM SCOPE)");
    AddEqual(where, QStringLiteral("A.SUPPLIERSNAME"), info.SupplierName);
    AddEqual(where, QStringLiteral("A.HANDLED"), info.Handled);
    AddDays(where, QStringLiteral("A.INLIBDATE"), info.DateTicked, info.BeginDate, info.EndDate);
    if (!info.RecKind.trimmed().isEmpty()) {
        where.Sql += QStringLiteral(" AND A.KIND=?");
        where.Params << (info.RecKind.trimmed() == QStringLiteral("入库") ? 1 : 2);
    }
    return where;
}

// Every line of the material in the projects of the scope.
TSqlFilter MaterialOfScope(const QString &resId)
{
    // Supplier, handler, dates and kind of the search do not narrow this, so the lines behind a
    // clicked material can add up to more than its row in the grid.
    return {QStringLiteral(" AND B.RESID=? AND A.PRONO IN (SELECT PRONO FROM SCOPE)"), {resId.trimmed()}};
}

// The rows of a document list: each line (of the documents' material or fee lines) with its document's texts.
TSqlFilter ListStatement(const purchase::TProjectScope &scope, const char *total, const char *lines,
                         const TSqlFilter &where)
{
    // Amount expression and table name are fixed texts from the two callers, which is why they may
    // go straight into the SQL; values travel as parameters. The left join keeps documents whose
    // project has no row in tbProjectInfo.
    return ScopedStatement(
        scope,
        QStringLiteral("SELECT A.ID AS ID,A.PRONO AS PRONO,A.INLIBNO AS INLIBNO,A.ORIGINALNO AS ORIGINALNO,"
                       "A.INLIBNAME AS INLIBNAME,A.INLIBDATE AS INLIBDATE,A.SUPPLIERSNAME AS SUPPLIERSNAME,"
                       "A.HANDLED AS HANDLED,A.REMARK AS REMARK,C.NAME AS PRONAME,A.KIND AS KIND,B.QUANTITY AS "
                       "QUANTITY,B.PRICE AS PRICE,%1 AS TOTAL FROM tbInLib A JOIN %2 B ON A.INLIBNO=B.INLIBNO LEFT "
                       "JOIN tbProjectInfo C ON A.PRONO=C.PRONO WHERE 1=1")
            .arg(QLatin1String(total), QLatin1String(lines)),
        where, QStringLiteral(" ORDER BY A.INLIBDATE,A.INLIBNO"));
}

} // namespace

// The inner select sorts each line's figures by KIND and PARTYAMAT into separate columns, with 0
// in the rest, so one pass gives all sums. Example: 10 bought at 5 and 10 with PARTYAMAT 1 at 3
// give TOTAL 50, JGTOTAL 30 and PRICE 80/20 = 4. A bought line returned, 4 at 5 with discount 0.9,
// gives THTOTAL 18, ZKTOTAL 2 and THPRICE 4.5. A missing quantity or price counts as 0, a missing
// discount as 1, and quantities adding up to 0 give price 0 instead of a division by zero.
TSqlFilter InLibMaterialSql(const purchase::TProjectScope &scope, const TInLibSumInfo &info, const TSqlDialect &dialect)
{
    // bought: PARTYAMAT other than 1 (also none); a return's amount after its line's discount
    const QString select = QStringLiteral(
        "SELECT T.RESID AS RESID,SUM(T.QUANTITY) AS QUANTITY,SUM(T.TOTAL) AS TOTAL,SUM(T.JGQTY) AS JGQTY,"
        "SUM(T.JGTOTAL) AS JGTOTAL,SUM(T.THQTY) AS THQTY,SUM(T.THTOTAL) AS THTOTAL,SUM(T.JGTHQTY) AS JGTHQTY,"
        "SUM(T.JGTHTOTAL) AS JGTHTOTAL,SUM(T.ZKTOTAL) AS ZKTOTAL,"
        "CASE WHEN SUM(T.QUANTITY+T.JGQTY)<>0 THEN SUM(T.TOTAL+T.JGTOTAL)/SUM(T.QUANTITY+T.JGQTY) ELSE 0 END AS PRICE,"
        "CASE WHEN SUM(T.THQTY+T.JGTHQTY)<>0 THEN SUM(T.THTOTAL+T.JGTHTOTAL)/SUM(T.THQTY+T.JGTHQTY) ELSE 0 END "
        "AS THPRICE,C.RESNO AS RESNO,C.NAME AS NAME,C.SPEC AS SPEC,C.UNT AS UNT,C.RESTYPE AS RESTYPE FROM ("
        "SELECT B.RESID AS RESID,"
        "CASE WHEN A.KIND=1 AND COALESCE(A.PARTYAMAT,0)<>1 THEN B.QUANTITY ELSE 0 END AS QUANTITY,"
        "CASE WHEN A.KIND=1 AND COALESCE(A.PARTYAMAT,0)<>1 THEN B.QUANTITY*B.PRICE ELSE 0 END AS TOTAL,"
        "CASE WHEN A.KIND=2 AND COALESCE(A.PARTYAMAT,0)<>1 THEN B.QUANTITY ELSE 0 END AS THQTY,"
        "CASE WHEN A.KIND=2 AND COALESCE(A.PARTYAMAT,0)<>1 THEN B.QUANTITY*B.PRICE*B.DISCOUNT ELSE 0 END AS THTOTAL,"
        "CASE WHEN A.KIND=2 AND COALESCE(A.PARTYAMAT,0)<>1 THEN B.QUANTITY*B.PRICE*(1-B.DISCOUNT) ELSE 0 END "
        "AS ZKTOTAL,"
        "CASE WHEN A.KIND=1 AND COALESCE(A.PARTYAMAT,0)=1 THEN B.QUANTITY ELSE 0 END AS JGQTY,"
        "CASE WHEN A.KIND=1 AND COALESCE(A.PARTYAMAT,0)=1 THEN B.QUANTITY*B.PRICE ELSE 0 END AS JGTOTAL,"
        "CASE WHEN A.KIND=2 AND COALESCE(A.PARTYAMAT,0)=1 THEN B.QUANTITY ELSE 0 END AS JGTHQTY,"
        "CASE WHEN A.KIND=2 AND COALESCE(A.PARTYAMAT,0)=1 THEN B.QUANTITY*B.PRICE ELSE 0 END AS JGTHTOTAL "
        "FROM tbInLib A JOIN (SELECT INLIBNO,RESID,COALESCE(QUANTITY,0) AS QUANTITY,COALESCE(PRICE,0) AS PRICE,"
        "COALESCE(DISCOUNT,1) AS DISCOUNT FROM tbInLibDetail) B ON A.INLIBNO=B.INLIBNO WHERE 1=1");
    // The tail closes the bracket the select opened, and its own WHERE 1=1 takes the conditions on
    // tbResource. These are added afterwards, so their parameters follow the inner ones, as their
    // question marks do. Lines whose RESID has no material record drop out in the join.
    TSqlFilter statement = ScopedStatement(scope, select, InnerConditions(info),
                                           QStringLiteral(") T JOIN tbResource C ON T.RESID=C.ID WHERE 1=1"));
    AddContains(statement, QStringLiteral("C.NAME"), info.ResName, dialect);
    AddContains(statement, QStringLiteral("C.RESTYPE"), info.ResType, dialect);
    // A column of C added to the select must be added to this grouping too. RESID as second sort
    // key keeps the order fixed when two materials share a RESNO.
    statement.Sql += QStringLiteral(" GROUP BY T.RESID,C.RESNO,C.NAME,C.SPEC,C.UNT,C.RESTYPE ORDER BY C.RESNO,T.RESID");
    return statement;
}

TSqlFilter InLibLinesSql(const purchase::TProjectScope &scope, const QString &resId)
{
    return ListStatement(scope, "B.QUANTITY*B.PRICE", "tbInLibDetail", MaterialOfScope(resId));
}

// Stock-ins and returns get separate sums in one pass, whatever their PARTYAMAT. Documents whose
// supplier is NULL or empty form one group, so select and grouping must use the same COALESCE.
// MaterialClicked derives the prices from these sums.
TSqlFilter InLibSupplierSql(const purchase::TProjectScope &scope, const QString &resId)
{
    const TSqlFilter where = MaterialOfScope(resId);
    return ScopedStatement(scope,
                           QStringLiteral("SELECT COALESCE(A.SUPPLIERSNAME,'') AS SUPPLIERSNAME,"
                                          "SUM(CASE WHEN A.KIND=1 THEN B.QUANTITY ELSE 0 END) AS INLIBQTY1,"
                                          "SUM(CASE WHEN A.KIND=1 THEN B.QUANTITY*B.PRICE ELSE 0 END) AS INLIBTOTAL1,"
                                          "SUM(CASE WHEN A.KIND=2 THEN B.QUANTITY ELSE 0 END) AS INLIBQTY2,"
                                          "SUM(CASE WHEN A.KIND=2 THEN B.QUANTITY*B.PRICE ELSE 0 END) AS INLIBTOTAL2 "
                                          "FROM tbInLib A JOIN tbInLibDetail B ON A.INLIBNO=B.INLIBNO WHERE 1=1"),
                           where, QStringLiteral(" GROUP BY COALESCE(A.SUPPLIERSNAME,'') ORDER BY 1"));
}

// Name, kind and unit together make a group, and the same three texts find its lines again in
// InLibFeeLinesSql. B.KIND is the fee's own kind, while the A.KIND tested in InnerConditions is
// the document's.
TSqlFilter InLibFeeSql(const purchase::TProjectScope &scope, const TInLibSumInfo &info)
{
    return ScopedStatement(
        scope,
        QStringLiteral("SELECT COALESCE(B.FEENAME,'') AS FEENAME,COALESCE(B.KIND,'') AS KIND,COALESCE(B.UNT,'') AS UNT,"
                       "SUM(B.QUANTITY) AS QTYTOTAL,SUM(B.TOTAL) AS JETOTAL FROM tbInLibFee B JOIN tbInLib A ON "
                       "A.INLIBNO=B.INLIBNO WHERE 1=1"),
        InnerConditions(info),
        QStringLiteral(" GROUP BY COALESCE(B.FEENAME,''),COALESCE(B.KIND,''),COALESCE(B.UNT,'') ORDER BY 1,2,3"));
}

// Compares the three texts the way InLibFeeSql grouped them: a fee 运费 with neither kind nor unit
// binds 运费 and two empty texts. The amount is the stored TOTAL, not a product of quantity and
// price.
TSqlFilter InLibFeeLinesSql(const purchase::TProjectScope &scope, const QString &feeName, const QString &kind,
                            const QString &unit)
{
    TSqlFilter where;
    where.Sql = QStringLiteral(" AND A.PRONO IN (SELECT PRONO FROM SCOPE) AND COALESCE(B.FEENAME,'')=? AND "
                               "COALESCE(B.KIND,'')=? AND COALESCE(B.UNT,'')=?");
    // a blank text is bound as an empty text, never as NULL (which would match nothing)
    for (const QString *text : {&feeName, &kind, &unit})
        where.Params << QVariant(text->trimmed().isEmpty() ? QStringLiteral("") : text->trimmed());
    return ListStatement(scope, "B.TOTAL", "tbInLibFee", where);
}

TResInLibTotalForm::TResInLibTotalForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("ResInLibTotalForm"));
    setWindowTitle(QStringLiteral("入库汇总"));
    QGridLayout *g = settlement::AddCriteriaPanel(this, "Panel1", QStringLiteral("入库汇总"));
    QWidget *panel = g->parentWidget();
    m_project = std::make_unique<settlement::TPickedBox>(settlement::TPickedBox::TPicks::Project, this, g, 1, 0,
                                                         "工程名称：", "edtProNo", "btnProNo");
    edtProNo = m_project->Edit();
    btnProNo = m_project->Button();
    edtSupplier = AddPickedEdit(g, 1, 3, "供应商：", "edtSupplier", "btnSupplier", &btnSupplier);
    edtHandled = AddPickedEdit(g, 1, 6, "经办人：", "edtHandled", "btnHandled", &btnHandled);
    const QDate today = QDate::currentDate();
    dtpBeginDate = settlement::AddDateBox(g, 2, 0, "起始日期：", "dtpBeginDate", today);
    dtpEndDate = settlement::AddDateBox(g, 2, 3, "结束日期：", "dtpEndDate", today);
    chkTime = new QCheckBox(QStringLiteral("按时间"), panel);
    chkTime->setObjectName(QStringLiteral("chkTime"));
    g->addWidget(chkTime, 2, 6);
    edtResName = purchase::LabelledEdit(g, 3, 0, "材料名称：", panel);
    edtResName->setObjectName(QStringLiteral("edtResName"));
    edtResType = purchase::LabelledEdit(g, 3, 3, "材料类别：", panel);
    edtResType->setObjectName(QStringLiteral("edtResType"));
    g->addWidget(new QLabel(QStringLiteral("单据类型："), panel), 3, 6);
    cbbRecKind = new QComboBox(panel);
    cbbRecKind->setObjectName(QStringLiteral("cbbRecKind"));
    // The empty entry is selected at the start and stands for both kinds. InnerConditions looks
    // for the text 入库, so renaming that entry here alone would turn it into a search for returns.
    cbbRecKind->addItems({QString(), QStringLiteral("入库"), QStringLiteral("退货")});
    g->addWidget(cbbRecKind, 3, 7);
    btnSearch = AddPanelButton(panel, "查询", "btnSearch");
    btnPrint = AddPanelButton(panel, "打印", "btnPrint");
    btnExportExcel = AddPanelButton(panel, "导出Excel", "btnExportExcel");
    g->addLayout(CommandRow({btnSearch, btnPrint, btnExportExcel}), 1, 9, 3, 1);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    layout()->addWidget(splitter);
    static_cast<QVBoxLayout *>(layout())->setStretchFactor(splitter, 1);
    InLibPgc = new QTabWidget(splitter);
    InLibPgc->setObjectName(QStringLiteral("InLibPgc"));
    pgcBottom = new QTabWidget(splitter);
    pgcBottom->setObjectName(QStringLiteral("pgcBottom"));
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    // Must stay the first page: Search and ExportExcel take index 0 as the materials and any other
    // index as the fees.
    TdxTreeListView *view = AddGridPage(InLibPgc, QStringLiteral(" 材料信息 "), "tlRecDetail");
    // The list below must keep the order of the im constants, which bands, footers and
    // RunMaterials use as positions. Headings cannot tell columns apart: 总数, 单价(平均价) and 金额 occur
    // under both 入库 and 退货.
    tlRecDetail = view->grid();
    // clang-format off
    purchase::AddQueryColumns(tlRecDetail, {
        {"ResID", "ResID", false, false}, {"序号", "Seq", false}, {"材料编号", "ResNo", false},
        {"名称", "Name", false}, {"规格", "Spec", false}, {"单位", "Unt", false}, {"类别", "ResType", false},
        {"品牌", "Brand", false, false}, {"入库数量", "ZGQty", true}, {"甲入数量", "JGQty", true},
        {"总数", "Qty", true}, {"单价(平均价)", "Price", true}, {"金额", "Total", true},
        {"退货数量", "THZGQty", true}, {"甲退数量", "THJGQty", true}, {"总数", "THQty", true},
        {"单价(平均价)", "THPrice", true}, {"金额", "THTotal", true}, {"折扣差", "ZKTotal", true},
    });
    // clang-format on
    purchase::SetBands(tlRecDetail,
                       {{"材料信息", imResID, imBrand}, {"入库", imQty, imTotal}, {"退货", imTHQty, imZKTotal}});
    SetMoneyColumns(tlRecDetail, {imPrice, imTotal, imTHPrice, imTHTotal, imZKTotal});
    purchase::SetSumFooters(tlRecDetail, {imQtyTotal, imTotal, imTHQtyTotal, imTHTotal}, QString());

    view = AddGridPage(InLibPgc, QStringLiteral(" 其他费用 "), "tlOtherFee");
    tlOtherFee = view->grid();
    // clang-format off
    purchase::AddQueryColumns(tlOtherFee, {
        {"OtherFeeID", "ID", false, false}, {"序号", "Seq", false}, {"费用名称", "Name", false},
        {"费用类型", "Kind", false}, {"单位", "Unt", false}, {"数量", "Qty", true}, {"单价", "Price", true},
        {"金额", "Total", true}, {"备注", "Remark", false, false}, {"费用对应材料", "ResID", false, false},
    });
    // clang-format on
    SetMoneyColumns(tlOtherFee, {ifPrice, ifTotal});
    purchase::SetSumFooters(tlOtherFee, {ifQty, ifTotal}, QString());

    m_recListView = AddGridPage(pgcBottom, QStringLiteral(" 供货单据列表 "), "tlRecList");
    m_recListView->setToolTip(QStringLiteral("双击打开单据"));
    tlRecList = m_recListView->grid();
    // clang-format off
    purchase::AddQueryColumns(tlRecList, {
        {"序号", "Seq", false}, {"工程名称", "ProName", false}, {"单据类型", "Kind", false}, {"时间", "Date", false},
        {"单据编号", "RecNO", false}, {"原始单号", "OrgRecNO", false}, {"单据名称", "Name", false},
        {"数量", "Qty", true}, {"单价", "Price", true}, {"金额", "Total", true}, {"经办人", "Handled", false},
        {"供应商", "Supplier", false}, {"备注", "Remark", false}, {"RecID", "RecID", false, false},
        {"ProNo", "ProNo", false, false},
    });
    // clang-format on
    SetMoneyColumns(tlRecList, {ilPrice, ilTotal});
    // FillList enters the lines of returns as negatives, so the footer shows the net amount of a
    // material: 500 received and 100 returned give 400.
    purchase::SetSumFooters(tlRecList, {ilTotal}, QString());

    view = AddGridPage(pgcBottom, QStringLiteral("供应商分组汇总"), "tlSupplySum");
    tlSupplySum = view->grid();
    // clang-format off
    purchase::AddQueryColumns(tlSupplySum, {
        {"序号", "ColSeq", false}, {"供应商", "ColName", false}, {"数量", "ColQty1", true},
        {"单价", "ColPrice1", true}, {"金额", "ColTotal1", true}, {"数量", "ColQty2", true},
        {"单价", "ColPrice2", true}, {"金额", "ColTotal2", true},
    });
    // clang-format on
    purchase::SetBands(tlSupplySum, {{"", isSeq, isName}, {"入库", isQty1, isTotal1}, {"退货", isQty2, isTotal2}});
    SetMoneyColumns(tlSupplySum, {isPrice1, isTotal1, isPrice2, isTotal2});
    tlSupplySum->setShowFooter(true);
    pgcBottom->setCurrentIndex(1);
    for (TdxTreeList *grid : {tlRecDetail, tlOtherFee, tlRecList, tlSupplySum})
        settlement::PaintOddRows(grid);
    m_stream = new TStreamedRows(tlRecList, this);
    // the stock-ins' and the returns' prices and amounts, withheld while the rights withhold them on their forms (the
    // fees follow the stock-in form's fee page, which no right hides)
    {
        using document::TDocModule;
        using document::TFigure;
        const QList<TDocModule> in{TDocModule::StockIn, TDocModule::PartyAStockIn},
            back{TDocModule::ReturnToSupplier, TDocModule::PartyAReturn}, both = document::ReceivedKinds();
        // Columns are tied to document kinds once, because what a column holds does not depend on
        // the search; Search only applies the user's rights. Received figures follow the stock-in
        // kinds and returned ones the return kinds, while the document list mixes both in one
        // column and so takes both.
        const std::tuple<TdxTreeList *, int, TFigure, QList<TDocModule>> figures[] = {
            {tlRecDetail, imPrice, TFigure::Price, in},      {tlRecDetail, imTotal, TFigure::Amount, in},
            {tlRecDetail, imTHPrice, TFigure::Price, back},  {tlRecDetail, imTHTotal, TFigure::Amount, back},
            {tlRecDetail, imZKTotal, TFigure::Amount, back}, {tlRecList, ilPrice, TFigure::Price, both},
            {tlRecList, ilTotal, TFigure::Amount, both},     {tlSupplySum, isPrice1, TFigure::Price, in},
            {tlSupplySum, isTotal1, TFigure::Amount, in},    {tlSupplySum, isPrice2, TFigure::Price, back},
            {tlSupplySum, isTotal2, TFigure::Amount, back},
        };
        for (const auto &[grid, column, figure, kinds] : figures)
            m_figures.AddColumn(grid, column, figure, kinds);
    }

    connect(btnSupplier, &QPushButton::clicked, this, Guarded([this] {
                // Only the name is used, since InnerConditions compares SUPPLIERSNAME and not an
                // id. A choice that fails leaves the old text in place.
                QString id, name;
                if (Workspace() && Workspace()->PickSupplier(id, name))
                    edtSupplier->setText(name.trimmed());
            }));
    connect(btnHandled, &QPushButton::clicked, this, Guarded([this] {
                QString id, name;
                if (Workspace() && Workspace()->PickEmployee(id, name))
                    edtHandled->setText(name.trimmed());
            }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    connect(btnPrint, &QPushButton::clicked, this, Guarded([this] { Print(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { ExportExcel(); }));
    tlRecDetail->OnClick = [this](TdxTreeList *) { GuardUi([this] { MaterialClicked(); }); };
    tlOtherFee->OnClick = [this](TdxTreeList *) { GuardUi([this] { FeeClicked(); }); };
    tlRecList->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { OpenListDocument(); }); };
}

// Defined here, where TPickedBox is a complete type, because destroying the unique_ptr that holds
// it needs the full definition.
TResInLibTotalForm::~TResInLibTotalForm() = default;

TInLibSumInfo TResInLibTotalForm::Conditions() const
{
    TInLibSumInfo info;
    info.SupplierName = edtSupplier->text().trimmed();
    info.Handled = edtHandled->text().trimmed();
    info.ResName = edtResName->text().trimmed();
    info.ResType = edtResType->text().trimmed();
    info.RecKind = cbbRecKind->currentText().trimmed();
    info.DateTicked = chkTime->isChecked();
    info.BeginDate = dtpBeginDate->date();
    info.EndDate = dtpEndDate->date();
    return info;
}

// An unchosen project and one whose scope cannot be built have messages of their own; a missing
// workspace fails silently. An empty box counts as no project even while the picker still holds a
// number, so an earlier project is not searched by accident.
bool TResInLibTotalForm::Scope(purchase::TProjectScope &scope)
{
    if (!Workspace())
        return false;
    if (edtProNo->text().trimmed().isEmpty() || m_project->Number().isEmpty()) {
        HintBox(NoProjectText());
        return false;
    }
    if (!ProjectSubtree(Workspace()->DbOp(), m_project->Number(), scope)) {
        HintBox(LostProjectText());
        return false;
    }
    return true;
}

// Searches the page in front only; changing the page afterwards starts no search by itself.
bool TResInLibTotalForm::Search()
{
    purchase::TProjectScope scope;
    if (!Scope(scope))
        return false;
    // Kept for the click handlers, so they go on using the projects last searched even after
    // another project has been picked in the box.
    m_scope = scope;
    const TInLibSumInfo info = Conditions();
    const organisation::TSysUser *user = Workspace() ? Workspace()->LoggedInUser() : nullptr;
    m_figures.Apply(user ? user->Permission : QString());
    // The work refers to locals of this call, so it has to be finished before RunSearch returns;
    // running it later would need copies.
    settlement::RunSearch(btnSearch, [&] {
        if (InLibPgc->currentIndex() == 0)
            RunMaterials(scope, info);
        else
            RunFees(scope, info);
    });
    return true;
}

void TResInLibTotalForm::RunMaterials(const purchase::TProjectScope &scope, const TInLibSumInfo &info)
{
    // The listed documents belong to a row of the previous result, so they go before the new sums
    // come in.
    tlRecList->clearNodes();
    db::TIntfDbOp *db = Workspace()->DbOp();
    // Quantities are shown apart and together, amounts only together, in line with the average the
    // SQL takes over both: 10 and 10 at price 4 show 20 in imQtyTotal and 80 in imTotal.
    FillGrid(tlRecDetail, db, InLibMaterialSql(scope, info, db->Dialect()), [](TdxTreeListNode *node, TDataSet &r) {
        const auto f = [&r](const char *name) { return r.Value(QLatin1String(name)).toDouble(); };
        SetMaterialKey(node, r, imResID);
        node->setValue(imSeq, QString::number(node->index() + 1));
        SetMaterialTexts(node, r, imResNo);
        node->setValue(imQty, f("QUANTITY"));
        node->setValue(imJGQty, f("JGQTY"));
        node->setValue(imQtyTotal, f("QUANTITY") + f("JGQTY"));
        node->setValue(imPrice, f("PRICE"));
        node->setValue(imTotal, f("TOTAL") + f("JGTOTAL"));
        node->setValue(imTHQty, f("THQTY"));
        node->setValue(imTHJGQty, f("JGTHQTY"));
        node->setValue(imTHQtyTotal, f("THQTY") + f("JGTHQTY"));
        node->setValue(imTHPrice, f("THPRICE"));
        node->setValue(imTHTotal, f("THTOTAL") + f("JGTHTOTAL"));
        node->setValue(imZKTotal, f("ZKTOTAL"));
    });
}

void TResInLibTotalForm::RunFees(const purchase::TProjectScope &scope, const TInLibSumInfo &info)
{
    tlRecList->clearNodes();
    // FeeClicked passes name, kind and unit back from these cells as the key of the group, so a
    // blank one must stay blank; a placeholder text would match no line.
    FillGrid(tlOtherFee, Workspace()->DbOp(), InLibFeeSql(scope, info), [](TdxTreeListNode *node, TDataSet &r) {
        node->setValue(ifSeq, QString::number(node->index() + 1));
        node->setValue(ifName, r.Value(QStringLiteral("FEENAME")).toString().trimmed());
        node->setValue(ifKind, r.Value(QStringLiteral("KIND")).toString().trimmed());
        node->setValue(ifUnt, r.Value(QStringLiteral("UNT")).toString().trimmed());
        const double qty = r.Value(QStringLiteral("QTYTOTAL")).toDouble();
        const double total = r.Value(QStringLiteral("JETOTAL")).toDouble();
        node->setValue(ifQty, qty);
        // When the quantities add up to 0 the price cell stays empty; otherwise it is the average,
        // so 300 for 4 units gives 75.
        if (qty != 0)
            node->setValue(ifPrice, total / qty);
        node->setValue(ifTotal, total);
    });
}

// Does nothing while m_scope has no With text, as is the case before a search has stored a scope.
// One key then fills both lower pages, the single lines and the sums per supplier.
void TResInLibTotalForm::MaterialClicked()
{
    const TdxTreeListNode *node = tlRecDetail->focusedNode();
    if (!node || !Workspace() || m_scope.With.isEmpty())
        return;
    const QString resId = MaterialKey(node);
    if (resId.isEmpty())
        return;
    FillList(InLibLinesSql(m_scope, resId), false);
    FillGrid(tlSupplySum, Workspace()->DbOp(), InLibSupplierSql(m_scope, resId), [](TdxTreeListNode *row, TDataSet &r) {
        const auto f = [&r](const char *name) { return r.Value(QLatin1String(name)).toDouble(); };
        row->setValue(isSeq, QString::number(row->index() + 1));
        row->setValue(isName, r.Value(QStringLiteral("SUPPLIERSNAME")).toString().trimmed());
        row->setValue(isQty1, f("INLIBQTY1"));
        // The supplier's average, or 0 unless the quantity is above zero: 10 units for 45 give
        // 4.5. Returns are not negated here, as they have columns of their own.
        row->setValue(isPrice1, f("INLIBQTY1") > 0 ? f("INLIBTOTAL1") / f("INLIBQTY1") : 0.0);
        row->setValue(isTotal1, f("INLIBTOTAL1"));
        row->setValue(isQty2, f("INLIBQTY2"));
        row->setValue(isPrice2, f("INLIBQTY2") > 0 ? f("INLIBTOTAL2") / f("INLIBQTY2") : 0.0);
        row->setValue(isTotal2, f("INLIBTOTAL2"));
    });
}

void TResInLibTotalForm::FeeClicked()
{
    const TdxTreeListNode *node = tlOtherFee->focusedNode();
    if (!node || !Workspace() || m_scope.With.isEmpty())
        return;
    FillList(InLibFeeLinesSql(m_scope, node->text(ifName), node->text(ifKind), node->text(ifUnt)), true);
}

// Serves material lines and fees alike, because ListStatement gives both the same column names.
// Columns are looked up by name, so the order of the select is free, but a renamed alias must be
// renamed here as well.
void TResInLibTotalForm::FillList(const TSqlFilter &sql, bool fees)
{
    FillStreamed(*m_stream, Workspace()->DbOp(), sql, [fees](toolkit::TBatchFill &rows) {
        const auto column = [&rows](const char *name) { return rows.ColumnOf(QLatin1String(name)); };
        for (const auto &[name, shown] :
             {std::pair{"PRONAME", ilProName}, std::pair{"INLIBNO", ilRecNo}, std::pair{"ORIGINALNO", ilOrgRecNo},
              std::pair{"INLIBNAME", ilName}, std::pair{"HANDLED", ilHandled}, std::pair{"SUPPLIERSNAME", ilSupplier},
              std::pair{"REMARK", ilRemark}, std::pair{"ID", ilRecID}, std::pair{"PRONO", ilProNo}})
            rows.Texts(column(name), shown);
        rows.RowNumbers(ilSeq);
        rows.DateTexts(column("INLIBDATE"), ilDate, true);
        const int kind = column("KIND"), qty = column("QUANTITY"), price = column("PRICE"), total = column("TOTAL");
        for (qsizetype i = 0; i < rows.Rows(); ++i) {
            // KIND 1 is a stock-in, any other value a return. The text put into ilKind is also
            // data: OpenListDocument compares it to choose the document kind, so both places must
            // use the same words.
            const bool in = rows.Value(i, kind).toInt() == 1;
            const double sign = in ? 1 : -1;
            rows.SetText(i, ilKind, in ? QStringLiteral("入库单") : QStringLiteral("退货单"));
            // a fee shows its figures on stock-in rows only; a line of a return counts negative
            if (!fees || in) {
                // For a returned material line all three figures change sign: 4 at 5 with amount
                // 20 become -4, -5 and -20. The amount is the query's own, not the product of the
                // two shown figures, which would come out positive.
                const double factor = fees ? 1 : sign;
                rows.SetNumber(i, ilQty, factor * rows.Value(i, qty).toDouble());
                rows.SetNumber(i, ilPrice, factor * rows.Value(i, price).toDouble());
                rows.SetNumber(i, ilTotal, factor * rows.Value(i, total).toDouble());
            }
        }
    });
}

void TResInLibTotalForm::OpenListDocument()
{
    const TdxTreeListNode *node = tlRecList->focusedNode();
    if (!node)
        return;
    const bool in = node->text(ilKind).trimmed() == QStringLiteral("入库单");
    // The project number is taken from the row and not from the box, because the list can hold
    // documents of several projects of the scope.
    OpenRowDocument(Workspace(), int(in ? shell::TDocumentKind::InLib : shell::TDocumentKind::MatsReturn),
                    node->text(ilProNo), node->text(ilRecID), node->text(ilRecNo),
                    in ? QStringLiteral("_IN") : QString());
}

// Takes the material grid whichever page is in front, while ExportExcel goes by the page. The
// dates are passed empty when 按时间 is unticked, as the query then ignores them.
void TResInLibTotalForm::Print()
{
    if (!Workspace())
        return;
    const TInLibSumInfo info = Conditions();
    const auto day = [](const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    const QString variables = document::TDocModuleMan::PrintVariables({
        {QStringLiteral("工程名称"), edtProNo->text().trimmed()},
        {QStringLiteral("供应商"), info.SupplierName},
        {QStringLiteral("经办人"), info.Handled},
        {QStringLiteral("起始日期"), info.DateTicked ? day(info.BeginDate) : QString()},
        {QStringLiteral("结束日期"), info.DateTicked ? day(info.EndDate) : QString()},
        {QStringLiteral("单据类型"), info.RecKind},
    });
    Workspace()->PrintReport(kInLibTotalPrintCode, variables, false, tlRecDetail);
}

void TResInLibTotalForm::ExportExcel()
{
    toolkit::ExportGridToExcel(InLibPgc->currentIndex() == 0 ? tlRecDetail : tlOtherFee);
}

// Qt sends a show event each time the window is shown, so the preset is asked for again on later
// showings, not just on the first.
void TResInLibTotalForm::showEvent(QShowEvent *event)
{
    TModuleForm::showEvent(event);
    // the open project, as the summary reports take it
    m_project->PresetOpenProject(Workspace());
}

} // namespace senvara::queries
