/*
 * Adapts the inherited material and category tables to the substitution library: the base class
 * defines its columns first, because Widen can only change fields that are already in the list.
 */
#include "basedata/materials/THResourceTable.h"

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::materials {

namespace {

// Raises a size but never lowers it: asked for 255, a field of 100 becomes 255 and one of 300
// stays. A name that is not in the list changes nothing.
void Widen(TIoFieldInfoArray &fields, const char *name, int size)
{
    for (TIoFieldInfo &f : fields)
        if (f.Name == QLatin1String(name) && f.Size < size)
            f.Size = size;
}

} // namespace

void TTHResourceTable::DefineFields(TIoFieldInfoArray &fields) const
{
    TResourceTable::DefineFields(fields);
    Widen(fields, "NAME", 255);
    Widen(fields, "SPEC", 255);
    Widen(fields, "UNT", 50);
    AddField(fields, QStringLiteral("RESTYPEPY"), ckString, 50);
    AddField(fields, QStringLiteral("NAMEPY"), ckString, 50);
}

bool TTHResourceTable::WriteFields(TDataSet &dataSet, TIoObject *record, bool isEdit)
{
    return TAdoDataTable::WriteFields(dataSet, record, isEdit);
}

void TTHResIndexTable::DefineFields(TIoFieldInfoArray &fields) const
{
    TResIndexTable::DefineFields(fields);
    Widen(fields, "NODEID", 50);
}

} // namespace senvara::materials
