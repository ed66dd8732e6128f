/*
 * Checks the spreadsheet model, the .xlsx writer and the readers for .xlsx, .xls and CSV against
 * each other. Most of the way it writes a file into a temporary folder, reads it back through
 * ReadWorkbook and compares cells, styles and layout. SampleBook and ExpectSampleValues belong
 * together: the first fills the cells whose values the second expects, both after our own round
 * trip and after one through the office suite. Other cases feed damaged, oversized or cancelled
 * input and look at the error text and at what is left in the folder or the workbook.
 */
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/XlsxWriter.h"
#include "support/SheetXml.h"
#include "support/SofficeHelper.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace senvara::platform;

using namespace sheet;

namespace {

// Returns the path, so a call can stand directly as the argument of ReadWorkbook. An existing file
// of that name is truncated and replaced.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A sheet with a merged bold title, Chinese text, numbers in "#,##0.00", dates and a red bold row.
Workbook SampleBook()
{
    // Any value changed here has to be changed in ExpectSampleValues and in the round trip and
    // office suite tests, which repeat some of them.
    Workbook book;
    Sheet &s = book.addSheet(QStringLiteral("材料"));
    CellStyle title;
    title.bold = true;
    title.fontName = QStringLiteral("Liberation Serif");
    title.fontSize = 26;
    title.hAlign = HAlign::Center;
    title.vAlign = VAlign::Bottom;
    Cell t = Cell::fromText(QStringLiteral("入库单"));
    // A cell holds an index into its sheet's styles and not the style itself, so the style is
    // registered with the same sheet before the cell is set.
    t.style = s.styleIndex(title);
    s.setCell(0, 0, t);
    // Spans the title over columns 0 to 3, the four headings of the next row.
    s.merges.push_back({0, 0, 0, 3});
    const QStringList heads{QStringLiteral("材料名称"), QStringLiteral("数量"), QStringLiteral("日期"),
                            QStringLiteral("备注")};
    for (int c = 0; c < heads.size(); ++c)
        s.setCell(1, c, Cell::fromText(heads[c]));
    CellStyle money;
    money.numberFormat = QStringLiteral("#,##0.00");
    // Copied from money, so the two styles share the number format and differ in bold and colour
    // alone.
    CellStyle flagged = money;
    flagged.bold = true;
    flagged.hasColor = true;
    flagged.color = 0xFF0000;
    Cell n1 = Cell::fromNumber(1234.5);
    n1.style = s.styleIndex(money);
    s.setCell(2, 0, Cell::fromText(QStringLiteral("螺纹钢 Φ12")));
    s.setCell(2, 1, n1);
    // Midnight is expected back as a bare date, while the 23:30:15 in the next row has to show its
    // time.
    s.setCell(2, 2, Cell::fromDate(QDateTime(QDate(2024, 2, 29), QTime(0, 0))));
    // A line break, a comma and quotes in one text: each of them needs quoting once the sheet goes
    // through CSV.
    s.setCell(2, 3, Cell::fromText(QStringLiteral("第一行\n第二行, \"引号\"")));
    Cell n2 = Cell::fromNumber(-0.125);
    n2.style = s.styleIndex(flagged);
    s.setCell(3, 0, Cell::fromText(QStringLiteral("水泥")));
    s.setCell(3, 1, n2);
    s.setCell(3, 2, Cell::fromDate(QDateTime(QDate(1999, 12, 31), QTime(23, 30, 15))));
    s.setCell(3, 3, Cell::fromBool(true));
    s.rowHeights[2] = 21;
    s.columnWidths[0] = 14;
    return book;
}

// With exact unset the text of the boolean cell is left out; the files written by the office suite
// are compared that way.
void ExpectSampleValues(const Sheet &s, bool exact)
{
    EXPECT_EQ(s.text(0, 0), QStringLiteral("入库单"));
    EXPECT_EQ(s.text(1, 2), QStringLiteral("日期"));
    EXPECT_EQ(s.text(2, 0), QStringLiteral("螺纹钢 Φ12"));
    EXPECT_EQ(s.cell(2, 1).type, CellType::Number);
    EXPECT_DOUBLE_EQ(s.cell(2, 1).number, 1234.5);
    EXPECT_EQ(s.cell(2, 2).type, CellType::Date);
    EXPECT_EQ(s.text(2, 2), QStringLiteral("2024-02-29"));
    EXPECT_EQ(s.text(2, 3), QStringLiteral("第一行\n第二行, \"引号\""));
    EXPECT_DOUBLE_EQ(s.cell(3, 1).number, -0.125);
    EXPECT_EQ(s.text(3, 2), QStringLiteral("1999-12-31 23:30:15"));
    if (exact) {
        EXPECT_EQ(s.text(3, 3), QStringLiteral("TRUE"));
    }
}

} // namespace

