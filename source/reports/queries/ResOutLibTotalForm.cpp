#include "reports/queries/ResOutLibTotalForm.h"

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
#include "toolkit/SmallDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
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

// The lines of the documents of the scope that the conditions of a sheet name (remark and kind where given).
TSqlFilter InnerConditions(const TOutLibSumInfo &info)
{
    TSqlFilter where;
    where.Sql = QStringLiteral(" AND A.PRONO IN (SELECT PRONO FROM SCOPE)");
    AddEqual(where, QStringLiteral("A.MATSTAFF"), info.MatStaff);
    AddEqual(where, QStringLiteral("A.DEPARTMENT"), info.Department);
    AddEqual(where, QStringLiteral("B.LOCATION"), info.Site);
    AddEqual(where, QStringLiteral("B.REMARK"), info.Remark);
    AddDays(where, QStringLiteral("A.OUTLIBDATE"), info.DateTicked, info.BeginDate, info.EndDate);
    if (!info.RecKind.trimmed().isEmpty()) {
        where.Sql += QStringLiteral(" AND A.KIND=?");
        where.Params << (info.RecKind.trimmed() == QStringLiteral("领料") ? 1 : 2);
    }
    return where;
}

// The lines of the issues with quantities and prices that are never NULL.
const char *const kLines = "tbOutLib A JOIN (SELECT OUTLIBNO,RESID,COALESCE(QUANTITY,0) AS QUANTITY,"
                           "COALESCE(PRICE,0) AS PRICE,COALESCE(LOCATION,'') AS LOCATION,REMARK FROM tbOutLibDetail) B "
                           "ON A.OUTLIBNO=B.OUTLIBNO WHERE 1=1";

// The sums of the material summary or (site) of the site summary over the inner rows T.
TSqlFilter GroupedStatement(const purchase::TProjectScope &scope, const TOutLibSumInfo &info, bool site,
                            const TSqlDialect &dialect)
{
    // the material summary counts bought and owner-supplied together (甲供 shown apart), the site summary the
    // bought lines (甲供 added to them); bought: PARTYAMAT other than 1, also none
    const QString bought = site ? QStringLiteral(" AND COALESCE(A.PARTYAMAT,0)<>1") : QString();
    const QString place = site ? QStringLiteral("T.LOCATION,") : QString();
    const QString select =
        QStringLiteral("SELECT ") + (site ? QStringLiteral("T.LOCATION AS LOCATION,") : QString()) +
        QStringLiteral("T.RESID AS RESID,SUM(T.QUANTITY) AS QUANTITY,SUM(T.TOTAL) AS TOTAL,SUM(T.JGQTY) AS JGQTY,"
                       "SUM(T.FLQTY) AS FLQTY,SUM(T.FLTOTAL) AS FLTOTAL,SUM(T.JGFLQTY) AS JGFLQTY,"
                       "CASE WHEN SUM(T.QUANTITY)<>0 THEN SUM(T.TOTAL)/SUM(T.QUANTITY) ELSE 0 END AS PRICE,"
                       "CASE WHEN SUM(T.FLQTY)<>0 THEN SUM(T.FLTOTAL)/SUM(T.FLQTY) ELSE 0 END AS FLPRICE,"
                       "C.RESNO AS RESNO,C.NAME AS NAME,C.SPEC AS SPEC,C.UNT AS UNT,C.RESTYPE AS RESTYPE FROM ("
                       "SELECT B.RESID AS RESID,B.LOCATION AS LOCATION,") +
        QStringLiteral("CASE WHEN A.KIND=1%1 THEN B.QUANTITY ELSE 0 END AS QUANTITY,"
                       "CASE WHEN A.KIND=1%1 THEN B.QUANTITY*B.PRICE ELSE 0 END AS TOTAL,"
                       "CASE WHEN A.KIND=2%1 THEN B.QUANTITY ELSE 0 END AS FLQTY,"
                       "CASE WHEN A.KIND=2%1 THEN B.QUANTITY*B.PRICE ELSE 0 END AS FLTOTAL,"
                       "CASE WHEN A.KIND=1 AND COALESCE(A.PARTYAMAT,0)=1 THEN B.QUANTITY ELSE 0 END AS JGQTY,"
                       "CASE WHEN A.KIND=2 AND COALESCE(A.PARTYAMAT,0)=1 THEN B.QUANTITY ELSE 0 END AS JGFLQTY FROM ")
            .arg(bought) +
        QLatin1String(kLines);
    TOutLibSumInfo inner = info;
    if (site)
        inner.Remark.clear(), inner.RecKind.clear();
    TSqlFilter statement = ScopedStatement(scope, select, InnerConditions(inner),
                                           QStringLiteral(") T JOIN tbResource C ON T.RESID=C.ID WHERE 1=1"));
    AddContains(statement, QStringLiteral("C.NAME"), info.ResName, dialect);
    AddContains(statement, QStringLiteral("C.RESTYPE"), info.ResType, dialect);
    statement.Sql += QStringLiteral(" GROUP BY ") + place +
                     QStringLiteral("T.RESID,C.RESNO,C.NAME,C.SPEC,C.UNT,C.RESTYPE ORDER BY ") + place +
                     QStringLiteral("C.RESNO,T.RESID");
    return statement;
}

