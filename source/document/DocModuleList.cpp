// The document list of the core: the module's condition, listing, the search dialog and the quick filter, the
// focused document and finding a document again (DocModuleMan.h).
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/DocModuleMan.h"
#include "document/FigureRights.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"
#include "toolkit/GridStream.h"

#include <QScopeGuard>

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::toolkit;

namespace senvara::document {

// ---- the document list -------------------------------------------------------------------------------------------

void TDocModuleMan::BindDocumentGrid(TdxTreeList *grid)
{
    // A null grid is accepted and unbinds the list: the methods below that need the grid test the
    // pointer and return early.
    m_docGrid = grid;
    if (!grid)
        return;
    // m_loading mutes this handler while rows are being replaced or focus is moved quietly, so no
    // half-built row is shown as a document.
    grid->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *oldNode, TdxTreeListNode *newNode) {
        if (!m_loading)
            GuardUi([&] { DocumentNodeChanged(oldNode, newNode); });
    };
}

// Gives the condition without the word WHERE but with a leading space, since ListMark appends it
// straight after WHERE. Each value is bound in the order its placeholder is written: bound to a
// project with kind 3, the text is " PRONO=? AND <kindColumn>=?" and the parameters are the
// project number, then 3.
TSqlFilter TDocModuleMan::ListCondition() const
{
    TSqlFilter f;
    if (ProjectBound()) {
        f.Sql = QStringLiteral(" PRONO=?");
        f.Params << ProjectNo();
    } else {
        // An always-true term, so the parts added after it can start with AND even when no project
        // restricts the list.
        f.Sql = QStringLiteral(" 1=1");
    }
    if (m_row->kindColumn[0] && m_row->kind) {
        f.Sql += QStringLiteral(" AND ") + QString::fromLatin1(m_row->kindColumn) + QStringLiteral("=?");
        f.Params << m_row->kind;
    }
    if (HasOwnerSuppliedColumns(*m_row)) {
        // In SQL, NULL<>1 is not true, so rows with no PARTYAMAT would drop out of the list
        // without the IS NULL test.
        f.Sql += m_row->partyA ? QStringLiteral(" AND PARTYAMAT=1")
                               : QStringLiteral(" AND ((PARTYAMAT<>1) OR (PARTYAMAT IS NULL))");
    }
    return f;
}

// Remembers the extra condition, so that ReloadDocuments can repeat the same listing.
void TDocModuleMan::LoadDocuments(const TSqlFilter &extra)
{
    TIoDataTable *table = HeaderTable();
    if (!table || !m_docGrid || !Project())
        return;
    // marked before the read: a change committed meanwhile moves the mark again
    m_listExtra = extra;
    m_listMark = ListMark();
    TSqlFilter where = ListCondition();
    where.Append(extra);
    // Copied before the sort order is added, so BeginListRows gets the bare condition, which can
    // be put into a query of its own.
    const TSqlFilter listed = where;
    where.Sql += m_row->ListOrder();
    TIoObjectArray records;
    table->GetRecords(where.Sql, records, where.Params);
    m_loading = true;
    m_docGrid->beginUpdate();
    // the list only shows what was read: its rows kept in the grid's store, no node per row
    m_docGrid->beginRows();
    {
        BeginListRows(listed);
        // Runs EndListRows on leaving the block, also when filling a row throws. The row writer is
        // declared later and so is destroyed before EndListRows runs.
        const auto end = qScopeGuard([this] { EndListRows(); });
        toolkit::TStoreRowWriter rows(*m_docGrid);
        for (TIoObject *r : records) {
            if (!r)
                continue;
            rows.Append([this, r](TdxTreeListNode *node) {
                FillListRow(node, r);
                node->setRecord(r);
            });
        }
    }
    m_docGrid->rowsAppended();
    m_docGrid->endUpdate();
    m_loading = false;
    PrepareTreeList(m_docGrid, true);
}

// Sums up the stored list in one text: row count, latest LASTDATE and the sum of the audit states.
// With 12 rows and a sum of 7 it reads "12|<stamp>|7"; a deletion gives 11 even if the latest date
// stays, and one state going from 0 to 1 gives 8. The search condition is left out, so a change to
// a document the filter hides moves the mark too.
QString TDocModuleMan::ListMark()
{
    TIntfDbOp *db = DbOp();
    if (!db || !Project())
        return {};
    const TSqlFilter where = ListCondition();
    // The constant keeps a third result column for modules without AUDITSTATUS, so the read of
    // Value(2) below fits both cases.
    const QString states = HasAuditStatus() ? QStringLiteral("SUM(COALESCE(AUDITSTATUS,0))") : QStringLiteral("0");
    auto ds = db->OpenQuery(QStringLiteral("SELECT COUNT(*), MAX(LASTDATE), ") + states + QStringLiteral(" FROM ") +
                                m_row->HeaderTable() + QStringLiteral(" WHERE") + where.Sql,
                            where.Params);
    if (!ds || ds->Eof())
        return {};
    return ds->Value(0).toString() + QLatin1Char('|') + ChangeStampText(ds->Value(1)) + QLatin1Char('|') +
           ds->Value(2).toString();
}

// The two empty marks are treated differently: with no mark from the last listing the list counts
// as moved, but when the new mark can't be read it counts as unmoved, so a failed query does not
// call for a reload.
bool TDocModuleMan::ListMoved()
{
    if (m_listMark.isEmpty())
        return true;
    const QString now = ListMark();
    return !now.isEmpty() && now != m_listMark;
}

