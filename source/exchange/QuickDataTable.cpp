/*
 * Sets up the quick-entry tables and reads their stored rows back for comparison. New sheets and
 * rows start out dated today, and EnsureQuickTables brings the three table schemas into being
 * through their field and index definitions. TQuickStoredRows then loads rows with an exclusive
 * lock clause and indexes them by ID, so that a caller can find a stored row and hold it against
 * its own copy with SameQuickRow.
 */
#include "exchange/QuickDataTable.h"

#include "DB/Engine/RowLock.h"

#include <QDate>

using namespace senvara::db;

namespace senvara::exchange {

TQuickData::TQuickData(TIoTable *owner) : TIoObject(owner)
{
    RecDate = QDateTime(QDate::currentDate(), QTime(0, 0));
}

TQuickDataDetail::TQuickDataDetail(TIoTable *owner) : TIoObject(owner)
{
    InDate = QDateTime(QDate::currentDate(), QTime(0, 0));
}

void TQuickDataDetailTable::DefineFields(TIoFieldInfoArray &fields) const
{
    TAdoDataTable::DefineFields(fields);
    AddField(fields, QStringLiteral("FLD"), platform::ckInteger);
    AddField(fields, QStringLiteral("THD"), platform::ckInteger);
}

void TQuickDataDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBQUICKDATADETAIL_MASTER"), {QStringLiteral("MASTERID")}, false}
            << TIoIndexInfo{QStringLiteral("IX_TBQUICKDATADETAIL_IN"), {QStringLiteral("INRECNO")}, false}
            << TIoIndexInfo{QStringLiteral("IX_TBQUICKDATADETAIL_OUT"), {QStringLiteral("OUTRECNO")}, false}
            << TIoIndexInfo{QStringLiteral("IX_TBQUICKDATADETAIL_INOUT"), {QStringLiteral("INOUTRECNO")}, false};
}

void TQuickDataDocTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBQUICKDATADOC_DOCNO"), {QStringLiteral("DOCNO")}, false}
            << TIoIndexInfo{QStringLiteral("IX_TBQUICKDATADOC_PRONO"), {QStringLiteral("PRONO")}, false};
}

void EnsureQuickTables(TIntfDbOp &db)
{
    TIoTable::Create<TQuickDataTable>(&db)->EnsureSchema();
    TIoTable::Create<TQuickDataDetailTable>(&db)->EnsureSchema();
    TIoTable::Create<TQuickDataDocTable>(&db)->EnsureSchema();
}

} // namespace senvara::exchange

namespace senvara::exchange {

// Up to 500 IDs are fetched by an IN list with one parameter each, in no set order and without
// regard to sheetId. With no IDs, or with 501, the whole sheet is read instead, so the result may
// hold rows that were not asked for.
TQuickStoredRows::TQuickStoredRows(TIntfDbOp &db, const QString &sheetId, const QStringList &ids)
    : m_table(TIoTable::Create<TQuickDataDetailTable>(&db))
{
    const QString lock = RowLockClause(db, TRowLock::Exclusive);
    constexpr int kListed = 500;
    if (ids.isEmpty() || ids.size() > kListed) {
        // in the order the worksheet shows them
        m_table->Open(QStringLiteral("MASTERID=? ORDER BY INDATE, ORGRECNO, SEQ") + lock, {sheetId.trimmed()});
    } else {
        QStringList marks;
        QVariantList params;
        for (const QString &id : ids) {
            marks << QStringLiteral("?");
            params << id;
        }
        m_table->Open(QStringLiteral("ID IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')') + lock, params);
    }
    for (TIoObject *r = m_table->FirstRecord(true); r; r = m_table->NextRecord(true)) {
        const auto *row = qobject_cast<const TQuickDataDetail *>(r);
        // The map and the list point at records of m_table, so they are usable only as long as
        // this object keeps it. Keys are trimmed and upper-cased, as in Find, which gives nullptr
        // for an ID not loaded.
        m_byId.insert(row->ID.trimmed().toUpper(), row);
        m_rows << row;
    }
}

TQuickStoredRows::~TQuickStoredRows() = default;

const TQuickDataDetail *TQuickStoredRows::Find(const QString &id) const
{
    return m_byId.value(id.trimmed().toUpper());
}

bool SameQuickRow(const TQuickDataDetail &stored, const TQuickDataDetail &copy)
{
    // past ObjState and ID
    for (int i = 2; i < stored.PropCount(); ++i) {
        // Seq is only the row's place: a row moved from 3 to 4 still counts as the same.
        if (QLatin1String(stored.Prop(i).name()) == QLatin1String("Seq"))
            continue;
        if (stored.PropText(i).trimmed() != copy.PropText(i).trimmed())
            return false;
    }
    return true;
}

bool QuickRowGenerated(const TQuickDataDetail &row)
{
    // One sign is enough: the flag, or any of the three document numbers that is not blank.
    return row.IsSCDJ() || !row.InRecNo.trimmed().isEmpty() || !row.OutRecNo.trimmed().isEmpty() ||
           !row.InOutRecNo.trimmed().isEmpty();
}

} // namespace senvara::exchange
