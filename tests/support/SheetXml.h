#pragma once
// The XML of one part of a workbook as the file holds it (e.g. "xl/worksheets/sheet1.xml"), for tests that look at
// how a value was written, not only at what a reader makes of it. Empty when the file or the part is not there.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <minizip/unzip.h>

namespace testenv {

inline QByteArray SheetXml(const QString &path, const char *part = "xl/worksheets/sheet1.xml")
{
    QByteArray xml;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return xml;
    if (unzLocateFile(zip, part, 0) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            xml.append(buffer, n);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return xml;
}

} // namespace testenv
