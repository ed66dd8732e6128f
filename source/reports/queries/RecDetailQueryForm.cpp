/*
 * Searches the lines of stored documents of several kinds by the conditions in a panel and streams
 * them into one grid, which can be printed or exported and whose rows open their documents. Search
 * reads the boxes into a TSearchInfo, and SearchByConditions takes one from another window and
 * fills the boxes from it; both end in RunSearch, which settles what the user may see before the
 * rows are read. SearchDetailLines turns the conditions into one statement per kind.
 * FillDetailRows writes a batch and stores with its rows the link that OpenRowDocument later
 * reads.
 */
#include "reports/queries/RecDetailQueryForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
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
#include "toolkit/GridStream.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace senvara::queries {

using namespace senvara::platform;

namespace {

// The right that shows the batch column.
const QString kBatchRight = QStringLiteral("SJCL-1");

QString Text(const QLineEdit *box)
{
    return box->text().trimmed();
}

} // namespace

// An edit with its caption, and its picker button when it has one, in the panel's layout from column on.
QLineEdit *AddConditionBox(QGridLayout *g, int row, int column, const char *caption, const char *name,
                           const char *buttonName, QPushButton **button)
{
    if (buttonName)
        return AddPickedEdit(g, row, column, caption, name, buttonName, button);
    QWidget *panel = g->parentWidget();
    g->addWidget(new QLabel(QString::fromUtf8(caption), panel), row, column);
    auto *edit = new QLineEdit(panel);
    edit->setObjectName(QLatin1String(name));
    // Without a button the box spans two columns, taking the place of the picker button so that
    // the places of the panel stay aligned.
    g->addWidget(edit, row, column + 1, 1, 2);
    return edit;
}

// The position in this list is the column index: the rc constants used by the fill, the footers
// and the rights must be in the same order, so a column put in between shifts those after it.
void AddDetailColumns(TdxTreeList *grid)
{
    // clang-format off
    purchase::AddQueryColumns(grid, {
        {"序号", "tlColMatInfoSeq", false}, {"单据类型", "tlColMatInfoRecType", false},
        {"单据编号", "tlColMatInfoRecNo", false}, {"原始单号", "tlColMatInfoOrgRecNo", false},
        {"单据名称", "tlColMatInfoRecName", false}, {"材料编号", "tlColMatInfoResCode", false},
        {"材料名称", "tlColMatInfoName", false}, {"规格", "tlColMatInfoSpec", false},
        {"单位", "tlColMatInfoUnit", false}, {"材料类别", "tlColMatInfoResType", false},
        {"批次编号", "tlColMatInfoBatchNo", false, false}, {"数量", "tlColMatInfoQty", true},
        {"单价", "tlColMatInfoPrice", true}, {"折扣", "tlColMatInfoDiscount", true},
        {"金额", "tlColMatInfoTotal", true}, {"品牌", "tlColMatInfoBrand", false},
        {"仓库号", "tlColMatInfoLibNo", false}, {"供应商", "tlColMatInfoSupplier", false},
        {"领料人", "tlColMatInfoMatStaff", false}, {"领料部门", "tlColMatInfoDepartment", false},
        {"经办人", "tlColMatInfoHandled", false}, {"编制人", "tlColMatInfoOpUser", false},
        {"日期", "tlColMatInfoDate", false}, {"工程名称", "tlColMatInfoProName", false},
        {"明细-备注", "tlColMatInfoRemark", false}, {"单据-备注", "tlColMatInfoTRemark", false},
        {"施工部位", "tlColMatInfoSite", false}, {"使用部位", "tlColMatInfoLocation", false},
    });
    // clang-format on
}

