#pragma once
// Which values hold a number: one answer for the datasets, the grid and the conversions.
#include <QVariant>

namespace senvara::platform {

// int, unsigned, long, long long, short and char kinds.
bool IsIntegerTypeId(int typeId);
// double and float.
bool IsFloatTypeId(int typeId);
// Any of the above. Text, Booleans and date-times are not numbers, even when they convert to one.
inline bool IsNumberTypeId(int typeId)
{
    return IsIntegerTypeId(typeId) || IsFloatTypeId(typeId);
}
inline bool IsNumber(const QVariant &value)
{
    return IsNumberTypeId(value.typeId());
}

} // namespace senvara::platform
