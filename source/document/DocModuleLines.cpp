// The lines of the core and the docked picker: the line grid's rules the manager keeps (amounts, the spread of a
// typed quantity over batches, the colours of short lines), reading, adding, removing and collecting lines, and
// what the picker hands to the focused line (materials, batches, supplier quotes). What the clerk does in the
// grid is the line entry's (DocLineEntry.h), which calls in here.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/materials/MaterialPicker.h"
#include "basedata/materials/ResourceTable.h"
#include "document/DocLineEntry.h"
#include "document/DocModuleMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DocumentMan.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"

#include <QDate>
#include <limits>

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::toolkit;

namespace senvara::document {

// ---- the line grid's rules ---------------------------------------------------------------------------------------

void TDocModuleMan::BindDetailGrid(TdxTreeList *grid)
{
    m_lineGrid = grid;
    m_lineEntry->Bind(grid);
}

void TDocModuleMan::LineStyle(TdxTreeListNode *node, TdxCellStyle &style)
{
    // a short line is red
    if (LineCellText(node, LineColumns().State).trimmed() == QLatin1String("1"))
        PaintLineRed(style);
}

void TDocModuleMan::LineEdited(TdxTreeListNode *node, int column)
{
    const TDocLineColumns &c = LineColumns();
    TdxTreeList *g = m_lineGrid;
    const int qp = LineColumnPlaces(g, c.Qty), pp = LineColumnPlaces(g, c.Price), ap = LineColumnPlaces(g, c.Amount);
    double q = RoundValue(qp, LineCellNumber(node, c.Qty));
    double p = RoundValue(pp, LineCellNumber(node, c.Price));
    const double a = RoundValue(ap, LineCellNumber(node, c.Amount));
    const bool priceShown = c.Price >= 0 && c.Price < g->columnCount() && g->column(c.Price)->isVisible();
    // On a module that takes a typed amount, the amount typed (or kept on a line without quantity or price) gives
    // the missing value, when no discount applies. Elsewhere a 0 typed into 数量 or 单价 stays 0.
    if (m_row->LineEntry(AmountTyped) && c.Discount < 0 && priceShown && a != 0 &&
        (column == c.Amount || q == 0 || p == 0)) {
        if (q != 0) {
            p = RoundValue(pp, a / q);
            SetLineCell(node, c.Price, p);
        } else if (p != 0) {
            q = RoundValue(qp, a / p);
            SetLineCell(node, c.Qty, q);
        }
        if (column == c.Amount)
            return;
    }
    if (column == c.Qty || column == c.Price || (c.Discount >= 0 && column == c.Discount)) {
        const double d = LineDiscount(node, c.Discount);
        SetLineCell(node, c.Qty, q);
        SetLineCell(node, c.Price, p);
        SetLineCell(node, c.Amount, RoundValue(ap, q * p * d));
    }
    if (column == c.Qty && SplitsTypedQuantity())
        SplitEditedQuantity(node);
}

QList<int> TDocModuleMan::FooterColumns() const
{
    QList<int> columns{LineColumns().Amount};
    if (m_row->LineEntry(QuantityFooter))
        columns << LineColumns().Qty;
    return columns;
}

QList<int> TDocModuleMan::EnterWalk() const
{
    const TDocLineColumns &c = LineColumns();
    if (Module().LineEntry(EnterLooksUpOnly))
        return {};
    if (Module().LineEntry(EnterEndsAtQuantity))
        return {c.ResNo, c.Qty};
    return {c.ResNo, c.Qty, c.Price};
}

bool TDocModuleMan::LeavesBatch() const
{
    return m_row->direction == shell::TStockDirection::Subtract && LineColumns().BatchNo >= 0;
}

QString TDocModuleMan::BatchShortageText() const
{
    return QStringLiteral("此批次材料库存数量不足！");
}

QList<int> TDocModuleMan::SplitCopiedColumns() const
{
    const TDocLineColumns &c = LineColumns();
    QList<int> columns{c.ResID, c.ResNo, c.Name, c.Spec, c.Unit, c.ResType, c.Brand};
    if (c.Discount >= 0)
        columns << c.Discount;
    return columns;
}

QList<int> TDocModuleMan::LineOwnColumns() const
{
    const TDocLineColumns &c = LineColumns();
    QList<int> columns;
    for (int column : {c.Brand, c.Discount, c.Remark, c.Location, c.UseDate})
        if (column >= 0)
            columns << column;
    if (c.BatchPrice >= 0 && c.Price >= 0)
        columns << c.Price;
    return columns;
}

void TDocModuleMan::SplitEditedQuantity(TdxTreeListNode *node)
{
    TdxTreeList *grid = m_lineGrid;
    TIntfDbOp *db = DbOp();
    if (!m_picker || !grid || !node || !db)
        return;
    const TDocLineColumns &c = LineColumns();
    const QString resId = LineCellText(node, c.ResID).trimmed();
    const QString libNo = LineCellText(node, c.LibNo).trimmed();
    const QString batchNo = LineCellText(node, c.BatchNo).trimmed();
    const double qty = LineCellNumber(node, c.Qty);
    double kept = 0;
    const QString lineId = c.LineID >= 0 ? LineCellText(node, c.LineID).trimmed() : QString();
    if (EditStatus() == shell::esAlter && !lineId.isEmpty())
        for (const TDocLineState &s : StoredLines(FocusedDocNo()))
            if (s.LineID == lineId && s.LibNo == libNo && s.BatchNo == batchNo)
                kept = s.Quantity;
    const double need = qty - kept;
    if (resId.isEmpty() || RoundValue(5, need) <= 0)
        return;
    // A batch stands on one line of the document: a batch another line of the material already takes is not offered,
    // also where this line names it (the batch a pick put on it) (what it holds beyond that line's quantity is the
    // save's to give, to that line when the two are one)
    materials::TBatchInfoRecArray taken;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *other = grid->item(i);
        const QString otherBatch = LineCellText(other, c.BatchNo).trimmed();
        if (other != node && !otherBatch.isEmpty() && LineCellText(other, c.ResID).trimmed() == resId)
            taken.append({resId, otherBatch, LineCellText(other, c.LibNo).trimmed(),
                          std::numeric_limits<double>::infinity(), 0});
    }
    materials::TBatchInfoRecArray shares;
    if (!m_picker->AllocateBatches(resId, ProjectNo(), batchNo, need, taken, shares) || shares.isEmpty()) {
        HintBox(BatchShortageText());
        return;
    }
    const int places = LineColumnPlaces(grid, c.Amount);
    const double discount = LineDiscount(node, c.Discount);
    // where the batch's price has a column of its own, the line's price is what it is sold for and stays
    const bool ownBatchPrice = c.BatchPrice >= 0;
    const double linePrice = LineCellNumber(node, c.Price);
    auto write = [&](TdxTreeListNode *row, const materials::TBatchInfoRec &share, double quantity) {
        const double price = ownBatchPrice ? linePrice : share.Price;
        SetLineCell(row, c.BatchNo, share.BatchNo);
        SetLineCell(row, c.LibNo, share.LibNo);
        SetLineCell(row, c.Qty, quantity);
        SetLineCell(row, ownBatchPrice ? c.BatchPrice : c.Price, share.Price);
        SetLineCell(row, c.Price, price);
        SetLineCell(row, c.Amount, RoundValue(places, quantity * price * discount));
        if (ownBatchPrice)
            BatchPriceTaken(row, true);
    };
    // A stored line keeps its posted quantity where it is and takes only its own batch's share; a new line takes
    // the first share itself. Every other share becomes a line after it (the line's own fields copied: the lines
    // are one but for their batches), so the lines add up to the quantity.
    bool rowTaken = kept > 0;
    if (kept > 0)
        SetLineCell(node, c.Qty, kept);
    TdxTreeListNode *last = node;
    QList<int> copied = SplitCopiedColumns();
    for (int column : LineOwnColumns())
        if (!copied.contains(column))
            copied << column;
    for (const materials::TBatchInfoRec &share : shares) {
        if (kept > 0 && share.BatchNo == batchNo && share.LibNo == libNo) {
            write(node, share, kept + share.Quantity);
        } else if (!rowTaken) {
            write(node, share, share.Quantity);
            rowTaken = true;
        } else {
            TdxTreeListNode *row = last->nextSibling() ? grid->insertBefore(last->nextSibling()) : grid->add();
            for (int col : copied)
                if (col >= 0)
                    SetLineCell(row, col, node->value(col));
            write(row, share, share.Quantity);
            last = row;
        }
    }
    NumberRows(c.Seq, grid);
}