// Works column by column over a batch: the dc constants name the columns read from the statement,
// the rc constants the grid columns written. Statements of different kinds share this mapping, so
// each has to yield the dc columns in the same places.
void FillDetailRows(const TDetailKind &kind, toolkit::TBatchFill &rows)
{
    rows.RowNumbers(rcSeq);
    rows.SameText(rcRecType, QString::fromUtf8(kind.recType));
    static constexpr std::pair<TDetailColumn, TRecDetailColumn> texts[] = {
        {dcRecNo, rcRecNo},       {dcOrgRecNo, rcOrgRecNo},
        {dcRecName, rcRecName},   {dcResNo, rcResNo},
        {dcResName, rcResName},   {dcSpec, rcSpec},
        {dcUnt, rcUnit},          {dcResType, rcResType},
        {dcBatchNo, rcBatchNo},   {dcBrand, rcBrand},
        {dcLibNo, rcLibNo},       {dcSupplier, rcSupplier},
        {dcMatStaff, rcMatStaff}, {dcDepartment, rcDepartment},
        {dcHandled, rcHandled},   {dcOpUser, rcOpUser},
        {dcProName, rcProName},   {dcRemark, rcRemark},
        {dcTRemark, rcTRemark},   {dcSite, rcSite},
        {dcLocation, rcLocation}};
    for (const auto &[read, shown] : texts)
        rows.Texts(read, shown);
    // figures as they are stored; a kind without a price shows no price and no amount
    rows.Numbers(dcQuantity, rcQty);
    rows.Numbers(dcPrice, rcPrice);
    rows.Numbers(dcDiscount, rcDiscount);
    // The amount is not read but computed as quantity × price × discount: 10 at 5 with 0.9 gives
    // 45, and with a null discount, taken as 1, gives 50. A null price leaves the cell unset.
    for (qsizetype i = 0; i < rows.Rows(); ++i)
        if (!rows.IsNull(i, dcPrice))
            rows.SetNumber(i, rcTotal,
                           rows.Number(i, dcQuantity) * rows.Number(i, dcPrice) *
                               (rows.IsNull(i, dcDiscount) ? 1.0 : rows.Number(i, dcDiscount)));
    rows.DateTexts(dcEditDate, rcDate);
    SetRowDocuments(kind, rows);
}

// Runs the batch fill on a single row, so a row filled this way shows the same as a streamed one.
void FillDetailRow(const TDetailKind &kind, const TDataSet &rows, TdxTreeListNode *node, int rowNumber)
{
    toolkit::FillNodeFromRow(rows, node, rowNumber, [&kind](toolkit::TBatchFill &row) { FillDetailRows(kind, row); });
}

bool SearchDetailLines(TStreamedRows &rows, QPushButton *search, db::TIntfDbOp *db, const TSearchInfo &info,
                       const TSearchOptions &options)
{
    std::vector<TStreamedRows::TStatement> statements;
    // The fill keeps the pointer to the kind by value, as s is gone once the loop moves on. It has
    // to point into DetailKinds(), because SetRowDocuments derives the kind's index from the
    // address.
    for (const TKindStatement &s : KindStatements(db, info, options))
        statements.push_back(
            {s.sql.Sql, s.sql.Params, [kind = s.kind](toolkit::TBatchFill &r) { FillDetailRows(*kind, r); }});
    return rows.Stream(search, false, db, std::move(statements));
}

