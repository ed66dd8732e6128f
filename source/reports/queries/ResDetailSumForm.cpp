/*
 * Lists the document lines of one kind for one picked project, withholding prices and amounts as
 * the rights of that kind demand. A search reads the panel, turns the kind's text into a
 * TDetailKind, lets AddStatement build the SQL and gives it to TStreamedRows, which calls FillRows
 * for the records as they come in. Picking a project also loads the choices of the location box.
 * Whether that box is enabled is shared state: UpdateEnabled sets it, and both the search and the
 * print go by it.
 */
#include "reports/queries/ResDetailSumForm.h"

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
#include "reports/queries/RecDetailQueryForm.h"
#include "reports/queries/StreamedRows.h"
#include "settlement/SettlementQuery.h"
#include "shell/DocumentMan.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridStream.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace senvara::queries {

using namespace senvara::platform;

namespace {

// The kinds of the combo and the document kinds they list.
const std::pair<const char *, const char *> kKindTexts[] = {
    {"材料入库单", "材料入库"}, {"材料退货单", "材料退货"}, {"领料出库单", "领料出库"}, {"返料归库单", "返料归库"}};
// Must stay equal to the issue caption in kKindTexts: UpdateEnabled compares the combo's text with
// it, and a difference would leave the location box disabled for good.
const QString kIssues = QStringLiteral("领料出库单");

// The caption takes one column and the edit the next two, so another pair can begin at column + 3:
// a caption in 3 puts its edit in 4 and 5 and leaves 6 free.
QLineEdit *AddEdit(QGridLayout *g, int row, int column, const char *caption, const char *name)
{
    QWidget *panel = g->parentWidget();
    g->addWidget(new QLabel(QString::fromUtf8(caption), panel), row, column);
    auto *edit = new QLineEdit(panel);
    edit->setObjectName(QLatin1String(name));
    g->addWidget(edit, row, column + 1, 1, 2);
    return edit;
}

QComboBox *AddCombo(QGridLayout *g, int row, int column, const char *caption, const char *name)
{
    QWidget *panel = g->parentWidget();
    g->addWidget(new QLabel(QString::fromUtf8(caption), panel), row, column);
    auto *combo = new QComboBox(panel);
    combo->setObjectName(QLatin1String(name));
    g->addWidget(combo, row, column + 1, 1, 2);
    return combo;
}

} // namespace