TEST(SheetModel, ColumnNamesCellRefsAndDateSerials)
{
    // Columns count from 0 and the letters have no zero digit: after Z (25) comes AA (26), and ZZ
    // is 26 x 26 + 25 = 701, so AAA is 702. The values sit on both sides of each change of length.
    const struct {
        int col;
        const char *name;
    } cols[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto &c : cols) {
        EXPECT_EQ(ColumnName(c.col), QString::fromLatin1(c.name));
        int r = -1, col = -1;
        ASSERT_TRUE(ParseCellRef(QString(QString::fromLatin1(c.name) + QStringLiteral("7")), r, col));
        // The 7 of the reference is the sheet's row number counted from 1, hence index 6.
        EXPECT_EQ(r, 6);
        EXPECT_EQ(col, c.col);
    }
    int r, c;
    // Letters and digits must both be there, in that order and with nothing after them, and row 0
    // does not exist.
    for (const char *bad : {"", "A", "7", "A0", "A-1", "1A", "A1B"})
        EXPECT_FALSE(ParseCellRef(QString::fromLatin1(bad), r, c)) << bad;

    // Spreadsheet serials of the 1900 system: 1 = 1900-01-01, 60 is the phantom 1900-02-29.
    const struct {
        double excel;
        QDate date;
    } serials[] = {{1, {1900, 1, 1}}, {59, {1900, 2, 28}}, {61, {1900, 3, 1}}, {45366, {2024, 3, 15}}};
    // Serials 59 and 61 are neighbouring days, 28 February and 1 March 1900, so the conversion has
    // to close the gap in one direction and open it again in the other.
    for (const auto &s : serials) {
        EXPECT_EQ(SerialToDateTime(Excel1900ToSerial(s.excel)).date(), s.date) << s.excel;
        EXPECT_DOUBLE_EQ(SerialToExcel1900(DateTimeToSerial(QDateTime(s.date, QTime(0, 0)))), s.excel);
    }
    // The fraction is the part of the day: 0.75 x 24 h = 18:00.
    EXPECT_EQ(SerialToDateTime(45366.75).time(), QTime(18, 0));
}

TEST(SheetModel, DateFormatDetection)
{
    // Date letters count only outside quotes and outside brackets such as [Red] or [$-804], while
    // [h] is elapsed time and does count. So "0.00\"d\"" and [Red], which both contain a d, are
    // numbers.
    const struct {
        const char *code;
        bool date;
    } codes[] = {{"yyyy-mm-dd", true},
                 {"m/d/yy h:mm", true},
                 {"[$-804]yyyy\"年\"m\"月\"d\"日\"", true},
                 {"[h]:mm:ss", true},
                 {"hh:mm", true},
                 {"General", false},
                 {"#,##0.00", false},
                 {"[Red]#,##0.00", false},
                 {"0.00\"d\"", false},
                 {"#,##0 \"元\";[Red]-#,##0", false},
                 {"@", false},
                 {"0.00E+00", false}};
    for (const auto &c : codes)
        EXPECT_EQ(IsDateFormatCode(QString::fromUtf8(c.code)), c.date) << c.code;
    // Built-in formats are known by number, with no code in the file to look at, so they need
    // their own check.
    for (int id : {14, 17, 22, 45, 31, 57})
        EXPECT_TRUE(IsDateFormatId(id)) << id;
    for (int id : {0, 1, 4, 10, 37, 49})
        EXPECT_FALSE(IsDateFormatId(id)) << id;
}

