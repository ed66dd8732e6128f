#pragma once
// In-memory workbook: sheets of typed cells with the little layout our exports need (merged ranges, row
// heights, column widths, fonts, number formats). Readers fill it, the writer saves it as .xlsx.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace senvara::platform {

namespace sheet {

enum class CellType : quint8 { Empty, Text, Number, Date, Boolean };
enum class HAlign : quint8 { General, Left, Center, Right };
enum class VAlign : quint8 { Default, Top, Center, Bottom };

// Font and format of a cell. Colours are 0xRRGGBB; hasColor false keeps the automatic colour.
struct CellStyle {
    bool bold = false;
    bool hasColor = false;
    quint32 color = 0;
    QString numberFormat;
    QString fontName;
    double fontSize = 0; // 0: the default size
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Default;
    bool operator==(const CellStyle &) const = default;
};

// Dates are kept as day numbers counted from 1899-12-30 (the fraction is the time of day).
double DateTimeToSerial(const QDateTime &dt);
QDateTime SerialToDateTime(double serial);
// Spreadsheet serials of the 1900 system count the non-existent 1900-02-29; this maps them to our day numbers.
double Excel1900ToSerial(double excelSerial);
double SerialToExcel1900(double serial);

struct Cell {
    CellType type = CellType::Empty;
    quint16 style = 0; // index into Sheet::styles; 0 is the default style
    double number = 0; // Number, Date (day number), Boolean (0/1)
    QString text;      // Text

    static Cell fromText(const QString &t)
    {
        Cell c;
        c.type = CellType::Text;
        c.text = t;
        return c;
    }
    static Cell fromNumber(double v)
    {
        Cell c;
        c.type = CellType::Number;
        c.number = v;
        return c;
    }
    static Cell fromDate(const QDateTime &dt)
    {
        Cell c;
        c.type = CellType::Date;
        c.number = DateTimeToSerial(dt);
        return c;
    }
    static Cell fromSerialDate(double s)
    {
        Cell c;
        c.type = CellType::Date;
        c.number = s;
        return c;
    }
    static Cell fromBool(bool b)
    {
        Cell c;
        c.type = CellType::Boolean;
        c.number = b ? 1 : 0;
        return c;
    }

    bool isEmpty() const { return type == CellType::Empty || (type == CellType::Text && text.isEmpty()); }
    // The text a user sees for the value: numbers without grouping and up to 15 significant digits,
    // dates "yyyy-MM-dd" (with " hh:mm:ss" when there is a time), Booleans "TRUE"/"FALSE".
    QString displayText() const;
    QDateTime dateTime() const { return SerialToDateTime(number); }
};

struct Range {
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0; // zero-based, inclusive
    bool operator==(const Range &) const = default;
};

class Sheet {
public:
    QString name;
    std::vector<CellStyle> styles{CellStyle{}};
    std::vector<Range> merges;
    std::map<int, double> rowHeights;   // points
    std::map<int, double> columnWidths; // characters

    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_columns; }
    const Cell &cell(int row, int col) const;
    QString text(int row, int col) const { return cell(row, col).displayText(); }
    void setCell(int row, int col, Cell c);
    // The index of a style equal to s, added when missing.
    quint16 styleIndex(const CellStyle &s);
    const CellStyle &style(const Cell &c) const { return styles[c.style < styles.size() ? c.style : 0]; }
    const std::vector<Cell> &row(int r) const;
    void reserveRows(int n) { m_rows.reserve(size_t(n)); }
    void clear();
    qint64 cellCount() const { return m_cells; }

private:
    std::vector<std::vector<Cell>> m_rows;
    int m_columns = 0;
    qint64 m_cells = 0;
};

class Workbook {
public:
    std::vector<Sheet> sheets;
    int activeSheet = 0;
    Sheet &addSheet(const QString &name);
    Sheet *active()
    {
        return activeSheet >= 0 && activeSheet < int(sheets.size()) ? &sheets[size_t(activeSheet)] : nullptr;
    }
    const Sheet *active() const { return const_cast<Workbook *>(this)->active(); }
    void clear()
    {
        sheets.clear();
        activeSheet = 0;
    }
};

// Column letters as spreadsheets write them: 0 -> "A", 25 -> "Z", 26 -> "AA", 27 -> "AB".
QString ColumnName(int col);
// "B3" -> row 2, col 1; false for anything else.
bool ParseCellRef(QStringView ref, int &row, int &col);

} // namespace sheet

} // namespace senvara::platform
