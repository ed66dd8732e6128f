/*
 * Turns rows of a tender sheet into lines of the budget plan, by way of a grid in which the user
 * completes and corrects the matches. ImportExcel reads the sheet, ImportRows has MatchTenderRows
 * look up a standard material for each row, and FillTenderRows puts both sides into the grid,
 * which holds the working data from then on. Edits and materials chosen from the library go
 * through ConvertTenderRow, so the computed cells follow their inputs. The hidden standard ResID
 * decides whether a row counts as matched: without it the row is drawn red and FillLines refuses
 * to write. FillLines merges the rows and hands them to the plan's manager as texts.
 */
#include "purchase/ImportFBZResForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/MatManForm.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/materials/THResourceTable.h"
#include "document/DocLineEntry.h"
#include "document/DocModuleMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"
#include "toolkit/ImportExcelDlg.h"

#include <QAction>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QSet>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::purchase {

namespace {

// The 0x1f between the parts keeps them apart, so name "AB" with spec "C" and name "A" with spec
// "BC" give different keys. Sheet rows and library entries must both be keyed here, or trimming
// and case would differ and matches would be lost.
QString MatchKey(const QString &name, const QString &spec, const QString &unit)
{
    return name.trimmed().toUpper() + QChar(0x1f) + spec.trimmed().toUpper() + QChar(0x1f) + unit.trimmed().toUpper();
}

// A text as a number: 0 when it is none.
double Number(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// Seventeen significant digits are enough for a double to be read back unchanged from its text, so
// the quantity and price handed to the plan lose nothing to rounding.
QString Exact(double value)
{
    return QString::number(value, 'g', 17);
}

} // namespace

// Builds a hash from the library's entries and then looks up every sheet row in it, so one query
// serves any number of rows. The result has exactly one element per row, in the same order, which
// FillTenderRows relies on when it indexes both lists together.
QList<TTenderStandard> MatchTenderRows(db::TIntfDbOp *db, const QList<TTenderSheetRow> &rows)
{
    QList<TTenderStandard> result;
    result.reserve(rows.size());
    if (rows.isEmpty())
        return result;
    if (!db)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    // Both tables have their schema ensured before the join below names them; the condition 1=0
    // selects no record, as only the table's structure matters here.
    db::TIoTable::Create<materials::TTHResourceTable>(db, QStringLiteral("1=0"))->EnsureSchema();
    materials::TResourceTable(db).EnsureSchema();
    // the substitution library once, each entry whose standard material the library holds; the first entry of a
    // name, specification and unit wins
    const QString sql = QStringLiteral("SELECT T.NAME, T.SPEC, T.UNT, T.COEFF, R.ID, R.RESNO, R.NAME, R.SPEC, R.UNT "
                                       "FROM tbTHResource T JOIN tbResource R ON R.ID=T.BZRESID ORDER BY T.ID");
    std::unique_ptr<TDataSet> ds = db->OpenQuery(sql);
    // A missing result is raised as the same exception type as a missing connection, so ImportRows
    // needs only one handler.
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
    // Only keys that occur in the sheet are kept from the library, so the hash grows with the
    // sheet and not with the library.
    QSet<QString> wanted;
    for (const TTenderSheetRow &r : rows)
        wanted.insert(MatchKey(r.Name, r.Spec, r.Unt));
    QHash<QString, TTenderStandard> entries;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString key = MatchKey(ds->Value(0).toString(), ds->Value(1).toString(), ds->Value(2).toString());
        // With the query ordered by T.ID, skipping a key already present is what makes the lowest
        // ID win. The join has already dropped entries whose standard material is gone, so a later
        // entry with an existing material can take their place.
        if (!wanted.contains(key) || entries.contains(key))
            continue;
        TTenderStandard s;
        const double coeff = ds->Value(3).toDouble();
        // A NULL coefficient reads as 0 and so also becomes 1; left at 0 it would make every
        // standard quantity 0.
        s.Coeff = coeff == 0 ? 1.0 : coeff;
        s.ResID = ds->Value(4).toString().trimmed();
        s.ResNo = ds->Value(5).toString().trimmed();
        s.Name = ds->Value(6).toString().trimmed();
        s.Spec = ds->Value(7).toString().trimmed();
        s.Unt = ds->Value(8).toString().trimmed();
        entries.insert(key, s);
    }
    // A key that was not found yields a default TTenderStandard, whose empty ResID makes Found()
    // false. Unmatched rows thus keep their place in the list, and equal rows get the same
    // material.
    for (const TTenderSheetRow &r : rows)
        result << entries.value(MatchKey(r.Name, r.Spec, r.Unt));
    return result;
}

