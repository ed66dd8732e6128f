/*
 * Defines the index on depot numbers and proposes the next free number by scanning the loaded
 * rows.
 */
#include "basedata/organisation/LibInfoTable.h"

#include "platform/data/DataSet.h"

#include <algorithm>

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::organisation {

void TLibInfoTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBLIBINFO_LIBNO"), {QStringLiteral("LIBNO")}, true};
}

QString TLibInfoTable::NextLibNo() const
{
    qint64 largest = 0;
    TDataSet *ds = DataSet();
    if (ds && ds->Active() && !ds->IsEmpty()) {
        const int col = ds->FindField(QStringLiteral("LIBNO"));
        if (col >= 0) {
            // The scan moves the cursor, so the current row is remembered and restored.
            const TBookmark here = ds->GetBookmark();
            for (ds->First(); !ds->Eof(); ds->Next()) {
                bool ok = false;
                // "0009" reads as 9, while "A1" fails to convert and is skipped.
                const qint64 n = ds->Value(col).toString().trimmed().toLongLong(&ok);
                if (ok)
                    largest = std::max(largest, n);
            }
            ds->GotoBookmark(here);
        }
    }
    // Without loaded rows the result is "0001".
    return QStringLiteral("000") + QString::number(largest + 1);
}

} // namespace senvara::organisation
