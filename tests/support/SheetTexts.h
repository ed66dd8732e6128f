#pragma once
// The texts of a workbook's active sheet, for tests that read back an export: every cell of its rows, row by row
// (the first columns given). False with the reader's error when the file cannot be read.
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/Workbook.h"

#include <QString>
#include <QStringList>

namespace testenv {

inline bool SheetTexts(const QString &file, QStringList &texts, QString *error, int columns = 20)
{
    senvara::platform::sheet::Workbook book;
    if (!senvara::platform::sheet::ReadWorkbook(file, book, error) || !book.active())
        return false;
    const senvara::platform::sheet::Sheet &sheet = *book.active();
    texts.clear();
    for (int r = 0; r < sheet.rowCount(); ++r)
        for (int c = 0; c < columns; ++c)
            texts << sheet.text(r, c);
    return true;
}

} // namespace testenv