TRecDetailQueryForm::TRecDetailQueryForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("RecDetailQueryForm"));
    setWindowTitle(QStringLiteral("单据明细查询"));
    QGridLayout *g = settlement::AddCriteriaPanel(this, "Panel1", QStringLiteral("单据明细查询"));
    QWidget *panel = g->parentWidget();

    edtProName = AddConditionBox(g, 1, 0, "项目名称：", "edtProName", "btnGetProject", &btnGetProject);
    edtLibNo = AddConditionBox(g, 1, 3, "仓库编号：", "edtLibNo", "btnLibNo", &btnLibNo);
    // The last month is offered, but the date boxes stay disabled until 时间过滤 is ticked, as it
    // starts unticked.
    const QDate today = QDate::currentDate();
    dtpBeginDate = settlement::AddDateBox(g, 1, 6, "起始时间：", "dtpBeginDate", today.addMonths(-1));
    dtpEndDate = settlement::AddDateBox(g, 1, 9, "终止时间：", "dtpEndDate", today);
    ckbDate = new QCheckBox(QStringLiteral("时间过滤"), panel);
    ckbDate->setObjectName(QStringLiteral("ckbDate"));

    edtRecNo = AddConditionBox(g, 2, 0, "单据编号：", "edtRecNo");
    edtRecName = AddConditionBox(g, 2, 3, "单据名称：", "edtRecName");
    g->addWidget(new QLabel(QStringLiteral("单据类型："), panel), 2, 6);
    cbbRecType = new QComboBox(panel);
    cbbRecType->setObjectName(QStringLiteral("cbbRecType"));
    // The blank entry comes first and carries an empty list of kinds. The data of an entry is a
    // list so that one standing for several kinds, added by ShowKinds, is read the same way by
    // Conditions.
    cbbRecType->addItem(QString(), QStringList());
    for (const TDetailKind &kind : DetailKinds())
        cbbRecType->addItem(QString::fromUtf8(kind.name), QStringList{QString::fromUtf8(kind.name)});
    g->addWidget(cbbRecType, 2, 7, 1, 2);
    edtOrgRecNo = AddConditionBox(g, 2, 9, "原始单号：", "edtOrgRecNo");
    ckbLike = new QCheckBox(QStringLiteral("模糊查询"), panel);
    ckbLike->setObjectName(QStringLiteral("ckbLike"));
    ckbLike->setChecked(true);

    edtResNo = AddConditionBox(g, 3, 0, "材料编号：", "edtResNo");
    edtResName = AddConditionBox(g, 3, 3, "材料名称：", "edtResName");
    edtResType = AddConditionBox(g, 3, 6, "材料大类：", "edtResType");
    edtRemark = AddConditionBox(g, 3, 9, "备注：", "edtRemark");

    edtSupplier = AddConditionBox(g, 4, 0, "供 应 商：", "edtSupplier", "btnSupplier", &btnSupplier);
    edtHandled = AddConditionBox(g, 4, 3, "经 办 人：", "edtHandled", "btnHandled", &btnHandled);
    edtOpUser = AddConditionBox(g, 4, 6, "编 制 人：", "edtOpUser", "btnOpUser", &btnOpUser);
    edtSite = AddConditionBox(g, 4, 9, "施工部位：", "edtSite");

    edtMatStaff = AddConditionBox(g, 3, 12, "领 料 人：", "edtMatStaff", "btnMatStaff", &btnMatStaff);
    edtDepartment = AddConditionBox(g, 4, 12, "领料部门：", "edtDepartment", "btnDepartment", &btnDepartment);
    const TQueryCommands commands = AddQueryCommands(panel);
    btnSearch = commands.search;
    btnPrint = commands.print;
    btnExportExcel = commands.exportExcel;
    // the commands at the right of the title
    g->addLayout(commands.layout, 0, 9, 1, 6);
    // the two ticks after the dates
    auto *ticks = new QHBoxLayout;
    ticks->addWidget(ckbDate);
    ticks->addWidget(ckbLike);
    ticks->addStretch(1);
    g->addLayout(ticks, 1, 12, 1, 3);
    // five places to a row, each a caption, its box and its picker button; the ticks in the last place of the first
    // row, nothing in the second's
    g->setColumnStretch(8, 0);
    for (int column : {1, 4, 7, 10, 13})
        g->setColumnStretch(column, 1);

    m_view = settlement::AddResultView(this, "tlMatInfo");
    m_view->setToolTip(QStringLiteral("双击打开单据"));
    tlMatInfo = m_view->grid();
    AddDetailColumns(tlMatInfo);
    purchase::SetSumFooters(tlMatInfo, {rcQty, rcTotal}, QStringLiteral("0.000"));
    settlement::PaintOddRows(tlMatInfo);
    // Nothing has toggled the tick yet, so the date boxes are brought in step with it here.
    DateTicked();

    connect(btnGetProject, &QPushButton::clicked, this, Guarded([this] { PickProject(); }));
    connect(btnLibNo, &QPushButton::clicked, this, Guarded([this] { PickDepot(); }));
    connect(btnSupplier, &QPushButton::clicked, this, Guarded([this] { PickSupplier(); }));
    connect(btnHandled, &QPushButton::clicked, this, Guarded([this] { PickEmployee(edtHandled); }));
    connect(btnOpUser, &QPushButton::clicked, this, Guarded([this] { PickEmployee(edtOpUser); }));
    connect(btnMatStaff, &QPushButton::clicked, this, Guarded([this] { PickEmployee(edtMatStaff); }));
    connect(btnDepartment, &QPushButton::clicked, this, Guarded([this] { PickDepartment(); }));
    connect(ckbDate, &QCheckBox::toggled, this, [this] { DateTicked(); });
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    connect(btnPrint, &QPushButton::clicked, this, Guarded([this] { Print(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { ExportExcel(); }));
    m_rows = new TStreamedRows(tlMatInfo, this);
    // a supplier or material typed over names no picked one any more; a project typed over keeps the picked one
    // in force (only an emptied project box drops it)
    connect(edtSupplier, &QLineEdit::textChanged, this, [this] { m_supplierId.clear(); });
    // textEdited comes from the user's typing alone, so the setText in SearchByConditions leaves
    // m_resId as it is; textChanged, used for the supplier, fires on setText too.
    connect(edtResNo, &QLineEdit::textEdited, this, [this] { m_resId.clear(); });
    // the entry of several kinds goes once another entry is chosen
    connect(cbbRecType, &QComboBox::activated, this, [this](int index) {
        // The blank entry is 0 and the kinds are 1 to size, so a last index above size is the
        // added entry: with 3 kinds it would be index 4. The activated signal reports the user's
        // choice and not setCurrentIndex, so ShowKinds does not trigger the removal of the entry
        // it has just selected.
        const int last = cbbRecType->count() - 1;
        if (last > DetailKinds().size() && index != last)
            cbbRecType->removeItem(last);
    });
    tlMatInfo->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { OpenListDocument(); }); };
}