// ---- lines -------------------------------------------------------------------------------------------------------

void TDocModuleMan::LoadLines(const QString &docNo)
{
    m_removedLines.clear();
    if (!m_lineGrid)
        return;
    if (docNo.trimmed().isEmpty()) {
        // no document: the browser's panes keep nothing of one shown before (or of another project)
        if (m_lineGrid->count() == 0)
            m_lineEntry->ShowFocusedLinePanes();
        return;
    }
    TIoDataTable *table = LineTable();
    if (!table)
        return;
    TIoObjectArray records;
    table->GetRecords(m_row->DocNoColumn() + QStringLiteral("=? ORDER BY SEQ"), records, {docNo});
    if (records.isEmpty() || !records.value(0)) {
        // a document of another project (shown alone): its lines on their own
        m_foreignLines = CreateLineTable();
        records.clear();
        if (m_foreignLines->Open(m_row->DocNoColumn() + QStringLiteral("=? ORDER BY SEQ"), {docNo}))
            for (TIoObject *r = m_foreignLines->FirstRecord(true); r; r = m_foreignLines->NextRecord(true))
                records << r;
    }
    m_lineGrid->beginUpdate();
    m_lineGrid->clearNodes();
    int n = 0;
    for (TIoObject *r : records) {
        if (!r)
            continue;
        TdxTreeListNode *node = m_lineGrid->add();
        SetLineCell(node, LineColumns().Seq, QString::number(++n));
        FillLineRow(node, r);
        SetLineCell(node, LineColumns().LineID, r->ID);
        node->setRecord(r);
    }
    m_lineGrid->endUpdate();
    RecalcAmounts();
    PrepareTreeList(m_lineGrid, true);
    m_lineEntry->ShowFocusedLinePanes();
    if (OnLinesLoaded)
        OnLinesLoaded();
}

