#pragma once
#include <QString>

namespace senvara::platform {

// Folder of the program file, without a trailing separator. SetAppDir overrides it (tests; empty restores).
QString AppDir();
void SetAppDir(const QString &dir);

} // namespace senvara::platform
