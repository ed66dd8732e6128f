/*
 * Checks texts against the column widths of their table, and turns typed text into integers
 * without raising errors.
 */
#include "basedata/organisation/RegisterValues.h"

#include "DB/Engine/IoTable.h"

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::organisation {

QString TextWidthRefusal(const TIoObject &record, const QHash<QString, QString> &captions)
{
    const TIoTable *table = record.Owner();
    if (!table)
        return {};
    for (const TIoFieldInfo &f : table->Fields()) {
        // Key columns and string columns without a declared size are not checked.
        if (f.FieldType != ckString || f.Size <= 0 || f.IsKey)
            continue;
        const QVariant v = record.Value(f.Name);
        // The length is in UTF-16 units: with Size 50, 50 pass and 51 are refused.
        if (v.typeId() == QMetaType::QString && v.toString().size() > f.Size)
            return captions.value(f.Name, f.Name) + QStringLiteral("不能超过%1个字符！").arg(f.Size);
    }
    return {};
}

int TypedInteger(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace senvara::organisation
