/*
 * Turns a spreadsheet file (.xlsx, .xls or .csv) into a Workbook of sheets and cells. ReadWorkbook
 * lets DetectFileKind judge the file by its first bytes and its name, then hands it to ReadXlsx,
 * ReadXls or ReadCsv. The .xlsx way reads the parts in dependency order (workbook, relationships,
 * styles, shared strings, sheets), because cells refer to the earlier parts by index; the .csv way
 * runs bytes through ChunkDecoder, text through CsvParser and rows into the sheet, piece by piece.
 * All three keep to the row and cell limits of ReadOptions and can be cancelled by a progress
 * callback that returns false. Failure is a false result with a message for the user in error, and
 * a reader that fails part way clears what it had stored.
 */
#include "platform/sheet/SheetReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cerrno>
#include <cmath>
#include <freexl.h>
#include <iconv.h>
#include <memory>
#include <minizip/unzip.h>

namespace senvara::platform {

namespace sheet {

namespace {

// Paths are shown in the messages with the platform's own separators, backslashes on Windows.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString errMissing(const QString &p)
{
    return QStringLiteral("文件不存在或无法打开：%1").arg(native(p));
}
QString errEmpty(const QString &p)
{
    return QStringLiteral("文件是空的：%1").arg(native(p));
}
QString errNotSheet(const QString &p)
{
    return QStringLiteral("不是有效的Excel文件：%1").arg(native(p));
}
QString errDamaged(const QString &p)
{
    return QStringLiteral("文件已损坏或不完整，无法读取：%1").arg(native(p));
}
QString errEncrypted(const QString &p)
{
    return QStringLiteral("文件设有密码（已加密），不能读取。请先在Excel中取消密码后再导入：%1").arg(native(p));
}
QString errTooLarge(const ReadOptions &o)
{
    return QStringLiteral("表格过大（超过%1行或%2个单元格），不能导入。请拆分成较小的文件后再导入。")
        .arg(o.maxRows)
        .arg(o.maxCells);
}
QString errCancelled()
{
    return QStringLiteral("已取消");
}
QString errEncoding(const QString &p)
{
    return QStringLiteral("无法识别文件的编码（应为UTF-8或GBK）：%1").arg(native(p));
}

// Callers may pass a null error when they need just the result.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// True when the OLE compound file carries an encrypted package (a password-protected .xlsx) or the
// encryption stream of a protected workbook.
bool OleLooksEncrypted(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Stream names lie in an OLE file as UTF-16 little-endian, so each letter is followed by a
    // zero byte: 16 letters make 32 bytes, 14 make 28. The lengths are given explicitly because a
    // plain C string would end at the first zero.
    static const QByteArray names[] = {
        QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32),
        QByteArray("E\0n\0c\0r\0y\0p\0t\0i\0o\0n\0I\0n\0f\0o\0", 28),
    };
    QByteArray carry;
    while (!f.atEnd()) {
        QByteArray chunk = carry + f.read(1 << 20);
        for (const QByteArray &n : names)
            if (chunk.contains(n))
                return true;
        // A name may straddle two chunks. The longest is 32 bytes, so at most 31 of them can be
        // left at the end of a chunk; carrying 40 over is enough to find it in the next round.
        carry = chunk.right(40);
    }
    return false;
}

} // namespace

// Content decides before the name: a zip renamed to .xls is still Xlsx. The suffix is asked only
// when no signature matches, since plain text has none, so a web page saved under an .xls name
// ends as Unknown. A file shorter than a signature simply fails to match it.
FileKind DetectFileKind(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return FileKind::Missing;
    if (f.size() == 0)
        return FileKind::Empty;
    const QByteArray head = f.read(8);
    f.close();
    // A zip starts with its first entry's header (3, 4) or, when it has no entries, directly with
    // the end record (5, 6).
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return FileKind::Xlsx;
    // Both a real .xls and a password-protected .xlsx are OLE compound files with this signature,
    // so the content has to be searched to tell them apart.
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return OleLooksEncrypted(path) ? FileKind::Encrypted : FileKind::Xls;
    if (QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ||
        QFileInfo(path).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
        return FileKind::Csv;
    return FileKind::Unknown;
}

bool ReadWorkbook(const QString &path, Workbook &book, QString *error, const ReadOptions &options)
{
    book.clear();
    // A .csv name sends the file to the text reader even if its first bytes look like a zip or an
    // .xls; the missing, empty and encrypted cases are still refused before that.
    const bool csvName = QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    switch (DetectFileKind(path)) {
    case FileKind::Missing: setError(error, errMissing(path)); return false;
    case FileKind::Empty: setError(error, errEmpty(path)); return false;
    case FileKind::Encrypted: setError(error, errEncrypted(path)); return false;
    case FileKind::Xlsx:
        if (!csvName)
            return ReadXlsx(path, book, error, options);
        break;
    case FileKind::Xls:
        if (!csvName)
            return ReadXls(path, book, error, options);
        break;
    case FileKind::Csv: break;
    case FileKind::Unknown: setError(error, errNotSheet(path)); return false;
    }
    // Of the kinds that get this far, one without a .csv name is the .txt that DetectFileKind also
    // reports as Csv. It is not accepted as a workbook.
    if (!csvName) {
        setError(error, errNotSheet(path));
        return false;
    }
    Sheet &s = book.addSheet(QFileInfo(path).completeBaseName());
    if (!ReadCsv(path, s, error, options)) {
        book.clear();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Number formats

bool IsDateFormatId(int id)
{
    // 14-22 dates and times, 45-47 times; 27-36 and 50-58 are the dates of the East Asian built-in formats.
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// Scans a number format for date or time letters outside quotes, escapes and brackets.
// "yyyy-mm-dd" and "[h]:mm" are dates; "#,##0.00", "[Red]0.00" and "0 \"days\"" are not, because
// the colour name and the quoted word are skipped.
bool IsDateFormatCode(const QString &code)
{
    // A format may have up to four sections, for positive, negative, zero and text; the first one
    // decides.
    const QString first = code.section(u';', 0, 0);
    bool date = false;
    for (int i = 0; i < first.size(); ++i) {
        const QChar c = first[i];
        if (c == u'"') { // quoted literal
            // An unclosed quote or bracket ends the scan, and what was found before it still
            // counts.
            const int end = first.indexOf(u'"', i + 1);
            if (end < 0)
                break;
            i = end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Steps over the next character, so the d in "0\d" is not taken for a day.
            ++i; // escaped or padding character
        } else if (c == u'[') {
            const int end = first.indexOf(u']', i + 1);
            if (end < 0)
                break;
            const QString inner = first.mid(i + 1, end - i - 1).toLower();
            // [h], [mm], [ss]: elapsed time; colours and locales are not dates.
            if (!inner.isEmpty() && std::all_of(inner.begin(), inner.end(),
                                                [](QChar ch) { return ch == u'h' || ch == u'm' || ch == u's'; }))
                date = true;
            i = end;
        } else {
            // The letter m counts whether it stands for months or minutes, as either makes the
            // value a date or time.
            const QChar l = c.toLower();
            if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's' || c == u'年' || c == u'月' || c == u'日')
                date = true;
        }
    }
    return date;
}

// ---------------------------------------------------------------------------------------------------------
// .xlsx

namespace {

// Lets a unique_ptr<void> own minizip's untyped handle, so the archive is closed on each way out
// of ReadXlsx.
struct ZipCloser {
    void operator()(void *z) const
    {
        if (z)
            unzClose(z);
    }
};

// An open zip read one entry at a time. minizip keeps a single current entry per handle, so
// readAll and stream both close theirs before returning, and neither may be called from inside a
// running stream's onToken.
class XlsxArchive {
public:
    // unzOpen64 gives null for a file it cannot read as a zip. Check ok() before using the other
    // methods, which pass the handle on as it is.
    explicit XlsxArchive(const QString &path) : m_zip(unzOpen64(QFile::encodeName(path).constData())) {}
    bool ok() const { return m_zip != nullptr; }

    // Reads a whole (small) entry; empty optional-like flag when missing.
    bool readAll(const QString &name, QByteArray &out, bool &found, qint64 limit = 256LL << 20)
    {
        found = false;
        // The 2 asks minizip to ignore case in the entry name. A missing entry is no failure: the
        // result is true, found is false and out keeps its old content, so callers must test found
        // before using the data.
        if (unzLocateFile(m_zip.get(), name.toUtf8().constData(), 2) != UNZ_OK)
            return true;
        found = true;
        if (unzOpenCurrentFile(m_zip.get()) != UNZ_OK)
            return false;
        out.clear();
        char buf[65536];
        int n;
        while ((n = unzReadCurrentFile(m_zip.get(), buf, sizeof buf)) > 0) {
            out.append(buf, n);
            // The unpacked size is checked while it grows, because a small entry can unpack to a
            // very large one. The test follows the append, so out may pass the limit by up to one
            // buffer before reading stops.
            if (out.size() > limit) {
                unzCloseCurrentFile(m_zip.get());
                return false;
            }
        }
        const int closed = unzCloseCurrentFile(m_zip.get());
        // n is negative after a read error, and closing reports a checksum that does not match;
        // either makes the entry unreadable.
        return n == 0 && closed == UNZ_OK;
    }

    // Streams an entry through an XML reader: onToken is called for each token; it returns false to stop.
    // Returns 0 ok, 1 missing, 2 damaged, 3 stopped.
    template <typename F>
    int stream(const QString &name, QXmlStreamReader &xml, F &&onToken,
               const std::function<void(qint64, qint64)> &tick = {})
    {
        if (unzLocateFile(m_zip.get(), name.toUtf8().constData(), 2) != UNZ_OK)
            return 1;
        // Needed just for the total given to tick. It starts zeroed, so the total is 0 if the call
        // fails.
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(m_zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0);
        if (unzOpenCurrentFile(m_zip.get()) != UNZ_OK)
            return 2;
        std::unique_ptr<char[]> buf(new char[1 << 18]);
        bool eof = false;
        qint64 done = 0;
        int result = 0;
        // The caller's reader is used for one entry after another; clearing drops the state and
        // any error left by the previous one.
        xml.clear();
        // Unpacks the next piece of up to 256 KB into the reader. False means nothing was added:
        // eof tells the normal end, result 2 a read error.
        auto feed = [&]() {
            const int n = unzReadCurrentFile(m_zip.get(), buf.get(), 1 << 18);
            if (n < 0) {
                result = 2;
                return false;
            }
            if (n == 0) {
                eof = true;
                return false;
            }
            done += n;
            // This QByteArray constructor copies the bytes, which is required because buf is
            // overwritten by the next feed while the reader may still hold unparsed data.
            xml.addData(QByteArray(buf.get(), n));
            if (tick)
                tick(done, qint64(info.uncompressed_size));
            return true;
        };
        feed();
        while (result == 0) {
            const auto t = xml.readNext();
            if (t == QXmlStreamReader::Invalid) {
                // The reader reports a premature end whenever its data runs out inside the
                // document, and it can go on once more is added. So this error means "feed me"
                // until eof is set; after that the same error means the entry is cut short and
                // falls through to 2.
                if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !eof) {
                    if (!feed() && result == 0 && eof)
                        continue; // let the reader report the real end
                    continue;
                }
                result = 2;
                break;
            }
            if (t == QXmlStreamReader::EndDocument)
                break;
            // onToken takes the token's name, text and attributes from the same reader, which
            // holds them only until the next readNext.
            if (!onToken(t)) {
                result = 3;
                break;
            }
        }
        if (unzCloseCurrentFile(m_zip.get()) != UNZ_OK && result == 0)
            result = 2; // CRC mismatch: the entry is damaged
        return result;
    }

private:
    std::unique_ptr<void, ZipCloser> m_zip;
};

// Turns a relationship target into an entry name. Targets are relative to xl/ unless they start
// with a slash: "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", "/xl/styles.xml" gives
// "xl/styles.xml", and "../a.xml" is cleaned to "a.xml".
QString resolveTarget(const QString &target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QString t = QStringLiteral("xl/") + target;
    return QDir::cleanPath(t);
}

} // namespace

// Small parts are read whole, while the shared strings and sheets are streamed, so a big sheet
// never has to lie in memory as XML. Once the zip is open, failures go through the fail lambda,
// which empties the book; a caller does not see half of a workbook.
bool ReadXlsx(const QString &path, Workbook &book, QString *error, const ReadOptions &options)
{
    book.clear();
    {
        QFileInfo fi(path);
        if (!fi.exists()) {
            setError(error, errMissing(path));
            return false;
        }
        if (fi.size() == 0) {
            setError(error, errEmpty(path));
            return false;
        }
    }
    XlsxArchive zip(path);
    if (!zip.ok()) {
        // The zip did not open. If the file still starts like a zip it is a damaged workbook,
        // otherwise it was something else from the start, and the message says which.
        setError(error, DetectFileKind(path) == FileKind::Xlsx ? errDamaged(path) : errNotSheet(path));
        return false;
    }
    auto fail = [&](const QString &text) {
        book.clear();
        setError(error, text);
        return false;
    };

    // Workbook: sheet names, their parts, the date system and the active sheet.
    QByteArray data;
    bool found = false;
    if (!zip.readAll(QStringLiteral("xl/workbook.xml"), data, found))
        return fail(errDamaged(path));
    if (!found)
        return fail(errNotSheet(path));
    struct SheetRef {
        QString name, rid;
    };
    std::vector<SheetRef> refs;
    bool date1904 = false;
    int activeTab = 0;
    {
        QXmlStreamReader x(data);
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto n = x.name();
            if (n == QLatin1String("sheet")) {
                QString rid;
                // The sheet's relationship id is found by its local name, so it does not matter
                // which namespace prefix the file uses for it. The attributes name and sheetId do
                // not match "id".
                for (const auto &a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
                refs.push_back({x.attributes().value(QLatin1String("name")).toString(), rid});
            } else if (n == QLatin1String("workbookPr")) {
                const auto v = x.attributes().value(QLatin1String("date1904"));
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (n == QLatin1String("workbookView")) {
                activeTab = x.attributes().value(QLatin1String("activeTab")).toInt();
            }
        }
        if (x.hasError())
            return fail(errDamaged(path));
    }
    if (refs.empty())
        return fail(errNotSheet(path));

    QHash<QString, QString> targets;
    // The usual places, used when the relationships name no other.
    QString sharedPart = QStringLiteral("xl/sharedStrings.xml"), stylesPart = QStringLiteral("xl/styles.xml");
    if (!zip.readAll(QStringLiteral("xl/_rels/workbook.xml.rels"), data, found))
        return fail(errDamaged(path));
    if (found) {
        QXmlStreamReader x(data);
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("Relationship"))
                continue;
            const auto a = x.attributes();
            const QString type = a.value(QLatin1String("Type")).toString();
            const QString target = resolveTarget(a.value(QLatin1String("Target")).toString());
            // Only the end of the type is compared, because the address before it differs between
            // the transitional and the strict form of the format.
            if (type.endsWith(QLatin1String("/sharedStrings")))
                sharedPart = target;
            else if (type.endsWith(QLatin1String("/styles")))
                stylesPart = target;
            // Keyed by the id that the sheet elements carry in rid; this is how a sheet finds its
            // part further down.
            targets.insert(a.value(QLatin1String("Id")).toString(), target);
        }
    }

    // Styles: which cell formats show dates, and the font and number format of each (kept on the cells).
    std::vector<bool> dateStyle;
    // Runs parallel to dateStyle: both get one entry per xf of cellXfs, in file order, and a
    // cell's s attribute is an index into both.
    std::vector<CellStyle> xfStyles;
    if (!zip.readAll(stylesPart, data, found))
        return fail(errDamaged(path));
    if (found) {
        QHash<int, bool> customDate;
        QHash<int, QString> codes;
        std::vector<CellStyle> fonts;
        QXmlStreamReader x(data);
        // The same element names occur in several places of the styles part: xf also under
        // cellStyleXfs, font also in conditional formats. The flags limit reading to the lists
        // that cells refer to. Number formats and fonts stand before cellXfs in the part, so they
        // are known when an xf needs them.
        bool inCellXfs = false, inFonts = false, inXf = false;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement) {
                const auto n = x.name();
                const auto a = x.attributes();
                if (n == QLatin1String("numFmt")) {
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    const QString code = a.value(QLatin1String("formatCode")).toString();
                    customDate.insert(id, IsDateFormatCode(code));
                    codes.insert(id, code);
                } else if (n == QLatin1String("fonts")) {
                    inFonts = true;
                } else if (inFonts && n == QLatin1String("font")) {
                    fonts.emplace_back();
                } else if (inFonts && !fonts.empty() && n == QLatin1String("b")) {
                    // A bare <b/> means bold; val="0" switches it off.
                    const auto v = a.value(QLatin1String("val"));
                    fonts.back().bold = v.isEmpty() || v == QLatin1String("1") || v == QLatin1String("true");
                } else if (inFonts && !fonts.empty() && n == QLatin1String("color")) {
                    const QString rgb = a.value(QLatin1String("rgb")).toString();
                    bool ok = false;
                    // The value is written as alpha, red, green, blue, so the last six digits are
                    // the colour: "FFFF0000" gives 0xFF0000. A theme or indexed colour has no rgb
                    // attribute, fails the conversion and leaves hasColor unset.
                    const quint32 v = rgb.right(6).toUInt(&ok, 16);
                    if (ok && rgb.size() >= 6) {
                        fonts.back().hasColor = true;
                        fonts.back().color = v;
                    }
                } else if (inFonts && !fonts.empty() && n == QLatin1String("sz")) {
                    fonts.back().fontSize = a.value(QLatin1String("val")).toDouble();
                } else if (inFonts && !fonts.empty() && n == QLatin1String("name")) {
                    fonts.back().fontName = a.value(QLatin1String("val")).toString();
                } else if (n == QLatin1String("cellXfs")) {
                    inCellXfs = true;
                } else if (inCellXfs && n == QLatin1String("xf")) {
                    inXf = true;
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    const int fontId = a.value(QLatin1String("fontId")).toInt();
                    // A code defined in the file goes before the built-in meaning of the same id.
                    dateStyle.push_back(customDate.contains(id) ? customDate.value(id) : IsDateFormatId(id));
                    CellStyle cs;
                    if (fontId > 0 && fontId < int(fonts.size())) { // font 0 is the workbook's default
                        const CellStyle &f = fonts[size_t(fontId)];
                        cs.bold = f.bold;
                        cs.hasColor = f.hasColor;
                        cs.color = f.color;
                        cs.fontName = f.fontName;
                        cs.fontSize = f.fontSize;
                    }
                    // Built-in formats have no code in the file. Of these, id 4 gets its code here
                    // and the others leave numberFormat at its default.
                    if (codes.contains(id))
                        cs.numberFormat = codes.value(id);
                    else if (id == 4)
                        cs.numberFormat = QStringLiteral("#,##0.00");
                    // Pushed for a plain xf as well; skipping one would shift the index of those
                    // after it.
                    xfStyles.push_back(cs);
                } else if (inXf && n == QLatin1String("alignment")) {
                    const auto h = a.value(QLatin1String("horizontal"));
                    const auto v = a.value(QLatin1String("vertical"));
                    // The alignment is a child of the xf, whose style was pushed when its start
                    // tag was read, so it is the last one in the list.
                    CellStyle &cs = xfStyles.back();
                    cs.hAlign = h == QLatin1String("center")  ? HAlign::Center
                                : h == QLatin1String("left")  ? HAlign::Left
                                : h == QLatin1String("right") ? HAlign::Right
                                                              : HAlign::General;
                    cs.vAlign = v == QLatin1String("center")   ? VAlign::Center
                                : v == QLatin1String("top")    ? VAlign::Top
                                : v == QLatin1String("bottom") ? VAlign::Bottom
                                                               : VAlign::Default;
                }
            } else if (t == QXmlStreamReader::EndElement) {
                const auto n = x.name();
                if (n == QLatin1String("cellXfs"))
                    inCellXfs = false;
                else if (n == QLatin1String("fonts"))
                    inFonts = false;
                else if (n == QLatin1String("xf"))
                    inXf = false;
            }
        }
    }

