#include "document/DocModuleMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "DB/Engine/RecNo.h"
#include "basedata/materials/MaterialPicker.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/DocLineEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DocumentMan.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"
#include "toolkit/ImportExcelDlg.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <cmath>

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::toolkit;
using senvara::shell::TEditStatus;

namespace senvara::document {

namespace {
const QString kAuditStatus = QStringLiteral("AUDITSTATUS");

} // namespace

TDocModuleMan::TDocModuleMan(shell::TDocumentMan &workspace, TDocModule module)
    : shell::TWorkspaceManager(workspace), m_row(&DocModuleRow(module)),
      m_lineEntry(std::make_unique<TDocLineEntry>(*this))
{}

TDocModuleMan::~TDocModuleMan()
{
    if (m_picker) {
        m_picker->SetOnSelectMaterials(nullptr);
        m_picker->SetOnSupplierPriceSelected(nullptr);
    }
}

TIntfDbOp *TDocModuleMan::DbOp() const
{
    return Workspace().DbOp();
}

organisation::TSysUser *TDocModuleMan::CurrentUser() const
{
    return Workspace().LoggedInUser();
}

QString TDocModuleMan::UserRights() const
{
    organisation::TSysUser *user = CurrentUser();
    return user ? user->Permission : QString();
}

QString TDocModuleMan::UserName() const
{
    organisation::TSysUser *user = CurrentUser();
    return user ? user->SysUserName : QString();
}

bool TDocModuleMan::HoldsRight(const QString &code) const
{
    return organisation::IsRightHeld(UserRights(), code);
}

QString TDocModuleMan::ProjectNo() const
{
    return Project() ? Project()->ProNo : QString();
}

TIoDataTable *TDocModuleMan::HeaderTable()
{
    if (!m_headerTable)
        OpenDocumentTable();
    return m_headerTable.get();
}

TIoDataTable *TDocModuleMan::LineTable()
{
    if (!m_lineTable)
        OpenDetailTable();
    return m_lineTable.get();
}

bool TDocModuleMan::OpenDocumentTable()
{
    if (!DbOp())
        return false;
    m_headerTable = CreateHeaderTable();
    QString where;
    QVariantList params;
    if (Project() && ProjectBound()) {
        where = QStringLiteral("PRONO=?");
        params << ProjectNo();
    }
    if (m_row->kindColumn[0] && m_row->kind) {
        where += (where.isEmpty() ? QString() : QStringLiteral(" AND ")) + QString::fromLatin1(m_row->kindColumn) +
                 QStringLiteral("=?");
        params << m_row->kind;
    }
    if (where.isEmpty())
        where = QStringLiteral("1=1");
    where += QStringLiteral(" ORDER BY LASTDATE DESC, ") + m_row->DocNoColumn();
    return m_headerTable->Open(where, params);
}

bool TDocModuleMan::OpenDetailTable()
{
    if (!DbOp())
        return false;
    m_lineTable = CreateLineTable();
    // texts typed into the lines fit the line table's columns
    const TDocLineColumns &c = LineColumns();
    for (const auto &[column, field] :
         {std::pair{c.Remark, "REMARK"}, {c.Brand, "BRAND"}, {c.LibNo, "LIBNO"}, {c.BatchNo, "BATCHNO"}})
        LimitGridColumn(m_lineGrid, column, m_lineTable.get(), QString::fromLatin1(field));
    if (!Project() || !ProjectBound())
        return m_lineTable->Open(QStringLiteral("1=1 ORDER BY SEQ"));
    return m_lineTable->Open(m_row->DocNoColumn() + QStringLiteral(" IN (SELECT ") + m_row->DocNoColumn() +
                                 QStringLiteral(" FROM ") + m_row->HeaderTable() +
                                 QStringLiteral(" WHERE PRONO=?) ORDER BY SEQ"),
                             {ProjectNo()});
}

TIoTable *TDocModuleMan::GetDocumentTable()
{
    return HeaderTable();
}

TIoTable *TDocModuleMan::GetDetailTable()
{
    return LineTable();
}

// ---- numbers ---------------------------------------------------------------------------------------------------

bool TDocModuleMan::NewDocumentNumber(QString &number)
{
    TIntfDbOp *db = DbOp();
    if (!db)
        return false;
    const QString stem = (Project() && ProjectBound() ? Project()->RecNo : QString()) +
                         QString::fromLatin1(m_row->prefixBefore) + Workspace().GetNumberPrefix(m_row->prefixKind) +
                         QString::fromLatin1(m_row->prefixAfter) + GetServerDateStamp(db);
    QString candidate = stem + QStringLiteral("001");
    // pending until the save confirms it: a run that ends before leaves the number to be given again
    if (!Workspace().ReserveNumber(candidate, true))
        return false;
    number = candidate;
    return true;
}

bool TDocModuleMan::RenumberIfTaken(QString &number)
{
    TIntfDbOp *db = DbOp();
    if (!db || number.trimmed().isEmpty())
        return false;
    bool replaced = false;
    // bounded: each round reserves a new serial, and the registry ends at "999"
    for (int round = 0; round < 1000; ++round) {
        const QVariant taken = db->QueryValue(
            QStringLiteral("SELECT ") + m_row->DocNoColumn() + QStringLiteral(" FROM ") + m_row->HeaderTable() +
                QStringLiteral(" WHERE ") + m_row->DocNoColumn() + QStringLiteral("=?"),
            {number});
        // another running client's new document holds it too
        if (!taken.isValid() && !IsRecNoHeldElsewhere(*db, number))
            return replaced;
        QString fresh;
        if (!NewDocumentNumber(fresh))
            RaiseError(QStringLiteral("单据编号已用完，请明天再试！"));
        number = fresh;
        replaced = true;
    }
    RaiseError(QStringLiteral("单据编号已用完，请明天再试！"));
}

bool TDocModuleMan::ReleaseNumber(const QString &number)
{
    TIntfDbOp *db = DbOp();
    if (!db || number.trimmed().isEmpty())
        return false;
    bool ok = false;
    try {
        ok = db->ExecSQL(QStringLiteral("DELETE FROM TBRECNO WHERE RECNO=? AND NOT EXISTS (SELECT 1 FROM ") +
                             m_row->HeaderTable() + QStringLiteral(" A, ") + m_row->LineTable() +
                             QStringLiteral(" B WHERE A.") + m_row->DocNoColumn() + QStringLiteral("=? AND B.") +
                             m_row->DocNoColumn() + QStringLiteral("=?)"),
                         QVariantList{number, number, number});
    } catch (const EDatabaseError &) {
        if (db->InTransaction())
            throw;
        ok = false;
    }
    Workspace().DeleteAuditInfo(number);
    return ok;
}

bool TDocModuleMan::NewBatchNumber(QString &number)
{
    return Workspace().NewDateSerialNumber(number);
}

// ---- grids -----------------------------------------------------------------------------------------------------

void TDocModuleMan::BindDocumentGrid(TdxTreeList *grid)
{
    m_docGrid = grid;
    if (!grid)
        return;
    grid->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *oldNode, TdxTreeListNode *newNode) {
        if (!m_loading)
            GuardUi([&] { DocumentNodeChanged(oldNode, newNode); });
    };
}

