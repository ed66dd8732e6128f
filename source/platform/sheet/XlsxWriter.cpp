/*
 * Streams cells into an .xlsx file through libxlsxwriter, then rewrites its numbers in a shorter
 * form and moves the result to the target. Cell writes pass cellOk, which wants an open sheet and
 * a position inside the grid, and errors gather in the shared Impl, where the first one makes
 * commit fail. commit closes the library's workbook into a temporary file, copies that zip through
 * ShortestValues and renames the copy; abandon closes and deletes instead. SaveXlsx drives this
 * path for a Workbook: sheet, column widths, then rows from top to bottom.
 */
#include "platform/sheet/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QUuid>
#include <cmath>
#include <cstdio>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <xlsxwriter.h>

namespace senvara::platform {

namespace sheet {

namespace {
constexpr int kMaxTextLength = 32767; // the longest text a cell can hold
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
} // namespace

// State shared by the writer's methods. wb is set until commit or abandon closes it, ws is the
// sheet that writes currently go to, and done marks that one of those two has run. The library
// owns the sheets and formats and frees them with the workbook, so ws and the pointers in formats
// must not be used once wb is null.
struct XlsxWriter::Impl {
    QString target;
    QString temp;
    QByteArray tempName;
    QByteArray tmpDir;
    QString error;
    lxw_workbook *wb = nullptr;
    lxw_worksheet *ws = nullptr;
    std::vector<std::pair<CellStyle, lxw_format *>> formats;
    bool done = false;

    // Keeps the first message, because later ones may be mere consequences: after a failed
    // constructor, a cell write would report a missing sheet and hide the cause.
    void fail(const QString &text)
    {
        if (error.isEmpty())
            error = text;
    }
    void check(lxw_error e)
    {
        if (e != LXW_NO_ERROR)
            fail(QStringLiteral("写入Excel文件失败：%1").arg(QString::fromUtf8(lxw_strerror(e))));
    }
    // Creates a library format on the first use of a style and returns the same one for equal
    // styles, so a thousand bold cells share one format. A new field in CellStyle joins the
    // comparison by itself, but needs its own line here to reach the file. Callers run cellOk
    // first, since adding a format needs an open workbook.
    lxw_format *format(const CellStyle &s)
    {
        // Null stands for the library's default format, so plain cells add none.
        if (s == CellStyle{})
            return nullptr;
        for (auto &f : formats)
            if (f.first == s)
                return f.second;
        lxw_format *f = workbook_add_format(wb);
        if (s.bold)
            format_set_bold(f);
        if (s.hasColor)
            format_set_font_color(f, lxw_color_t(s.color & 0xFFFFFF));
        if (!s.numberFormat.isEmpty())
            format_set_num_format(f, s.numberFormat.toUtf8().constData());
        if (!s.fontName.isEmpty())
            format_set_font_name(f, s.fontName.toUtf8().constData());
        if (s.fontSize > 0)
            format_set_font_size(f, s.fontSize);
        switch (s.hAlign) {
        case HAlign::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
        case HAlign::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
        case HAlign::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
        case HAlign::General: break;
        }
        switch (s.vAlign) {
        case VAlign::Top: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
        case VAlign::Center: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
        case VAlign::Bottom: format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM); break;
        case VAlign::Default: break;
        }
        formats.emplace_back(s, f);
        return f;
    }
    // Indexes are zero-based, so the last valid cell is row 1048575, column 16383. A refusal also
    // records an error: one cell outside the grid makes commit fail instead of being dropped
    // silently.
    bool cellOk(int row, int col)
    {
        if (!wb || !ws) {
            fail(QStringLiteral("写入Excel文件失败：没有工作表"));
            return false;
        }
        if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxColumns) {
            fail(
                QStringLiteral("写入Excel文件失败：超出工作表的范围（最多%1行、%2列）").arg(kMaxRows).arg(kMaxColumns));
            return false;
        }
        return true;
    }
};