// The figures of a summary row from column first on: 数量, 甲供数量, 总数, 单价(平均价), 金额 issued, then returned.
// The material summary's QUANTITY holds bought and owner-supplied lines (数量 is the bought part), the site
// summary's the bought lines (总数 adds the owner-supplied part).
void SetIssueFigures(TdxTreeListNode *node, const TDataSet &r, int first, bool boughtOnly)
{
    const auto f = [&r](const char *name) { return r.Value(QLatin1String(name)).toDouble(); };
    int c = first;
    for (const auto &[qty, jg, price, total] :
         {std::tuple{"QUANTITY", "JGQTY", "PRICE", "TOTAL"}, std::tuple{"FLQTY", "JGFLQTY", "FLPRICE", "FLTOTAL"}}) {
        node->setValue(c++, boughtOnly ? f(qty) : f(qty) - f(jg));
        node->setValue(c++, f(jg));
        node->setValue(c++, boughtOnly ? f(qty) + f(jg) : f(qty));
        node->setValue(c++, f(price));
        node->setValue(c++, f(total));
    }
}

} // namespace

TSqlFilter OutLibMaterialSql(const purchase::TProjectScope &scope, const TOutLibSumInfo &info,
                             const TSqlDialect &dialect)
{
    return GroupedStatement(scope, info, false, dialect);
}

TSqlFilter OutLibSiteSql(const purchase::TProjectScope &scope, const TOutLibSumInfo &info, const TSqlDialect &dialect)
{
    return GroupedStatement(scope, info, true, dialect);
}

TSqlFilter OutLibLinesSql(const purchase::TProjectScope &scope, const QString &resId)
{
    TSqlFilter where;
    where.Sql = QStringLiteral(" AND B.RESID=? AND A.PRONO IN (SELECT PRONO FROM SCOPE)");
    where.Params << resId.trimmed();
    return ScopedStatement(
        scope,
        QStringLiteral("SELECT A.ID AS ID,A.PRONO AS PRONO,A.OUTLIBNO AS OUTLIBNO,A.ORGOUTLIBNO AS ORGOUTLIBNO,"
                       "A.RECNAME AS RECNAME,A.OUTLIBDATE AS OUTLIBDATE,A.MATSTAFF AS MATSTAFF,A.HANDLED AS HANDLED,"
                       "A.DEPARTMENT AS DEPARTMENT,A.REMARK AS REMARK,B.QUANTITY AS QUANTITY,B.PRICE AS PRICE,"
                       "B.LOCATION AS LOCATION,B.QUANTITY*B.PRICE AS TOTAL,C.NAME AS PRONAME,A.KIND AS KIND FROM "
                       "tbOutLib A JOIN tbOutLibDetail B ON A.OUTLIBNO=B.OUTLIBNO LEFT JOIN tbProjectInfo C ON "
                       "A.PRONO=C.PRONO WHERE 1=1"),
        where, QStringLiteral(" ORDER BY A.OUTLIBDATE,A.OUTLIBNO"));
}