// The amount is kept and only quantity and price change unit. Quantity "10", price "6" and
// coefficient "2.5" give amount 60, standard quantity 25 and standard price 60 ÷ 25 = 2.4.
TTenderFigures ConvertTenderFigures(const QString &qty, const QString &price, const QString &coeff)
{
    TTenderFigures f;
    f.Qty = Number(qty);
    f.Price = Number(price);
    f.Amount = f.Qty * f.Price;
    const double c = Number(coeff);
    f.Coeff = c == 0 ? 1.0 : c;
    f.StdQty = f.Coeff * f.Qty;
    // Guards the division: with a quantity of 0 there is no standard price, and Converted stays
    // false so that the caller can leave the cells empty instead of showing 0.
    if (f.StdQty != 0) {
        f.Converted = true;
        f.StdAmount = f.Amount;
        f.StdPrice = f.StdAmount / f.StdQty;
    }
    return f;
}

void BuildTenderColumns(TdxTreeList *grid)
{
    grid->setShowBands(true);
    grid->addBand(QStringLiteral("非标准材料"));
    grid->addBand(QStringLiteral("标准材料"));
    // The entries must stand in the order of TTenderColumn, because the loop below uses the
    // position as the column's index and the rest of the code addresses cells by the enum. A new
    // column needs its entry at the same place in both. "typed" marks the columns the user may
    // edit; the others are computed or filled by code.
    const struct {
        const char *caption, *name;
        int band;
        TdxColumnKind kind;
        bool visible, typed;
    } columns[tcColumnCount] = {
        {"序号", "tlResColSeq", 0, TdxColumnKind::Text, true, false},
        {"ResID", "tlResColResID", 0, TdxColumnKind::Text, false, false},
        {"材料编号", "tlResColResNo", 0, TdxColumnKind::Button, true, true},
        {"材料名称", "tlResColName", 0, TdxColumnKind::Text, true, true},
        {"规格", "tlResColSpec", 0, TdxColumnKind::Text, true, true},
        {"单位", "tlResColUnt", 0, TdxColumnKind::Text, true, true},
        {"品牌", "tlResColBrand", 0, TdxColumnKind::Text, true, true},
        {"数量", "tlResColQty", 0, TdxColumnKind::Currency, true, true},
        {"单价", "tlResColPrice", 0, TdxColumnKind::Currency, true, true},
        {"金额", "tlResColAmount", 0, TdxColumnKind::Currency, true, false},
        {"备注", "tlResColRemark", 0, TdxColumnKind::Text, true, true},
        {"换算系数", "tlResColCoeff", 1, TdxColumnKind::Currency, true, true},
        {"ResID", "tlResColStdResID", 1, TdxColumnKind::Text, false, false},
        {"材料编号", "tlResColStdResNo", 1, TdxColumnKind::Button, true, true},
        {"名称", "tlResColStdName", 1, TdxColumnKind::Text, true, false},
        {"规格", "tlResColStdSpec", 1, TdxColumnKind::Text, true, false},
        {"单位", "tlResColStdUnt", 1, TdxColumnKind::Text, true, false},
        {"品牌", "tlResColStdBrand", 1, TdxColumnKind::Text, true, true},
        {"数量", "tlResColStdQty", 1, TdxColumnKind::Currency, true, false},
        {"单价", "tlResColStdPrice", 1, TdxColumnKind::Currency, true, false},
        {"金额", "tlResColStdAmount", 1, TdxColumnKind::Currency, true, false},
        {"备注", "tlResColStdRemark", 1, TdxColumnKind::Text, true, true},
    };
    for (int i = 0; i < tcColumnCount; ++i) {
        const auto &c = columns[i];
        TdxTreeListColumn *col = grid->addColumn(QString::fromUtf8(c.caption), c.kind, QLatin1String(c.name));
        col->setBandIndex(c.band);
        col->setVisible(c.visible);
        col->setReadOnly(!c.typed);
        if (c.kind == TdxColumnKind::Currency) {
            // The coefficient gets two more decimals than quantities, prices and amounts, since a
            // small factor such as 0.000617 would show as 0.0006 with four.
            col->setDecimalPlaces(i == tcCoeff ? 6 : 4);
            col->setTag(1);
            col->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

// Reads its inputs back from the cells, so it must run after quantity, price or coefficient has
// been set. It writes only computed cells and can be repeated without changing the outcome.
void ConvertTenderRow(TdxTreeListNode *node)
{
    const TTenderFigures f = ConvertTenderFigures(node->value(tcQty).toString(), node->value(tcPrice).toString(),
                                                  node->value(tcCoeff).toString());
    node->setValue(tcAmount, f.Amount);
    // The tender amount is already written at this point. A coefficient alone is enough to go on,
    // so a row still without material shows converted figures once one is typed.
    if (node->text(tcStdResID).trimmed().isEmpty() && node->text(tcCoeff).trimmed().isEmpty())
        return; // no standard side yet
    node->setValue(tcStdQty, f.StdQty);
    // An empty QVariant clears figures left from an earlier conversion when the quantity has
    // become 0.
    node->setValue(tcStdAmount, f.Converted ? QVariant(f.StdAmount) : QVariant());
    node->setValue(tcStdPrice, f.Converted ? QVariant(f.StdPrice) : QVariant());
}

// standards must hold at least as many elements as rows, in the same order, as MatchTenderRows
// returns them. Everything in the grid before, including rows added or matched by hand, is
// discarded.
void FillTenderRows(TdxTreeList *grid, const QList<TTenderSheetRow> &rows, const QList<TTenderStandard> &standards)
{
    grid->beginUpdate();
    grid->clearNodes();
    for (int i = 0; i < rows.size(); ++i) {
        const TTenderSheetRow &r = rows[i];
        const TTenderStandard &s = standards[i];
        TdxTreeListNode *node = grid->add();
        node->setValue(tcSeq, QString::number(i + 1));
        node->setValue(tcResNo, r.ResNo.trimmed());
        node->setValue(tcName, r.Name.trimmed());
        node->setValue(tcSpec, r.Spec.trimmed());
        node->setValue(tcUnt, r.Unt.trimmed());
        node->setValue(tcBrand, r.Brand.trimmed());
        // Stored as a number, so text that is none appears as 0 in the grid and can be corrected
        // there.
        node->setValue(tcQty, Number(r.Qty));
        node->setValue(tcPrice, Number(r.Price));
        node->setValue(tcRemark, r.Remark);
        // An unmatched row gets neither coefficient nor standard ResID, which makes
        // ConvertTenderRow stop after the amount and the row appear red.
        if (s.Found()) {
            node->setValue(tcCoeff, s.Coeff);
            node->setValue(tcStdResID, s.ResID);
            node->setValue(tcStdResNo, s.ResNo);
            node->setValue(tcStdName, s.Name);
            node->setValue(tcStdSpec, s.Spec);
            node->setValue(tcStdUnt, s.Unt);
            // The library match carries no brand or remark, so the tender's own are copied over;
            // FillLines takes both from the standard side.
            node->setValue(tcStdBrand, r.Brand.trimmed());
            node->setValue(tcStdRemark, r.Remark);
        }
        ConvertTenderRow(node);
    }
    grid->endUpdate();
}

// Keeps references to workspace and plan, so both must outlive the dialog.
TImportFBZResForm::TImportFBZResForm(shell::TDocumentMan &workspace, document::TDocModuleMan &plan, QWidget *parent)
    : QDialog(parent), m_workspace(workspace), m_plan(plan)
{
    setObjectName(QStringLiteral("ImportFBZResForm"));
    setWindowTitle(QStringLiteral("导入非标准材料"));
    resize(1180, 600);
    auto *layout = new QVBoxLayout(this);
    tbTools = new QToolBar(this);
    tbTools->setAutoFillBackground(true);
    QPalette tp = tbTools->palette();
    tp.setColor(QPalette::Window, OddRowColor());
    tbTools->setPalette(tp);
    const auto action = [this](const char *caption, const char *name) {
        QAction *a = tbTools->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        return a;
    };
    btnImport = action("导入Excel", "btnImport");
    btnExport = action("导出Excel", "btnExport");
    btnAddRow = action("增加行", "btnAddRow");
    btnDelRow = action("删除行", "btnDelRow");
    btnRelation = action("建立对应关系", "btnRelation");
    btnFill = action("填写到单据明细", "btnFill");
    layout->addWidget(tbTools);
    m_view = new TdxTreeListView(this);
    m_view->setObjectName(QStringLiteral("tlRes"));
    tlRes = m_view->grid();
    // Needs tlRes and m_view to be set, as it configures the one and searches the other for its
    // headers.
    BuildGrid();
    layout->addWidget(m_view, 1);
    connect(btnImport, &QAction::triggered, this, Guarded([this] { ImportExcel(); }));
    connect(btnExport, &QAction::triggered, this, Guarded([this] { toolkit::ExportGridToExcel(tlRes); }));
    connect(btnAddRow, &QAction::triggered, this, Guarded([this] { AddRow(); }));
    connect(btnDelRow, &QAction::triggered, this, Guarded([this] { DeleteRow(); }));
    connect(btnRelation, &QAction::triggered, this, Guarded([this] { BuildRelation(); }));
    connect(btnFill, &QAction::triggered, this, Guarded([this] { FillLines(); }));
}

TImportFBZResForm::~TImportFBZResForm() = default;

void TImportFBZResForm::BuildGrid()
{
    TdxTreeList *grid = tlRes;
    BuildTenderColumns(grid);
    // One handler serves both number columns; the column passed on tells ChooseMaterial which side
    // to fill.
    for (int i : {tcResNo, tcStdResNo})
        grid->column(i)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int column) {
            ChooseMaterial(column);
        };
    grid->setOption(aoEditing, true);
    grid->setShowFooter(true);
    grid->OnIsExistFooterCell = [](TdxTreeList *, int column, bool &exist) {
        exist = column == tcResNo || column == tcAmount || column == tcStdAmount;
    };
    // Asked for the three columns admitted above: the material number shows the row count, the two
    // amount columns their sum over the rows.
    grid->OnGetFooterCellText = [](TdxTreeList *g, int column, QString &text) {
        if (column == tcResNo) {
            text = QStringLiteral("行数：") + QString::number(g->count());
            return;
        }
        double sum = 0;
        for (int i = 0; i < g->count(); ++i)
            sum += g->item(i)->number(column);
        text = TdxTreeList::formatFloat(QStringLiteral("#,##0.00"), sum);
    };
    // The sequence number is a stored cell value that moves with its row, so it is written again
    // in the new order after a sort.
    grid->OnColumnSorted = [](TdxTreeList *g) {
        for (int i = 0; i < g->count(); ++i)
            g->item(i)->setValue(tcSeq, QString::number(i + 1));
    };
    // Only the three inputs of the conversion trigger a new calculation. Clearing the ResID turns
    // the row red and blocks FillLines until a material is chosen from the library, even though
    // the name and unit of the former one still stand in the row.
    grid->OnEdited = [this](TdxTreeList *, TdxTreeListNode *node, int column) {
        if (!node)
            return;
        if (column == tcQty || column == tcPrice || column == tcCoeff)
            ConvertTenderRow(node);
        else if (column == tcStdResNo)
            node->setValue(tcStdResID, QString()); // a number typed by hand is no material of the library
    };
    // The stripe is set first and the red marking after it, so an unmatched row is marked on odd
    // and even rows alike.
    grid->OnCustomDrawCell = [](TdxTreeList *g, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (!node)
            return;
        if (g->indexOf(node).row() % 2 == 1)
            style.background = OddRowColor();
        // a row without standard material is red
        if (node->text(tcStdResID).trimmed().isEmpty())
            document::PaintLineRed(style);
    };
    for (QHeaderView *header : m_view->findChildren<QHeaderView *>())
        header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(213,230,250); }"));
    toolkit::PrepareTreeList(grid);
}

// The sheet passes through an in-memory table whose nine fields stand in the order of the indexes
// 0 to 8 given to the import dialog. Values are then fetched by caption, so a caption changed in
// one place must be changed in the other.
void TImportFBZResForm::ImportExcel()
{
    TDataSet table;
    table.AddField(QStringLiteral("材料编号"), TFieldType::String, 50);
    table.AddField(QStringLiteral("材料名称"), TFieldType::String, 500);
    for (const char *name : {"材料规格", "材料单位", "材料类别", "材料品牌", "材料数量", "材料单价"})
        table.AddField(QString::fromUtf8(name), TFieldType::String, 50);
    table.AddField(QStringLiteral("备注"), TFieldType::String, 500);
    table.CreateDataSet();
    int mode = 0;
    toolkit::ImportExcelData(mode, &table, 1, QString(), {0, 1, 2, 3, 4, 5, 6, 7, 8});
    // With nothing read, the rows already in the grid stay as they are.
    if (table.IsEmpty())
        return;
    QList<TTenderSheetRow> rows;
    for (table.First(); !table.Eof(); table.Next()) {
        auto v = [&](const char *name) { return table.Value(QString::fromUtf8(name)).toString(); };
        rows << TTenderSheetRow{v("材料编号"), v("材料名称"), v("材料规格"), v("材料单位"), v("材料类别"),
                                v("材料品牌"), v("材料数量"), v("材料单价"), v("备注")};
    }
    ImportRows(rows);
}

// Matching is finished before the grid is touched, so a database error leaves the previous rows in
// place.
void TImportFBZResForm::ImportRows(const QList<TTenderSheetRow> &rows)
{
    if (rows.isEmpty())
        return;
    QList<TTenderStandard> standards;
    try {
        standards = MatchTenderRows(m_plan.DbOp(), rows);
    } catch (const db::EDatabaseError &) {
        HintBox(QStringLiteral("查找对应关系失败！"));
        return;
    }
    FillTenderRows(tlRes, rows, standards);
    toolkit::PrepareTreeList(tlRes);
    HintBox(QStringLiteral("导入完成"));
}

// The new row has no standard material, so it is red and holds up FillLines until one is chosen or
// the row is deleted.
void TImportFBZResForm::AddRow()
{
    TdxTreeListNode *node = tlRes->add();
    // The count already includes the new row, so the first row added to an empty grid gets 1.
    node->setValue(tcSeq, QString::number(tlRes->count()));
    tlRes->makeNodeVisible(node);
    tlRes->setFocusedNode(node);
}

void TImportFBZResForm::DeleteRow()
{
    // An edit still open in a cell is posted before its row may be removed.
    tlRes->postEditor();
    if (TdxTreeListNode *node = tlRes->focusedNode())
        tlRes->deleteNode(node);
}

void TImportFBZResForm::BuildRelation()
{
    // the rows already listed are matched again only by a new import
    m_workspace.Builder().RunCommand(QStringLiteral("ShowTHMatManForm"));
}

// Requires a focused row, because MaterialsChosen writes to whichever row has the focus when the
// choice arrives.
void TImportFBZResForm::ChooseMaterial(int column)
{
    if (!tlRes->focusedNode())
        return;
    if (column < 0) {
        HintBox(QStringLiteral("请用鼠标选择一列！"));
        return;
    }
    auto *library = qobject_cast<materials::TMatManForm *>(
        shell::ServiceObject<QObject>(m_workspace.GetBasicService(shell::TBasicService::MatManForm)));
    if (!library)
        return;
    // Remembered here because the callback receives only the materials, not the column whose
    // button was pressed.
    m_standardSide = tlRes->column(column) && tlRes->column(column)->bandIndex() == 1;
    // The callback is held by the library window, not by this dialog; the QPointer becomes null if
    // the dialog is destroyed, and a late choice is then ignored.
    const QPointer<TImportFBZResForm> self(this);
    library->SetOnSelectMaterials([self](QObject *, const materials::TResRecArray &list) {
        if (self)
            self->MaterialsChosen(list);
    });
    // A window beside a modal dialog cannot be worked: the library comes modal over this one (a library window
    // left open elsewhere is closed first), and its picks stop reaching this dialog when it closes.
    if (library->isVisible())
        library->hide();
    RunModal(*library);
    // Runs after the modal loop has ended, so the library, a service of the workspace, no longer
    // calls into this dialog when it is used elsewhere.
    library->SetOnSelectMaterials(nullptr);
}

// Can run several times while the library is open, each call replacing the previous choice. A
// choice for the tender side changes only that side's identifying cells: it neither looks for a
// new standard material nor converts again, as quantity and price stay the same.
void TImportFBZResForm::MaterialsChosen(const materials::TResRecArray &materials)
{
    TdxTreeListNode *node = tlRes->focusedNode();
    if (!node || materials.isEmpty())
        return;
    // each material overwrites the same row: the last one stays
    const materials::TResRec &m = materials.last();
    if (m_standardSide) {
        node->setValue(tcStdResID, m.ID.trimmed());
        node->setValue(tcStdResNo, m.ResNo);
        node->setValue(tcStdName, m.Name);
        node->setValue(tcStdSpec, m.Spec);
        node->setValue(tcStdUnt, m.Unt);
        // a row matched by hand converts its quantity as it stands (coefficient 1 unless one is typed)
        if (node->text(tcCoeff).trimmed().isEmpty())
            node->setValue(tcCoeff, 1.0);
        // Comes after the coefficient is set, so quantity, price and amount of the standard side
        // agree with the coefficient shown.
        ConvertTenderRow(node);
    } else {
        node->setValue(tcResID, m.ID.trimmed());
        node->setValue(tcResNo, m.ResNo);
        node->setValue(tcName, m.Name);
        node->setValue(tcSpec, m.Spec);
        node->setValue(tcUnt, m.Unt);
    }
    tlRes->refresh();
}

// Checks every row before anything is written: one row without standard material stops the whole
// transfer. Returns false also when the grid is empty or the user declines the merge.
bool TImportFBZResForm::FillLines()
{
    // Without this, a value still being typed in a cell would be missing from the figures read
    // below.
    tlRes->postEditor();
    if (tlRes->count() == 0)
        return false;
    QSet<QString> standards;
    for (int i = 0; i < tlRes->count(); ++i) {
        const QString id = tlRes->item(i)->text(tcStdResID).trimmed();
        if (id.isEmpty()) {
            tlRes->refresh();
            HintBox(QStringLiteral("表格中标记为红色的行，没有对应标准材料！"));
            return false;
        }
        standards.insert(id.toUpper());
    }
    // Fewer distinct IDs than rows means that at least two rows share a material, so the user is
    // asked before their quantities are merged.
    if (standards.size() < tlRes->count() &&
        AskBox(QStringLiteral("表格中存在标准材料相同的材料，填写到单据明细会合并数量，是否继续？")) != mrYes)
        return false;
    // one line per standard number and name: quantities and amounts summed, the price amount ÷ quantity
    struct TGroup {
        TdxTreeListNode *first;
        double qty = 0, amount = 0;
    };
    // The hash stores positions in this list and not pointers, since appending may move the
    // elements. Groups keep the order in which their materials first appear in the grid.
    QList<TGroup> groups;
    QHash<QString, int> index;
    for (int i = 0; i < tlRes->count(); ++i) {
        TdxTreeListNode *node = tlRes->item(i);
        const QString key = node->text(tcStdResNo).trimmed() + node->text(tcStdName).trimmed();
        int at = index.value(key, -1);
        if (at < 0) {
            at = int(groups.size());
            index.insert(key, at);
            groups.append({node});
        }
        groups[at].qty += node->number(tcStdQty);
        groups[at].amount += node->number(tcStdAmount);
    }
    QList<document::TDocImportRow> lines;
    // Quantities 10 and 30 with amounts 60 and 100 become one line of quantity 40 and price 160 ÷
    // 40 = 4, an average weighted by quantity. The texts, brand and remark included, come from the
    // group's first row.
    for (const TGroup &g : groups) {
        // A group whose quantities sum to 0 gets price 0 instead of a division by zero.
        const double price = g.qty != 0 ? g.amount / g.qty : 0;
        document::TDocImportRow r;
        r.ResNo = g.first->text(tcStdResNo).trimmed();
        r.Name = g.first->text(tcStdName).trimmed();
        r.Spec = g.first->text(tcStdSpec).trimmed();
        r.Unit = g.first->text(tcStdUnt).trimmed();
        r.Brand = g.first->text(tcStdBrand).trimmed();
        r.Remark = g.first->text(tcStdRemark);
        // The converted figures serve both as the line's own quantity and price and as its tender
        // quantity and price.
        r.Quantity = r.TenderQty = Exact(g.qty);
        r.Price = r.TenderPrice = Exact(price);
        lines << r;
    }
    return m_plan.MergeImportedRows(lines) > 0;
}

// Does nothing unless lineGrid is the detail grid of the workspace's budget plan manager, so the
// dialog cannot write into a plan other than the one it was called from.
void ShowTenderBudgetImport(shell::TDocumentMan &workspace, TdxTreeList *lineGrid)
{
    auto *plan = qobject_cast<document::TDocModuleMan *>(workspace.Manager(shell::TManagerId::BudgetPlan));
    if (!plan || !lineGrid || plan->DetailGrid() != lineGrid)
        return;
    // The dialog lives on the stack, which is enough because RunModal returns only after it has
    // closed.
    TImportFBZResForm dialog(workspace, *plan, lineGrid->view() ? lineGrid->view()->window() : nullptr);
    RunModal(dialog);
}

} // namespace senvara::purchase
