/*
 * Reads a record's row afresh, under the lock the caller asks for, and stops at the first column
 * whose text differs from the copy in hand.
 */
#include "DB/Engine/StoredCopy.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "platform/data/DataSet.h"

namespace senvara::db {

TStoredCopy CompareWithStored(TIoTable &table, const TIoObject &copy, const QStringList &except, TRowLock lock)
{
    TIntfDbOp *db = table.GetDbOp();
    if (!db)
        throw EDatabaseError(QStringLiteral("数据库未连接。"));
    const QString sql = QStringLiteral("SELECT * FROM ") + table.GetTableName() + QStringLiteral(" WHERE ID=?") +
                        RowLockClause(*db, lock);
    std::unique_ptr<platform::TDataSet> row = db->OpenQuery(sql, {copy.ID});
    if (!row)
        throw EDatabaseError(QStringLiteral("读取单据失败！"), sql);
    if (row->IsEmpty())
        return TStoredCopy::Gone;
    row->First();
    // Created from the copy's own class, so that property i means the same column on both sides of
    // the comparison.
    const std::unique_ptr<TIoObject> stored = TIoObject::CreateOfClass(copy.metaObject(), nullptr);
    if (!table.ReadRecord(*row, stored.get(), false))
        throw EDatabaseError(QStringLiteral("读取单据失败！"), sql);
    // ObjState and ID (the first two) are no stored content
    for (int i = 2; i < copy.PropCount(); ++i) {
        const QString name = QString::fromLatin1(copy.Prop(i).name());
        // A property without a column in the table is skipped, since the row holds nothing to
        // compare it with.
        if (except.contains(name, Qt::CaseInsensitive) || table.FieldType(name) == 0)
            continue;
        bool readable = false;
        const QString mine = copy.PropText(i, &readable);
        // A property that gives no readable text does not count as a change.
        if (readable && mine != stored->PropText(i))
            return TStoredCopy::Changed;
    }
    return TStoredCopy::Same;
}

} // namespace senvara::db