// The library writes every number with 16 significant digits, so 0.07 reads "0.07000000000000001" in the file.
// The written workbook is copied once more with each cell value in its shortest form that reads back as the same
// number (the sheets streamed through in blocks, so a sheet of any size is never held whole).
class ShortestValues {
public:
    // The next block of a sheet's XML (last: the sheet's end); what is ready to be written.
    QByteArray feed(const char *data, qsizetype size, bool last)
    {
        // Bytes held back from the previous block come first, so a value split into "0.0" and "7"
        // is seen whole here.
        m_pending.append(data, size);
        QByteArray out;
        qsizetype pos = 0;
        qsizetype keep = -1;
        for (;;) {
            // Cell text cannot be mistaken for this tag, because XML escapes "<" inside text.
            const qsizetype open = m_pending.indexOf("<v>", pos);
            if (open < 0)
                break;
            const qsizetype close = m_pending.indexOf("</v>", open + 3);
            if (close < 0) {
                // a value cut by the block's end waits for the next block; a long one is no number
                if (!last && m_pending.size() - open < kLongestValue)
                    keep = open;
                break;
            }
            out += QByteArrayView(m_pending).sliced(pos, open + 3 - pos);
            out += Shortest(QByteArrayView(m_pending).sliced(open + 3, close - open - 3));
            // Go on at the closing tag, not behind it: it is copied with the text before the next
            // value or with the remainder below.
            pos = close;
        }
        if (keep < 0)
            keep = last ? m_pending.size() : std::max(pos, m_pending.size() - 2); // "<v" may be cut too
        out += QByteArrayView(m_pending).sliced(pos, keep - pos);
        // At most 63 bytes stay behind: an unfinished value shorter than kLongestValue, or the
        // last two bytes of the block.
        m_pending.remove(0, keep);
        return out;
    }

private:
    static constexpr qsizetype kLongestValue = 64;
    // Reads the text as a double and prints the fewest digits that give the same double, so
    // "8.300000000000001" becomes "8.3". Text that is not a finite number comes back unchanged.
    static QByteArray Shortest(QByteArrayView value)
    {
        if (!value.contains('.') && !value.contains('E') && !value.contains('e'))
            return value.toByteArray(); // whole numbers and indexes are written exactly
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return value.toByteArray();
        return QString::number(number, 'g', QLocale::FloatingPointShortest).toLatin1();
    }
    QByteArray m_pending;
};

// Matches entries such as "xl/worksheets/sheet1.xml". Relationship files below the same folder end
// in ".rels" and are copied as they are.
static bool IsSheetXml(const QByteArray &name)
{
    return name.startsWith("xl/worksheets/") && name.endsWith(".xml");
}

// Copies the zip at from to to, every sheet's values in their shortest form.
static bool CopyWithShortestValues(const QByteArray &from, const QByteArray &to)
{
    unzFile in = unzOpen64(from.constData());
    if (!in)
        return false;
    zipFile out = zipOpen64(to.constData(), APPEND_STATUS_CREATE);
    if (!out) {
        unzClose(in);
        return false;
    }
    // From here on a failure only clears ok, so that both archives are closed at the end whatever
    // happened.
    bool ok = unzGoToFirstFile(in) == UNZ_OK;
    std::vector<char> buffer(1 << 18);
    while (ok) {
        // One byte less than the array is offered below, so the name stays zero-terminated.
        char name[512] = {};
        unz_file_info64 info{};
        ok = unzGetCurrentFileInfo64(in, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) == UNZ_OK &&
             unzOpenCurrentFile(in) == UNZ_OK;
        if (!ok)
            break;
        zip_fileinfo zi{};
        zi.dosDate = info.dosDate;
        // The final 1 asks for zip64 sizes: the entry is streamed, so its length is not known when
        // its header is written.
        ok = zipOpenNewFileInZip64(out, name, &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION,
                                   1) == ZIP_OK;
        const bool sheet = IsSheetXml(QByteArray(name));
        // Made anew for each entry, so held-back bytes cannot pass from one sheet into the next.
        ShortestValues values;
        int n = 0;
        while (ok && (n = unzReadCurrentFile(in, buffer.data(), unsigned(buffer.size()))) > 0) {
            if (sheet) {
                const QByteArray block = values.feed(buffer.data(), n, false);
                ok = zipWriteInFileInZip(out, block.constData(), unsigned(block.size())) == ZIP_OK;
            } else {
                ok = zipWriteInFileInZip(out, buffer.data(), unsigned(n)) == ZIP_OK;
            }
        }
        // The loop also ends on a negative read result; only 0 means that the entry was read to
        // its end.
        ok = ok && n == 0;
        // Without this last call the held-back bytes, and with them the end of the sheet's XML,
        // would be lost.
        if (ok && sheet) {
            const QByteArray rest = values.feed(nullptr, 0, true);
            ok = zipWriteInFileInZip(out, rest.constData(), unsigned(rest.size())) == ZIP_OK;
        }
        // The close calls stand before "&& ok" so that they run even after a failure. Closing the
        // input entry also reports a checksum mismatch.
        ok = unzCloseCurrentFile(in) == UNZ_OK && ok;
        ok = zipCloseFileInZip(out) == ZIP_OK && ok;
        if (!ok)
            break;
        const int next = unzGoToNextFile(in);
        if (next == UNZ_END_OF_LIST_OF_FILE)
            break;
        ok = next == UNZ_OK;
    }
    unzClose(in);
    // zipClose writes the archive's directory, so its result counts as well.
    ok = zipClose(out, nullptr) == ZIP_OK && ok;
    return ok;
}