TEST(SheetXlsx, RoundTripKeepsValuesLayoutAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出.xlsx"));
    QString error;
    ASSERT_TRUE(SaveXlsx(SampleBook(), path, &error)) << error.toStdString();
    // Comparing the whole listing also catches a temporary file left beside the result.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("导出.xlsx")});

    Workbook back;
    ASSERT_TRUE(ReadWorkbook(path, back, &error)) << error.toStdString();
    ASSERT_EQ(back.sheets.size(), 1u);
    const Sheet &s = back.sheets[0];
    EXPECT_EQ(s.name, QStringLiteral("材料"));
    ExpectSampleValues(s, true);
    ASSERT_EQ(s.merges.size(), 1u);
    EXPECT_EQ(s.merges[0], (Range{0, 0, 0, 3}));
    EXPECT_DOUBLE_EQ(s.rowHeights.at(2), 21);
    // The width may differ by up to 1 after the round trip, whereas the row height has to come
    // back as it was set.
    EXPECT_NEAR(s.columnWidths.at(0), 14, 1);
    // Fonts and number formats come back with the cells.
    const CellStyle &title = s.style(s.cell(0, 0));
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(title.fontName, QStringLiteral("Liberation Serif"));
    EXPECT_DOUBLE_EQ(title.fontSize, 26);
    EXPECT_EQ(title.hAlign, HAlign::Center);
    // Bottom is the sheet's default alignment and may be left out of the file.
    EXPECT_TRUE(title.vAlign == VAlign::Bottom || title.vAlign == VAlign::Default);
    // Two cells with the same number format and different fonts: a mixed-up style index would show
    // in one of them.
    const CellStyle &plain = s.style(s.cell(2, 1)), &red = s.style(s.cell(3, 1));
    EXPECT_EQ(plain.numberFormat, QStringLiteral("#,##0.00"));
    EXPECT_FALSE(plain.bold);
    EXPECT_FALSE(plain.hasColor);
    EXPECT_EQ(red.numberFormat, QStringLiteral("#,##0.00"));
    EXPECT_TRUE(red.bold);
    EXPECT_TRUE(red.hasColor);
    EXPECT_EQ(red.color, 0xFF0000u);
}

