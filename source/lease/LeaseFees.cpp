/*
 * Edits and stores the fee rows of one lease document in a grid that Bind hands over. Load reads
 * the stored rows and remembers their identifiers; Save compares that memory with what the
 * database holds now, then updates, inserts and deletes until the table matches the grid. Save
 * keeps its result apart in m_written, and Saved makes it the new memory after the commit, so a
 * save that is rolled back leaves the old comparison in force. Without a bound grid there are no
 * rows to load, edit or save.
 */
#include "lease/LeaseFees.h"

#include "DB/Engine/IntfDbOp.h"
#include "document/DocLineEntry.h"
#include "document/DocResult.h"
#include "lease/LeaseTables.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"

using namespace senvara::db;
using namespace senvara::platform;
using senvara::document::LineCellNumber;
using senvara::document::LineColumnPlaces;

namespace senvara::lease {

const QStringList &TLeaseFeeLines::FeeKinds()
{
    // Save stores the chosen text itself, so changing a text here leaves the fees already stored
    // with the old one.
    static const QStringList kinds{QStringLiteral("运费"), QStringLiteral("过路费"), QStringLiteral("装卸费"),
                                   QStringLiteral("杂费")};
    return kinds;
}

void TLeaseFeeLines::DefineColumns(TdxTreeList *grid, bool showLeaseNo)
{
    using K = TdxColumnKind;
    // The order must match TLeaseFeeColumn: the other methods address cells by the enum value, so
    // a column added in one place only would shift the rest.
    const QList<QPair<const char *, K>> columns = {{"DetailID", K::Text}, {"序号", K::Text},     {"费用名称", K::Text},
                                                   {"类型", K::Combo},    {"金额", K::Currency}, {"租赁单号", K::Text}};
    for (const auto &[caption, kind] : columns)
        grid->addColumn(QString::fromUtf8(caption), kind);
    grid->column(fcID)->setVisible(false);
    grid->column(fcLeaseNo)->setVisible(showLeaseNo);
    grid->column(fcLeaseNo)->maxLength =
        toolkit::ColumnWidth(TLeaseFeeDetail::staticMetaObject, QStringLiteral("LeaseNo"));
    grid->column(fcSeq)->setReadOnly(true);
    grid->column(fcKind)->setItems(FeeKinds());
    grid->column(fcTotal)->setDecimalPlaces(3);
    grid->column(fcTotal)->setSummary(true);
    grid->column(fcName)->maxLength =
        toolkit::ColumnWidth(TLeaseFeeDetail::staticMetaObject, QStringLiteral("FeeName"));
    grid->column(fcKind)->maxLength = toolkit::ColumnWidth(TLeaseFeeDetail::staticMetaObject, QStringLiteral("Kind"));
}

void TLeaseFeeLines::Bind(TdxTreeList *grid, std::function<bool()> editing)
{
    // A null grid unbinds: the other methods test m_grid before they touch rows.
    m_grid = grid;
    if (!grid)
        return;
    grid->setShowFooter(true);
    grid->OnEditing = [editing](TdxTreeList *, TdxTreeListNode *, int column, bool &allow) {
        allow = editing() && column != fcSeq && column != fcID;
    };
    // A key replaced by the null character is dropped, so typing does nothing while the document
    // is only shown.
    grid->OnKeyPress = [editing](TdxTreeList *, QChar &key) {
        if (!editing())
            key = QChar();
    };
    // The typed amount is rounded at once to the places the column shows, so the footer adds up
    // what the user sees. With the three places of DefineColumns, 12.3456 becomes 12.346.
    grid->OnEdited = [editing](TdxTreeList *g, TdxTreeListNode *node, int column) {
        if (editing() && node && column == fcTotal)
            node->setValue(fcTotal, toolkit::RoundValue(LineColumnPlaces(g, fcTotal), LineCellNumber(node, fcTotal)));
    };
    grid->OnIsExistFooterCell = [](TdxTreeList *, int column, bool &exist) { exist = column == fcTotal; };
    grid->OnGetFooterCellText = [](TdxTreeList *g, int column, QString &text) {
        if (column == fcTotal)
            text = QString::number(toolkit::SumColumn(g, fcTotal), 'f', LineColumnPlaces(g, fcTotal));
    };
    grid->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node && !style.selected && node->index() % 2 == 1)
            style.background = OddRowColor();
    };
}

void TLeaseFeeLines::Load(TIntfDbOp &db, const QString &docNo)
{
    // Clearing first drops the previous document's identifiers, which must not count as shown for
    // docNo. If the open below fails, the number is kept with an empty set, and a later save over
    // stored fees is refused as stale.
    Clear();
    m_shownDocNo = docNo;
    if (!m_grid || docNo.trimmed().isEmpty())
        return;
    auto table = TIoTable::Create<TLeaseFeeDetailTable>(&db);
    if (!table->Open(QStringLiteral("RECNO=? ORDER BY SEQ"), {docNo}))
        return;
    m_grid->beginUpdate();
    for (TIoObject *r = table->FirstRecord(true); r; r = table->NextRecord(true))
        if (auto *f = qobject_cast<TLeaseFeeDetail *>(r)) {
            m_shown.insert(f->ID);
            m_grid->add()->setValues({f->ID, f->Seq, f->FeeName, f->Kind, f->Total, f->LeaseNo});
        }
    m_grid->endUpdate();
}

void TLeaseFeeLines::Clear()
{
    m_shownDocNo.clear();
    m_shown.clear();
    if (m_grid)
        m_grid->clearNodes();
}

void TLeaseFeeLines::AddRow(const QString &leaseNo)
{
    if (!m_grid)
        return;
    TdxTreeListNode *n = m_grid->add();
    // The new row is already counted here: added to three rows it gets number 4.
    n->setValue(fcSeq, m_grid->count());
    if (!leaseNo.isEmpty())
        n->setValue(fcLeaseNo, leaseNo);
    m_grid->setFocusedNode(n);
    m_grid->setFocusedColumn(fcName);
}