    // One reader serves the shared strings and then each sheet. The lambdas below look at it
    // directly, and stream clears it at the start of an entry.
    QXmlStreamReader xml;
    auto cancelled = [&](qint64 done, qint64 total) { return options.progress && !options.progress(done, total); };
    // Set for two reasons: too many shared strings, which returns at once, and later a progress
    // callback that cancelled while a sheet was being read.
    bool stop = false;

    // Shared strings (rich text runs joined; phonetic runs left out).
    std::vector<QString> shared;
    {
        QString current;
        bool inSi = false, inT = false;
        int phonetic = 0;
        // A result of 1, no such part, is accepted and leaves the list empty: a workbook without
        // texts needs no shared strings.
        const int r = zip.stream(sharedPart, xml, [&](QXmlStreamReader::TokenType t) {
            if (t == QXmlStreamReader::StartElement) {
                const auto n = xml.name();
                if (n == QLatin1String("si")) {
                    inSi = true;
                    current.clear();
                } else if (n == QLatin1String("rPh")) {
                    ++phonetic;
                } else if (n == QLatin1String("t") && inSi && !phonetic) {
                    inT = true;
                }
            } else if (t == QXmlStreamReader::Characters && inT) {
                // Appended, not assigned, because an entry may have several runs and the reader
                // may deliver one text in several pieces.
                current += xml.text();
            } else if (t == QXmlStreamReader::EndElement) {
                const auto n = xml.name();
                if (n == QLatin1String("t")) {
                    inT = false;
                } else if (n == QLatin1String("rPh")) {
                    --phonetic;
                } else if (n == QLatin1String("si")) {
                    inSi = false;
                    // An entry without text is pushed too, as cells refer to the strings by
                    // position.
                    shared.push_back(current);
                    if (qint64(shared.size()) > options.maxCells) {
                        stop = true;
                        return false;
                    }
                }
            }
            return true;
        });
        if (r == 3 && stop)
            return fail(errTooLarge(options));
        if (r == 2)
            return fail(errDamaged(path));
    }