TDocLineState TDocModuleMan::LineState(const TIoObject *line) const
{
    TDocLineState s;
    s.LineID = line->ID;
    s.ResID = line->Value(QStringLiteral("RESID")).toString();
    s.LibNo = line->Value(QStringLiteral("LIBNO")).toString();
    s.BatchNo = line->Value(QStringLiteral("BATCHNO")).toString();
    s.Quantity = line->Value(QStringLiteral("QUANTITY")).toDouble();
    if (!m_row->AddedQuantityColumn().isEmpty())
        s.Quantity += line->Value(m_row->AddedQuantityColumn()).toDouble();
    s.Price = line->Value(m_row->ValueColumn()).toDouble();
    return s;
}

TdxTreeListNode *TDocModuleMan::AddLine()
{
    if (!m_lineGrid)
        return nullptr;
    const TDocLineColumns &c = LineColumns();
    TdxTreeListNode *node = m_lineGrid->add();
    SetLineCell(node, c.Seq, QString::number(m_lineGrid->count()));
    SetLineCell(node, c.LibNo, m_defaultDepot);
    SetLineCell(node, c.UseDate, QDate::currentDate());
    if (c.Discount >= 0)
        SetLineCell(node, c.Discount, 1);
    m_lineGrid->setFocusedNode(node);
    m_lineGrid->setFocusedColumn(c.ResNo);
    return node;
}

