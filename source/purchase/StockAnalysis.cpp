/*
 * Shows, for the material lines of a document, the stock in each depot and the quantities received
 * there month by month, in a modal dialog. The lines are copied from the form's grid, the figures
 * are read in bulk, and one band per depot is then built with a stock column and one column per
 * month. While building, the dialog notes which depot and month each column stands for. A double
 * click turns that note into search conditions and closes the dialog, and only then does the
 * caller's callback receive them to open the detail query.
 */
#include "purchase/StockAnalysis.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/LibInfoTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocModuleForm.h"
#include "document/DocModuleMan.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/RequisitionSummary.h"
#include "shell/DocumentMan.h"
#include "shell/ShellNumbers.h"
#include "ledger/LedgerTables.h"
#include "toolkit/GridSetup.h"

#include <QCollator>
#include <QLocale>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

using namespace senvara::platform;

namespace senvara::purchase {

namespace {

const QString kInfoBand = QStringLiteral("材料基本信息");
const QString kOwnBand = QStringLiteral("当前工程");
const QString kStockCaption = QStringLiteral("库存数量");

// The fixed columns, in the order in which the constructor adds them. Depot columns follow from
// index saInfoCount on and are known only through m_cells.
enum TInfoColumn { saResID = 0, saSeq, saResNo, saName, saSpec, saUnit, saPlanQty, saInfoCount };

// Turns a missing data set into an exception, so that callers can use the result without a check.
std::unique_ptr<TDataSet> Open(db::TIntfDbOp *db, const QString &sql, const QVariantList &params)
{
    std::unique_ptr<TDataSet> ds = db->OpenQuery(sql, params);
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    return ds;
}

} // namespace

// The result is keyed by depot, then material, and for receipts also by month. Depots lists every
// depot, including those that hold none of the materials; without a database everything stays
// empty.
TStockAnalysisData ReadStockAnalysis(db::TIntfDbOp *db, const QStringList &resIds)
{
    TStockAnalysisData data;
    if (!db)
        return data;
    std::unique_ptr<TDataSet> depots = Open(db, QStringLiteral("SELECT LIBNO, NAME FROM tbLibInfo"), {});
    for (depots->First(); !depots->Eof(); depots->Next())
        data.Depots.append({depots->Value(QStringLiteral("LIBNO")).toString().trimmed(),
                            depots->Value(QStringLiteral("NAME")).toString().trimmed()});
    // depot names in the order a Chinese reader expects (pinyin), the number breaking ties
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    std::stable_sort(data.Depots.begin(), data.Depots.end(),
                     [&](const TStockAnalysisData::TDepot &a, const TStockAnalysisData::TDepot &b) {
                         const int byName = collator.compare(a.Name, b.Name);
                         return byName != 0 ? byName < 0 : a.LibNo < b.LibNo;
                     });

    // Repeated identifiers must go: one that fell into two parts of the list would be read twice,
    // and the sums below would double its quantities.
    QStringList ids;
    for (const QString &id : resIds)
        if (const QString t = id.trimmed(); !t.isEmpty() && !ids.contains(t))
            ids << t;
    // the stock per depot (MDATE blank) and the receipts per depot and month of stock-in documents of every kind and
    // project, a return to supplier taking its quantity back, in one statement per part of the material list
    const QString month = QStringLiteral("SUBSTR(") + db->Dialect().DateToTextExpr(QStringLiteral("A.INLIBDATE")) +
                          QStringLiteral(",1,7)");
    constexpr int kChunk = 400;
    // 900 materials are read in parts of 400, 400 and 100. This bounds the parameters of a
    // statement, at most 800, as each identifier is bound twice.
    for (int from = 0; from < ids.size(); from += kChunk) {
        const QStringList part = ids.mid(from, kChunk);
        const QString marks = QStringList(part.size(), QStringLiteral("?")).join(QLatin1Char(','));
        // The list of marks stands in both halves of the UNION, the stock and the receipts. In the
        // receipts, 100 received and 30 returned in the same month come out as 70.
        const QString sql =
            QStringLiteral("SELECT RESID, LIBNO, '' AS MDATE, SUM(QUANTITY) AS QTY FROM tbStock WHERE RESID IN (%1) "
                           "GROUP BY RESID, LIBNO UNION ALL "
                           "SELECT B.RESID, B.LIBNO, %2 AS MDATE, "
                           "SUM(CASE WHEN A.KIND=2 THEN -B.QUANTITY ELSE B.QUANTITY END) AS QTY "
                           "FROM tbInLib A JOIN tbInLibDetail B ON A.INLIBNO=B.INLIBNO WHERE B.RESID IN (%1) "
                           "GROUP BY B.RESID, B.LIBNO, %2")
                .arg(marks, month);
        QVariantList params;
        // The whole part is bound once for each IN list, one list after the other, to match the
        // order of the marks.
        for (int twice = 0; twice < 2; ++twice)
            for (const QString &id : part)
                params << id;
        std::unique_ptr<TDataSet> ds = Open(db, sql, params);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const QString resId = ds->Value(QStringLiteral("RESID")).toString().trimmed();
            const QString libNo = ds->Value(QStringLiteral("LIBNO")).toString().trimmed();
            const QString mdate = ds->Value(QStringLiteral("MDATE")).toString().trimmed();
            const double qty = ds->Value(QStringLiteral("QTY")).toDouble();
            // Quantities are added rather than assigned because the keys are trimmed after the
            // database has grouped them: "K1" and "K1 " are two groups there but one key here.
            if (mdate.isEmpty())
                data.Stock[libNo][resId] += qty;
            else
                data.Receipts[libNo][resId][mdate] += qty;
        }
    }
    return data;
}