// A number is written as the shortest text that reads back as the same number (0.07, never
// 0.07000000000000001), in a sheet long enough to be streamed through in several blocks; texts stay as typed.
TEST(SheetXlsx, NumbersAreWrittenInTheirShortestForm)
{
    const struct {
        double value;
        const char *written;
    } cases[] = {
        {0.07, "0.07"},   {0.1, "0.1"},    {3980, "3980"},      {-0.5, "-0.5"}, {123456789.125, "123456789.125"},
        {2.675, "2.675"}, {1e20, "1e+20"}, {1234.56, "1234.56"}};
    Workbook book;
    Sheet &sheet = book.addSheet(QStringLiteral("明细"));
    // 40000 rows over 8 cases give 5000 rows for each value, the count expected in the XML. Keep
    // the number divisible by the number of cases.
    const int rows = 40000; // its XML is over a megabyte: many blocks
    for (int r = 0; r < rows; ++r) {
        const auto &c = cases[r % std::size(cases)];
        sheet.setCell(r, 0, Cell::fromNumber(c.value));
        // The same digits typed as text must come back unshortened, which shows that the short
        // form is applied to numbers and not to texts that look like them.
        sheet.setCell(r, 1, Cell::fromText(QStringLiteral("0.07000000000000001")));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("明细.xlsx"));
    QString error;
    ASSERT_TRUE(SaveXlsx(book, path, &error)) << error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("明细.xlsx")});
    const QByteArray xml = testenv::SheetXml(path);
    ASSERT_FALSE(xml.isEmpty());
    // The closing tags are part of the search, so 0.1 is not counted inside a longer number. A
    // value written in any other form lowers its count below 5000.
    for (const auto &c : cases)
        EXPECT_EQ(xml.count(QByteArray(QByteArray("<v>") + c.written + "</v>")), rows / qsizetype(std::size(cases)))
            << c.written;
    EXPECT_FALSE(xml.contains("<v>0.07000000000000001</v>"));

    Workbook back;
    ASSERT_TRUE(ReadWorkbook(path, back, &error)) << error.toStdString();
    ASSERT_EQ(back.sheets.size(), 1u);
    for (int r = 0; r < rows; ++r) {
        // Compared for exact equality, since the shortest form has to give back the very same
        // double. ASSERT stops at the first bad row instead of reporting thousands.
        ASSERT_EQ(back.sheets[0].cell(r, 0).number, cases[r % std::size(cases)].value) << r;
        ASSERT_EQ(back.sheets[0].cell(r, 1).text, QStringLiteral("0.07000000000000001")) << r;
    }
}

TEST(SheetXlsx, CancelledOrFailedSaveLeavesNoFile)
{
    QTemporaryDir dir;
    Workbook book;
    Sheet &s = book.addSheet(QStringLiteral("S"));
    for (int r = 0; r < 2000; ++r)
        s.setCell(r, 0, Cell::fromNumber(r));
    const QString path = dir.filePath(QStringLiteral("x.xlsx"));
    QString error;
    // The callback lets the save run until its progress reaches 1000 and then returns false, so it
    // is broken off after work has begun.
    EXPECT_FALSE(SaveXlsx(book, path, &error, [](qint64 done, qint64) { return done < 1000; }));
    EXPECT_EQ(error, QStringLiteral("已取消"));
    // Hidden files are listed too, so a temporary file with a dot name would be noticed.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // An older file of the same name survives a failed save untouched.
    WriteFile(dir, QStringLiteral("x.xlsx"), "old");
    // Cancels at the first progress call; the old bytes must still be there, so the target may not
    // be opened for writing before the new file is complete.
    EXPECT_FALSE(SaveXlsx(book, path, &error, [](qint64, qint64) { return false; }));
    EXPECT_EQ(ReadBytes(path), QByteArray("old"));
    // A missing folder is reported and not created.
    EXPECT_FALSE(SaveXlsx(book, dir.filePath(QStringLiteral("missing/x.xlsx")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("文件夹不存在")));
}

TEST(SheetCsv, ParsesQuotesLineBreaksAndEncodings)
{
    // Covers both line endings, a doubled quote inside quotes, a line break inside quotes that
    // does not end the row, an empty field, and a last row with no line end. The blank line is
    // kept as a row without fields, which makes four rows and not three.
    const auto rows = ParseCsvText(QStringLiteral("a,\"b,c\",\"d\"\"e\"\r\n\"多\n行\",,x\n\nlast"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("a"), QStringLiteral("b,c"), QStringLiteral("d\"e")}));
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("多\n行"), QString(), QStringLiteral("x")}));
    EXPECT_TRUE(rows[2].isEmpty());
    EXPECT_EQ(rows[3], QStringList{QStringLiteral("last")});

    QTemporaryDir dir;
    const QString text = QStringLiteral("编码,材料名称\r\n\"001\",\"钢筋, 三级\"\r\n");
    // GBK bytes of the same text, written out so the test does not depend on a converter.
    const QByteArray gbk =
        QByteArray::fromHex("b1e0c2eb2cb2c4c1cfc3fbb3c60d0a22303031222c22b8d6bdee2c20c8fdbcb6220d0a");
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"utf8.csv", text.toUtf8()},
        {"bom.csv", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"gbk.csv", gbk},
    };
    // One text in three encodings has to give the same cells. In bom.csv a byte order mark that
    // was not removed would stick to the first heading and fail its comparison.
    for (const auto &f : files) {
        Workbook book;
        QString error;
        ASSERT_TRUE(ReadWorkbook(WriteFile(dir, QString::fromLatin1(f.name), f.bytes), book, &error))
            << f.name << error.toStdString();
        const Sheet &s = *book.active();
        // The line end after the last row does not start a third one.
        EXPECT_EQ(s.rowCount(), 2) << f.name;
        EXPECT_EQ(s.text(0, 0), QStringLiteral("编码")) << f.name;
        EXPECT_EQ(s.text(0, 1), QStringLiteral("材料名称")) << f.name;
        // Stays the text 001; read as a number it would lose its zeros.
        EXPECT_EQ(s.text(1, 0), QStringLiteral("001")) << f.name;
        EXPECT_EQ(s.text(1, 1), QStringLiteral("钢筋, 三级")) << f.name;
    }
}