void TDocModuleMan::DeleteLines()
{
    if (!m_lineGrid)
        return;
    QList<TdxTreeListNode *> rows = m_lineGrid->selectedNodes();
    if (rows.isEmpty() && m_lineGrid->focusedNode())
        rows << m_lineGrid->focusedNode();
    RemoveLineRows(rows);
}

void TDocModuleMan::RemoveLineRows(const QList<TdxTreeListNode *> &rows)
{
    if (!m_lineGrid || rows.isEmpty())
        return;
    // an edit open on a row that goes is dropped with it
    if (rows.contains(m_lineGrid->focusedNode()) && m_lineGrid->view())
        m_lineGrid->view()->cancelEditor();
    TdxTreeListNode *next = nullptr;
    if (rows.size() == 1)
        next = rows.first()->nextSibling() ? rows.first()->nextSibling() : rows.first()->prevSibling();
    for (TdxTreeListNode *row : rows) {
        const QString id = LineCellText(row, LineColumns().LineID).trimmed();
        if (!id.isEmpty() && row->record() && !m_removedLines.contains(id))
            m_removedLines << id;
    }
    m_lineGrid->deleteNodes(rows);
    if (next) {
        m_lineGrid->setFocusedNode(next);
        next->setSelected(true);
    }
    NumberRows(LineColumns().Seq, m_lineGrid);
}

QList<TIoObject *> TDocModuleMan::CollectLines(const QString &docNo)
{
    QList<TIoObject *> lines;
    TIoDataTable *table = LineTable();
    if (!m_lineGrid || !table)
        return lines;
    const TDocLineColumns &c = LineColumns();
    for (int i = 0; i < m_lineGrid->count(); ++i) {
        TdxTreeListNode *node = m_lineGrid->item(i);
        if (LineCellText(node, c.ResID).trimmed().isEmpty())
            continue;
        const QString id = LineCellText(node, c.LineID).trimmed();
        TIoObject *line = id.isEmpty() ? nullptr : table->FindByID(id);
        if (!line && !id.isEmpty())
            line = qobject_cast<TIoObject *>(node->record());
        if (!line) {
            line = table->NewRecord();
            SetLineCell(node, c.LineID, line->ID);
        }
        node->setRecord(line);
        WriteLineRecord(node, line);
        line->SetValue(m_row->DocNoColumn(), docNo);
        // stored as the checks and the batch split saw it
        const QVariant quantity = line->Value(QStringLiteral("QUANTITY"));
        if (quantity.isValid())
            line->SetValue(QStringLiteral("QUANTITY"), RoundQuantity(quantity.toDouble(), QuantityPlaces()));
        lines << line;
    }
    return lines;
}

int TDocModuleMan::QuantityPlaces() const
{
    return LineColumnPlaces(m_lineGrid, LineColumns().Qty, 3);
}

void TDocModuleMan::RecalcAmounts()
{
    if (!m_lineGrid)
        return;
    const TDocLineColumns &c = LineColumns();
    const int places = LineColumnPlaces(m_lineGrid, c.Amount);
    for (int i = 0; i < m_lineGrid->count(); ++i) {
        TdxTreeListNode *node = m_lineGrid->item(i);
        const double d = LineDiscount(node, c.Discount);
        SetLineCell(node, c.Amount,
                    RoundValue(places, LineCellNumber(node, c.Qty) * LineCellNumber(node, c.Price) * d));
    }
}

// ---- material entry ----------------------------------------------------------------------------------------------

