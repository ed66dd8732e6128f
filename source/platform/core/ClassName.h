#pragma once
// The name a class is known by in forms, messages and stored files: its own name without the namespace
// ("senvara::toolkit::TSearchForm" -> "TSearchForm").
#include <QString>

class QObject;
struct QMetaObject;

namespace senvara::platform {

QString ClassNameOf(const QMetaObject *meta);
// The class name of the object's most derived class; empty for nullptr.
QString ClassNameOf(const QObject *object);

} // namespace senvara::platform
