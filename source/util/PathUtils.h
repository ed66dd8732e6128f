#pragma once
// Path macros, folders and small file routines.
//
// Configured paths may start with a macro, matched without regard to case; only the first that matches is
// expanded, at the start of the path:
//   ".\"      the program folder          "$APPDIR"  the program folder
//   "$SYSDIR" the system library folder   "$WINDIR"  the operating system folder
//   "$TMPDIR" the temporary folder
// On Linux "$WINDIR" is "/usr" and "$SYSDIR" is "/usr/lib" (the system's programs and libraries, like the
// Windows folder and its system folder), "$TMPDIR" is the temporary folder of the session (TMPDIR or /tmp).
// Both "\" and "/" separate; the result uses native separators and keeps the letters' case (file names are
// case-sensitive here).
#include "platform/core/AppDir.h"

#include <QString>

namespace senvara::util {

// Expands the leading macro and normalises: "$APPDIR\Conf\NodeInfo.ini" -> "<program folder>/Conf/NodeInfo.ini".
QString ExpandPath(const QString &path);
// Folds "." steps, resolves ".." (never above a drive "X:" or the root of an absolute path) and doubled
// separators; both "\" and "/" are taken as separators and the result uses separator. A trailing separator is
// kept; an empty or "." path gives the empty text.
QString NormalizePath(const QString &path, QChar separator = QLatin1Char('/'));

// The file of that name in the folder, its name matched without regard to case (the exact name first), as
// files written on Windows come with any letter case; empty when there is none.
QString FindFileIgnoringCase(const QString &folder, const QString &name);

// AppDir() / SetAppDir() come from AppDir.h. The folders with a trailing separator.
QString GetAppDir();
QString GetSystemDir();
QString GetWindowsDir();
QString GetTempDir();

// Value of an environment variable, empty when not set.
QString GetEnvVar(const QString &name);
// Appends a separator ("/") to a non-empty s that ends in neither "/" nor "\".
void AddTrailingBackslash(QString &s);
QString IncludeTrailingSeparator(const QString &s);
// At least 2 characters, a letter A-Z/a-z followed by ":".
bool IsDriveSpec(const QString &s);
// The version of an executable: the program's own version for the program file, otherwise the version text of
// a "<file>.version" file beside it, reduced to digits, "." and ","; empty when unknown.
QString GetFileVersion(const QString &fileName);
// Reduces a version text to digits, "." and "," ("7, 1, 0, 5 (beta)" -> "7,1,0,5").
QString CleanVersionText(const QString &text);
// Copies one file; with failIfExists an existing target makes it fail. The target is replaced only when the
// whole copy succeeded.
bool FileCopy(const QString &source, const QString &target, bool failIfExists);
// "dir/a.bak.txt" -> "a.bak"; "name." -> "name."; ".cfg" -> ".cfg".
QString ExtractFileNameWithoutExt(const QString &path);
// Opens a file or address with the desktop's default handler; the outcome is not reported.
void ShellOpen(const QString &fileName);

} // namespace senvara::util