void TLeaseFeeLines::DeleteRows()
{
    if (!m_grid || m_grid->count() == 0)
        return;
    QList<TdxTreeListNode *> rows = m_grid->selectedNodes();
    if (rows.isEmpty() && m_grid->focusedNode())
        rows << m_grid->focusedNode();
    // The neighbour to focus is looked up before the deletion, while the row still has siblings:
    // the next row, or the previous one at the end. With several rows deleted no neighbour is
    // chosen.
    TdxTreeListNode *next =
        rows.size() == 1 ? (rows.first()->nextSibling() ? rows.first()->nextSibling() : rows.first()->prevSibling())
                         : nullptr;
    m_grid->deleteNodes(rows);
    if (next)
        m_grid->setFocusedNode(next);
    toolkit::NumberRows(fcSeq, m_grid);
}

double TLeaseFeeLines::Total() const
{
    return m_grid ? toolkit::SumColumn(m_grid, fcTotal) : 0;
}

// Uses the same test for a blank name as Save, so the count agrees with the rows a save writes.
int TLeaseFeeLines::NamedRows() const
{
    int named = 0;
    for (int i = 0; m_grid && i < m_grid->count(); ++i)
        named += m_grid->item(i)->text(fcName).trimmed().isEmpty() ? 0 : 1;
    return named;
}

void TLeaseFeeLines::Save(TIntfDbOp &db, const QString &docNo, const QString &staleMessage)
{
    m_written.clear();
    m_writtenDocNo = docNo;
    if (!m_grid)
        return;
    auto stored = TIoTable::Create<TLeaseFeeDetailTable>(&db);
    if (!stored->Open(QStringLiteral("RECNO=?"), {docNo}))
        RaiseError(QStringLiteral("保存费用失败！"));
    QSet<QString> storedIds;
    for (TIoObject *f = stored->FirstRecord(true); f; f = stored->NextRecord(true))
        storedIds.insert(f->ID);
    // the header row is locked: what is stored now is what the save would overwrite; another client's fee added to
    // the document, or deleted while this grid still shows it, refuses the save
    const QSet<QString> shown = m_shownDocNo == docNo ? m_shown : QSet<QString>();
    // Shown {A, B} and stored {A, C} is stale because of C. Shown {A, B} and stored {A} is stale
    // only while a grid row still carries B; if the user removed that row too, both sides agree
    // and the save goes on.
    bool stale = !(storedIds - shown).isEmpty();
    for (int i = 0; i < m_grid->count() && !stale; ++i) {
        const QString id = m_grid->item(i)->text(fcID).trimmed();
        stale = shown.contains(id) && !storedIds.contains(id);
    }
    if (stale)
        document::StopCommand(document::TDocResult::Refuse(staleMessage));
    int seq = 0;
    for (int i = 0; i < m_grid->count(); ++i) {
        TdxTreeListNode *n = m_grid->item(i);
        if (n->text(fcName).trimmed().isEmpty())
            continue;
        const QString id = n->text(fcID).trimmed();
        // The identifier counts only if it is stored under docNo. One left in the grid by a save
        // that was rolled back is not, so that row becomes a new record again.
        auto *f = storedIds.contains(id) ? qobject_cast<TLeaseFeeDetail *>(stored->FindByID(id)) : nullptr;
        if (!f)
            f = stored->NewRecordAs<TLeaseFeeDetail>();
        f->RecNo = docNo;
        // Numbers run over the named rows only: with the second of three rows unnamed, the others
        // are stored as 1 and 2.
        f->Seq = ++seq;
        f->FeeName = n->text(fcName).trimmed();
        f->Kind = n->text(fcKind).trimmed();
        f->Total = toolkit::RoundValue(LineColumnPlaces(m_grid, fcTotal), LineCellNumber(n, fcTotal));
        // a lease document's own fees keep the number they had (the lease documents show no such column)
        if (m_grid->column(fcLeaseNo)->isVisible())
            f->LeaseNo = n->text(fcLeaseNo).trimmed();
        if (!f->Save() || db.TransactionFailed())
            RaiseError(QStringLiteral("保存费用失败！"));
        m_written.insert(f->ID);
        n->setValue(fcID, f->ID);
    }
    // the fees this client removed (rows emptied of their name among them)
    for (const QString &id : std::as_const(storedIds))
        if (!m_written.contains(id) && !db.ExecSQL(QStringLiteral("DELETE FROM tbLeaseFeeDetail WHERE ID=?"), {id}))
            RaiseError(QStringLiteral("删除费用失败！"));
}

void TLeaseFeeLines::Saved()
{
    if (!m_grid)
        return;
    m_shownDocNo = m_writtenDocNo;
    m_shown = m_written;
    // the grid numbers what it keeps; rows without a name were not stored and go
    QList<TdxTreeListNode *> unnamed;
    for (int i = 0; i < m_grid->count(); ++i)
        if (m_grid->item(i)->text(fcName).trimmed().isEmpty())
            unnamed << m_grid->item(i);
    // The rows are collected first and deleted together, since deleting inside the loop would
    // shift the indexes it runs over.
    m_grid->deleteNodes(unnamed);
    toolkit::NumberRows(fcSeq, m_grid);
}

void TLeaseFeeLines::DeleteAll(TIntfDbOp &db, const QString &docNo)
{
    if (!db.ExecSQL(QStringLiteral("DELETE FROM tbLeaseFeeDetail WHERE RECNO=?"), {docNo}))
        RaiseError(QStringLiteral("删除费用失败！"));
}

} // namespace senvara::lease