TEST(SheetReaders, BadFilesGiveAClearErrorAndNoData)
{
    QTemporaryDir dir;
    QString good = dir.filePath(QStringLiteral("good.xlsx"));
    ASSERT_TRUE(SaveXlsx(SampleBook(), good));
    const QByteArray full = ReadBytes(good);
    // The length is given explicitly here and for the UTF-16 name below, because that name
    // contains zero bytes at which a plain C string would end. The name EncryptedPackage is what
    // marks the file as protected by a password.
    QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    ole += QByteArray(600, '\0') + QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32) +
           QByteArray(600, '\0');
    QByteArray junkOle("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // The same signature without that name, so it must be reported as damaged and not as
    // protected.
    junkOle += QByteArray(2000, '\x07');
    const struct {
        const char *name;
        QByteArray bytes;
        const char *expected;
    } cases[] = {
        {"empty.xlsx", {}, "文件是空的"},
        {"half.xlsx", full.left(full.size() / 2), "已损坏"},
        {"tail.xlsx", full.left(full.size() - 30), "已损坏"},
        {"text.xlsx", "just some words", "不是有效的Excel文件"},
        {"secret.xlsx", ole, "设有密码"},
        {"junk.xls", junkOle, "已损坏"},
        {"bad.csv", QByteArray("\xFF\xFE\xFF,\x80\x80\n"), "无法识别文件的编码"},
    };
    // The cut files come from a good workbook: an .xlsx is a ZIP archive whose directory ends the
    // file, so even 30 missing bytes make it unreadable. Every case needs its own message and an
    // empty workbook, so no half-read data reaches a caller.
    for (const auto &c : cases) {
        Workbook book;
        QString error;
        EXPECT_FALSE(ReadWorkbook(WriteFile(dir, QString::fromLatin1(c.name), c.bytes), book, &error)) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << c.name << " -> " << error.toStdString();
        EXPECT_TRUE(book.sheets.empty()) << c.name;
    }
    Workbook book;
    QString error;
    EXPECT_FALSE(ReadWorkbook(dir.filePath(QStringLiteral("nowhere.xlsx")), book, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("文件不存在")));
}

