/*
 * Keeps each grid column in one typed store that picks its form from the values it gets. The
 * public methods check row and column first, ignore a cell outside the grid, and hand the rest to
 * the column's TColumn. That begins empty, takes the type of its first value, and turns into a
 * list of QVariants when a value of another type arrives. A text column has two forms: codes into
 * a list of distinct texts, or one shared character pool. Rows are only counted by the store; a
 * column's arrays grow when a cell is set, so a row past their end reads as empty.
 */
#include "platform/grid/RowStore.h"

#include "platform/core/NumberTypes.h"

#include <QHashFunctions>
#include <algorithm>
#include <unordered_map>

namespace senvara::platform {

namespace {

// A text column keeps its texts by code until this many distinct ones arrived and they are more than one in eight
// of its rows: past that a text is seldom repeated and the characters go into the pool.
constexpr size_t kCodedTextsFew = 1024;
constexpr size_t kCodedRowsPerText = 8;

// Hash and comparison go by the characters, so a caller's view finds the key that points into the
// column's own text.
struct TViewHash {
    using is_transparent = void;
    size_t operator()(QStringView s) const noexcept { return qHash(s); }
};
struct TViewEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
};

template <typename T>
size_t Bytes(const std::vector<T> &v)
{
    return v.capacity() * sizeof(T);
}

// A vector grown to hold index i (new elements value-initialised), doubling as it grows.
template <typename T>
void Cover(std::vector<T> &v, size_t i)
{
    if (i < v.size())
        return;
    // Row 0 of an empty vector reserves 16 elements, row 16 then 32; a first write at row 100
    // reserves 101, as that is more than both other bounds.
    if (i >= v.capacity())
        v.reserve(std::max<size_t>({i + 1, v.capacity() * 2, 16}));
    v.resize(i + 1);
}

} // namespace

struct TdxRowStore::TColumn {
    // The kind moves only forward: Empty to a typed kind with the first value, then to Variant on
    // the first value that does not fit. Emptying cells does not take it back; clear() does.
    enum class Kind : uint8_t { Empty, Text, Number, Integer, Variant };
    Kind kind = Kind::Empty;
    int integerType = QMetaType::Int; // the type an integer column gives back
    // One bit per row in words of 64: row 130 is bit 2 of word 2. The arrays below hold zeros for
    // rows that were skipped, so this bit alone tells an empty cell from a stored 0 or code 0.
    std::vector<uint64_t> present;    // Text, Number, Integer: which rows hold a value
    // Text
    bool coded = true;
    uint32_t lastCode = 0; // the code set last: rows read in order often repeat the row before's text
    std::vector<uint32_t> codes;
    std::vector<QString> texts;
    // Keys point at the characters owned by texts, so an entry of texts must not be changed or
    // removed while the table is in use.
    std::unordered_map<QStringView, uint32_t, TViewHash, TViewEqual> lookup;
    std::vector<char16_t> pool;
    std::vector<uint32_t> offsets, lengths;
    // Number, Integer
    std::vector<double> numbers;
    std::vector<qint64> integers;
    // Variant
    std::vector<QVariant> values;

    bool has(size_t r) const
    {
        if (kind == Kind::Variant)
            return r < values.size() && values[r].isValid();
        const size_t w = r / 64;
        return w < present.size() && (present[w] >> (r % 64) & 1);
    }
    void mark(size_t r, bool on)
    {
        Cover(present, r / 64);
        if (on)
            present[r / 64] |= uint64_t(1) << (r % 64);
        else
            present[r / 64] &= ~(uint64_t(1) << (r % 64));
    }

    // Call this only for a Text column and a row for which has() is true: the arrays are read
    // without a bounds check.
    QStringView textAt(size_t r) const
    {
        if (coded)
            return texts[codes[r]];
        return QStringView(pool.data() + offsets[r], qsizetype(lengths[r]));
    }
    QVariant get(size_t r) const
    {
        switch (kind) {
        case Kind::Empty: return {};
        case Kind::Variant: return r < values.size() ? values[r] : QVariant();
        default: break;
        }
        if (!has(r))
            return {};
        switch (kind) {
        case Kind::Text: return coded ? QVariant(texts[codes[r]]) : QVariant(textAt(r).toString());
        case Kind::Number: return numbers[r];
        // All integers are held as qint64 and cast back to the column's one type, so an uint
        // 4000000000 fits in the array and still comes back as an uint.
        case Kind::Integer:
            switch (integerType) {
            case QMetaType::Int: return int(integers[r]);
            case QMetaType::UInt: return uint(integers[r]);
            default: return qlonglong(integers[r]);
            }
        default: return {};
        }
    }