// The order matters: bands and fixed columns come first, so that they get the indexes the enum and
// Fill count on, and the depot columns are appended after them. Fill reads the database, so an
// error there leaves the constructor as an exception.
TResStockAnalysisForm::TResStockAnalysisForm(const QList<TStockAnalysisLine> &lines, const QString &libNo,
                                             db::TIntfDbOp *db, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ResStockAnalysisForm"));
    setWindowTitle(QStringLiteral("当前材料库存概况"));
    resize(1000, 560);
    auto *layout = new QVBoxLayout(this);
    m_view = new TdxTreeListView(this);
    // no saved column layout: the columns are made at run time, so a layout saved over one plan's months would
    // show or hide other months over the next plan (the view is left unnamed, which keeps no layout file)
    m_view->setToolTip(QStringLiteral("双击定位单据明细查询"));
    m_grid = m_view->grid();
    layout->addWidget(m_view, 1);
    m_grid->setShowBands(true);
    // These two bands take the indexes 0 and 1. Fill puts the project's own depot into band 1 by
    // that number.
    m_grid->addBand(kInfoBand);
    m_grid->addBand(kOwnBand);
    const struct {
        const char *caption;
        bool visible;
    } info[saInfoCount] = {{"ResID", false}, {"序号", true}, {"材料编号", true},      {"材料名称", true},
                           {"规格", true},   {"单位", true}, {"本次计划采购数", true}};
    for (const auto &c : info) {
        TdxTreeListColumn *col = m_grid->addColumn(QString::fromUtf8(c.caption));
        col->setReadOnly(true);
        col->setVisible(c.visible);
        col->setBandIndex(0);
    }
    m_grid->column(saPlanQty)->setTag(1);
    m_grid->column(saPlanQty)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetUpQueryGrid(m_view, saSeq, saResNo);
    Fill(lines, libNo, db);
    m_grid->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { CellDoubleClicked(); }); };
}