void TRecDetailQueryForm::ReloadModule()
{
    // the batch column only for a user who holds its right
    const auto *user = Workspace() ? Workspace()->LoggedInUser() : nullptr;
    // Without a workspace or a logged-in user the right counts as not held, so the column is
    // withheld.
    const bool batches = user && organisation::IsRightHeld(user->Permission, kBatchRight);
    if (TdxTreeListColumn *column = tlMatInfo->column(rcBatchNo)) {
        // withheld, not merely hidden: no column dialog shows it again, no export or print has it
        column->setWithheld(!batches);
        column->setVisible(batches);
    }
}

void TRecDetailQueryForm::WithholdFigures(const TSearchInfo &conditions)
{
    // the prices and amounts of the kinds searched, withheld while the rights withhold any of them on its own form
    QStringList names;
    for (const QString &name : conditions.RecType)
        if (!name.trimmed().isEmpty())
            names << name.trimmed();
    const QList<document::TDocModule> kinds = DetailKindModules(names);
    // The kinds searched can differ from one search to the next, so the columns are registered
    // afresh before Apply evaluates them against the user's permissions. Without a user an empty
    // permission text is applied.
    m_figures.Forget(tlMatInfo);
    m_figures.AddColumn(tlMatInfo, rcPrice, document::TFigure::Price, kinds);
    m_figures.AddColumn(tlMatInfo, rcTotal, document::TFigure::Amount, kinds);
    const auto *user = Workspace() ? Workspace()->LoggedInUser() : nullptr;
    m_figures.Apply(user ? user->Permission : QString());
}

// Disables the dates without changing them: Conditions still reads them, and DateChecked tells
// whether they count.
void TRecDetailQueryForm::DateTicked()
{
    for (QWidget *w : {static_cast<QWidget *>(dtpBeginDate), static_cast<QWidget *>(dtpEndDate)})
        w->setEnabled(ckbDate->isChecked());
}

void TRecDetailQueryForm::PickProject()
{
    QString proNo, name;
    // A cancelled pick or a blank number changes nothing, so the earlier project stays.
    if (!Workspace() || !Workspace()->PickProject(proNo, name) || proNo.trimmed().isEmpty())
        return;
    edtProName->setText(name.trimmed());
    // A picked project replaces the whole list of numbers that SearchByConditions may have left,
    // and takes its sub-projects in.
    m_proNos = QStringList{proNo.trimmed()};
    m_subProjects = true;
}

void TRecDetailQueryForm::PickDepot()
{
    QString libNo, name;
    // The box takes the depot's number, not its name, because Conditions passes its text on as
    // LibNo.
    if (Workspace() && Workspace()->PickDepot(libNo, name))
        edtLibNo->setText(libNo.trimmed());
}

void TRecDetailQueryForm::PickSupplier()
{
    QString id, name;
    if (!Workspace() || !Workspace()->PickSupplier(id, name))
        return;
    edtSupplier->setText(name.trimmed()); // clears the identifier kept
    // Stored last for that reason; set before the text, it would be wiped.
    m_supplierId = id.trimmed();
}

// Serves three boxes. The identifier picked is dropped, so the search goes by the name, and a
// typed name works just the same.
void TRecDetailQueryForm::PickEmployee(QLineEdit *box)
{
    QString id, name;
    if (Workspace() && Workspace()->PickEmployee(id, name))
        box->setText(name.trimmed());
}