    void setText(size_t r, QStringView text)
    {
        if (kind == Kind::Empty)
            kind = Kind::Text;
        if (kind != Kind::Text) {
            setVariant(r, QVariant(text.toString()));
            return;
        }
        // Skips the look-up when the text equals the one set last. The size check covers the
        // start, when lastCode is 0 and there is no text yet.
        if (coded && lastCode < texts.size() && texts[lastCode] == text) {
            Cover(codes, r);
            codes[r] = lastCode;
            mark(r, true);
            return;
        }
        if (coded) {
            auto it = lookup.find(text);
            if (it == lookup.end()) {
                texts.push_back(text.toString());
                // the key views the stored text, whose characters stay where they are
                it = lookup.emplace(QStringView(texts.back()), uint32_t(texts.size() - 1)).first;
                // a vector of QStrings may move its elements, not their characters: the keys stay valid
                if (texts.size() > kCodedTextsFew && texts.size() * kCodedRowsPerText > std::max(r + 1, codes.size())) {
                    // The 1025th text asks for 8200 rows. Met at row 5000 the column turns to the
                    // pool, as 8200 is more than 5001; met at row 9000 it stays coded. After the
                    // change setText() runs again and takes the pool branch, because this row has
                    // no code yet.
                    toPool();
                    setText(r, text);
                    return;
                }
            }
            Cover(codes, r);
            codes[r] = it->second;
            lastCode = it->second;
        } else {
            Cover(offsets, r);
            Cover(lengths, r);
            // New characters go to the end of the pool even when the row had a text before, so the
            // offsets need not rise with the rows.
            offsets[r] = uint32_t(pool.size());
            lengths[r] = uint32_t(text.size());
            if (pool.size() + size_t(text.size()) > pool.capacity())
                pool.reserve(std::max(pool.size() + size_t(text.size()), pool.capacity() * 2));
            pool.insert(pool.end(), text.utf16(), text.utf16() + text.size());
        }
        mark(r, true);
    }
    // Copies the texts of the filled rows into the pool in row order and switches the form for
    // good. Rows without a value keep offset and length 0 and stay empty by their bit in present,
    // which is not touched.
    void toPool()
    {
        const size_t rows = codes.size();
        offsets.assign(rows, 0);
        lengths.assign(rows, 0);
        for (size_t r = 0; r < rows; ++r) {
            if (!has(r))
                continue;
            const QString &t = texts[codes[r]];
            offsets[r] = uint32_t(pool.size());
            lengths[r] = uint32_t(t.size());
            pool.insert(pool.end(), t.utf16(), t.utf16() + t.size());
        }
        coded = false;
        std::vector<uint32_t>().swap(codes);
        // The table goes before the texts its keys point into.
        lookup = {};
        std::vector<QString>().swap(texts);
    }
    void setNumber(size_t r, double v)
    {
        if (kind == Kind::Empty)
            kind = Kind::Number;
        if (kind != Kind::Number) {
            setVariant(r, v);
            return;
        }
        Cover(numbers, r);
        numbers[r] = v;
        mark(r, true);
    }
    void setInteger(size_t r, const QVariant &v)
    {
        // The first integer fixes the type. An int 5 followed by a qlonglong 7 makes the column a
        // Variant one, which gives back an int and a qlonglong.
        if (kind == Kind::Empty) {
            kind = Kind::Integer;
            integerType = v.typeId();
        }
        if (kind != Kind::Integer || integerType != v.typeId()) {
            setVariant(r, v);
            return;
        }
        Cover(integers, r);
        integers[r] = v.toLongLong();
        mark(r, true);
    }
    // Every value as it was given, from here on (a column of mixed values).
    void setVariant(size_t r, const QVariant &v)
    {
        if (kind != Kind::Variant) {
            // Old cells are read with get() while the typed arrays still exist; the reset below
            // drops them all. Empty cells come over as invalid QVariants, which is how has() knows
            // them in this form.
            std::vector<QVariant> all(rowsHeld());
            for (size_t i = 0; i < all.size(); ++i)
                all[i] = get(i);
            *this = TColumn();
            kind = Kind::Variant;
            values = std::move(all);
        }
        Cover(values, r);
        values[r] = v;
    }
    void unset(size_t r)
    {
        if (kind == Kind::Variant) {
            if (r < values.size())
                values[r] = QVariant();
        } else if (kind != Kind::Empty) {
            mark(r, false);
        }
    }
    // The arrays of the other kinds and of the other text form are empty, so the longest one tells
    // how many rows this column has reached. It can be less than the store's row count.
    size_t rowsHeld() const { return std::max({codes.size(), offsets.size(), numbers.size(), integers.size()}); }

