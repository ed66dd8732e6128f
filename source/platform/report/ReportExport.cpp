/*
 * Writes the data of a report's tables to disk, either as a workbook with one sheet per table or
 * as a text document built in memory. Both exports leave out the ID columns through IsId and turn
 * cells into text with ReportValueText, so a value reads the same in either file. Both return true
 * on success; on failure they return false and put a message in error when the caller passed one.
 */
#include "platform/report/ReportExport.h"

#include "platform/report/ReportExpression.h"
#include "platform/sheet/XlsxWriter.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextTable>

namespace senvara::platform {

namespace {

bool IsId(const QString &field)
{
    return field.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
}

bool IsNumberType(TFieldType t)
{
    // Decides which columns become real number cells in the workbook; columns of other types
    // become dates or text.
    return t == TFieldType::Float || t == TFieldType::Currency || t == TFieldType::Integer || t == TFieldType::LargeInt;
}

} // namespace

bool ExportReportTablesXlsx(const std::vector<TReportTable> &tables, const QString &fileName, QString *error)
{
    sheet::Workbook book;
    QSet<QString> used;
    for (const TReportTable &t : tables) {
        // Names are cut to the 31 characters Excel allows for a sheet.
        QString name = t.name.left(31);
        name.replace(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")), QStringLiteral("_"));
        if (name.isEmpty())
            name = QStringLiteral("Sheet");
        // Excel takes sheet names that differ only in case as the same, so the upper-case form is
        // what is remembered. Two tables called "Data" give "Data" and "Data2"; cutting to 27
        // characters leaves room for a number of up to four digits.
        for (int n = 2; used.contains(name.toUpper()); ++n)
            name = t.name.left(27) + QString::number(n);
        used.insert(name.toUpper());
        sheet::Sheet &s = book.addSheet(name);
        sheet::CellStyle bold;
        bold.bold = true;
        const quint16 boldStyle = s.styleIndex(bold);
        // col counts written columns and f counts fields; they part after a skipped ID, so fields
        // ID, Name, Qty land in columns 0 and 1.
        int col = 0;
        for (int f = 0; f < t.fields.size(); ++f) {
            if (IsId(t.fields[f]))
                continue;
            sheet::Cell c = sheet::Cell::fromText(t.fields[f]);
            c.style = boldStyle;
            s.setCell(0, col, c);
            s.columnWidths[col] = 14;
            int row = 1;
            for (int r = 0; r < t.RowCount(); ++r, ++row) {
                const QVariant v = t.Value(r, f);
                // An empty value leaves its cell unset, but row still advances, so later values
                // stay on their own rows.
                if (!v.isValid() || v.isNull())
                    continue;
                // types runs parallel to fields and must have an entry for each exported one. In a
                // number column, a text that is no number is written as 0.
                if (IsNumberType(t.types[size_t(f)]))
                    s.setCell(row, col, sheet::Cell::fromNumber(ReportValueNumber(v)));
                else if (t.types[size_t(f)] == TFieldType::DateTime && v.toDateTime().isValid())
                    s.setCell(row, col, sheet::Cell::fromDate(v.toDateTime()));
                else
                    s.setCell(row, col, sheet::Cell::fromText(ReportValueText(v)));
            }
            ++col;
        }
    }
    // A workbook needs at least one sheet to open, so an empty table list still gives one.
    if (book.sheets.empty())
        book.addSheet(QStringLiteral("Sheet1"));
    QString why;
    if (!sheet::SaveXlsx(book, fileName, &why)) {
        if (error)
            *error = why;
        return false;
    }
    return true;
}

bool ExportReportTablesOdt(const std::vector<TReportTable> &tables, const QString &title, const QString &fileName,
                           QString *error)
{
    QTextDocument doc;
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSizeF(10);
    doc.setDefaultFont(font);
    QTextCursor cursor(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    QTextCharFormat heading;
    heading.setFontPointSize(16);
    heading.setFontWeight(QFont::Bold);
    cursor.setBlockFormat(centred);
    cursor.insertText(title, heading);

    // With two or more tables the first supplies the field lines and the second the grid; a single
    // table goes straight to the grid.
    const TReportTable *master = tables.size() >= 2 ? &tables[0] : nullptr;
    const TReportTable *detail = tables.size() >= 2 ? &tables[1] : (tables.empty() ? nullptr : &tables[0]);
    QTextCharFormat plain;
    if (master) {
        for (int r = 0; r < master->RowCount(); ++r) {
            // The fresh block format ends the centring of the title, and the plain character
            // format below ends its large bold type.
            cursor.insertBlock(QTextBlockFormat());
            QStringList items;
            for (int f = 0; f < master->fields.size(); ++f)
                if (!IsId(master->fields[f]))
                    items << master->fields[f] + QStringLiteral("：") + ReportValueText(master->Value(r, f));
            cursor.insertText(items.join(QStringLiteral("    ")), plain);
        }
    }
    if (detail) {
        std::vector<int> cols;
        for (int f = 0; f < detail->fields.size(); ++f)
            if (!IsId(detail->fields[f]))
                cols.push_back(f);
        if (!cols.empty()) {
            cursor.insertBlock(QTextBlockFormat());
            QTextTableFormat format;
            format.setBorder(0.5);
            format.setCellPadding(2);
            format.setCellSpacing(0);
            format.setHeaderRowCount(1);
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            // Row 0 holds the captions, so data row r goes to table row r + 1: 5 rows make a table
            // of 6.
            QTextTable *table = cursor.insertTable(detail->RowCount() + 1, int(cols.size()), format);
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            for (size_t c = 0; c < cols.size(); ++c) {
                table->cellAt(0, int(c)).firstCursorPosition().insertText(detail->fields[cols[c]], bold);
                for (int r = 0; r < detail->RowCount(); ++r)
                    table->cellAt(r + 1, int(c))
                        .firstCursorPosition()
                        .insertText(ReportValueText(detail->Value(r, cols[c])), plain);
            }
        }
    }
    // The writer closes its device when done, so it writes to memory and the file is then written whole.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&buffer, "odf");
    const bool written = writer.write(&doc);
    QSaveFile file(fileName);
    // The conditions run in order, so the target is opened only once the document was produced.
    // QSaveFile writes to a temporary file and replaces the target in commit; any earlier failure
    // leaves an existing file as it was.
    if (!written || !file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.data().size() ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入文件 %1").arg(fileName);
        return false;
    }
    return true;
}

} // namespace senvara::platform