void TRecDetailQueryForm::PickDepartment()
{
    QString id, name;
    if (Workspace() && Workspace()->PickDepartment(id, name))
        edtDepartment->setText(name.trimmed());
}

TSearchInfo TRecDetailQueryForm::Conditions() const
{
    TSearchInfo info;
    info.ProName = Text(edtProName);
    // an emptied project box drops the project
    if (!info.ProName.isEmpty()) {
        info.ProNo = m_proNos;
        info.SubProjects = m_subProjects;
    }
    info.LibNo = Text(edtLibNo);
    info.BeginDate = dtpBeginDate->date();
    info.EndDate = dtpEndDate->date();
    info.DateChecked = ckbDate->isChecked();
    info.RecNo = Text(edtRecNo);
    info.OrgRecNo = Text(edtOrgRecNo);
    info.RecName = Text(edtRecName);
    info.RecType = cbbRecType->currentData().toStringList();
    info.ResNo = Text(edtResNo);
    // Emptying the box by code does not clear m_resId, so a blank number drops it here. A supplier
    // box emptied later clears its identifier through its own signal.
    info.ResID = info.ResNo.isEmpty() ? QString() : m_resId;
    info.ResName = Text(edtResName);
    info.ResType = Text(edtResType);
    info.SupplierName = Text(edtSupplier);
    info.SupplierID = m_supplierId;
    info.Handled = Text(edtHandled);
    info.OpUser = Text(edtOpUser);
    info.MatStaff = Text(edtMatStaff);
    info.Site = Text(edtSite);
    info.Department = Text(edtDepartment);
    info.Remark = Text(edtRemark);
    return info;
}

bool TRecDetailQueryForm::Search()
{
    const TSearchInfo info = Conditions();
    if (!HasCondition(info)) {
        HintBox(QStringLiteral("请输入查询条件或勾选时间过滤！"));
        return false;
    }
    // The result is not passed on: true from Search means that a usable condition was given, not
    // that rows were read.
    RunSearch(info, ckbLike->isChecked());
    return true;
}

void TRecDetailQueryForm::ShowKinds(const QStringList &kinds)
{
    // The blank entry and the kinds. An entry beyond them was left by an earlier call and is
    // removed first, so at most one such entry is there.
    const int fixed = int(DetailKinds().size()) + 1;
    while (cbbRecType->count() > fixed)
        cbbRecType->removeItem(cbbRecType->count() - 1);
    if (kinds.size() > 1) {
        // Two kinds such as 入库单 and 出库单 become the entry 入库单、出库单, whose data keeps them as
        // separate names for Conditions.
        cbbRecType->addItem(kinds.join(QStringLiteral("、")), kinds);
        cbbRecType->setCurrentIndex(cbbRecType->count() - 1);
        return;
    }
    // value(0) of an empty list is an empty text, which finds the blank entry; a name not in the
    // box also falls back to it.
    const int index = cbbRecType->findText(kinds.value(0));
    cbbRecType->setCurrentIndex(index < 0 ? 0 : index);
}

// Shows another window's conditions in the panel and searches by them. The search runs on the
// conditions given and not on the boxes read back, so whatever a box cannot show still counts in
// it.
void TRecDetailQueryForm::SearchByConditions(const TSearchInfo &conditions)
{
    edtProName->setText(conditions.ProName.trimmed());
    m_proNos = conditions.ProNo;
    m_subProjects = conditions.SubProjects;
    edtLibNo->setText(conditions.LibNo);
    // An invalid date leaves the box at the date it already shows.
    if (conditions.BeginDate.isValid())
        dtpBeginDate->setDate(conditions.BeginDate);
    if (conditions.EndDate.isValid())
        dtpEndDate->setDate(conditions.EndDate);
    ckbDate->setChecked(conditions.DateChecked);
    edtRecNo->setText(conditions.RecNo);
    edtOrgRecNo->setText(conditions.OrgRecNo);
    edtRecName->setText(conditions.RecName);
    ShowKinds(conditions.RecType);
    edtResNo->setText(conditions.ResNo);
    m_resId = conditions.ResID.trimmed();
    edtResName->setText(conditions.ResName);
    edtResType->setText(conditions.ResType);
    edtSupplier->setText(conditions.SupplierName);
    // Has to follow the supplier's setText above, whose change signal clears this identifier.
    m_supplierId = conditions.SupplierID.trimmed();
    edtHandled->setText(conditions.Handled);
    edtOpUser->setText(conditions.OpUser);
    edtMatStaff->setText(conditions.MatStaff);
    edtSite->setText(conditions.Site);
    edtDepartment->setText(conditions.Department);
    edtRemark->setText(conditions.Remark);
    // another window's conditions match exactly, whatever 模糊查询 shows
    if (!HasCondition(conditions)) {
        HintBox(QStringLiteral("请输入查询条件或勾选时间过滤！"));
        return;
    }
    RunSearch(conditions, false);
}

