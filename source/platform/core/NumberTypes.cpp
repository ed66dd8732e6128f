/*
 * Sorts Qt meta-type ids into whole-number and floating-point kinds by the stored type alone: a
 * QString holding "12", a bool or an invalid QVariant's id gives false in both functions.
 */
#include "platform/core/NumberTypes.h"

#include <QMetaType>

namespace senvara::platform {

bool IsIntegerTypeId(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

bool IsFloatTypeId(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

} // namespace senvara::platform