QWidget *TDocModuleMan::CreateResPicker()
{
    QObject *object = shell::ServiceObject<QObject>(Workspace().GetBasicService(shell::TBasicService::ResPicker));
    m_picker = materials::AsMaterialPicker(object);
    if (!m_picker)
        return nullptr;
    m_picker->SetOnSelectMaterials([this](QObject *, const materials::TResRecArray &list) {
        AddPickedMaterials(QList<materials::TResRec>(list.begin(), list.end()));
    });
    m_picker->SetOnSupplierPriceSelected(
        [this](QObject *, const materials::TSupplierRec &quote) { ApplySupplierPrice(quote); });
    m_picker->SetOnInLibPriceSelected(nullptr);
    m_picker->SetOnOutLibPriceSelected(nullptr);
    // the lines that leave a batch take the one chosen in the batch pane (its depot and price where the row says so)
    if (LeavesBatch() || m_row->LineEntry(PaneBatchGivesDepot))
        m_picker->SetOnBatchSelected([this](QObject *, const materials::TInLibPriceRec &r) {
            GuardUi([&] {
                if (ApplyPickedBatch(r.ResID, materials::PickedPrice(r), r.BatchNo, r.LibNo))
                    PaneBatchTaken(m_lineGrid->focusedNode(), r);
            });
        });
    else
        m_picker->SetOnBatchSelected(nullptr);
    m_picker->SetOnSalePriceSelected(nullptr);
    m_picker->SetProject(Project());
    m_picker->SetPartyAMode(m_row->partyA);
    m_picker->SetReceiptKind(materials::TReceiptKind(m_row->pickerKind));
    return qobject_cast<QWidget *>(object);
}

bool TDocModuleMan::ApplyPickedBatch(const QString &resId, std::optional<double> price, const QString &batchNo,
                                     const QString &libNo)
{
    TdxTreeListNode *node = m_lineGrid ? m_lineGrid->focusedNode() : nullptr;
    if (!Editing() || !node)
        return false;
    const TDocLineColumns &c = LineColumns();
    if (LineCellText(node, c.ResID).trimmed().compare(resId.trimmed(), Qt::CaseInsensitive) != 0) {
        HintBox(QStringLiteral("材料对应错误！"));
        return false;
    }
    if (TakesPaneBatch())
        SetLineCell(node, c.BatchNo, batchNo);
    SetLineCell(node, c.LibNo, libNo);
    if (price && PaneBatchGivesPrice())
        SetLinePrice(node, *price);
    return true;
}

void TDocModuleMan::ApplySupplierPrice(const materials::TSupplierRec &quote)
{
    TdxTreeListNode *node = m_lineGrid ? m_lineGrid->focusedNode() : nullptr;
    if (Editing() && node && !quote.PriceWithheld)
        SetLinePrice(node, quote.Price);
}

void TDocModuleMan::SetLinePrice(TdxTreeListNode *node, double price)
{
    const TDocLineColumns &c = LineColumns();
    SetLineCell(node, c.Price, price);
    const double discount = LineDiscount(node, c.Discount);
    SetLineCell(node, c.Amount,
                RoundValue(LineColumnPlaces(m_lineGrid, c.Amount), LineCellNumber(node, c.Qty) * price * discount));
}

void TDocModuleMan::DockResPicker(QWidget *picker)
{
    if (picker && OnPickerDocked)
        OnPickerDocked(picker);
}

void TDocModuleMan::FillLineFromResRec(TdxTreeListNode *node, const materials::TResRec &m)
{
    const TDocLineColumns &c = LineColumns();
    SetLineCell(node, c.ResID, m.ID);
    SetLineCell(node, c.ResNo, m.ResNo);
    SetLineCell(node, c.Name, m.Name);
    SetLineCell(node, c.Spec, m.Spec);
    SetLineCell(node, c.Unit, m.Unt);
    SetLineCell(node, c.ResType, m.ResType);
}

