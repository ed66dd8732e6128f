#include "document/DocLineEntry.h"

#include "basedata/materials/MaterialPicker.h"
#include "document/DocModuleMan.h"
#include "document/DocModulePrivate.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"
#include "toolkit/ImportExcelDlg.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <utility>

using namespace senvara::platform;
using namespace senvara::toolkit;

namespace senvara::document {

double LineDiscount(TdxTreeListNode *node, int discountColumn)
{
    if (discountColumn < 0 || LineCellText(node, discountColumn).trimmed().isEmpty())
        return 1.0;
    return LineCellNumber(node, discountColumn);
}

double LineCellNumber(TdxTreeListNode *node, int column)
{
    if (!node || column < 0)
        return 0;
    bool ok = false;
    const double v = node->value(column).toString().trimmed().toDouble(&ok);
    return ok ? v : 0;
}

QString LineCellText(TdxTreeListNode *node, int column)
{
    return (node && column >= 0) ? node->text(column) : QString();
}

void SetLineCell(TdxTreeListNode *node, int column, const QVariant &value)
{
    if (node && column >= 0)
        node->setValue(column, value);
}

int LineColumnPlaces(TdxTreeList *grid, int column, int fallback)
{
    if (!grid || column < 0 || column >= grid->columnCount())
        return fallback;
    return grid->column(column)->decimalPlaces();
}

void PaintLineRed(TdxCellStyle &style)
{
    if (style.selected)
        style.highlight = FlaggedRowColor();
    else
        style.background = FlaggedRowColor();
}

namespace {

bool ColumnShown(TdxTreeList *grid, int column)
{
    return grid && column >= 0 && column < grid->columnCount() && grid->column(column)->isVisible();
}

// Whether the user's rights withhold the column: nothing from outside is written into it.
bool ColumnWithheld(TdxTreeList *grid, int column)
{
    return grid && column >= 0 && column < grid->columnCount() && grid->column(column)->isWithheld();
}

// The browser's search field of a material column typed into (empty for other columns).
QString SearchField(const TDocLineColumns &c, int column)
{
    if (column < 0)
        return {};
    if (column == c.ResNo)
        return QStringLiteral("RESNO");
    if (column == c.Name)
        return QStringLiteral("NAME");
    if (column == c.Spec)
        return QStringLiteral("SPEC");
    return {};
}

// A date typed into a sheet cell ("2026-12-15", "2026/12/15", "20261215", with or without a time); invalid
// when the cell holds no date.
QDate ImportedDate(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *format : {"yyyy-M-d", "yyyy/M/d", "yyyyMMdd", "yyyy.M.d"}) {
        const QDate d = QDate::fromString(t.section(QLatin1Char(' '), 0, 0), QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    return dt.isValid() ? dt.date() : QDate();
}

} // namespace

TDocLineEntry::TDocLineEntry(TDocModuleMan &man) : m_man(man), m_row(man.Module()) {}

bool TDocLineEntry::AmountEditable() const
{
    return m_row.LineEntry(AmountTyped) && ColumnShown(m_man.DetailGrid(), m_man.LineColumns().Price);
}

void TDocLineEntry::Bind(TdxTreeList *grid)
{
    if (!grid)
        return;
    const TDocLineColumns c = m_man.LineColumns();
    grid->OnEditing = [this, c](TdxTreeList *, TdxTreeListNode *, int column, bool &allow) {
        allow = m_man.Editing() && column != c.Seq && (column != c.Amount || AmountEditable());
    };
    grid->OnEditChange = [this, c](TdxTreeList *, TdxTreeListNode *node, int column, const QString &text) {
        m_typedNode = node;
        m_typedColumn = column;
        const QString field = SearchField(c, column);
        if (!field.isEmpty() && m_man.Editing() && m_man.Picker())
            GuardUi([&] { m_man.Picker()->ListMaterials(1, field, FullWidthToHalfWidth(text)); });
    };
    grid->OnEdited = [this](TdxTreeList *, TdxTreeListNode *node, int column) {
        if (m_man.Editing() && node)
            GuardUi([&] { Edited(node, column); });
    };
    grid->OnKeyPress = [this](TdxTreeList *g, QChar &key) { EnterKey(g, key); };
    // Enter in 材料编号 completes the line from the library by the typed number
    grid->OnKeyDown = [this, c](TdxTreeList *g, int &key, Qt::KeyboardModifiers) {
        if (m_man.Editing() && (key == Qt::Key_Return || key == Qt::Key_Enter) && g->focusedNode() &&
            g->focusedColumn() == c.ResNo)
            GuardUi([&] { m_man.LookupMaterialByCode(g->focusedNode()); });
    };
    grid->OnChangeNode = [this, c](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *node) {
        if (!node)
            return;
        if (c.LineID >= 0)
            m_man.RememberFocusedLine(node->text(c.LineID));
        GuardUi([&] { ShowMaterialPanes(node); });
    };
    grid->OnClick = [this](TdxTreeList *g) {
        if (g->focusedNode())
            GuardUi([&] { ShowMaterialPanes(g->focusedNode()); });
    };
    // sorting compares numbers as numbers, and 序号 follows the new order
    grid->OnCompare = [](TdxTreeList *g, TdxTreeListNode *a, TdxTreeListNode *b, int &compare) {
        CompareTreeListNodes(g, a, b, compare);
    };
    grid->OnColumnSorted = [c](TdxTreeList *g) { NumberRowsByIndex(g, c.Seq); };
    const QList<int> footers = m_man.FooterColumns();
    grid->OnIsExistFooterCell = [footers](TdxTreeList *, int column, bool &exist) {
        exist = column >= 0 && footers.contains(column);
    };
    grid->OnGetFooterCellText = [footers](TdxTreeList *g, int column, QString &text) {
        if (column >= 0 && footers.contains(column))
            text = QString::number(SumColumn(g, column), 'f', LineColumnPlaces(g, column));
    };
    // A typed quantity or price changes the totals: the footer shows the new ones whole (its view widens a column
    // the total no longer fits), not the old total or the tail of the new one.
    QObject::disconnect(m_footersFollow);
    m_footersFollow = QObject::connect(grid->itemModel(), &QAbstractItemModel::dataChanged, grid,
                                       [grid, footers](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                                           for (int column : footers)
                                               if (column >= topLeft.column() && column <= bottomRight.column()) {
                                                   Q_EMIT grid->footerChanged();
                                                   return;
                                               }
                                       });
    // Odd rows light blue; a line the check marked stays marked while it is the current line.
    grid->OnCustomDrawCell = [this, c](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (!node)
            return;
        if (!style.selected && node->index() % 2 == 1)
            style.background = OddRowColor();
        // a material the library does not know: the row red, also while it is the current line
        if (node->text(c.ResID).trimmed() == QLatin1String("-1"))
            PaintLineRed(style);
        m_man.LineStyle(node, style);
    };
}

void TDocLineEntry::EnterKey(TdxTreeList *g, QChar &key)
{
    if (!m_man.Editing()) {
        key = QChar(); // nothing is typed while browsing
        return;
    }
    if ((key != QLatin1Char('\r') && key != QLatin1Char('\n')) || !g->focusedNode())
        return;
    // Enter walks the module's cells (number -> quantity -> price by default) and from the last one on to the next
    // row's second cell, or to the number of a new row at the end (a module whose walk ends at the quantity always
    // appends one); a cell the clerk cannot see or type into is passed (a price the rights hide is never the focus)
    const TDocLineColumns &c = m_man.LineColumns();
    TdxTreeListNode *node = g->focusedNode();
    const int column = g->focusedColumn();
    QList<int> walk;
    for (int cell : m_man.EnterWalk())
        if (ColumnShown(g, cell) && !walk.contains(cell) && (cell == c.ResNo || g->canEdit(node, cell)))
            walk << cell;
    if (walk.isEmpty()) {
        key = QChar(); // no cell to go to (a module that walks none, or every cell hidden): the focus stays
        return;
    }
    const qsizetype at = walk.indexOf(column);
    if (column == c.Seq || (at < 0 && column < c.ResNo))
        g->setFocusedColumn(walk.first());
    else if (at >= 0 && at + 1 < walk.size())
        g->setFocusedColumn(walk[at + 1]);
    else if (at >= 0) {
        TdxTreeListNode *next = m_man.Module().LineEntry(EnterEndsAtQuantity) ? nullptr : node->nextSibling();
        if (!next) {
            next = g->add();
            SetLineCell(next, c.Seq, QString::number(g->count()));
            SetLineCell(next, c.UseDate, QDate::currentDate());
            if (c.Discount >= 0)
                SetLineCell(next, c.Discount, 1);
            g->setFocusedNode(next);
            g->setFocusedColumn(walk.first());
        } else {
            g->setFocusedNode(next);
            g->setFocusedColumn(walk.value(1, walk.first()));
        }
    } else
        return;
    key = QChar();
}

bool TDocLineEntry::MaterialCleared(TdxTreeListNode *node) const
{
    const TDocLineColumns &c = m_man.LineColumns();
    for (int column : {c.ResNo, c.Name, c.Spec})
        if (!LineCellText(node, column).trimmed().isEmpty())
            return false;
    return true;
}

void TDocLineEntry::RemoveIfCleared(TdxTreeList *grid, TdxTreeListNode *node)
{
    // the row may have gone meanwhile (a command, another document shown) or been given a material again
    if (!m_man.Editing() || grid != m_man.DetailGrid())
        return;
    for (int i = 0; i < grid->count(); ++i)
        if (grid->item(i) == node) {
            if (MaterialCleared(node))
                m_man.RemoveLines({node});
            return;
        }
}

void TDocLineEntry::Edited(TdxTreeListNode *node, int column)
{
    const bool typed = node == m_typedNode && column == m_typedColumn;
    m_typedNode = nullptr;
    TdxTreeList *grid = m_man.DetailGrid();
    const TDocLineColumns &c = m_man.LineColumns();
    if (typed && grid && !SearchField(c, column).isEmpty() && MaterialCleared(node)) {
        // A line whose material the clerk cleared goes. Removed on the next turn of the event loop, once the edit
        // that cleared it has ended: the row must not go while the grid is still storing the edit.
        QTimer::singleShot(0, grid, [man = QPointer<TDocModuleMan>(&m_man), this, grid, node] {
            if (man)
                GuardUi([&] { RemoveIfCleared(grid, node); });
        });
        return;
    }
    m_man.LineEdited(node, column);
    if (typed && column == c.Brand && m_row.LineEntry(BrandToEveryLine) && grid) {
        // asked once the edit has ended: the question's own events must not meet the editor being closed
        const QString brand = node->text(c.Brand).trimmed();
        // A command that ended the edit (保存单据 by its shortcut) may have left the editing by then: a saved
        // document's lines are not filled behind its back, so nothing is asked.
        QTimer::singleShot(0, grid, [man = QPointer<TDocModuleMan>(&m_man), grid, brand, column] {
            if (!man || !man->Editing())
                return;
            GuardUi([&] {
                if (AskBox(QStringLiteral("是否将品牌填写到全部？")) == mrYes)
                    for (int i = 0; i < grid->count(); ++i)
                        SetLineCell(grid->item(i), column, brand);
            });
        });
    }
}

void TDocLineEntry::ShowMaterialPanes(TdxTreeListNode *node)
{
    const QString resId = LineCellText(node, m_man.LineColumns().ResID).trimmed();
    if (resId.isEmpty() || resId == QLatin1String("-1"))
        return;
    ShowPanesOf(resId);
}

void TDocLineEntry::ShowPanesOf(const QString &resId)
{
    materials::TMaterialPicker *picker = m_man.Picker();
    if (!picker)
        return;
    switch (materials::TReceiptKind(m_row.pickerKind)) {
    case materials::TReceiptKind::BudgetPlan:
    case materials::TReceiptKind::PurchasePlan:
    case materials::TReceiptKind::StockIn: {
        materials::TMatSupplyRec rec;
        rec.ResID = resId;
        rec.ProNo = m_man.ProjectNo();
        picker->ShowSupplyRecords(rec);
        break;
    }
    case materials::TReceiptKind::ReturnToStore: picker->ShowOutLibPrices(resId, m_man.ProjectNo()); break;
    case materials::TReceiptKind::ReturnToSupplier:
    case materials::TReceiptKind::Issue:
    case materials::TReceiptKind::Transfer:
    case materials::TReceiptKind::Loss:
    case materials::TReceiptKind::Sale: picker->ShowInLibPrices(resId, m_man.ProjectNo()); break;
    default:
        if (m_row.pickerKind == detail::kSalesReturnPicker)
            picker->ShowSalePrices(resId, m_man.ProjectNo());
        break;
    }
}

void TDocLineEntry::ShowFocusedLinePanes()
{
    TdxTreeList *grid = m_man.DetailGrid();
    if (!grid)
        return;
    TdxTreeListNode *node = grid->focusedNode() ? grid->focusedNode() : grid->item(0);
    const QString resId = LineCellText(node, m_man.LineColumns().ResID).trimmed();
    // no line naming a material: the panes hold nothing of another document or project
    ShowPanesOf(resId == QLatin1String("-1") ? QString() : resId);
}

// ---- picks -------------------------------------------------------------------------------------------------------

bool TDocLineEntry::AcceptsDuplicate(const materials::TResRec &material)
{
    TdxTreeList *grid = m_man.DetailGrid();
    if (!grid)
        return true;
    const TDocLineColumns &c = m_man.LineColumns();
    const bool refuses = m_row.LineEntry(RefusesDuplicatePick) &&
                         !(m_row.duplicateRight[0] && m_man.HoldsRight(QString::fromLatin1(m_row.duplicateRight)));
    if (m_row.LineEntry(RefusesDuplicatePick) && !refuses)
        return true;
    bool found = false;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *node = grid->item(i);
        if (LineCellText(node, c.ResID).trimmed().compare(material.ID, Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        if (refuses) {
            HintBox(QStringLiteral("单据中已有此材料!"));
        } else if (AskBox(QStringLiteral("单据中已有此材料，是否继续增加")) == mrYes) {
            grid->makeNodeVisible(node);
            grid->clearSelection();
            node->setSelected(true);
            return true;
        }
        grid->makeNodeVisible(node);
        grid->clearSelection();
        node->setSelected(true);
        grid->setFocusedNode(node);
        m_man.FillLineFromResRec(node, material);
        if (!refuses)
            return false;
    }
    return !found;
}

void TDocLineEntry::AddPickedMaterials(const QList<materials::TResRec> &list)
{
    TdxTreeList *grid = m_man.DetailGrid();
    if (list.isEmpty() || !grid || !m_man.Editing())
        return;
    const TDocLineColumns &c = m_man.LineColumns();
    bool added = false;
    for (const materials::TResRec &m : list) {
        if (!AcceptsDuplicate(m))
            continue;
        added = true;
        TdxTreeListNode *node = grid->focusedNode();
        if (!node ||
            (!LineCellText(node, c.ResNo).trimmed().isEmpty() && !LineCellText(node, c.Name).trimmed().isEmpty()))
            node = grid->add();
        m_man.FillLineFromResRec(node, m);
        SetLineCell(node, c.Seq, QString::number(grid->count()));
        m_man.FillPickedLine(node, m);
        grid->makeNodeVisible(node);
        grid->setFocusedNode(node);
    }
    NumberRows(c.Seq, grid);
    PrepareTreeList(grid, true);
    if (added && detail::LogsAddedMaterials(m_row) && m_man.EditStatus() == shell::esAlter)
        m_man.WriteLog(QStringLiteral("修改增加材料"));
}

// ---- Excel -------------------------------------------------------------------------------------------------------

int TDocLineEntry::MergeImportedRows(const QList<TDocImportRow> &rows)
{
    TdxTreeList *grid = m_man.DetailGrid();
    if (!grid)
        return 0;
    const TDocLineColumns &c = m_man.LineColumns();
    // the fourth part of the key: the unit, or the depot where the module keys its lines by depot
    const bool byDepot = m_row.LineEntry(ImportKeyedByDepot);
    const int lastKeyColumn = byDepot ? c.LibNo : c.Unit;
    auto keyOf = [](const QString &no, const QString &name, const QString &spec, const QString &last) {
        return (no.trimmed() + QLatin1Char(',') + name.trimmed() + QLatin1Char(',') + spec.trimmed() +
                QLatin1Char(',') + last.trimmed())
            .toUpper();
    };
    QHash<QString, TdxTreeListNode *> keys;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *n = grid->item(i);
        keys.insert(keyOf(LineCellText(n, c.ResNo), LineCellText(n, c.Name), LineCellText(n, c.Spec),
                          LineCellText(n, lastKeyColumn)),
                    n);
    }
    const int places = LineColumnPlaces(grid, c.Amount);
    const bool skipsRepeats = m_row.LineEntry(ImportSkipsRepeats);
    const bool averagesPrice = m_row.LineEntry(ImportAveragesPrice);
    const bool materialPrice = m_row.LineEntry(ImportPriceFromMaterial);
    // a price the user's rights withhold is not taken from the sheet: a line keeps the price it has or is given, and
    // its amount is worked from that (a sheet's price never shows through the amount); so with tender figures
    const bool priceWithheld = ColumnWithheld(grid, c.Price);
    const bool tenderQtyWithheld = ColumnWithheld(grid, c.TenderQty);
    const bool tenderPriceWithheld = ColumnWithheld(grid, c.TenderPrice);
    materials::TMaterialPicker *picker = m_man.Picker();
    // a row left empty (the one a new document starts with) takes the first imported line
    TdxTreeListNode *blank = nullptr;
    for (int i = 0; i < grid->count() && !blank; ++i)
        if (TdxTreeListNode *n = grid->item(i); LineCellText(n, c.ResID).trimmed().isEmpty() &&
                                                LineCellText(n, c.ResNo).trimmed().isEmpty() &&
                                                LineCellText(n, c.Name).trimmed().isEmpty())
            blank = n;
    // a remark is cut where typing into its cell stops
    const int remarkWidth = c.Remark >= 0 ? grid->column(c.Remark)->maxLength : 0;
    const auto fitRemark = [remarkWidth](const QString &text) {
        return remarkWidth > 0 ? text.left(remarkWidth) : text;
    };
    int merged = 0;
    bool unknown = false;
    QStringList notNumbers;
    for (const TDocImportRow &r : rows) {
        if (r.Name.trimmed().isEmpty())
            continue;
        // a blank cell is 0; a cell that is no number leaves its row out (never imported as 0)
        bool okQ = r.Quantity.trimmed().isEmpty(), okP = materialPrice || priceWithheld || r.Price.trimmed().isEmpty();
        const double q = okQ ? 0 : r.Quantity.trimmed().toDouble(&okQ);
        double p = okP ? 0 : r.Price.trimmed().toDouble(&okP);
        if (!okQ || !okP) {
            notNumbers << QStringLiteral("%1 %2：“%3”的“%4”不是数字")
                              .arg(r.ResNo.trimmed(), r.Name.trimmed(),
                                   okQ ? QStringLiteral("材料单价") : QStringLiteral("材料数量"),
                                   (okQ ? r.Price : r.Quantity).trimmed());
            continue;
        }
        const QString key = keyOf(r.ResNo, r.Name, r.Spec, byDepot ? r.LibNo : r.Unit);
        if (TdxTreeListNode *n = keys.value(key)) {
            if (skipsRepeats)
                continue;
            if (priceWithheld)
                p = LineCellNumber(n, c.Price);
            const double total = LineCellNumber(n, c.Qty) + q;
            if (averagesPrice) {
                // the amounts add up; the price is what the merged line's amount costs per unit
                const double amount = LineCellNumber(n, c.Amount) + q * p;
                SetLineCell(n, c.Qty, total);
                SetLineCell(n, c.Amount, RoundValue(places, amount));
                if (total != 0)
                    SetLineCell(n, c.Price, RoundValue(LineColumnPlaces(grid, c.Price), amount / total));
                ++merged;
                continue;
            }
            SetLineCell(n, c.Qty, total);
            SetLineCell(n, c.Amount,
                        RoundValue(places, total * LineCellNumber(n, c.Price) * LineDiscount(n, c.Discount)));
            if (!m_row.LineEntry(ImportKeepsRemark))
                SetLineCell(n, c.Remark,
                            fitRemark(LineCellText(n, c.Remark) + QStringLiteral("加") + r.Quantity.trimmed()));
            ++merged;
            continue;
        }
        TdxTreeListNode *n = blank ? std::exchange(blank, nullptr) : grid->add();
        keys.insert(key, n);
        SetLineCell(n, c.Seq, QString::number(grid->count()));
        SetLineCell(n, c.ResNo, r.ResNo.trimmed());
        SetLineCell(n, c.Name, r.Name.trimmed());
        SetLineCell(n, c.Spec, r.Spec.trimmed());
        SetLineCell(n, c.Unit, r.Unit.trimmed());
        materials::TResRec found;
        if (picker &&
            picker->FindResRec(r.ResNo.trimmed(), r.Name.trimmed(), r.Spec.trimmed(), r.Unit.trimmed(), found) &&
            !found.ID.isEmpty()) {
            m_man.FillLineFromResRec(n, found);
            if (materialPrice)
                p = found.Price;
            else if (priceWithheld)
                p = LineCellNumber(n, c.Price);
        } else {
            SetLineCell(n, c.ResID, QStringLiteral("-1"));
            SetLineCell(n, c.ResType, r.ResType);
            unknown = true;
        }
        SetLineCell(n, c.Brand, r.Brand);
        SetLineCell(n, c.LibNo, r.LibNo);
        SetLineCell(n, c.Remark, fitRemark(r.Remark));
        SetLineCell(n, c.Qty, q);
        SetLineCell(n, c.Price, p);
        if (c.Discount >= 0)
            SetLineCell(n, c.Discount, 1);
        SetLineCell(n, c.Amount, RoundValue(places, q * p));
        SetLineCell(n, c.Location, r.Location.trimmed());
        if (c.UseDate >= 0) {
            // a date of use that is no date is today
            const QDate used = ImportedDate(r.UseDate);
            SetLineCell(n, c.UseDate, used.isValid() ? used : QDate::currentDate());
        }
        if (c.TenderQty >= 0) {
            // 0 when not a number, or withheld
            const double tq = tenderQtyWithheld ? 0 : r.TenderQty.trimmed().toDouble();
            const double tp = tenderPriceWithheld ? 0 : r.TenderPrice.trimmed().toDouble();
            SetLineCell(n, c.TenderQty, tq);
            SetLineCell(n, c.TenderPrice, tp);
            SetLineCell(n, c.TenderAmount, RoundValue(LineColumnPlaces(grid, c.TenderAmount), tq * tp));
        }
        ++merged;
    }
    if (!notNumbers.isEmpty())
        HintBox(QStringLiteral("以下材料没有导入：\n") + notNumbers.join(QLatin1Char('\n')));
    if (unknown)
        HintBox(QStringLiteral("表格中红色行的材料，系统材料库中不存在，请补充到系统库，否则不保存此材料"));
    return merged;
}

void TDocLineEntry::ImportExcelLines()
{
    TdxTreeList *grid = m_man.DetailGrid();
    if (!grid)
        return;
    // a sheet this grid exported is mapped by the headings its export wrote
    const TDocLineColumns &c = m_man.LineColumns();
    QHash<QString, QStringList> captions;
    const std::pair<const char *, int> fields[] = {
        {"材料编号", c.ResNo},   {"材料名称", c.Name},  {"材料规格", c.Spec},    {"材料单位", c.Unit},
        {"材料类别", c.ResType}, {"材料品牌", c.Brand}, {"材料仓库号", c.LibNo}, {"材料数量", c.Qty},
        {"材料单价", c.Price},   {"备注", c.Remark}};
    for (const auto &[field, column] : fields)
        if (column >= 0 && column < grid->columnCount())
            captions[QString::fromUtf8(field)] << ExportedCaption(grid->column(column));
    ImportMaterialsFromExcel(
        [this](TDataSet *table) {
            QList<TDocImportRow> rows;
            for (table->First(); !table->Eof(); table->Next()) {
                auto v = [&](const char *name) { return table->Value(QString::fromUtf8(name)).toString(); };
                rows << TDocImportRow{v("材料编号"), v("材料名称"),   v("材料规格"), v("材料单位"), v("材料类别"),
                                      v("材料品牌"), v("材料仓库号"), v("材料数量"), v("材料单价"), v("备注")};
            }
            MergeImportedRows(rows);
        },
        captions);
}

void TDocLineEntry::ImportSheetLines(
    const QList<TDocSheetColumn> &columns,
    const std::function<TDocImportRow(const std::function<QString(const char *)> &)> &row)
{
    TdxTreeList *grid = m_man.DetailGrid();
    if (!grid || !row)
        return;
    TDataSet table;
    QHash<QString, QStringList> captions;
    for (const TDocSheetColumn &c : columns) {
        const QString heading = QString::fromUtf8(c.heading);
        table.AddField(heading, c.number ? TFieldType::Float : TFieldType::String, c.number ? 0 : c.width);
        if (c.gridColumn >= 0 && c.gridColumn < grid->columnCount())
            captions[heading] << ExportedCaption(grid->column(c.gridColumn));
    }
    toolkit::ImportMappedSheet(&table, captions);
    if (table.IsEmpty())
        return;
    QList<TDocImportRow> rows;
    const auto text = [&table](const char *heading) { return table.Value(QString::fromUtf8(heading)).toString(); };
    for (table.First(); !table.Eof(); table.Next())
        rows << row(text);
    MergeImportedRows(rows);
}

} // namespace senvara::document