bool TDocModuleMan::ReloadDocuments()
{
    if (!m_docGrid)
        return false;
    // Taken as a copy, because focusing a row can run DocumentNodeChanged, which overwrites
    // m_focusedDocNo.
    const QString docNo = m_focusedDocNo;
    // the tables read again: a document another client changed comes as it is stored now
    OpenDocumentTable();
    OpenDetailTable();
    LoadDocuments(m_listExtra);
    for (int i = 0; i < m_docGrid->count(); ++i)
        if (const auto *h = m_docGrid->item(i)->recordAs<TIoObject>(); h && DocNoOf(h) == docNo) {
            m_docGrid->clearSelection();
            m_docGrid->item(i)->setSelected(true);
            m_docGrid->setFocusedNode(m_docGrid->item(i));
            return true;
        }
    return false;
}

void TDocModuleMan::SearchDocuments()
{
    TIntfDbOp *db = DbOp();
    if (!db)
        return;
    const QList<TSearchField> fields = OfferedSearchFields();
    TSqlFilter where;
    // A cancelled dialog leaves the present list and its remembered condition as they are; an
    // accepted but empty condition lists the module's documents unfiltered.
    if (!EditSearchCondition(&fields, where, db->Dialect()))
        return;
    TSqlFilter extra;
    if (!where.IsEmpty()) {
        extra.Sql = QStringLiteral(" AND ") + where.Sql;
        extra.Params = where.Params;
    }
    LoadDocuments(extra);
}

QList<TSearchField> TDocModuleMan::OfferedSearchFields() const
{
    // a header figure (已付金额, 欠款金额) is made of the lines' amounts: while the kind's price or amount is withheld
    // it is not offered, as a search by it (大于 / 小于) would tell the figure the form withholds
    const QString rights = UserRights();
    const bool withheld = FigureWithheld(rights, TFigure::Price, {Module().module}) ||
                          FigureWithheld(rights, TFigure::Amount, {Module().module});
    QList<TSearchField> fields = SearchFields();
    if (withheld)
        fields.removeIf(
            [](const TSearchField &f) { return !f.IsText && organisation::ColumnHiddenFromHolder(f.Caption); });
    return fields;
}

void TDocModuleMan::FilterDocuments(const QString &text)
{
    TIntfDbOp *db = DbOp();
    TIoDataTable *table = HeaderTable();
    if (!db || !table)
        return;
    // The quick filter takes the place of an earlier search instead of narrowing it, and blank
    // text lifts both.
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

// Moves the focus without showing the document: DocumentNodeChanged is muted, so m_focusedDocNo
// stays. The earlier flag is put back rather than cleared, so a call made during a load does not
// end the muting early.
void TDocModuleMan::FocusDocumentRow(TdxTreeListNode *node)
{
    if (!m_docGrid)
        return;
    const bool loading = m_loading;
    m_loading = true;
    m_docGrid->setFocusedNode(node);
    m_loading = loading;
}

// The order matters to the callbacks: OnBeforeDocumentChange and OnExchange run while
// m_focusedDocNo still names the previous document, OnDocumentShown once it names the new one. A
// row without a record changes nothing.
void TDocModuleMan::DocumentNodeChanged(TdxTreeListNode *oldNode, TdxTreeListNode *newNode)
{
    TIoObject *header = newNode ? newNode->recordAs<TIoObject>() : nullptr;
    if (!header)
        return;
    if (OnBeforeDocumentChange)
        OnBeforeDocumentChange(oldNode, newNode);
    // what the list read may be older than what is stored: the copy shown is the one a save, an approval or a
    // deletion is held against
    if (RereadHeader(header))
        FillListRow(newNode, header);
    if (OnExchange)
        OnExchange(1, header);
    m_focusedDocNo = DocNoOf(header);
    if (OnDocumentShown)
        OnDocumentShown();
}

bool TDocModuleMan::LocatePendingDocument()
{
    if (m_focusedDocNo.isEmpty() || !m_docGrid)
        return false;
    TdxTreeListNode *node = nullptr;
    QString text = m_focusedDocNo;
    const bool found = FindNextRowQuiet(m_docGrid, node, text);
    // The line is looked for only when the document was found and the remembered id has 16
    // characters; whether the line turns up does not affect the result.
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
        // Tries the cheapest source first: the open table by id, then by document number, then a
        // separate read. If none has it, the list stays untouched.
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
        // The document becomes the only row of the list. The handler is muted while the row is
        // built, so DocumentNodeChanged is called by hand afterwards, with no old row because the
        // previous ones are gone.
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
        // Spaces at the ends and letter case are ignored, so " ab-12" finds "AB-12";
        // ReloadDocuments, in contrast, compares exactly.
        if (h && DocNoOf(h).trimmed().compare(docNo.trimmed(), Qt::CaseInsensitive) == 0) {
            m_docGrid->setFocusedNode(node);
            // Setting the focus may not raise a change, for instance when the row already had it.
            // The document is then shown from here, but only if the focus really arrived and
            // m_focusedDocNo shows that the handler has not done it already.
            if (FocusedHeader() == h && m_focusedDocNo != DocNoOf(h))
                DocumentNodeChanged(nullptr, node);
            return;
        }
    }
}

} // namespace senvara::document