TEST(SheetReaders, OversizedSheetsAreRefusedWhileStreaming)
{
    QTemporaryDir dir;
    // A million rows: refused by the default limits without reading the sheet into memory.
    const QString big = dir.filePath(QStringLiteral("big.xlsx"));
    {
        // Uses the writer directly, with no Workbook of a million cells built first. The block
        // ends the writer's life before the file is read.
        XlsxWriter w(big);
        w.addSheet(QStringLiteral("S"));
        for (int r = 0; r < 1000000; ++r)
            w.writeNumber(r, 0, r);
        ASSERT_TRUE(w.commit()) << w.error().toStdString();
    }
    Workbook book;
    QString error;
    EXPECT_FALSE(ReadWorkbook(big, book, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("表格过大"))) << error.toStdString();

    // Limits hold for every reader, also where the file has no size hint (CSV) .
    QByteArray csv;
    // 300 rows of two cells, 600 in all: over the 200 rows of the first limit and over the 100
    // cells of the second, each of which is set alone so that it has to work by itself.
    for (int r = 0; r < 300; ++r)
        csv += QByteArray::number(r) + ",x\n";
    ReadOptions small;
    small.maxRows = 200;
    EXPECT_FALSE(ReadWorkbook(WriteFile(dir, QStringLiteral("rows.csv"), csv), book, &error, small));
    EXPECT_TRUE(error.contains(QStringLiteral("表格过大")));
    ReadOptions fewCells;
    fewCells.maxCells = 100;
    EXPECT_FALSE(ReadWorkbook(WriteFile(dir, QStringLiteral("cells.csv"), csv), book, &error, fewCells));
    EXPECT_TRUE(error.contains(QStringLiteral("表格过大")));
    // And a cancelled read reports so.
    ReadOptions cancel;
    cancel.progress = [](qint64, qint64) { return false; };
    // Both limits are raised above the million rows of the file, otherwise the size would be
    // refused and the cancellation not be seen.
    EXPECT_FALSE(ReadWorkbook(big, book, &error,
                              ReadOptions{.maxRows = 2000000, .maxCells = 2000000, .progress = cancel.progress}));
    EXPECT_EQ(error, QStringLiteral("已取消"));
}

// The office suite opens our files, and our readers open what it writes (.xlsx with shared strings and
// styles, .xls).
TEST(SheetInterop, OfficeSuiteReadsOursAndWeReadTheirs)
{
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.xlsx"));
    ASSERT_TRUE(SaveXlsx(SampleBook(), ours));

    QDir().mkpath(dir.filePath(QStringLiteral("csv")));
    const QString csv =
        sheettest::SofficeConvert(ours, sheettest::CsvUtf8Target(), dir.filePath(QStringLiteral("csv")));
    ASSERT_FALSE(csv.isEmpty());
    Workbook viaCsv;
    QString error;
    // CSV carries the text as shown and not the value, so these checks prove that the office suite
    // understood our number formats.
    ASSERT_TRUE(ReadWorkbook(csv, viaCsv, &error)) << error.toStdString();
    const Sheet &c = *viaCsv.active();
    EXPECT_EQ(c.text(0, 0), QStringLiteral("入库单"));
    EXPECT_EQ(c.text(2, 0), QStringLiteral("螺纹钢 Φ12"));
    EXPECT_EQ(c.text(2, 1), QStringLiteral("1,234.50")); // shown in the "#,##0.00" format
    // -0.125 shown with two decimals.
    EXPECT_EQ(c.text(3, 1), QStringLiteral("-0.13"));
    EXPECT_EQ(c.text(2, 3), QStringLiteral("第一行\n第二行, \"引号\""));

    for (const QString &target : {QStringLiteral("xlsx"), QStringLiteral("xls:MS Excel 97")}) {
        // Both targets begin with "xls", so they share one subfolder, apart from the source file.
        const QString out = dir.filePath(target.left(3));
        QDir().mkpath(out);
        const QString theirs = sheettest::SofficeConvert(ours, target, out);
        ASSERT_FALSE(theirs.isEmpty());
        Workbook back;
        ASSERT_TRUE(ReadWorkbook(theirs, back, &error)) << error.toStdString();
        // The boolean is not compared here; numbers, dates and texts are, which also covers the
        // .xls reader.
        ExpectSampleValues(*back.active(), false);
    }
}
