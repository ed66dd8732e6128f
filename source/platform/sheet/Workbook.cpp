/*
 * Holds table cells in memory and converts between dates, serial day numbers and cell references.
 * Serials count days from 1899-12-30, with the time of day as the fraction; the Excel1900 pair
 * shifts them to and from the sheet's own numbering, which differs before March 1900. Rows grow on
 * demand and may differ in length, so reads past the end yield a shared empty cell or row instead
 * of failing.
 */
#include "platform/sheet/Workbook.h"

#include <cmath>

namespace senvara::platform {

namespace sheet {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
} // namespace

// 1900-01-01 12:00 gives 2.5. An invalid date gives 0, the same value as midnight on the epoch
// day.
double DateTimeToSerial(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    const qint64 days = kEpoch.daysTo(dt.date());
    const qint64 ms = dt.time().isValid() ? dt.time().msecsSinceStartOfDay() : 0;
    return double(days) + double(ms) / double(kMsPerDay);
}

QDateTime SerialToDateTime(double serial)
{
    if (!std::isfinite(serial))
        return {};
    // Floor, not truncation, keeps the time part positive before the epoch: -0.25 becomes day -1
    // at 18:00.
    double days = std::floor(serial);
    qint64 ms = qint64(std::llround((serial - days) * double(kMsPerDay)));
    // QTime cannot hold 24:00, so the full day is carried over.
    if (ms >= kMsPerDay) { // rounding up to midnight
        days += 1;
        ms -= kMsPerDay;
    }
    return QDateTime(kEpoch.addDays(qint64(days)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double Excel1900ToSerial(double excelSerial)
{
    // 1 = 1900-01-01 in the sheet, 2 for us; the sheet's 60 is 1900-02-29, which never was.
    if (excelSerial < 60)
        return excelSerial + 1;
    if (excelSerial < 61)
        return 60 + (excelSerial - 60); // 1900-02-28 plus the time
    return excelSerial;
}

// From 61 (1900-03-01) on both numberings agree. The sheet's 60 does not survive a round trip: it
// becomes 60 here and goes back as 59.
double SerialToExcel1900(double serial)
{
    return serial < 61 ? serial - 1 : serial;
}

QString Cell::displayText() const
{
    switch (type) {
    case CellType::Empty: return {};
    case CellType::Text: return text;
    case CellType::Number: {
        if (number == 0)
            return QStringLiteral("0");
        // Fifteen digits hide binary noise, so 0.1 + 0.2 shows as 0.3.
        QString s = QString::number(number, 'g', 15);
        return s;
    }
    case CellType::Boolean: return number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellType::Date: {
        const QDateTime dt = dateTime();
        if (!dt.isValid())
            return {};
        // Day 0 with a fraction is taken as a bare time: 0.5 shows as 12:00:00.
        if (std::floor(number) == 0 && number != 0)
            return dt.time().toString(QStringLiteral("hh:mm:ss"));
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    }
    return {};
}

const Cell &Sheet::cell(int row, int col) const
{
    static const Cell empty;
    if (row < 0 || row >= int(m_rows.size()) || col < 0)
        return empty;
    const auto &r = m_rows[size_t(row)];
    return col < int(r.size()) ? r[size_t(col)] : empty;
}

const std::vector<Cell> &Sheet::row(int r) const
{
    static const std::vector<Cell> empty;
    return r >= 0 && r < int(m_rows.size()) ? m_rows[size_t(r)] : empty;
}

// Growing the vectors can move cells, so references from cell() or row() must not be kept across
// this call.
void Sheet::setCell(int row, int col, Cell c)
{
    if (row < 0 || col < 0)
        return;
    if (row >= int(m_rows.size()))
        m_rows.resize(size_t(row) + 1);
    auto &r = m_rows[size_t(row)];
    if (col >= int(r.size()))
        r.resize(size_t(col) + 1);
    if (r[size_t(col)].type == CellType::Empty && c.type != CellType::Empty)
        ++m_cells;
    r[size_t(col)] = std::move(c);
    m_columns = std::max(m_columns, col + 1);
}

quint16 Sheet::styleIndex(const CellStyle &s)
{
    for (size_t i = 0; i < styles.size(); ++i)
        if (styles[i] == s)
            return quint16(i);
    styles.push_back(s);
    return quint16(styles.size() - 1);
}

void Sheet::clear()
{
    m_rows.clear();
    m_columns = 0;
    m_cells = 0;
    merges.clear();
    rowHeights.clear();
    columnWidths.clear();
    // One default style stays, so index 0 remains valid after clearing.
    styles.assign(1, CellStyle{});
}

Sheet &Workbook::addSheet(const QString &name)
{
    sheets.emplace_back();
    sheets.back().name = name;
    return sheets.back();
}

QString ColumnName(int col)
{
    QString s;
    // Letters have no zero digit, hence the n - 1: col 27 starts with n = 28, giving B, then A, so
    // "AB".
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        s.prepend(QChar(u'A' + (n - 1) % 26));
    return s;
}

// "AB12" gives row 11, col 27. The outputs are written only on success.
bool ParseCellRef(QStringView ref, int &row, int &col)
{
    int i = 0, c = 0;
    const int n = int(ref.size());
    while (i < n && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        // 16384 is column XFD, the last in .xlsx; checking inside the loop also stops long letter
        // runs from overflowing.
        if (c > 16384)
            return false;
        ++i;
    }
    if (i == 0 || i == n)
        return false;
    qint64 r = 0;
    for (; i < n; ++i) {
        if (!ref[i].isDigit())
            return false;
        r = r * 10 + (ref[i].unicode() - u'0');
        if (r > 100000000)
            return false;
    }
    if (r < 1)
        return false;
    row = int(r - 1);
    col = c - 1;
    return true;
}

} // namespace sheet

} // namespace senvara::platform
