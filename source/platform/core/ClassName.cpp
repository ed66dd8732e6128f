/*
 * Cuts a meta-object's class name after its last "::"; a name without one is returned whole, and a
 * null pointer gives an empty string.
 */
#include "platform/core/ClassName.h"

#include <QMetaObject>
#include <QObject>

namespace senvara::platform {

QString ClassNameOf(const QMetaObject *meta)
{
    if (!meta)
        return {};
    const QString name = QString::fromLatin1(meta->className());
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

QString ClassNameOf(const QObject *object)
{
    return object ? ClassNameOf(object->metaObject()) : QString();
}

} // namespace senvara::platform