    // Worksheets, streamed.
    qint64 cells = 0;
    for (const SheetRef &ref : refs) {
        const QString part = targets.value(ref.rid);
        // Added before the part is looked up. A sheet with no known part stays in the book, empty,
        // and so the sheets keep the positions that activeTab counts by.
        Sheet &s = book.addSheet(ref.name);
        if (part.isEmpty())
            continue;
        int row = -1, col = -1, styleIdx = 0;
        QString type, value;
        bool inValue = false, inInline = false, inCell = false;
        int phonetic = 0;
        QString reason;
        // From workbook style index to this sheet's own style index; 0 means not mapped yet.
        QHash<int, quint16> sheetStyles;
        const int r = zip.stream(
            part, xml,
            [&](QXmlStreamReader::TokenType t) {
                if (t == QXmlStreamReader::StartElement) {
                    const auto n = xml.name();
                    const auto a = xml.attributes();
                    if (n == QLatin1String("c")) {
                        inCell = true;
                        // The r attribute is optional. Without it a cell follows the one before it
                        // in the same row; col is -1 after a row start, so the first such cell
                        // gets column 0.
                        int rr = row, cc = col + 1;
                        const auto refText = a.value(QLatin1String("r"));
                        if (!refText.isEmpty() && !ParseCellRef(refText, rr, cc)) {
                            reason = errDamaged(path);
                            return false;
                        }
                        col = cc;
                        if (rr != row)
                            row = rr;
                        type = a.value(QLatin1String("t")).toString();
                        styleIdx = a.value(QLatin1String("s")).toInt();
                        value.clear();
                    } else if (n == QLatin1String("row")) {
                        const auto rAttr = a.value(QLatin1String("r"));
                        // File rows count from 1 and ours from 0: r="5" gives row 4. A row without
                        // r follows the previous one. An r of 0 or one that is not a number gives
                        // -1 and is refused just below.
                        row = rAttr.isEmpty() ? row + 1 : rAttr.toInt() - 1;
                        col = -1;
                        if (row < 0) {
                            reason = errDamaged(path);
                            return false;
                        }
                        if (row >= options.maxRows) {
                            reason = errTooLarge(options);
                            return false;
                        }
                        // Heights that Excel worked out itself are left out; only those marked as
                        // set by the user are kept.
                        const auto ht = a.value(QLatin1String("ht"));
                        if (!ht.isEmpty() && a.value(QLatin1String("customHeight")) == QLatin1String("1"))
                            s.rowHeights[row] = ht.toDouble();
                        // Asked once per row, with the row as position and -1 as total, since the
                        // number of rows is not known here.
                        if (cancelled(row, -1)) {
                            reason = errCancelled();
                            return false;
                        }
                    } else if (n == QLatin1String("v") && inCell) {
                        inValue = true;
                    } else if (n == QLatin1String("is") && inCell) {
                        inInline = true;
                    } else if (n == QLatin1String("rPh")) {
                        ++phonetic;
                    } else if (n == QLatin1String("t") && inInline && !phonetic) {
                        inValue = true;
                    } else if (n == QLatin1String("dimension")) {
                        // Refuse an oversized sheet before reading it.
                        const QString d = a.value(QLatin1String("ref")).toString();
                        int r2 = 0, c2 = 0;
                        // The last corner gives the extent: "A1:F200" is judged by F200, and a
                        // single "A1" has no colon and stands for itself. The dimension is only an
                        // early test; the rows are checked again as they come.
                        if (ParseCellRef(d.section(u':', -1), r2, c2) && r2 >= options.maxRows) {
                            reason = errTooLarge(options);
                            return false;
                        }
                    } else if (n == QLatin1String("mergeCell")) {
                        const QString m = a.value(QLatin1String("ref")).toString();
                        Range rg;
                        // A merge is kept only when both of its corners can be read.
                        if (ParseCellRef(m.section(u':', 0, 0), rg.row1, rg.col1) &&
                            ParseCellRef(m.section(u':', 1, 1), rg.row2, rg.col2))
                            s.merges.push_back(rg);
                    } else if (n == QLatin1String("col")) {
                        const int mn = a.value(QLatin1String("min")).toInt(),
                                  mx = a.value(QLatin1String("max")).toInt();
                        const auto w = a.value(QLatin1String("width"));
                        // min and max count from 1 and include both ends: min="2" max="4" sets
                        // columns 1, 2 and 3. An entry spanning more than 256 columns is skipped,
                        // because such an entry usually formats the rest of the sheet and would
                        // fill the map with columns that hold nothing.
                        if (!w.isEmpty() && mn >= 1 && mx >= mn && mx - mn < 256)
                            for (int c = mn; c <= mx; ++c)
                                s.columnWidths[c - 1] = w.toDouble();
                    }
                } else if (t == QXmlStreamReader::Characters) {
                    if (inValue)
                        value += xml.text();
                } else if (t == QXmlStreamReader::EndElement) {
                    const auto n = xml.name();
                    if (n == QLatin1String("v") || n == QLatin1String("t")) {
                        inValue = false;
                    } else if (n == QLatin1String("rPh")) {
                        --phonetic;
                    } else if (n == QLatin1String("is")) {
                        inInline = false;
                    } else if (n == QLatin1String("c")) {
                        inCell = false;
                        // The value is interpreted at the cell's end tag, when its text is
                        // complete. The type decides how: s is an index into the shared strings,
                        // inlineStr and str are texts, e is an error such as #DIV/0! kept as text,
                        // b is a boolean, d an ISO date, and anything else a number. The cell
                        // stays empty when there is no value.
                        Cell c;
                        if (type == QLatin1String("s")) {
                            bool ok = false;
                            const qint64 i = value.toLongLong(&ok);
                            // An index outside the list leaves the cell empty instead of failing
                            // the file.
                            if (ok && i >= 0 && i < qint64(shared.size()))
                                c = Cell::fromText(shared[size_t(i)]);
                        } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str") ||
                                   type == QLatin1String("e")) {
                            if (!value.isEmpty())
                                c = Cell::fromText(value);
                        } else if (type == QLatin1String("b")) {
                            if (!value.isEmpty())
                                c = Cell::fromBool(
                                    value.trimmed() == QLatin1String("1") ||
                                    value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
                        } else if (type == QLatin1String("d")) {
                            const QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODateWithMs);
                            // A date that cannot be read is kept as the text it was written as.
                            c = dt.isValid() ? Cell::fromDate(dt) : Cell::fromText(value);
                        } else if (!value.isEmpty()) {
                            // Dates are stored as plain numbers and only the cell's style tells
                            // them apart. In the 1904 system day 0 is 1 January 1904, which the
                            // 1900 system numbers 1462, so a stored 1 becomes 1463. A style index
                            // outside the list means an ordinary number.
                            bool ok = false;
                            const double v = value.trimmed().toDouble(&ok);
                            if (!ok)
                                c = Cell::fromText(value);
                            else if (styleIdx >= 0 && styleIdx < int(dateStyle.size()) && dateStyle[size_t(styleIdx)])
                                c = Cell::fromSerialDate(date1904 ? v + 1462 : Excel1900ToSerial(v));
                            else
                                c = Cell::fromNumber(v);
                        }
                        // Cells that have a format but no value are not stored and do not count
                        // towards the limit.
                        if (c.type != CellType::Empty) {
                            if (++cells > options.maxCells) {
                                reason = errTooLarge(options);
                                return false;
                            }
                            // Style 0 is the workbook's default, so such cells keep the style a
                            // new Cell has.
                            if (styleIdx > 0 && styleIdx < int(xfStyles.size())) {
                                // Sheet styles are few; map each workbook style once per sheet.
                                auto &m = sheetStyles[styleIdx];
                                if (m == 0)
                                    m = s.styleIndex(xfStyles[size_t(styleIdx)]);
                                c.style = m;
                            }
                            s.setCell(row, col, std::move(c));
                        }
                    }
                }
                return true;
            },
            [&](qint64 done, qint64 total) {
                // tick cannot end the stream, so the refusal is remembered in stop and acted on
                // after the stream returns.
                if (options.progress && !options.progress(done, total))
                    stop = true;
            });
        if (r == 3)
            return fail(reason);
        // Unlike the shared strings, a sheet's part has to be there once the workbook refers to
        // it.
        if (r == 2 || r == 1)
            return fail(errDamaged(path));
        if (stop)
            return fail(errCancelled());
    }
    // The tab number comes from the file and may lie outside the list; the first sheet is used
    // then.
    book.activeSheet = activeTab >= 0 && activeTab < int(book.sheets.size()) ? activeTab : 0;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// .xls