TSqlFilter OutLibPlacesSql(const purchase::TProjectScope &scope, bool requisitions)
{
    TSqlFilter statement;
    statement.Sql =
        scope.With + QStringLiteral("SELECT SITE FROM tbOutLib WHERE COALESCE(SITE,'')<>'' AND PRONO IN (SELECT PRONO "
                                    "FROM SCOPE) UNION SELECT A.LOCATION AS SITE FROM tbOutLibDetail A JOIN tbOutLib B "
                                    "ON A.OUTLIBNO=B.OUTLIBNO WHERE COALESCE(A.LOCATION,'')<>'' AND B.PRONO IN (SELECT "
                                    "PRONO FROM SCOPE)");
    if (requisitions)
        statement.Sql += QStringLiteral(" UNION SELECT A.LOCATION AS SITE FROM tbPurchaseRequisitionDetail A JOIN "
                                        "tbPurchaseRequisition B ON A.RECNO=B.RECNO WHERE COALESCE(A.LOCATION,'')<>'' "
                                        "AND B.PRONO IN (SELECT PRONO FROM SCOPE)");
    statement.Sql += QStringLiteral(" ORDER BY 1");
    statement.Params = scope.Params;
    return statement;
}

TResOutLibTotalForm::TResOutLibTotalForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("ResOutLibTotalForm"));
    setWindowTitle(QStringLiteral("领料汇总"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pgcMain = new QTabWidget(this);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    layout->addWidget(pgcMain);
    const auto employee = [this](QLineEdit *box) {
        QString id, name;
        if (Workspace() && Workspace()->PickEmployee(id, name))
            box->setText(name.trimmed());
    };
    const auto department = [this](QLineEdit *box) {
        QString id, name;
        if (Workspace() && Workspace()->PickDepartment(id, name))
            box->setText(name.trimmed());
    };

    // ---- "领料汇总"
    auto *sheet = new QWidget(pgcMain);
    pgcMain->addTab(sheet, QStringLiteral("领料汇总"));
    QGridLayout *g = settlement::AddCriteriaPanel(sheet, "Panel1", QStringLiteral("领料汇总"));
    QWidget *panel = g->parentWidget();
    m_main = std::make_unique<TIssuePanel>(this, g, "");
    edtRemark = purchase::LabelledEdit(g, 3, 6, "备注：", panel);
    edtRemark->setObjectName(QStringLiteral("edtRemark"));
    g->addWidget(new QLabel(QStringLiteral("单据类型："), panel), 4, 0);
    cbbRecKind = new QComboBox(panel);
    cbbRecKind->setObjectName(QStringLiteral("cbbRecKind"));
    cbbRecKind->addItems({QString(), QStringLiteral("领料"), QStringLiteral("返料")});
    g->addWidget(cbbRecKind, 4, 1);
    btnSearch = AddPanelButton(panel, "查询", "btnSearch");
    btnPrint = AddPanelButton(panel, "打印", "btnPrint");
    btnExportExcel = AddPanelButton(panel, "导出Excel", "btnExportExcel");
    g->addLayout(CommandRow({btnSearch, btnPrint, btnExportExcel}), 4, 3, 1, 6);

    auto *splitter = new QSplitter(Qt::Vertical, sheet);
    sheet->layout()->addWidget(splitter);
    static_cast<QVBoxLayout *>(sheet->layout())->setStretchFactor(splitter, 1);
    TdxTreeListView *view = purchase::QueryView(splitter, "tlRecDetail");
    tlRecDetail = view->grid();
    // clang-format off
    purchase::AddQueryColumns(tlRecDetail, {
        {"ResID", "ResID", false, false}, {"序号", "Seq", false}, {"材料编号", "ResNo", false},
        {"名称", "Name", false}, {"规格", "Spec", false}, {"单位", "Unt", false}, {"类别", "ResType", false},
        {"品牌", "Brand", false, false}, {"数量", "Qty", true}, {"甲供数量", "JGQty", true},
        {"总数", "QtyTotal", true}, {"单价(平均价)", "Price", true}, {"金额", "Total", true},
        {"数量", "FLQty", true}, {"甲供数量", "FLJGQty", true}, {"总数", "FLQtyTotal", true},
        {"单价(平均价)", "FLPrice", true}, {"金额", "FLTotal", true},
    });
    // clang-format on
    purchase::SetBands(tlRecDetail,
                       {{"材料信息", omResID, omBrand}, {"领料", omQty, omTotal}, {"返料", omFLQty, omFLTotal}});
    SetMoneyColumns(tlRecDetail, {omPrice, omTotal, omFLPrice, omFLTotal});
    purchase::SetSumFooters(tlRecDetail, {omQtyTotal, omTotal, omFLQtyTotal, omFLTotal}, QString());
    auto *pgcBottom = new QTabWidget(splitter);
    pgcBottom->setObjectName(QStringLiteral("pgcBottom"));
    pgcBottom->tabBar()->setVisible(false);
    m_recListView = AddGridPage(pgcBottom, QStringLiteral(" 领料单据列表 "), "tlRecList");
    m_recListView->setToolTip(QStringLiteral("双击打开单据"));
    btnListExport = new QPushButton(QStringLiteral("导出Excel"), m_recListView->parentWidget());
    btnListExport->setObjectName(QStringLiteral("TBXItem1"));
    static_cast<QVBoxLayout *>(m_recListView->parentWidget()->layout())
        ->insertWidget(0, btnListExport, 0, Qt::AlignLeft);
    tlRecList = m_recListView->grid();
    // clang-format off
    purchase::AddQueryColumns(tlRecList, {
        {"序号", "Seq", false}, {"工程名称", "ProName", false}, {"单据类型", "Kind", false}, {"时间", "Date", false},
        {"单据编号", "RecNO", false}, {"原始单号", "OrgRecNO", false}, {"单据名称", "Name", false},
        {"数量", "Qty", true}, {"单价", "Price", true}, {"金额", "Total", true}, {"经办人", "Handled", false},
        {"领料人", "LLR", false}, {"部门", "LLBM", false}, {"使用部位", "SITE", false}, {"备注", "Remark", false},
        {"RecID", "RecID", false, false}, {"ProNo", "ProNO", false, false},
    });
    // clang-format on
    SetMoneyColumns(tlRecList, {olPrice, olTotal});
    purchase::SetSumFooters(tlRecList, {olTotal}, QString());
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    // the two lists share what a small screen leaves them
    for (QWidget *list : {static_cast<QWidget *>(view), static_cast<QWidget *>(pgcBottom)})
        list->setMinimumHeight(60);

    // ---- "领料分类汇总"
    sheet = new QWidget(pgcMain);
    pgcMain->addTab(sheet, QStringLiteral("领料分类汇总"));
    g = settlement::AddCriteriaPanel(sheet, "Panel2", QStringLiteral("领料分类汇总"));
    panel = g->parentWidget();
    m_typeProject = std::make_unique<settlement::TPickedBox>(settlement::TPickedBox::TPicks::Project, this, g, 1, 0,
                                                             "工程名称：", "edtResTypeProNo", "btnResTypeProNo");
    edtResTypeProNo = m_typeProject->Edit();
    edtResTypeLLBM = AddPickedEdit(g, 1, 3, "部门：", "edtResTypeLLBM", "btnResTypeLLBM", &btnResTypeLLBM);
    edtResType1 = purchase::LabelledEdit(g, 1, 6, "材料类别：", panel);
    edtResType1->setObjectName(QStringLiteral("edtResType1"));
    btnResTypeSearch = AddPanelButton(panel, "查询", "btnResTypeSearch");
    btnResTypeExport = AddPanelButton(panel, "导出Excel", "Button2");
    g->addLayout(CommandRow({btnResTypeSearch, btnResTypeExport}), 2, 0, 1, 9);
    view = settlement::AddResultView(sheet, "tlResType");
    tlResType = view->grid();
    FillTypes({});

    // ---- " 使用部位汇总 "
    sheet = new QWidget(pgcMain);
    pgcMain->addTab(sheet, QStringLiteral(" 使用部位汇总 "));
    g = settlement::AddCriteriaPanel(sheet, "Panel3", QStringLiteral("使用部位汇总"));
    panel = g->parentWidget();
    m_site = std::make_unique<TIssuePanel>(this, g, "Site");
    btnSiteSearch = AddPanelButton(panel, "查询", "btnSiteSearch");
    btnSiteExport = AddPanelButton(panel, "导出Excel", "btnSiteExport");
    g->addLayout(CommandRow({btnSiteSearch, btnSiteExport}), 3, 6, 1, 3);
    view = settlement::AddResultView(sheet, "tlSiteSum");
    tlSiteSum = view->grid();
    // clang-format off
    purchase::AddQueryColumns(tlSiteSum, {
        {"ResID", "ResID", false, false}, {"序号", "Seq", false}, {"使用部位", "Site", false},
        {"材料编号", "ResNo", false}, {"名称", "Name", false}, {"规格", "Spec", false}, {"单位", "Unt", false},
        {"类别", "ResType", false}, {"品牌", "Brand", false, false}, {"数量", "Qty", true},
        {"甲供数量", "JGQty", true}, {"总数", "QtyTotal", true}, {"单价(平均价)", "Price", true},
        {"金额", "Total", true}, {"数量", "FLQty", true}, {"甲供数量", "FLJGQty", true},
        {"总数", "FLQtyTotal", true}, {"单价(平均价)", "FLPrice", true}, {"金额", "FLTotal", true},
    });
    // clang-format on
    purchase::SetBands(tlSiteSum,
                       {{"材料信息", osResID, osBrand}, {"领料", osQty, osTotal}, {"返料", osFLQty, osFLTotal}});
    SetMoneyColumns(tlSiteSum, {osPrice, osTotal, osFLPrice, osFLTotal});
    tlSiteSum->setShowFooter(true);
    for (TdxTreeList *grid : {tlRecDetail, tlRecList, tlResType, tlSiteSum})
        settlement::PaintOddRows(grid);
    m_stream = new TStreamedRows(tlRecList, this);
    // the issues' and the returns' prices and amounts, withheld while the rights withhold them on their forms
    {
        using document::TDocModule;
        using document::TFigure;
        const QList<TDocModule> out{TDocModule::Issue, TDocModule::PartyAIssue},
            back{TDocModule::ReturnToStore, TDocModule::PartyAReturnToStore}, both = out + back;
        const std::tuple<TdxTreeList *, int, TFigure, QList<TDocModule>> figures[] = {
            {tlRecDetail, omPrice, TFigure::Price, out},    {tlRecDetail, omTotal, TFigure::Amount, out},
            {tlRecDetail, omFLPrice, TFigure::Price, back}, {tlRecDetail, omFLTotal, TFigure::Amount, back},
            {tlRecList, olPrice, TFigure::Price, both},     {tlRecList, olTotal, TFigure::Amount, both},
            {tlSiteSum, osPrice, TFigure::Price, out},      {tlSiteSum, osTotal, TFigure::Amount, out},
            {tlSiteSum, osFLPrice, TFigure::Price, back},   {tlSiteSum, osFLTotal, TFigure::Amount, back},
        };
        for (const auto &[grid, column, figure, kinds] : figures)
            m_figures.AddColumn(grid, column, figure, kinds);
    }

    connect(m_main->staffButton, &QPushButton::clicked, this, Guarded([this, employee] { employee(m_main->staff); }));
    connect(m_site->staffButton, &QPushButton::clicked, this, Guarded([this, employee] { employee(m_site->staff); }));
    connect(m_main->departmentButton, &QPushButton::clicked, this,
            Guarded([this, department] { department(m_main->department); }));
    connect(btnResTypeLLBM, &QPushButton::clicked, this, Guarded([this, department] { department(edtResTypeLLBM); }));
    connect(m_site->departmentButton, &QPushButton::clicked, this,
            Guarded([this, department] { department(m_site->department); }));
    connect(m_main->siteButton, &QPushButton::clicked, this,
            Guarded([this] { PickSite(m_main->project.get(), m_main->site); }));
    connect(m_site->siteButton, &QPushButton::clicked, this,
            Guarded([this] { PickSite(m_site->project.get(), m_site->site); }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    connect(btnResTypeSearch, &QPushButton::clicked, this, Guarded([this] { SearchTypes(); }));
    connect(btnSiteSearch, &QPushButton::clicked, this, Guarded([this] { SearchSites(); }));
    connect(btnPrint, &QPushButton::clicked, this, Guarded([this] { Print(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { toolkit::ExportGridToExcel(tlRecDetail); }));
    connect(btnListExport, &QPushButton::clicked, this, Guarded([this] { toolkit::ExportGridToExcel(tlRecList); }));
    connect(btnResTypeExport, &QPushButton::clicked, this, Guarded([this] { toolkit::ExportGridToExcel(tlResType); }));
    connect(btnSiteExport, &QPushButton::clicked, this, Guarded([this] { toolkit::ExportGridToExcel(tlSiteSum); }));
    tlRecDetail->OnClick = [this](TdxTreeList *) { GuardUi([this] { MaterialClicked(); }); };
    tlRecList->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { OpenListDocument(); }); };
}

TResOutLibTotalForm::~TResOutLibTotalForm() = default;

TIssuePanel::TIssuePanel(shell::TModuleForm *form, QGridLayout *layout, const char *infix)
{
    QWidget *panel = layout->parentWidget();
    const auto name = [infix](const char *kind, const char *what) -> QByteArray {
        return QByteArray(kind) + QByteArray(infix) + QByteArray(what);
    };
    project = std::make_unique<settlement::TPickedBox>(settlement::TPickedBox::TPicks::Project, form, layout, 1, 0,
                                                       "工程名称：", name("edt", "ProNo").constData(),
                                                       name("btn", "ProNo").constData());
    staff = AddPickedEdit(layout, 1, 3, "领料人：", name("edt", "LLR").constData(), name("btn", "LLR").constData(),
                          &staffButton);
    department = AddPickedEdit(layout, 1, 6, "部门：", name("edt", "LLBM").constData(), name("btn", "LLBM").constData(),
                               &departmentButton);
    site = AddPickedEdit(layout, 2, 0, "使用部位：", name("edt", "Site").constData(), name("btn", "Site").constData(),
                         &siteButton);
    const QDate today = QDate::currentDate();
    begin = settlement::AddDateBox(layout, 2, 3, "起始日期：", name("dtp", "BeginDate").constData(), today);
    end = settlement::AddDateBox(layout, 2, 6, "结束日期：", name("dtp", "EndDate").constData(), today);
    ticked = new QCheckBox(QStringLiteral("按时间"), panel);
    ticked->setObjectName(QString::fromLatin1(name("chk", "Time")));
    layout->addWidget(ticked, 2, 8);
    resName = purchase::LabelledEdit(layout, 3, 0, "材料名称：", panel);
    resName->setObjectName(QString::fromLatin1(name("edt", "ResName")));
    resType = purchase::LabelledEdit(layout, 3, 3, "材料类别：", panel);
    resType->setObjectName(QString::fromLatin1(name("edt", "ResType")));
}

TIssuePanel::~TIssuePanel() = default;

TOutLibSumInfo TIssuePanel::Conditions() const
{
    TOutLibSumInfo info;
    info.MatStaff = staff->text().trimmed();
    info.Department = department->text().trimmed();
    info.Site = site->text().trimmed();
    info.ResName = resName->text().trimmed();
    info.ResType = resType->text().trimmed();
    info.DateTicked = ticked->isChecked();
    info.BeginDate = begin->date();
    info.EndDate = end->date();
    return info;
}

TOutLibSumInfo TResOutLibTotalForm::Conditions() const
{
    TOutLibSumInfo info = m_main->Conditions();
    info.Remark = edtRemark->text().trimmed();
    info.RecKind = cbbRecKind->currentText().trimmed();
    return info;
}

TOutLibSumInfo TResOutLibTotalForm::SiteConditions() const
{
    return m_site->Conditions();
}

bool TResOutLibTotalForm::Scope(settlement::TPickedBox *project, purchase::TProjectScope &scope)
{
    if (!Workspace())
        return false;
    if (project->Edit()->text().trimmed().isEmpty() || project->Number().isEmpty()) {
        HintBox(NoProjectText());
        return false;
    }
    if (!ProjectSubtree(Workspace()->DbOp(), project->Number(), scope)) {
        HintBox(LostProjectText());
        return false;
    }
    return true;
}

bool TResOutLibTotalForm::Search()
{
    ApplyFigureRights();
    purchase::TProjectScope scope;
    if (!Scope(m_main->project.get(), scope))
        return false;
    m_scope = scope;
    const TOutLibSumInfo info = Conditions();
    settlement::RunSearch(btnSearch, [&] {
        tlRecList->clearNodes();
        db::TIntfDbOp *db = Workspace()->DbOp();
        FillGrid(tlRecDetail, db, OutLibMaterialSql(scope, info, db->Dialect()),
                 [](TdxTreeListNode *node, TDataSet &r) {
                     SetMaterialKey(node, r, omResID);
                     node->setValue(omSeq, QString::number(node->index() + 1));
                     SetMaterialTexts(node, r, omResNo);
                     SetIssueFigures(node, r, omQty, false);
                 });
    });
    return true;
}

bool TResOutLibTotalForm::SearchSites()
{
    ApplyFigureRights();
    purchase::TProjectScope scope;
    if (!Scope(m_site->project.get(), scope))
        return false;
    const TOutLibSumInfo info = SiteConditions();
    settlement::RunSearch(btnSiteSearch, [&] {
        db::TIntfDbOp *db = Workspace()->DbOp();
        FillGrid(tlSiteSum, db, OutLibSiteSql(scope, info, db->Dialect()), [](TdxTreeListNode *node, TDataSet &r) {
            SetMaterialKey(node, r, osResID);
            node->setValue(osSeq, QString::number(node->index() + 1));
            node->setValue(osSite, r.Value(QStringLiteral("LOCATION")).toString().trimmed());
            SetMaterialTexts(node, r, osResNo);
            SetIssueFigures(node, r, osQty, true);
        });
    });
    return true;
}

bool TResOutLibTotalForm::SearchTypes()
{
    ApplyFigureRights();
    purchase::TProjectScope scope;
    if (!Scope(m_typeProject.get(), scope))
        return false;
    settlement::RunSearch(btnResTypeSearch, [&] {
        // the columns of the last search go first, so that a failed read leaves an empty table, not an old one
        FillTypes({});
        FillTypes(ReadCategoryPivot(Workspace()->DbOp(), scope, edtResTypeLLBM->text(), edtResType1->text()));
    });
    return true;
}

void TResOutLibTotalForm::FillTypes(const TCategoryPivot &pivot)
{
    tlResType->beginUpdate();
    const auto done = qScopeGuard([this] {
        tlResType->endUpdate();
        toolkit::PrepareTreeList(tlResType, true);
    });
    tlResType->clearNodes();
    tlResType->clearColumns();
    QList<purchase::TQueryColumn> columns = {{"序号", "Seq", false}, {"班组名称", "Department", false}};
    purchase::AddQueryColumns(tlResType, columns);
    // every amount column (a category's and the department's total) is bound where it is made: the departments'
    // amounts are the issues' (less the returns'), withheld as theirs
    m_figures.Forget(tlResType);
    QList<int> figures;
    const auto add = [this, &figures](const QString &caption, bool amount) {
        TdxTreeListColumn *column = tlResType->addColumn(caption, TdxColumnKind::Currency);
        column->setReadOnly(true);
        column->setDisplayFormat(QStringLiteral("0.00"));
        column->setTag(1);
        column->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        figures << column->index();
        if (amount)
            m_figures.AddColumn(tlResType, column->index(), document::TFigure::Amount,
                                {document::TDocModule::Issue, document::TDocModule::PartyAIssue,
                                 document::TDocModule::ReturnToStore, document::TDocModule::PartyAReturnToStore});
    };
    for (const QString &category : pivot.Categories) {
        add(category + QStringLiteral("-数量"), false);
        add(category + QStringLiteral("-金额"), true);
    }
    add(QStringLiteral("合计-金额"), true);
    const int total = otFirstCategory + 2 * int(pivot.Categories.size());
    for (int d = 0; d < pivot.Departments.size(); ++d) {
        TdxTreeListNode *node = tlResType->add();
        node->setValue(otSeq, QString::number(d + 1));
        node->setValue(otDepartment, pivot.Departments[d]);
        for (int c = 0; c < pivot.Categories.size(); ++c) {
            const TPivotCell &cell = pivot.Cells[d][c];
            if (!cell.Any)
                continue; // a category the department did not take stays empty
            node->setValue(otFirstCategory + 2 * c, cell.Qty);
            node->setValue(otFirstCategory + 2 * c + 1, cell.Total);
        }
        node->setValue(total, pivot.DepartmentTotal(d));
    }
    purchase::SetSumFooters(tlResType, figures, QString());
    ApplyFigureRights();
}

void TResOutLibTotalForm::ApplyFigureRights()
{
    const organisation::TSysUser *user = Workspace() ? Workspace()->LoggedInUser() : nullptr;
    m_figures.Apply(user ? user->Permission : QString());
}

void TResOutLibTotalForm::MaterialClicked()
{
    const TdxTreeListNode *node = tlRecDetail->focusedNode();
    if (!node || !Workspace() || m_scope.With.isEmpty())
        return;
    const QString resId = MaterialKey(node);
    if (resId.isEmpty())
        return;
    FillStreamed(*m_stream, Workspace()->DbOp(), OutLibLinesSql(m_scope, resId), [](toolkit::TBatchFill &rows) {
        const auto column = [&rows](const char *name) { return rows.ColumnOf(QLatin1String(name)); };
        for (const auto &[name, shown] :
             {std::pair{"PRONAME", olProName}, std::pair{"OUTLIBNO", olRecNo}, std::pair{"ORGOUTLIBNO", olOrgRecNo},
              std::pair{"RECNAME", olName}, std::pair{"HANDLED", olHandled}, std::pair{"MATSTAFF", olMatStaff},
              std::pair{"DEPARTMENT", olDepartment}, std::pair{"LOCATION", olSite}, std::pair{"REMARK", olRemark},
              std::pair{"ID", olRecID}, std::pair{"PRONO", olProNo}})
            rows.Texts(column(name), shown);
        rows.RowNumbers(olSeq);
        rows.DateTexts(column("OUTLIBDATE"), olDate);
        const int kind = column("KIND"), qty = column("QUANTITY"), price = column("PRICE"), total = column("TOTAL");
        for (qsizetype i = 0; i < rows.Rows(); ++i) {
            const bool issue = rows.Value(i, kind).toInt() == 1;
            const double sign = issue ? 1 : -1;
            rows.SetText(i, olKind, issue ? QStringLiteral("领料单") : QStringLiteral("返料单"));
            rows.SetNumber(i, olQty, sign * rows.Value(i, qty).toDouble());
            rows.SetNumber(i, olPrice, sign * rows.Value(i, price).toDouble());
            rows.SetNumber(i, olTotal, sign * rows.Value(i, total).toDouble());
        }
    });
}

void TResOutLibTotalForm::OpenListDocument()
{
    const TdxTreeListNode *node = tlRecList->focusedNode();
    if (!node)
        return;
    const bool issue = node->text(olKind).trimmed() == QStringLiteral("领料单");
    OpenRowDocument(Workspace(), int(issue ? shell::TDocumentKind::CollarMat : shell::TDocumentKind::ReturnMat),
                    node->text(olProNo), node->text(olRecID), node->text(olRecNo),
                    issue ? QStringLiteral("_OUT") : QString());
}

bool TResOutLibTotalForm::PickSite(settlement::TPickedBox *project, QLineEdit *box)
{
    if (!Workspace())
        return false;
    purchase::TProjectScope scope;
    if (project->Number().isEmpty()) {
        HintBox(QStringLiteral("请先选择一个工程！"));
        return false;
    }
    if (!ProjectSubtree(Workspace()->DbOp(), project->Number(), scope)) {
        HintBox(LostProjectText());
        return false;
    }
    db::TIntfDbOp *db = Workspace()->DbOp();
    const TSqlFilter sql = OutLibPlacesSql(scope, db->TableExists(QStringLiteral("tbPurchaseRequisitionDetail")) &&
                                                      db->TableExists(QStringLiteral("tbPurchaseRequisition")));
    QString site;
    if (!toolkit::ChooseFromDataSet(db->OpenQuery(sql.Sql, sql.Params), site, this))
        return false;
    box->setText(site.trimmed());
    return true;
}

void TResOutLibTotalForm::Print()
{
    if (!Workspace())
        return;
    const TOutLibSumInfo info = Conditions();
    const auto day = [](const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    const QString variables = document::TDocModuleMan::PrintVariables({
        {QStringLiteral("工程名称"), m_main->project->Edit()->text().trimmed()},
        {QStringLiteral("领料人"), info.MatStaff},
        {QStringLiteral("部门"), info.Department},
        {QStringLiteral("使用部位"), info.Site},
        {QStringLiteral("起始日期"), info.DateTicked ? day(info.BeginDate) : QString()},
        {QStringLiteral("结束日期"), info.DateTicked ? day(info.EndDate) : QString()},
        {QStringLiteral("单据类型"), info.RecKind},
    });
    Workspace()->PrintReport(kOutLibTotalPrintCode, variables, false, tlRecDetail);
}

void TResOutLibTotalForm::showEvent(QShowEvent *event)
{
    TModuleForm::showEvent(event);
    // the open project, as the summary reports take it
    for (settlement::TPickedBox *box : {Project(), TypeProject(), SiteProject()})
        box->PresetOpenProject(Workspace());
}

} // namespace senvara::queries