    size_t memory() const
    {
        size_t n = Bytes(present) + Bytes(codes) + Bytes(pool) + Bytes(offsets) + Bytes(lengths) + Bytes(numbers) +
                   Bytes(integers) + Bytes(values) + Bytes(texts);
        // An estimate: the allocated characters plus a fixed 16 bytes for each string, and below
        // it a guessed node size for the look-up table.
        for (const QString &t : texts)
            n += size_t(t.capacity() + 1) * sizeof(char16_t) + 16; // characters and the string's header
        // the look-up table: a node per text (key, code, link, hash) and a bucket each
        n += lookup.size() * (sizeof(QStringView) + sizeof(uint32_t) + 2 * sizeof(void *)) +
             lookup.bucket_count() * sizeof(void *);
        for (const QVariant &v : values)
            if (v.typeId() == QMetaType::QString)
                n += size_t(v.toString().capacity() + 1) * sizeof(char16_t) + 16;
        return n;
    }
};

TdxRowStore::TdxRowStore(int columns)
{
    setColumnCount(columns);
}

// Defined here because the unique_ptrs need the complete TColumn to delete it.
TdxRowStore::~TdxRowStore() = default;

void TdxRowStore::setColumnCount(int columns)
{
    while (int(m_columns.size()) < columns)
        m_columns.push_back(std::make_unique<TColumn>());
}

void TdxRowStore::reserve(qsizetype rows)
{
    Q_UNUSED(rows); // columns grow as their cells are set; a text column does not know its form beforehand
}

void TdxRowStore::clear()
{
    // Each column is reset in place, so it also forgets its kind and may take another type with
    // the next rows.
    for (auto &c : m_columns)
        *c = TColumn();
    m_rows = 0;
}

void TdxRowStore::squeeze()
{
    for (auto &c : m_columns) {
        // The distinct texts and their look-up table keep their room. The pool may move here, so
        // views that textView() gave out before are no longer valid for a pooled column.
        for (auto *v : {&c->codes, &c->offsets, &c->lengths})
            v->shrink_to_fit();
        c->present.shrink_to_fit();
        c->pool.shrink_to_fit();
        c->numbers.shrink_to_fit();
        c->integers.shrink_to_fit();
        c->values.shrink_to_fit();
    }
}

qsizetype TdxRowStore::appendRow()
{
    return m_rows++;
}

qsizetype TdxRowStore::appendRows(qsizetype count)
{
    // A negative count adds nothing, and the number returned is then that of the row that would
    // come next.
    const qsizetype first = m_rows;
    m_rows += std::max<qsizetype>(0, count);
    return first;
}

TdxRowStore::TColumn &TdxRowStore::col(int column)
{
    // Does no check of its own; the callers test the column before.
    return *m_columns[size_t(column)];
}

void TdxRowStore::setText(qsizetype row, int column, QStringView text)
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return;
    col(column).setText(size_t(row), text);
}

void TdxRowStore::setNumber(qsizetype row, int column, double value)
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return;
    col(column).setNumber(size_t(row), value);
}