// What a cell stands for depends on its column: a fixed column gives the material alone, a stock
// column adds the depot, a month column adds the depot, the month and the kinds of document. A row
// without material identifier gives false and leaves the conditions as they were.
bool TResStockAnalysisForm::CellConditions(int row, int column, shell::TSearchInfo &conditions) const
{
    const TdxTreeListNode *node = m_grid->item(row);
    if (!node || node->text(saResID).trimmed().isEmpty())
        return false;
    conditions = {};
    conditions.ResID = node->text(saResID).trimmed();
    conditions.ResNo = node->text(saResNo).trimmed();
    const auto cell = m_cells.constFind(column);
    if (cell == m_cells.cend())
        return true; // the material: every document line of it
    conditions.LibNo = cell->first;
    // An empty month marks the stock column, which is searched without limits on date or document
    // kind.
    if (!cell->second.isEmpty()) {
        // the month's receipts: stock-in lines, returns to the supplier taking theirs back
        const QDate first = QDate::fromString(cell->second + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        conditions.DateChecked = first.isValid();
        conditions.BeginDate = first;
        // One month on and one day back gives the last day of the month whatever its length, and
        // also works from December into the next year.
        conditions.EndDate = first.addMonths(1).addDays(-1);
        conditions.RecType = QStringList{QStringLiteral("材料入库"), QStringLiteral("材料退货"),
                                         QStringLiteral("甲供材入库"), QStringLiteral("甲供材退货")};
    }
    return true;
}

// The conditions are kept in the dialog because it closes here; ShowStockAnalysis fetches them
// through DrillDown afterwards. A cell without conditions leaves the dialog open.
void TResStockAnalysisForm::CellDoubleClicked()
{
    const TdxTreeListNode *node = m_grid->focusedNode();
    if (!node || !CellConditions(node->index(), m_grid->focusedColumn(), m_drillDown))
        return;
    m_drill = true;
    accept();
}

// False when the dialog was closed in another way than by a double click on a material; the
// caller's conditions are then not touched.
bool TResStockAnalysisForm::DrillDown(shell::TSearchInfo &conditions) const
{
    if (m_drill)
        conditions = m_drillDown;
    return m_drill;
}

// A caption alone does not identify a column, since the stock caption and the months recur under
// each depot. The project's own depot is found under 当前工程, not under its name. With equal pairs
// the first column wins, and -1 means none.
int TResStockAnalysisForm::ColumnOf(const QString &band, const QString &caption) const
{
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        TdxTreeListColumn *col = m_grid->column(i);
        if (col->caption() == caption && col->band() && col->band()->caption() == band)
            return i;
    }
    return -1;
}

// The rows are added first, then the columns depot by depot, each filled over all rows. Without
// lines the database is not read and no depot columns appear.
void TResStockAnalysisForm::Fill(const QList<TStockAnalysisLine> &lines, const QString &libNo, db::TIntfDbOp *db)
{
    m_grid->beginUpdate();
    QStringList ids;
    for (int i = 0; i < lines.size(); ++i) {
        const TStockAnalysisLine &line = lines[i];
        TdxTreeListNode *node = m_grid->add();
        node->setValue(saSeq, QString::number(i + 1));
        // Trimmed like the keys of the data read below; otherwise the lookup by this cell would
        // miss.
        node->setValue(saResID, line.ResID.trimmed());
        node->setValue(saResNo, line.ResNo);
        node->setValue(saName, line.Name);
        node->setValue(saSpec, line.Spec);
        node->setValue(saUnit, line.Unit);
        node->setValue(saPlanQty, line.PlanQty);
        ids << line.ResID.trimmed();
    }
    if (!lines.isEmpty()) {
        const TStockAnalysisData data = ReadStockAnalysis(db, ids);
        const auto addColumn = [this](int band, const QString &caption) {
            // quantities are texts, so that a depot without the material shows an empty cell, not 0; they sort
            // as numbers (tag 1)
            TdxTreeListColumn *col = m_grid->addColumn(caption);
            col->setBandIndex(band);
            col->setReadOnly(true);
            col->setTag(1);
            col->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return col->index();
        };
        // the project's own depot fills the band made for it, wherever its name sorts: its columns come first, so
        // the view shows that band next to the materials
        QList<TStockAnalysisData::TDepot> depots = data.Depots;
        // The partition is stable, so the other depots keep their order by name.
        std::stable_partition(depots.begin(), depots.end(),
                              [&](const TStockAnalysisData::TDepot &d) { return d.LibNo == libNo.trimmed(); });
        for (const TStockAnalysisData::TDepot &depot : depots) {
            // Band 1 already exists for the own depot; each other depot gets a new band. When no
            // depot matches the project's number, band 1 stays without columns.
            const int band = depot.LibNo == libNo.trimmed() ? 1 : m_grid->addBand(depot.Name)->index();
            const int stockColumn = addColumn(band, kStockCaption);
            m_cells.insert(stockColumn, {depot.LibNo, QString()});
            const auto &receipts = data.Receipts.value(depot.LibNo);
            // The months in which this depot received at least one of the materials. Only these
            // get a column, so depots can differ in their months.
            QSet<QString> monthSet;
            for (const auto &perMonth : receipts)
                for (auto m = perMonth.cbegin(); m != perMonth.cend(); ++m)
                    monthSet.insert(m.key());
            QStringList months(monthSet.begin(), monthSet.end());
            // Sorting as text gives the order in time, because the year comes first and the month
            // has two digits.
            months.sort();
            QHash<QString, int> monthColumns;
            for (const QString &m : months) {
                monthColumns.insert(m, addColumn(band, m));
                m_cells.insert(monthColumns.value(m), {depot.LibNo, m});
            }
            const auto &stock = data.Stock.value(depot.LibNo);
            for (int i = 0; i < m_grid->count(); ++i) {
                TdxTreeListNode *node = m_grid->item(i);
                const QString resId = node->text(saResID);
                // A quantity recorded as 0 is found and shown as "0.000", while a material the
                // depot has no entry for leaves the cell empty. 12.5 is shown as "12.500".
                if (auto s = stock.constFind(resId); s != stock.cend())
                    node->setValue(stockColumn, TdxTreeList::formatFloat(QStringLiteral("0.000"), *s));
                const QMap<QString, double> perMonth = receipts.value(resId);
                for (auto m = perMonth.cbegin(); m != perMonth.cend(); ++m)
                    node->setValue(monthColumns.value(m.key()),
                                   TdxTreeList::formatFloat(QStringLiteral("0.000"), m.value()));
            }
        }
    }
    m_grid->endUpdate();
    toolkit::PrepareTreeList(m_grid);
}