// Longer text is cut instead of failing the export, since the library refuses strings beyond this
// length. The limit applies before the conversion to UTF-8: 20000 common Chinese characters fit
// although they take 60000 bytes.
static QByteArray cellText(const QString &text)
{
    return (text.size() > kMaxTextLength ? text.left(kMaxTextLength) : text).toUtf8();
}

// A failure here leaves wb null and an error behind, so callers have to ask ok(). The target
// itself is not touched yet.
XlsxWriter::XlsxWriter(const QString &fileName) : d(std::make_unique<Impl>())
{
    // Made absolute now, so a later change of the working directory cannot move the target.
    d->target = QFileInfo(fileName).absoluteFilePath();
    const QFileInfo fi(d->target);
    if (!fi.absoluteDir().exists()) {
        d->fail(QStringLiteral("写入Excel文件失败：文件夹不存在：%1").arg(QDir::toNativeSeparators(fi.absolutePath())));
        return;
    }
    // Lies in the target's own folder, so that the final rename stays within one file system. The
    // random part keeps exports of the same name apart: "report.xlsx" may use
    // ".~report.1a2b3c4d.tmp".
    d->temp = fi.absoluteDir().filePath(
        QStringLiteral(".~%1.%2.tmp").arg(fi.completeBaseName(), QUuid::createUuid().toString(QUuid::Id128).left(8)));
    d->tempName = QFile::encodeName(d->temp);
    d->tmpDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    // In this mode the library holds only the current row in memory and moves finished rows to
    // files under tmpdir, which is why rows cannot be revisited.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = d->tmpDir.data();
    options.use_zip64 = LXW_TRUE;
    d->wb = workbook_new_opt(d->tempName.constData(), &options);
    if (!d->wb)
        d->fail(QStringLiteral("写入Excel文件失败：无法创建文件 %1").arg(QDir::toNativeSeparators(d->target)));
}

XlsxWriter::~XlsxWriter()
{
    if (!d->done)
        abandon();
}

bool XlsxWriter::ok() const
{
    return d->error.isEmpty();
}
QString XlsxWriter::error() const
{
    return d->error;
}

