#pragma once
// Reading spreadsheets into a Workbook: .xlsx (zip + XML, streamed), .xls (BIFF) and .csv (UTF-8 with or
// without BOM, or GBK). Every failure gives a text for the user; nothing here throws or crashes on a bad file.
#include "platform/sheet/Workbook.h"

#include <functional>

namespace senvara::platform {

namespace sheet {

struct ReadOptions {
    // A sheet above these limits is refused (it is read as a stream and the read stops at the limit).
    int maxRows = 500000;
    qint64 maxCells = 8000000;
    // progress(done, total) in arbitrary units; returning false cancels the read ("已取消").
    std::function<bool(qint64, qint64)> progress;
};

enum class FileKind { Unknown, Xlsx, Xls, Csv, Encrypted, Empty, Missing };

// What a file is, from its first bytes (and, for .csv, its name).
FileKind DetectFileKind(const QString &path);

// Reads any of the supported kinds; on failure returns false, sets *error and leaves book empty.
bool ReadWorkbook(const QString &path, Workbook &book, QString *error, const ReadOptions &options = {});
bool ReadXlsx(const QString &path, Workbook &book, QString *error, const ReadOptions &options = {});
bool ReadXls(const QString &path, Workbook &book, QString *error, const ReadOptions &options = {});
// Every field becomes a text cell; empty fields stay empty.
bool ReadCsv(const QString &path, Sheet &sheet, QString *error, const ReadOptions &options = {});

// Splits CSV text: commas between fields, fields in double quotes may hold commas, quotes ("") and line breaks.
std::vector<QStringList> ParseCsvText(const QString &text);
// Decodes bytes that are UTF-8 (with or without BOM) or else GBK; ok is false when neither fits.
QString DecodeTextBytes(const QByteArray &bytes, bool *ok = nullptr);

// Whether a number format code shows dates or times (built-in ids or codes such as "yyyy-mm-dd").
bool IsDateFormatId(int id);
bool IsDateFormatCode(const QString &code);

} // namespace sheet

} // namespace senvara::platform