bool TRecDetailQueryForm::RunSearch(const TSearchInfo &conditions, bool fuzzy)
{
    // one search at a time: another window's conditions that come while a long result streams in are not run over it
    if (!Workspace())
        return false;
    ReloadModule(); // the user may have changed since the tab came up
    // Comes before the rows are read, so that withheld prices and amounts are covered from the
    // first row on.
    WithholdFigures(conditions);
    TSearchOptions options;
    options.Fuzzy = fuzzy;
    return SearchDetailLines(*m_rows, btnSearch, Workspace()->DbOp(), conditions, options);
}

void SetRowDocuments(const TDetailKind &kind, toolkit::TBatchFill &rows)
{
    // The index is found by address: kind has to be an element of DetailKinds() itself, since a
    // copy would give a meaningless difference. For the third element it is 2.
    const int kindIndex = int(&kind - DetailKinds().constData());
    // Stores three values in a fixed order, kind index, project number and record identifier,
    // which OpenRowDocument reads back by position.
    for (qsizetype i = 0; i < rows.Rows(); ++i)
        rows.SetLink(i, QVariantList{kindIndex, rows.Text(i, dcProNo), rows.Text(i, dcRecID)});
}

void OpenRowDocument(shell::TDocumentMan *workspace, TdxTreeList *grid, int recNo)
{
    const TdxTreeListNode *node = grid->focusedNode();
    if (!node || !workspace)
        return;
    // A row without a link yields an empty list, for which value(0, -1) gives -1; the checks below
    // then leave before the list or the kinds are indexed out of range.
    const QVariantList data = node->data().toList();
    const int index = data.value(0, -1).toInt();
    if (data.size() < 3 || index < 0 || index >= DetailKinds().size())
        return;
    const TDetailKind &kind = DetailKinds()[index];
    // Passes on to the overload that takes the parts. The document number is read from the shown
    // cell, in the column the caller names, as it is not part of the link.
    OpenRowDocument(workspace, kind.openKind, data[1].toString(), data[2].toString(), node->text(recNo),
                    QString::fromLatin1(kind.directMarker));
}

void TRecDetailQueryForm::OpenListDocument()
{
    OpenRowDocument(Workspace(), tlMatInfo, rcRecNo);
}

void TRecDetailQueryForm::Print()
{
    if (!Workspace())
        return;
    // The conditions are read from the boxes at the moment of printing, while the lines come from
    // the grid.
    const QString variables = DetailPrintVariables(Conditions(), cbbRecType->currentText());
    Workspace()->PrintReport(kRecDetailPrintCode, variables, false, tlMatInfo);
}

QString DetailPrintVariables(const TSearchInfo &info, const QString &kinds)
{
    // Writes a date as year, month and day with hyphens. Both dates go out blank while the date
    // filter is off, so the printout names no period that was not asked for.
    const auto day = [](const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    return document::TDocModuleMan::PrintVariables({
        {QStringLiteral("项目名称"), info.ProName},
        {QStringLiteral("单据类型"), kinds.trimmed()},
        {QStringLiteral("起始时间"), info.DateChecked ? day(info.BeginDate) : QString()},
        {QStringLiteral("终止时间"), info.DateChecked ? day(info.EndDate) : QString()},
        {QStringLiteral("材料编号"), info.ResNo},
        {QStringLiteral("材料名称"), info.ResName},
        {QStringLiteral("供应商"), info.SupplierName},
    });
}

void TRecDetailQueryForm::ExportExcel()
{
    // Works from the grid alone, so the boxes have no influence on what is exported.
    toolkit::ExportGridToExcel(tlMatInfo);
}

} // namespace senvara::queries