TResDetailSumForm::TResDetailSumForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("ResDetailSumForm"));
    setWindowTitle(QStringLiteral("材料明细汇总查询"));
    QGridLayout *g = settlement::AddCriteriaPanel(this, "pnlTopSearch", QStringLiteral("材料明细汇总查询"));
    QWidget *panel = g->parentWidget();

    m_project = new settlement::TPickedBox(
        [this](QString &, QString &number, QString &name) { return PickProject(number, name); }, g, 1, 0, "项目名称：",
        "edtProName", "btnGetProject");
    edtProName = m_project->Edit();
    btnGetProject = m_project->Button();
    const QDate today = QDate::currentDate();
    dtpBeginDate = settlement::AddDateBox(g, 1, 3, "起始时间：", "dtpBeginDate", today.addMonths(-1));
    dtpEndDate = settlement::AddDateBox(g, 1, 5, "终止时间：", "dtpEndDate", today);
    cbDate = new QCheckBox(QStringLiteral("时间过滤"), panel);
    cbDate->setObjectName(QStringLiteral("cbDate"));
    g->addWidget(cbDate, 1, 7);

    edtResName = AddEdit(g, 2, 0, "材料名称：", "edtResName");
    edtResType = AddEdit(g, 2, 3, "材料类别：", "edtResType");
    cbbRecType = AddCombo(g, 2, 6, "单据类型：", "cbbRecType");
    cbbRecType->setEditable(true);
    for (const auto &[text, kind] : kKindTexts)
        cbbRecType->addItem(QString::fromUtf8(text));
    // Qt selects the first item added to an empty combo. Setting -1 takes that back, so a search
    // without a chosen kind asks for one instead of listing stock-ins.
    cbbRecType->setCurrentIndex(-1);
    cbbLocation = AddCombo(g, 2, 9, "施工部位：", "cbbLocation");
    cbkLocal = new QCheckBox(QStringLiteral("按部位"), panel);
    cbkLocal->setObjectName(QStringLiteral("cbkLocal"));
    g->addWidget(cbkLocal, 2, 12);

    const TQueryCommands commands = AddQueryCommands(panel);
    btnSearch = commands.search;
    btnPrint = commands.print;
    btnExportExcel = commands.exportExcel;
    g->addLayout(commands.layout, 1, 8, 1, 5);
    for (int column : {1, 4, 7, 10})
        g->setColumnStretch(column, 1);

    m_view = settlement::AddResultView(this, "tlMatInfo");
    m_view->setToolTip(QStringLiteral("双击打开单据"));
    // The columns below are reached by position through TResDetailSumColumn, so list and enum must
    // change together: dsQty, for one, is index 9 and therefore the tenth entry.
    tlMatInfo = m_view->grid();
    // clang-format off
    purchase::AddQueryColumns(tlMatInfo, {
        {"明细ID", "tlColMatInfoDetailID", false, false}, {"ResID", "tlColMatInfoResID", false, false},
        {"序号", "tlColMatInfoSeq", false}, {"所属单据", "tlColMatInfoRecNo", false},
        {"材料编号", "tlColMatInfoResCode", false}, {"材料名称", "tlColMatInfoName", false},
        {"规格", "tlColMatInfoSpec", false}, {"单位", "tlColMatInfoUnit", false},
        {"材料类别", "tlColMatInfoResType", false}, {"数量", "tlColMatInfoQty", true},
        {"单价", "tlColMatInfoPrice", true}, {"金额", "tlColMatInfoTotal", true},
        {"品牌", "tlColMatInfoBrand", false}, {"供应商", "tlColMatInfoSupplier", false},
        {"仓库号", "tlColMatInfoLibNo", false}, {"使用部位", "tlColMatInfoLocal", false},
    });
    // clang-format on
    purchase::SetSumFooters(tlMatInfo, {dsQty, dsTotal}, QStringLiteral("0.000"));
    settlement::PaintOddRows(tlMatInfo);
    m_rows = new TStreamedRows(tlMatInfo, this);
    UpdateEnabled();

    connect(cbDate, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(cbkLocal, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(cbbRecType, &QComboBox::currentTextChanged, this, [this] { UpdateEnabled(); });
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    connect(btnPrint, &QPushButton::clicked, this, Guarded([this] { Print(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { ExportExcel(); }));
    tlMatInfo->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { OpenListDocument(); }); };
}

QString TResDetailSumForm::ProjectNo() const
{
    return m_project->Number();
}

// The comparison is exact, so callers trim first. 领料出库单 is found in kKindTexts and looked up as
// 领料出库, while a typed 领料 matches no caption and gives nullptr.
const TDetailKind *TResDetailSumForm::KindOfText(const QString &text)
{
    for (const auto &[caption, kind] : kKindTexts)
        if (text == QString::fromUtf8(caption))
            return FindDetailKind(QString::fromUtf8(kind));
    return nullptr;
}

// The enabled state of the location box is more than its look: AddStatement and Print treat a
// disabled box as no condition. The chosen location can therefore stay in the box while the kind
// is switched away from issues and back.
void TResDetailSumForm::UpdateEnabled()
{
    dtpBeginDate->setEnabled(cbDate->isChecked());
    dtpEndDate->setEnabled(cbDate->isChecked());
    // the location limits issues only
    cbbLocation->setEnabled(cbkLocal->isChecked() && cbbRecType->currentText().trimmed() == kIssues);
}

// A failed choice or a blank number leaves the location list as it was. After a good pick the
// result is true even when the locations cannot be read; the list is then empty, not that of the
// previous project.
bool TResDetailSumForm::PickProject(QString &number, QString &name)
{
    if (!Workspace() || !Workspace()->PickProject(number, name) || number.trimmed().isEmpty())
        return false;
    number = number.trimmed();
    // the picked project's construction locations, as its information stores them (each followed by ";")
    cbbLocation->clear();
    // Empty and blank parts are dropped, so "A; B;" gives A and B. Qt selects the first one added,
    // so with 按部位 ticked for issues the first location applies until another is chosen.
    if (db::TIntfDbOp *db = Workspace()->DbOp()) {
        std::unique_ptr<TDataSet> ds =
            db->OpenQuery(QStringLiteral("SELECT LOCATION FROM tbProjectInfo WHERE PRONO=?"), {number});
        if (ds && !ds->Eof())
            for (const QString &place : ds->Fields(0).AsString().split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (!place.trimmed().isEmpty())
                    cbbLocation->addItem(place.trimmed());
    }
    return true;
}

bool TResDetailSumForm::Search()
{
    if (ProjectNo().isEmpty()) {
        HintBox(QStringLiteral("请选择项目！"));
        return false;
    }
    const QString kindText = cbbRecType->currentText().trimmed();
    if (kindText.isEmpty()) {
        HintBox(QStringLiteral("请选择单据类型！"));
        return false;
    }
    if (!Workspace())
        return false;
    // a text that is none of the kinds lists nothing
    const TDetailKind *kind = KindOfText(kindText);
    db::TIntfDbOp *db = Workspace()->DbOp();
    if (!db)
        return false;
    // the kind's prices and amounts, withheld while the rights withhold them on its own form
    m_figures.Forget(tlMatInfo);
    // The same two columns serve every kind, so the registration of the last search is dropped
    // above before this kind's module is added; otherwise the rights of an earlier kind would
    // still decide over these figures.
    if (const std::optional<document::TDocModule> module = kind ? DetailKindModule(*kind) : std::nullopt) {
        m_figures.AddColumn(tlMatInfo, dsPrice, document::TFigure::Price, {*module});
        m_figures.AddColumn(tlMatInfo, dsTotal, document::TFigure::Amount, {*module});
    }
    // The rights are read again at each search and applied before the stream starts, so the
    // columns are already set when rows come in.
    const organisation::TSysUser *user = Workspace()->LoggedInUser();
    m_figures.Apply(user ? user->Permission : QString());
    std::vector<TStreamedRows::TStatement> statements;
    if (kind)
        AddStatement(*kind, *db, statements);
    return m_rows->Stream(btnSearch, true, db, std::move(statements));
}

// Adds nothing when either table of the kind is absent or no SQL comes back, so a database without
// this kind does not fail on the query. In the sort, the kind's columns are indexed from dcRecNo,
// which makes 0 the document number; B.ID then fixes the order of lines within a document.
void TResDetailSumForm::AddStatement(const TDetailKind &kind, db::TIntfDbOp &db,
                                     std::vector<TStreamedRows::TStatement> &statements)
{
    if (!db.TableExists(QLatin1String(kind.header)) || !db.TableExists(QLatin1String(kind.lines)))
        return;
    TSearchInfo info;
    info.ProNo = QStringList{ProjectNo()};
    info.RecType = QStringList{QString::fromUtf8(kind.name)};
    info.DateChecked = cbDate->isChecked();
    info.BeginDate = dtpBeginDate->date();
    info.EndDate = dtpEndDate->date();
    info.ResName = edtResName->text().trimmed();
    info.ResType = edtResType->text().trimmed();
    TSearchOptions options;
    options.Fuzzy = true;
    // The additions below rely on this text ending inside its WHERE part, with the lines under the
    // alias B. The location's parameter is appended last because its question mark is the last one
    // too.
    toolkit::TSqlFilter sql = BuildKindSql(kind, info, options, db.Dialect());
    if (sql.IsEmpty())
        return;
    // issues at one location: the whole name
    const QString place = cbbLocation->currentText().trimmed();
    if (cbbLocation->isEnabled() && !place.isEmpty()) {
        sql.Sql += QStringLiteral(" AND B.LOCATION=?");
        sql.Params << place;
    }
    // by date, document and line
    sql.Sql += QStringLiteral(" ORDER BY %1, %2, B.ID")
                   .arg(QLatin1String(kind.columns[dcEditDate - dcRecNo]), QLatin1String(kind.columns[0]));
    // The fill keeps the address of the kind and may be called after this method has returned, so
    // the kind must be a lasting entry, not a local copy.
    statements.push_back({sql.Sql, sql.Params, [kind = &kind](toolkit::TBatchFill &r) { FillRows(*kind, r); }});
}

// Static, so it cannot pick up panel values that change while rows are still arriving. The amount
// is worked out from the quantity and price of the record: 3 at 2.5 gives 7.5.
void TResDetailSumForm::FillRows(const TDetailKind &kind, toolkit::TBatchFill &rows)
{
    static constexpr std::pair<TDetailColumn, TResDetailSumColumn> texts[] = {
        {dcLineID, dsDetailID}, {dcResID, dsResID},       {dcRecNo, dsRecNo}, {dcResNo, dsResNo},
        {dcResName, dsResName}, {dcSpec, dsSpec},         {dcUnt, dsUnit},    {dcResType, dsResType},
        {dcBrand, dsBrand},     {dcSupplier, dsSupplier}, {dcLibNo, dsLibNo}, {dcLocation, dsLocation}};
    rows.RowNumbers(dsSeq);
    for (const auto &[read, shown] : texts)
        rows.Texts(read, shown);
    rows.Numbers(dcQuantity, dsQty, true);
    rows.Numbers(dcPrice, dsPrice, true);
    for (qsizetype i = 0; i < rows.Rows(); ++i)
        rows.SetNumber(i, dsTotal, rows.Number(i, dcQuantity) * rows.Number(i, dcPrice));
    SetRowDocuments(kind, rows);
}

void TResDetailSumForm::OpenListDocument()
{
    OpenRowDocument(Workspace(), tlMatInfo, dsRecNo);
}

// A condition that is switched off is passed as an empty text, so the sheet names no limit that is
// not in force: the dates while 时间过滤 is unticked, the location while its box is disabled.
void TResDetailSumForm::Print()
{
    if (!Workspace())
        return;
    const auto day = [](const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    const bool dated = cbDate->isChecked();
    const QString variables = document::TDocModuleMan::PrintVariables({
        {QStringLiteral("项目名称"), m_project->Name().trimmed()},
        {QStringLiteral("单据类型"), cbbRecType->currentText().trimmed()},
        {QStringLiteral("起始时间"), dated ? day(dtpBeginDate->date()) : QString()},
        {QStringLiteral("终止时间"), dated ? day(dtpEndDate->date()) : QString()},
        {QStringLiteral("材料名称"), edtResName->text().trimmed()},
        {QStringLiteral("材料类别"), edtResType->text().trimmed()},
        {QStringLiteral("施工部位"), cbbLocation->isEnabled() ? cbbLocation->currentText().trimmed() : QString()},
    });
    Workspace()->PrintReport(kResDetailSumPrintCode, variables, false, tlMatInfo);
}

void TResDetailSumForm::ExportExcel()
{
    toolkit::ExportGridToExcel(tlMatInfo);
}

} // namespace senvara::queries