// The dialog lives in an inner block and is destroyed before the callback runs, so the query tab
// opens with no modal dialog in front of it. The conditions are copied out beforehand. Without a
// callback a double click only closes the dialog.
void ShowStockAnalysis(const QList<TStockAnalysisLine> &lines, const QString &libNo, db::TIntfDbOp *db, QWidget *parent,
                       const std::function<void(const shell::TSearchInfo &)> &drillDown)
{
    shell::TSearchInfo conditions;
    {
        TResStockAnalysisForm dialog(lines, libNo, db, parent);
        RunModal(dialog);
        if (!dialog.DrillDown(conditions) || !drillDown)
            return;
    }
    drillDown(conditions);
}

void ShowStockAnalysisFor(document::TDocModuleForm *form)
{
    document::TDocModuleMan *man = form ? form->DocManager() : nullptr;
    platform::TdxTreeList *grid = form ? form->LineGrid() : nullptr;
    if (!man || !grid || !form->Workspace())
        return;
    // the stock-in and ledger tables are made first when the program never opened them
    if (auto *stockIn =
            qobject_cast<document::TDocModuleMan *>(form->Workspace()->Manager(shell::TManagerId::MatStorage))) {
        // Called for their effect alone, the results are not used: the receipts statement joins
        // the stock-in header and lines and would fail without these tables.
        stockIn->HeaderTable();
        stockIn->LineTable();
    }
    ledger::EnsureLedgerSchema(*man->DbOp());
    const document::TDocLineColumns &c = man->LineColumns();
    QList<TStockAnalysisLine> lines;
    // Rows without a material are passed on too. They appear in the dialog without figures, and a
    // double click on them does nothing.
    for (int i = 0; i < grid->count(); ++i) {
        const platform::TdxTreeListNode *node = grid->item(i);
        lines.append({node->text(c.ResID).trimmed(), node->text(c.ResNo).trimmed(), node->text(c.Name).trimmed(),
                      node->text(c.Spec).trimmed(), node->text(c.Unit).trimmed(), node->text(c.Qty)});
    }
    // The callback captures the workspace itself rather than the form, as it needs nothing else to
    // open the tab.
    shell::TDocumentMan *workspace = form->Workspace();
    ShowStockAnalysis(
        lines, man->Project() ? man->Project()->LibNo : QString(), man->DbOp(), form,
        [workspace](const shell::TSearchInfo &conditions) { workspace->OpenRecDetailQueryTab(conditions); });
}

} // namespace senvara::purchase