// Makes the new sheet the one that later writes go to. There is no way back to an earlier sheet,
// so each must be finished before the next is added. "Cost 3/4: May" becomes "Cost 3_4_ May".
bool XlsxWriter::addSheet(const QString &name)
{
    if (!d->wb)
        return false;
    QString n = name;
    // Sheet names: at most 31 characters, none of []:*?/\ .
    for (QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        n.replace(bad, u'_');
    n = n.left(31);
    const QByteArray u = n.toUtf8();
    // For null the library picks a name of its own, such as "Sheet1".
    d->ws = workbook_add_worksheet(d->wb, n.isEmpty() ? nullptr : u.constData());
    if (!d->ws)
        d->fail(QStringLiteral("写入Excel文件失败：无法添加工作表 %1").arg(name));
    return d->ws != nullptr;
}

void XlsxWriter::setColumnWidth(int firstCol, int lastCol, double width)
{
    // Row 0 merely completes the position, as only the columns need checking.
    if (d->cellOk(0, firstCol) && d->cellOk(0, lastCol))
        d->check(worksheet_set_column(d->ws, lxw_col_t(firstCol), lxw_col_t(lastCol), width, nullptr));
}

void XlsxWriter::setRowHeight(int row, double height)
{
    if (d->cellOk(row, 0))
        d->check(worksheet_set_row(d->ws, lxw_row_t(row), height, nullptr));
}

void XlsxWriter::writeCell(int row, int col, const Cell &cell, const CellStyle &style)
{
    switch (cell.type) {
    case CellType::Empty:
        // An empty cell is written only when its style has something to show.
        if (!(style == CellStyle{}))
            writeBlank(row, col, style);
        return;
    case CellType::Text: writeText(row, col, cell.text, style); return;
    case CellType::Number: writeNumber(row, col, cell.number, style); return;
    case CellType::Boolean:
        if (d->cellOk(row, col))
            d->check(
                worksheet_write_boolean(d->ws, lxw_row_t(row), lxw_col_t(col), cell.number != 0, d->format(style)));
        return;
    case CellType::Date: {
        // Without a date format the reader would see a bare number. The fraction decides: 45000
        // gets the date alone, 45000.5 the time 12:00:00 as well. A format already in the style is
        // kept.
        CellStyle s = style;
        if (s.numberFormat.isEmpty())
            s.numberFormat = cell.number == std::floor(cell.number) ? QStringLiteral("yyyy-mm-dd")
                                                                    : QStringLiteral("yyyy-mm-dd hh:mm:ss");
        // Cells count days from 1899-12-30 while the file holds serials of the 1900 system, hence
        // the conversion.
        writeNumber(row, col, SerialToExcel1900(cell.number), s);
        return;
    }
    }
}

void XlsxWriter::writeText(int row, int col, const QString &text, const CellStyle &style)
{
    if (!d->cellOk(row, col))
        return;
    if (text.isEmpty()) {
        if (!(style == CellStyle{}))
            writeBlank(row, col, style);
        return;
    }
    d->check(
        worksheet_write_string(d->ws, lxw_row_t(row), lxw_col_t(col), cellText(text).constData(), d->format(style)));
}

void XlsxWriter::writeNumber(int row, int col, double value, const CellStyle &style)
{
    if (!d->cellOk(row, col))
        return;
    // The file has no number for NaN or infinity, so at most the style is written.
    if (!std::isfinite(value)) {
        writeBlank(row, col, style);
        return;
    }
    d->check(worksheet_write_number(d->ws, lxw_row_t(row), lxw_col_t(col), value, d->format(style)));
}

void XlsxWriter::writeBlank(int row, int col, const CellStyle &style)
{
    if (d->cellOk(row, col))
        d->check(worksheet_write_blank(d->ws, lxw_row_t(row), lxw_col_t(col), d->format(style)));
}

void XlsxWriter::merge(const Range &r, const QString &text, const CellStyle &style)
{
    if (!d->cellOk(r.row1, r.col1) || !d->cellOk(r.row2, r.col2))
        return;
    // The library refuses to merge a single cell, so it is written as plain text.
    if (r.row1 == r.row2 && r.col1 == r.col2) {
        writeText(r.row1, r.col1, text, style);
        return;
    }
    d->check(worksheet_merge_range(d->ws, lxw_row_t(r.row1), lxw_col_t(r.col1), lxw_row_t(r.row2), lxw_col_t(r.col2),
                                   cellText(text).constData(), d->format(style)));
}

bool XlsxWriter::commit()
{
    if (d->done)
        return false;
    // Set before the work starts, so a second commit, or one after abandon, returns false at once.
    d->done = true;
    if (!d->wb)
        return false;
    if (!d->ws && d->error.isEmpty())
        addSheet(QStringLiteral("Sheet1"));
    // This writes the zip and frees the workbook even when it fails. wb is cleared right after, so
    // that abandon cannot close it a second time.
    const lxw_error e = workbook_close(d->wb);
    d->wb = nullptr;
    d->check(e);
    if (!d->error.isEmpty()) {
        QFile::remove(d->temp);
        return false;
    }
    const QByteArray shortened = d->tempName + ".v";
    if (!CopyWithShortestValues(d->tempName, shortened)) {
        QFile::remove(d->temp);
        QFile::remove(QFile::decodeName(shortened));
        d->fail(QStringLiteral("写入Excel文件失败：无法写入 %1").arg(QDir::toNativeSeparators(d->target)));
        return false;
    }
    QFile::remove(d->temp);
    // Replace the target only now (atomically), so a failed export never leaves a half-written workbook.
    if (std::rename(shortened.constData(), QFile::encodeName(d->target).constData()) != 0) {
        QFile::remove(QFile::decodeName(shortened));
        QFile::remove(d->temp);
        d->fail(QStringLiteral("写入Excel文件失败：无法保存为 %1（文件可能正被其他程序使用）")
                    .arg(QDir::toNativeSeparators(d->target)));
        return false;
    }
    return true;
}

// Can be called repeatedly: a closed workbook is skipped, and done stops a later commit. The
// target is left alone.
void XlsxWriter::abandon()
{
    if (d->wb) {
        // Closing is the only way to free the library's workbook; its output is the temporary file.
        workbook_close(d->wb);
        d->wb = nullptr;
    }
    d->done = true;
    if (!d->temp.isEmpty())
        QFile::remove(d->temp);
}

bool SaveXlsx(const Workbook &book, const QString &fileName, QString *error,
              const std::function<bool(qint64, qint64)> &progress)
{
    XlsxWriter w(fileName);
    qint64 total = 0, done = 0;
    for (const Sheet &s : book.sheets)
        total += s.rowCount();
    for (const Sheet &s : book.sheets) {
        if (!w.addSheet(s.name))
            break;
        for (const auto &[col, width] : s.columnWidths)
            w.setColumnWidth(col, col, width);
        // Cells covered by a merge are written by the merge (with the top-left value).
        auto mergeAt = [&](int r, int c) -> const Range * {
            for (const Range &m : s.merges)
                if (r >= m.row1 && r <= m.row2 && c >= m.col1 && c <= m.col2)
                    return &m;
            return nullptr;
        };
        for (int r = 0; r < s.rowCount() && w.ok(); ++r) {
            if (auto h = s.rowHeights.find(r); h != s.rowHeights.end())
                w.setRowHeight(r, h->second);
            const auto &row = s.row(r);
            for (int c = 0; c < int(row.size()); ++c) {
                if (!s.merges.empty()) {
                    if (const Range *m = mergeAt(r, c)) {
                        if (m->row1 == r && m->col1 == c) {
                            // merge takes text, so a number or date in the top-left cell is
                            // written as its display text.
                            const Cell &tl = row[size_t(c)];
                            w.merge(*m, tl.displayText(), s.style(tl));
                        }
                        continue;
                    }
                }
                w.writeCell(r, c, row[size_t(c)], s.style(row[size_t(c)]));
            }
            ++done;
            // Reports every 256 rows and at the last one: 600 rows give 256, 512 and 600. A
            // refusal at 600 still cancels, since commit has not run.
            if (progress && (done % 256 == 0 || done == total) && !progress(done, total)) {
                w.abandon();
                if (error)
                    *error = QStringLiteral("已取消");
                return false;
            }
        }
        if (!w.ok())
            break;
    }
    // A failed write skips commit, and abandon then closes the workbook that is still open.
    if (!w.ok() || !w.commit()) {
        if (error)
            *error = w.error();
        w.abandon();
        return false;
    }
    return true;
}

} // namespace sheet

} // namespace senvara::platform