void TDocModuleMan::FillLineMaterial(TdxTreeListNode *node, const QString &resId)
{
    const TDocLineColumns &c = LineColumns();
    SetLineCell(node, c.ResID, resId);
    if (const materials::TResource *r = Workspace().FindMaterial(resId)) {
        SetLineCell(node, c.ResNo, r->ResNo);
        SetLineCell(node, c.Name, r->Name);
        SetLineCell(node, c.Spec, r->Spec);
        SetLineCell(node, c.Unit, r->Unt);
        SetLineCell(node, c.ResType, r->ResType);
    }
}

void TDocModuleMan::FillPickedRow(TdxTreeListNode *node, const materials::TResRec &m)
{
    const TDocLineColumns &c = LineColumns();
    // a line that takes a batch takes the batch, depot and price of the pane row the material was picked on
    const bool pane = TakesPaneBatch();
    const double price = pane && m.PanePrice != 0 ? m.PanePrice : m.Price;
    SetLineCell(node, c.LibNo, pane && !m.LibNo.trimmed().isEmpty() ? m.LibNo.trimmed() : m_defaultDepot);
    if (pane)
        SetLineCell(node, c.BatchNo, m.BatchNo.trimmed());
    SetLineCell(node, c.Qty, m.Quantity);
    SetLineCell(node, c.Price, price);
    // brand and remark typed on the line stay unless the module takes the record's
    if (m_row->LineEntry(PickGivesBrand))
        SetLineCell(node, c.Brand, m.Brand);
    if (c.Discount >= 0)
        SetLineCell(node, c.Discount, 1);
    SetLineCell(node, c.Amount, RoundValue(LineColumnPlaces(m_lineGrid, c.Amount), m.Quantity * price));
    if (m_row->LineEntry(PickGivesRemark))
        SetLineCell(node, c.Remark, m.Remark);
}

bool TDocModuleMan::LookupMaterialByCode(TdxTreeListNode *node)
{
    if (!node)
        return false;
    const TDocLineColumns &c = LineColumns();
    materials::TResRec rec;
    rec.ID = LineCellText(node, c.ResID).trimmed();
    rec.ResNo = LineCellText(node, c.ResNo).trimmed();
    rec.Name = LineCellText(node, c.Name).trimmed();
    rec.Spec = LineCellText(node, c.Spec).trimmed();
    rec.Unt = LineCellText(node, c.Unit).trimmed();
    rec.ResType = LineCellText(node, c.ResType).trimmed();
    if (rec.ResNo.isEmpty())
        return false;
    // Only a holder of 新增材料 (406) is offered to add a number the library does not know; for anyone else the
    // number is looked up and the line stays unknown (drawn red, refused by the save) when it is not there.
    const bool found = HoldsRight(QStringLiteral("406"))
                           ? Workspace().SupplementMaterials(this, rec)
                           : m_picker && m_picker->FindResRecByNo(QString(rec.ResNo), rec); // rec is cleared first
    if (!found || rec.ID.isEmpty() || rec.Name.isEmpty())
        return false;
    FillLineFromResRec(node, rec);
    if (m_row->LineEntry(LookupGivesPrice))
        SetLinePrice(node, rec.Price);
    return true;
}

void TDocModuleMan::AddPickedMaterials(const QList<materials::TResRec> &list)
{
    if (list.isEmpty() || !Editing())
        return;
    m_lineEntry->AddPickedMaterials(list);
    PickedMaterialsAdded(list);
}

int TDocModuleMan::MergeImportedRows(const QList<TDocImportRow> &rows)
{
    return m_lineEntry->MergeImportedRows(rows);
}

void TDocModuleMan::ImportExcelLines()
{
    m_lineEntry->ImportExcelLines();
}

void TDocModuleMan::ImportSheetLines(const QList<TDocSheetColumn> &columns,
                                     const std::function<TDocImportRow(const TSheetText &)> &row)
{
    m_lineEntry->ImportSheetLines(columns, row);
}

} // namespace senvara::document