void TDocModuleMan::BindDetailGrid(TdxTreeList *grid)
{
    m_lineGrid = grid;
    m_lineEntry->Bind(grid);
}

void TDocModuleMan::LineStyle(TdxTreeListNode *node, TdxCellStyle &style)
{
    // a short line is red, also while it is the current line: its selection is drawn red
    if (LineCellText(node, LineColumns().State).trimmed() != QLatin1String("1"))
        return;
    if (style.selected)
        style.highlight = FlaggedRowColor();
    else
        style.background = FlaggedRowColor();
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
    // an amount typed (or a line without quantity or price) gives the missing value, when no discount applies
    if (c.Discount < 0 && priceShown && a != 0 && (column == c.Amount || q == 0 || p == 0)) {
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
        const double d = c.Discount >= 0 ? LineCellNumber(node, c.Discount) : 1.0;
        SetLineCell(node, c.Qty, q);
        SetLineCell(node, c.Price, p);
        SetLineCell(node, c.Amount, RoundValue(ap, q * p * d));
    }
    if (column == c.Qty && SplitsTypedQuantity())
        SplitEditedQuantity(node);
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
    materials::TBatchInfoRecArray shares;
    if (!m_picker->AllocateBatches(resId, ProjectNo(), batchNo, need, shares) || shares.isEmpty()) {
        HintBox(BatchShortageText());
        return;
    }
    const int places = LineColumnPlaces(grid, c.Amount);
    const double discount =
        c.Discount >= 0 && !LineCellText(node, c.Discount).trimmed().isEmpty() ? LineCellNumber(node, c.Discount) : 1.0;
    auto write = [&](TdxTreeListNode *row, const materials::TBatchInfoRec &share, double quantity) {
        SetLineCell(row, c.BatchNo, share.BatchNo);
        SetLineCell(row, c.LibNo, share.LibNo);
        SetLineCell(row, c.Qty, quantity);
        SetLineCell(row, c.Price, share.Price);
        SetLineCell(row, c.Amount, RoundValue(places, quantity * share.Price * discount));
    };
    // A stored line keeps its posted quantity where it is and takes only its own batch's share; a new line takes
    // the first share itself. Every other share becomes a line after it, so the lines add up to the quantity.
    bool rowTaken = kept > 0;
    if (kept > 0)
        SetLineCell(node, c.Qty, kept);
    TdxTreeListNode *last = node;
    const QList<int> copied = SplitCopiedColumns();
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

// ---- the document list -------------------------------------------------------------------------------------------

TSqlFilter TDocModuleMan::ListCondition() const
{
    TSqlFilter f;
    if (ProjectBound()) {
        f.Sql = QStringLiteral(" PRONO=?");
        f.Params << ProjectNo();
    } else {
        f.Sql = QStringLiteral(" 1=1");
    }
    if (m_row->kindColumn[0] && m_row->kind) {
        f.Sql += QStringLiteral(" AND ") + QString::fromLatin1(m_row->kindColumn) + QStringLiteral("=?");
        f.Params << m_row->kind;
    }
    if (HasOwnerSuppliedColumns(*m_row)) {
        f.Sql += m_row->partyA ? QStringLiteral(" AND PARTYAMAT=1")
                               : QStringLiteral(" AND ((PARTYAMAT<>1) OR (PARTYAMAT IS NULL))");
    }
    return f;
}

void TDocModuleMan::LoadDocuments(const TSqlFilter &extra)
{
    TIoDataTable *table = HeaderTable();
    if (!table || !m_docGrid || !Project())
        return;
    TSqlFilter where = ListCondition();
    where.Append(extra);
    const TSqlFilter listed = where;
    where.Sql += QStringLiteral(" ORDER BY LASTDATE DESC, ") + m_row->DocNoColumn();
    TIoObjectArray records;
    table->GetRecords(where.Sql, records, where.Params);
    m_loading = true;
    m_docGrid->beginUpdate();
    m_docGrid->clearNodes();
    {
        BeginListRows(listed);
        const auto end = qScopeGuard([this] { EndListRows(); });
        for (TIoObject *r : records) {
            if (!r)
                continue;
            TdxTreeListNode *node = m_docGrid->add();
            FillListRow(node, r);
            node->setRecord(r);
        }
    }
    m_docGrid->endUpdate();
    m_loading = false;
    PrepareTreeList(m_docGrid, true);
}

void TDocModuleMan::SearchDocuments()
{
    TIntfDbOp *db = DbOp();
    if (!db)
        return;
    const QList<TSearchField> fields = SearchFields();
    TSqlFilter where;
    if (!EditSearchCondition(&fields, where, db->Dialect()))
        return;
    TSqlFilter extra;
    if (!where.IsEmpty()) {
        extra.Sql = QStringLiteral(" AND ") + where.Sql;
        extra.Params = where.Params;
    }
    LoadDocuments(extra);
}

void TDocModuleMan::FilterDocuments(const QString &text)
{
    TIntfDbOp *db = DbOp();
    TIoDataTable *table = HeaderTable();
    if (!db || !table)
        return;
    LoadDocuments(text.trimmed().isEmpty() ? TSqlFilter{}
                                           : BuildQuickFilter(table->RecordClass(), text.trimmed(), db->Dialect()));
}

TIoObject *TDocModuleMan::FocusedHeader() const
{
    if (!m_docGrid || !m_docGrid->focusedNode())
        return nullptr;
    return m_docGrid->focusedNode()->recordAs<TIoObject>();
}

QString TDocModuleMan::FocusedDocNo() const
{
    TIoObject *h = FocusedHeader();
    return h ? DocNoOf(h) : QString();
}

void TDocModuleMan::FocusDocumentRow(TdxTreeListNode *node)
{
    if (!m_docGrid)
        return;
    const bool loading = m_loading;
    m_loading = true;
    m_docGrid->setFocusedNode(node);
    m_loading = loading;
}

void TDocModuleMan::DocumentNodeChanged(TdxTreeListNode *oldNode, TdxTreeListNode *newNode)
{
    TIoObject *header = newNode ? newNode->recordAs<TIoObject>() : nullptr;
    if (!header)
        return;
    if (OnBeforeDocumentChange)
        OnBeforeDocumentChange(oldNode, newNode);
    if (OnExchange)
        OnExchange(1, header);
    m_focusedDocNo = DocNoOf(header);
}

bool TDocModuleMan::LocatePendingDocument()
{
    if (m_focusedDocNo.isEmpty() || !m_docGrid)
        return false;
    TdxTreeListNode *node = nullptr;
    QString text = m_focusedDocNo;
    const bool found = FindNextRowQuiet(m_docGrid, node, text);
    if (found && m_lineGrid && m_focusedLineId.size() == 16) {
        TdxTreeListNode *line = nullptr;
        QString id = m_focusedLineId;
        FindNextRowQuiet(m_lineGrid, line, id);
    }
    return found;
}

void TDocModuleMan::LocateDocument(const QString &proNo, const QString &recordId, const QString &docNo)
{
    TIoDataTable *table = HeaderTable();
    if (!table || !m_docGrid)
        return;
    if (proNo.trimmed().toUpper() != ProjectNo().trimmed().toUpper()) {
        TIoObject *header = recordId.isEmpty() ? nullptr : table->FindByID(recordId);
        if (!header) {
            TIoObjectArray records;
            if (table->GetRecords(m_row->DocNoColumn() + QStringLiteral("=?"), records, {docNo}) && records.value(0))
                header = records.first();
        }
        if (!header) {
            // a document of another project: read on its own
            m_foreignTable = CreateHeaderTable();
            TIoObjectArray records;
            if (m_foreignTable->Open(QStringLiteral("ID=? OR ") + m_row->DocNoColumn() + QStringLiteral("=?"),
                                     {recordId, docNo}))
                header = m_foreignTable->FirstRecord();
        }
        if (!header)
            return;
        m_loading = true;
        m_docGrid->clearNodes();
        TdxTreeListNode *node = m_docGrid->add();
        FillListRow(node, header);
        node->setRecord(header);
        m_loading = false;
        DocumentNodeChanged(nullptr, node);
        return;
    }
    LoadDocuments();
    for (int i = 0; i < m_docGrid->count(); ++i) {
        TdxTreeListNode *node = m_docGrid->item(i);
        TIoObject *h = node->recordAs<TIoObject>();
        if (h && DocNoOf(h).trimmed().compare(docNo.trimmed(), Qt::CaseInsensitive) == 0) {
            m_docGrid->setFocusedNode(node);
            if (FocusedHeader() == h && m_focusedDocNo != DocNoOf(h))
                DocumentNodeChanged(nullptr, node);
            return;
        }
    }
}

// ---- lines -------------------------------------------------------------------------------------------------------

void TDocModuleMan::LoadLines(const QString &docNo)
{
    m_removedLines.clear();
    if (!m_lineGrid || docNo.trimmed().isEmpty())
        return;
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
    s.Price = line->Value(QStringLiteral("PRICE")).toDouble();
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
        const double d = c.Discount >= 0 ? LineCellNumber(node, c.Discount) : 1.0;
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
    // the lines that leave a batch take the one chosen in the batch pane
    if (LeavesBatch())
        m_picker->SetOnBatchSelected([this](QObject *, const materials::TInLibPriceRec &r) {
            GuardUi([&] { ApplyPickedBatch(r.ResID, r.Price, r.BatchNo, r.LibNo); });
        });
    else
        m_picker->SetOnBatchSelected(nullptr);
    m_picker->SetOnSalePriceSelected(nullptr);
    m_picker->SetProject(Project());
    m_picker->SetPartyAMode(m_row->partyA);
    m_picker->SetReceiptKind(materials::TReceiptKind(m_row->pickerKind));
    return qobject_cast<QWidget *>(object);
}

void TDocModuleMan::ApplyPickedBatch(const QString &resId, double price, const QString &batchNo, const QString &libNo)
{
    TdxTreeListNode *node = m_lineGrid ? m_lineGrid->focusedNode() : nullptr;
    if (!Editing() || !node)
        return;
    const TDocLineColumns &c = LineColumns();
    if (LineCellText(node, c.ResID).trimmed().compare(resId.trimmed(), Qt::CaseInsensitive) != 0) {
        HintBox(QStringLiteral("材料对应错误！"));
        return;
    }
    SetLineCell(node, c.BatchNo, batchNo);
    SetLineCell(node, c.LibNo, libNo);
    SetLinePrice(node, price);
}

void TDocModuleMan::ApplySupplierPrice(const materials::TSupplierRec &quote)
{
    TdxTreeListNode *node = m_lineGrid ? m_lineGrid->focusedNode() : nullptr;
    if (Editing() && node)
        SetLinePrice(node, quote.Price);
}

void TDocModuleMan::SetLinePrice(TdxTreeListNode *node, double price)
{
    const TDocLineColumns &c = LineColumns();
    SetLineCell(node, c.Price, price);
    const double discount =
        c.Discount >= 0 && !LineCellText(node, c.Discount).trimmed().isEmpty() ? LineCellNumber(node, c.Discount) : 1.0;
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

void TDocModuleMan::FillPickedRow(TdxTreeListNode *node, const materials::TResRec &m)
{
    const TDocLineColumns &c = LineColumns();
    // a line that leaves a batch takes the batch, depot and price of the pane row the material was picked on
    const bool leaves = LeavesBatch();
    const double price = leaves && m.PanePrice != 0 ? m.PanePrice : m.Price;
    SetLineCell(node, c.LibNo, leaves && !m.LibNo.trimmed().isEmpty() ? m.LibNo.trimmed() : m_defaultDepot);
    if (leaves)
        SetLineCell(node, c.BatchNo, m.BatchNo.trimmed());
    SetLineCell(node, c.Qty, m.Quantity);
    SetLineCell(node, c.Price, price);
    SetLineCell(node, c.Brand, m.Brand);
    if (c.Discount >= 0)
        SetLineCell(node, c.Discount, 1);
    SetLineCell(node, c.Amount, RoundValue(LineColumnPlaces(m_lineGrid, c.Amount), m.Quantity * price));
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
    if (rec.ResNo.isEmpty() || !Workspace().SupplementMaterials(this, rec) || rec.ID.isEmpty())
        return false;
    FillLineFromResRec(node, rec);
    return true;
}

void TDocModuleMan::AddPickedMaterials(const QList<materials::TResRec> &list)
{
    m_lineEntry->AddPickedMaterials(list);
}

int TDocModuleMan::MergeImportedRows(const QList<TDocImportRow> &rows)
{
    return m_lineEntry->MergeImportedRows(rows);
}

void TDocModuleMan::ImportExcelLines()
{
    m_lineEntry->ImportExcelLines();
}

// ---- log and prints ----------------------------------------------------------------------------------------------

void TDocModuleMan::WriteLog(const QString &content, const QString &docNo)
{
    if (content.isEmpty())
        return;
    Workspace().WriteLog(docNo.isEmpty() ? FocusedDocNo() : docNo, m_row->LogType(), content);
}

QString TDocModuleMan::PrintVariables(const QList<QPair<QString, QString>> &pairs)
{
    QStringList parts;
    // "\" separates the pairs: one inside a value (a remark "见图纸\A3") is printed as its full-width form
    // rather than cutting the value there
    for (const auto &p : pairs)
        parts << p.first + QLatin1Char('=') + QString(p.second).replace(QLatin1Char('\\'), QChar(0xFF3C));
    return parts.join(QLatin1Char('\\'));
}

bool TDocModuleMan::PrintReport(int code, const QString &variables)
{
    return Workspace().PrintReport(code, variables, false, m_lineGrid);
}

} // namespace senvara::document