bool ReadXls(const QString &path, Workbook &book, QString *error, const ReadOptions &options)
{
    book.clear();
    // Checked again although ReadWorkbook has done so, because this function can be called
    // directly.
    switch (DetectFileKind(path)) {
    case FileKind::Missing: setError(error, errMissing(path)); return false;
    case FileKind::Empty: setError(error, errEmpty(path)); return false;
    case FileKind::Encrypted: setError(error, errEncrypted(path)); return false;
    case FileKind::Xls: break;
    default: setError(error, errNotSheet(path)); return false;
    }
    const void *h = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &h);
    // Holds a reference to h and closes the handle on whichever return is taken. Texts that FreeXL
    // returns belong to the handle, so they are copied into QStrings before it closes.
    struct Closer {
        const void *&h;
        ~Closer()
        {
            if (h)
                freexl_close(h);
        }
    } closer{h};
    if (rc != FREEXL_OK) {
        setError(error, rc == FREEXL_BIFF_WORKBOOK_NOT_FOUND ? errNotSheet(path) : errDamaged(path));
        return false;
    }
    unsigned int info = 0;
    // The password state is asked for separately, so that the user is told to remove the password
    // and not that the file is damaged.
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        setError(error, errEncrypted(path));
        return false;
    }
    unsigned int sheetCount = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
    qint64 cells = 0;
    for (unsigned short si = 0; si < sheetCount; ++si) {
        const char *name = nullptr;
        freexl_get_worksheet_name(h, si, &name);
        Sheet &s = book.addSheet(name ? QString::fromUtf8(name) : QStringLiteral("Sheet%1").arg(si + 1));
        // The dimension and cell calls below work on FreeXL's active worksheet, so each sheet must
        // be selected before it is read.
        if (freexl_select_active_worksheet(h, si) != FREEXL_OK) {
            book.clear();
            setError(error, errDamaged(path));
            return false;
        }
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK)
            continue;
        // The dimensions span blank cells too, so their product may be up to four times maxCells
        // before the sheet is refused outright. The exact limit is applied to the filled cells
        // further down.
        if (rows > unsigned(options.maxRows) || qint64(rows) * cols > options.maxCells * 4) {
            book.clear();
            setError(error, errTooLarge(options));
            return false;
        }
        for (unsigned int r = 0; r < rows; ++r) {
            // Asked every 1024 rows, starting with row 0, to keep the callback cheap.
            if (options.progress && r % 1024 == 0 && !options.progress(r, rows)) {
                book.clear();
                setError(error, errCancelled());
                return false;
            }
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                    continue;
                Cell cell;
                switch (v.type) {
                case FREEXL_CELL_INT: cell = Cell::fromNumber(v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: cell = Cell::fromNumber(v.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    if (v.value.text_value && *v.value.text_value)
                        cell = Cell::fromText(QString::fromUtf8(v.value.text_value));
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME: {
                    // FreeXL hands dates over as text, with or without a time. A date alone is
                    // taken as midnight, and text that fits neither form is kept as text.
                    const QString t = QString::fromUtf8(v.value.text_value);
                    QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    if (!dt.isValid())
                        dt = QDateTime(QDate::fromString(t, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
                    cell = dt.isValid() ? Cell::fromDate(dt) : Cell::fromText(t);
                    break;
                }
                case FREEXL_CELL_TIME: {
                    // A time without a date becomes a fraction of a day: 06:00:00 is 21600000 ms
                    // of 86400000, so 0.25.
                    const QTime tm =
                        QTime::fromString(QString::fromUtf8(v.value.text_value), QStringLiteral("HH:mm:ss"));
                    cell = tm.isValid() ? Cell::fromSerialDate(double(tm.msecsSinceStartOfDay()) / 86400000.0)
                                        : Cell::fromText(QString::fromUtf8(v.value.text_value));
                    break;
                }
                default: break;
                }
                // Blank cells and types not handled above end here and are not stored. The count
                // runs over all sheets, as in ReadXlsx.
                if (cell.type != CellType::Empty) {
                    if (++cells > options.maxCells) {
                        book.clear();
                        setError(error, errTooLarge(options));
                        return false;
                    }
                    s.setCell(int(r), c, std::move(cell));
                }
            }
        }
    }
    if (book.sheets.empty()) {
        setError(error, errNotSheet(path));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// .csv

namespace {

// Decodes a byte stream chunk by chunk from UTF-8 or GB18030 (a superset of GBK).
class ChunkDecoder {
public:
    // Only the GB18030 way needs iconv; UTF-8 goes through Qt's decoder. If iconv_open fails, m_cd
    // is -1 and ok() reports it.
    explicit ChunkDecoder(bool gbk) : m_gbk(gbk)
    {
        if (gbk)
            m_cd = iconv_open("UTF-8", "GB18030");
    }
    ~ChunkDecoder()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    // Ask after each decode. An error stays set for the life of the decoder, so use a new one for
    // another attempt.
    bool ok() const { return !m_error && (!m_gbk || m_cd != iconv_t(-1)); }
    QString decode(const QByteArray &in, bool last)
    {
        if (!m_gbk) {
            // The decoder keeps its state between calls, so a character split over two chunks is
            // joined.
            QString s = m_utf8.decode(in);
            if (m_utf8.hasError())
                m_error = true;
            return s;
        }
        // Bytes left over from the previous chunk go in front of the new ones: a two-byte
        // character cut in half is completed here.
        QByteArray src = m_rest + in;
        m_rest.clear();
        QByteArray out;
        // A Chinese character of two bytes becomes three in UTF-8, so twice the size is normally
        // ample: two such characters give 4 bytes in, 6 out, and room for 24. The E2BIG branch
        // covers the rest.
        out.resize(src.size() * 2 + 16);
        char *ip = src.data();
        size_t il = size_t(src.size());
        char *op = out.data();
        size_t ol = size_t(out.size());
        while (il > 0) {
            const size_t r = iconv(m_cd, &ip, &il, &op, &ol);
            if (r != size_t(-1))
                break;
            if (errno == EINVAL) { // incomplete sequence at the end of the chunk
                m_rest = QByteArray(ip, qsizetype(il));
                if (last)
                    m_error = true;
                break;
            }
            if (errno == E2BIG) {
                // resize may move the buffer, so the write position is kept as an offset and op is
                // set again from the new start. iconv has already advanced ip and il, and the loop
                // goes on from there.
                const qsizetype used = op - out.data();
                out.resize(out.size() * 2);
                op = out.data() + used;
                ol = size_t(out.size() - used);
                continue;
            }
            // A byte sequence that does not exist in GB18030. What was converted before it is
            // still returned, so callers have to look at ok().
            m_error = true;
            break;
        }
        out.truncate(op - out.data());
        return QString::fromUtf8(out);
    }

private:
    bool m_gbk;
    bool m_error = false;
    iconv_t m_cd = iconv_t(-1);
    QStringDecoder m_utf8{QStringDecoder::Utf8};
    QByteArray m_rest;
};

// Streaming CSV parser: feed text pieces, rows come out through the callback.
class CsvParser {
public:
    explicit CsvParser(std::function<bool(QStringList &&)> onRow) : m_onRow(std::move(onRow)) {}
    // Takes the text in pieces cut anywhere, because the state, the open field and the row so far
    // live in members. False means that the row callback asked to stop.
    bool feed(QStringView text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            // A line break may be CR, LF or CR LF. The row ends at the CR and an LF right after it
            // is swallowed, even when it arrives in the next piece; otherwise each CR LF would add
            // a blank row.
            if (m_afterCr) {
                m_afterCr = false;
                if (c == u'\n')
                    continue;
            }
            switch (m_state) {
            case State::FieldStart:
                if (c == u'"') {
                    m_state = State::Quoted;
                    continue;
                }
                // A quote opens a quoted field only as its first character. In a"b the field is
                // already plain by then, so the quote is kept as text.
                m_state = State::Plain;
                [[fallthrough]];
            case State::Plain:
            case State::AfterQuote:
                if (c == u',') {
                    endField();
                } else if (c == u'\n' || c == u'\r') {
                    m_afterCr = c == u'\r';
                    if (!endRow())
                        return false;
                } else {
                    m_field += c; // text after a closing quote is kept as it is
                }
                continue;
            // Commas and line breaks inside quotes belong to the field.
            case State::Quoted:
                if (c == u'"')
                    m_state = State::QuoteInQuoted;
                else
                    m_field += c;
                continue;
            // Whether a quote closes the field is known only from the next character: a second
            // quote stands for one quote in the text, so "a""b" gives a"b, and anything else
            // closes it.
            case State::QuoteInQuoted:
                if (c == u'"') {
                    m_field += u'"';
                    m_state = State::Quoted;
                } else {
                    m_state = State::AfterQuote;
                    --i; // handle the character outside the quotes
                }
                continue;
            }
        }
        return true;
    }
    // Call once after the last piece, to deliver a row that has no line break behind it. Text
    // ending in "a," gives two fields, the second empty; a quoted field left open is delivered as
    // far as it was read.
    bool finish()
    {
        if (m_state == State::FieldStart && m_fields.isEmpty() && m_field.isEmpty())
            return true; // text ended with a line break
        return endRow();
    }

private:
    // FieldStart: nothing of the field read yet. Quoted: inside quotes. QuoteInQuoted: just after
    // a quote inside quotes, meaning still open. AfterQuote: the quotes are closed, and the rest
    // up to the comma or line break is added to the field.
    enum class State { FieldStart, Plain, Quoted, QuoteInQuoted, AfterQuote };
    void endField()
    {
        m_fields.append(m_field);
        m_field.clear();
        m_state = State::FieldStart;
    }
    bool endRow()
    {
        // The last field of a row has no comma after it, so it is closed here.
        endField();
        QStringList row;
        row.swap(m_fields);
        // A blank line arrives as one empty field and is passed on as a row without fields, which
        // ReadCsv relies on to recognise it.
        if (row.size() == 1 && row.front().isEmpty())
            row.clear();
        return m_onRow(std::move(row));
    }
    std::function<bool(QStringList &&)> m_onRow;
    State m_state = State::FieldStart;
    QString m_field;
    QStringList m_fields;
    bool m_afterCr = false;
};

} // namespace

// Parses a whole text in one go. The callback never asks to stop, so the results of feed and
// finish carry no news. Blank lines come back as empty lists.
std::vector<QStringList> ParseCsvText(const QString &text)
{
    std::vector<QStringList> rows;
    CsvParser p([&](QStringList &&r) {
        rows.push_back(std::move(r));
        return true;
    });
    p.feed(text);
    p.finish();
    return rows;
}

// Tries UTF-8 first and GB18030 second. The order matters: Chinese text in GBK is rarely valid
// UTF-8, while UTF-8 text often converts from GB18030 without an error into wrong characters. If
// both fail the result is an empty string; ok, which may be null, tells that from an empty input.
QString DecodeTextBytes(const QByteArray &bytes, bool *ok)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    {
        ChunkDecoder d(false);
        QString s = d.decode(b, true);
        if (d.ok()) {
            if (ok)
                *ok = true;
            return s;
        }
    }
    ChunkDecoder g(true);
    QString s = g.decode(b, true);
    if (ok)
        *ok = g.ok();
    return g.ok() ? s : QString();
}

// Reads one file into one sheet, all cells as text; numbers and dates are not recognised here. A
// pass whose decoding fails is thrown away and the file is read again in the other encoding, while
// a limit or a cancel ends the reading at once.
bool ReadCsv(const QString &path, Sheet &sheet, QString *error, const ReadOptions &options)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        setError(error, errMissing(path));
        return false;
    }
    const qint64 size = f.size();
    if (size == 0) {
        setError(error, errEmpty(path));
        return false;
    }
    // First as UTF-8; a file that is not valid UTF-8 is read again as GBK.
    for (const bool gbk : {false, true}) {
        // The failed first pass may have stored rows before it met the bad bytes, so the second
        // starts with an empty sheet, the beginning of the file and a new decoder, parser and
        // counters.
        sheet.clear();
        f.seek(0);
        ChunkDecoder dec(gbk);
        int row = 0;
        qint64 cells = 0;
        QString reason;
        CsvParser parser([&](QStringList &&fields) {
            // Returning false from here makes feed or finish return false; reason then holds the
            // message for it.
            if (row >= options.maxRows) {
                reason = errTooLarge(options);
                return false;
            }
            for (int c = 0; c < fields.size(); ++c) {
                // Empty fields are neither stored nor counted, so a file with many bare commas
                // does not use up the limit.
                if (fields[c].isEmpty())
                    continue;
                if (++cells > options.maxCells) {
                    reason = errTooLarge(options);
                    return false;
                }
                sheet.setCell(row, c, Cell::fromText(fields[c]));
            }
            if (fields.isEmpty() && row >= sheet.rowCount())
                sheet.setCell(row, 0, Cell{}); // keep the blank line as an empty row
            // Counted for each line, stored or not, so that later lines keep their place in the
            // sheet.
            ++row;
            return true;
        });
        bool first = true;
        bool decodeFailed = false;
        while (true) {
            QByteArray chunk = f.read(1 << 20);
            // An empty chunk ends the loop too, in case a read brings nothing before the end is
            // reached.
            const bool last = f.atEnd() || chunk.isEmpty();
            // The byte order mark is removed in both passes, as it would otherwise become part of
            // the first field.
            if (first && chunk.startsWith("\xEF\xBB\xBF"))
                chunk.remove(0, 3);
            first = false;
            const QString text = dec.decode(chunk, last);
            // Checked before the text reaches the parser, so a chunk with bad bytes stores no
            // rows.
            if (!dec.ok()) {
                decodeFailed = true;
                break;
            }
            if (!parser.feed(text) || (last && !parser.finish())) {
                sheet.clear();
                setError(error, reason);
                return false;
            }
            // Reports bytes read of the file's size. If a second pass is needed the position
            // starts again from the beginning.
            if (options.progress && !options.progress(f.pos(), size)) {
                sheet.clear();
                setError(error, errCancelled());
                return false;
            }
            if (last)
                break;
        }
        if (!decodeFailed)
            return true;
    }
    // Neither encoding fitted the whole file.
    sheet.clear();
    setError(error, errEncoding(path));
    return false;
}

} // namespace sheet

} // namespace senvara::platform