void TdxRowStore::setValue(qsizetype row, int column, const QVariant &value)
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return;
    TColumn &c = col(column);
    if (!value.isValid()) {
        c.unset(size_t(row));
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString: c.setText(size_t(row), value.toString()); return;
    case QMetaType::Double: c.setNumber(size_t(row), value.toDouble()); return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    // The three integer types share one path, where a type other than the column's first turns it
    // into a Variant column.
    case QMetaType::UInt: c.setInteger(size_t(row), value); return;
    default: c.setVariant(size_t(row), value); return;
    }
}

void TdxRowStore::setTexts(qsizetype row, int column, const QVariant *values, qsizetype count, qsizetype stride)
{
    // The whole range is checked before the first write, so a block that would run past the last
    // row sets nothing.
    if (row < 0 || count <= 0 || row + count > m_rows || column < 0 || column >= columnCount())
        return;
    TColumn &c = col(column);
    for (qsizetype i = 0; i < count; ++i) {
        // The stride counts QVariants: with rows of 5 columns laid end to end and a stride of 5,
        // row i takes values[i * 5].
        const QVariant &v = values[i * stride];
        if (v.typeId() == QMetaType::QString)
            c.setText(size_t(row + i), *static_cast<const QString *>(v.constData()));
        else
            c.setText(size_t(row + i), v.toString());
    }
}

QVariant TdxRowStore::value(qsizetype row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return {};
    return m_columns[size_t(column)]->get(size_t(row));
}

bool TdxRowStore::hasValue(qsizetype row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return false;
    return m_columns[size_t(column)]->has(size_t(row));
}

// Writes out only when it returns true, so a caller's default survives an empty or unreadable
// cell. A text such as \" 12.5 \" gives 12.5, while \"1,234\" fails because of the comma.
bool TdxRowStore::number(qsizetype row, int column, double &out) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return false;
    const TColumn &c = *m_columns[size_t(column)];
    if (!c.has(size_t(row)))
        return false;
    switch (c.kind) {
    case TColumn::Kind::Number: out = c.numbers[size_t(row)]; return true;
    case TColumn::Kind::Integer: out = double(c.integers[size_t(row)]); return true;
    case TColumn::Kind::Text: {
        bool ok = false;
        const double d = c.textAt(size_t(row)).trimmed().toDouble(&ok);
        if (ok)
            out = d;
        return ok;
    }
    case TColumn::Kind::Variant: {
        const QVariant &v = c.values[size_t(row)];
        if (IsNumber(v)) {
            out = v.toDouble();
            return true;
        }
        if (v.typeId() == QMetaType::Bool) {
            out = v.toBool() ? 1 : 0;
            return true;
        }
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            const double d = v.toString().trimmed().toDouble(&ok);
            if (ok)
                out = d;
            return ok;
        }
        return false;
    }
    default: return false;
    }
}

bool TdxRowStore::textView(qsizetype row, int column, QStringView &text) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return false;
    const TColumn &c = *m_columns[size_t(column)];
    // A text held in a Variant column is refused as well; value() still gives it.
    if (c.kind != TColumn::Kind::Text || !c.has(size_t(row)))
        return false;
    text = c.textAt(size_t(row));
    return true;
}

bool TdxRowStore::isCodedText(int column) const
{
    if (column < 0 || column >= columnCount())
        return false;
    const TColumn &c = *m_columns[size_t(column)];
    return c.kind == TColumn::Kind::Text && c.coded;
}

qint32 TdxRowStore::textCode(qsizetype row, int column) const
{
    if (!isCodedText(column) || row < 0 || row >= m_rows)
        return -1;
    const TColumn &c = *m_columns[size_t(column)];
    // A code is the text's position in codedTexts(), given out in order of first arrival, and it
    // holds until the column changes its form or is cleared.
    return c.has(size_t(row)) ? qint32(c.codes[size_t(row)]) : -1;
}

const std::vector<QString> &TdxRowStore::codedTexts(int column) const
{
    static const std::vector<QString> none;
    // This refers to the column's own list, not a copy: it grows as new texts arrive and becomes
    // empty when the column turns to the pool or to variants.
    return isCodedText(column) ? m_columns[size_t(column)]->texts : none;
}

size_t TdxRowStore::memoryBytes() const
{
    size_t n = m_columns.capacity() * sizeof(void *);
    for (const auto &c : m_columns)
        n += sizeof(TColumn) + c->memory();
    return n;
}

} // namespace senvara::platform
