#pragma once
#include <QString>

// Folder of the program file, without a trailing separator. SetAppDir overrides it (tests; empty restores).
QString AppDir();
void SetAppDir(const QString &dir);
