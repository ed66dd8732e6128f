#pragma once
// One column of the dataset's record store, kept in a compact typed form: numbers in plain arrays, text in
// one character pool per column (a text the same as the row before's takes no characters of its own), date-times
// as wall-clock milliseconds. Memory is what opening large query results costs, so a record costs only the bytes
// of its values.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace senvara::platform {

enum class TFieldType : uint8_t;

// Storage of TPodArray. Small blocks come from malloc; a large block is a private mapping of its own, so that
// growing it remaps the pages it has (no copy, no second touch of the old memory) and the pages of its unused
// tail cost nothing until they are written. capBytes is always what Grow returned last for the block.
namespace podmem {
// Makes room for at least wantBytes (the first usedBytes are kept); returns the block and, in wantBytes, the
// room it has. Throws std::bad_alloc when there is no memory.
void *Grow(void *p, size_t usedBytes, size_t capBytes, size_t &wantBytes);
void Release(void *p, size_t capBytes) noexcept;
// Whether a block of that room is a mapping of its own: its bytes are zeros until written.
bool ZeroedUntilWritten(size_t capBytes) noexcept;
} // namespace podmem

// Growable array of plain values.
template <typename T>
class TPodArray {
    static_assert(std::is_trivially_copyable_v<T>);
    // a mapping's room (a multiple of 64 KiB) holds whole values, so the room kept in m_cap is the mapping's size
    static_assert((size_t(1) << 16) % sizeof(T) == 0);

public:
    TPodArray() = default;
    TPodArray(const TPodArray &) = delete;
    TPodArray &operator=(const TPodArray &) = delete;
    TPodArray(TPodArray &&o) noexcept : m_data(o.m_data), m_size(o.m_size), m_cap(o.m_cap), m_written(o.m_written)
    {
        o.m_data = nullptr;
        o.m_size = o.m_cap = o.m_written = 0;
    }
    TPodArray &operator=(TPodArray &&o) noexcept
    {
        if (this != &o) {
            podmem::Release(m_data, m_cap * sizeof(T));
            m_data = o.m_data;
            m_size = o.m_size;
            m_cap = o.m_cap;
            m_written = o.m_written;
            o.m_data = nullptr;
            o.m_size = o.m_cap = o.m_written = 0;
        }
        return *this;
    }
    ~TPodArray() { podmem::Release(m_data, m_cap * sizeof(T)); }

    size_t size() const { return m_size; }
    T *data() { return m_data; }
    const T *data() const { return m_data; }
    T &operator[](size_t i) { return m_data[i]; }
    const T &operator[](size_t i) const { return m_data[i]; }

    void reserve(size_t n)
    {
        if (n <= m_cap)
            return;
        size_t bytes = n * sizeof(T);
        m_data = static_cast<T *>(podmem::Grow(m_data, m_size * sizeof(T), m_cap * sizeof(T), bytes));
        m_cap = bytes / sizeof(T);
    }
    void push_back(const T &v)
    {
        if (m_size == m_cap)
            reserve(m_cap < 16 ? 16 : m_cap * 2);
        m_data[m_size++] = v;
        m_written = std::max(m_written, m_size);
    }
    void append(const T *src, size_t n)
    {
        if (m_size + n > m_cap)
            reserve(std::max(m_size + n, m_cap * 2));
        if (n)
            std::memcpy(m_data + m_size, src, n * sizeof(T));
        m_size += n;
        m_written = std::max(m_written, m_size);
    }
    void resize(size_t n, const T &fill)
    { // grows with fill, or shrinks
        if (n > m_cap)
            reserve(std::max(n, m_cap * 2));
        // zeros need not be written where a mapping of our own still holds the zeros it came with
        size_t end = n;
        const T zero{};
        if (std::memcmp(&fill, &zero, sizeof(T)) == 0 && podmem::ZeroedUntilWritten(m_cap * sizeof(T)))
            end = std::min(n, std::max(m_size, m_written));
        for (size_t i = m_size; i < end; ++i)
            m_data[i] = fill;
        m_size = n;
        m_written = std::max(m_written, m_size);
    }
    void release()
    {
        podmem::Release(m_data, m_cap * sizeof(T));
        m_data = nullptr;
        m_size = m_cap = m_written = 0;
    }
    void swap(TPodArray &o) noexcept
    {
        std::swap(m_data, o.m_data);
        std::swap(m_size, o.m_size);
        std::swap(m_cap, o.m_cap);
        std::swap(m_written, o.m_written);
    }

private:
    T *m_data = nullptr;
    size_t m_size = 0;
    size_t m_cap = 0;
    size_t m_written = 0; // the values from here on were never written (a shrunk array keeps its old values there)
};

class TDataColumn {
public:
    explicit TDataColumn(TFieldType type);

    TFieldType Type() const { return m_type; }
    size_t Rows() const { return m_null.size(); }
    void AddRows(size_t n); // n NULL rows
    void Reserve(size_t rows);
    void Truncate(size_t rows); // drops the rows from rows on
    void Clear();

    bool IsNull(size_t r) const { return m_null[r] != 0; }
    void SetNull(size_t r);
    // Typed stores for loaders that know the column's type (text columns: SetText; Integer, LargeInt and Boolean
    // columns: SetInteger; Float and Currency columns: SetFloat). The cell stops being NULL.
    void SetText(size_t r, QStringView s);
    void SetInteger(size_t r, qint64 v)
    {
        m_int[r] = v;
        m_null[r] = 0;
    }
    void SetFloat(size_t r, double v)
    {
        m_float[r] = v;
        m_null[r] = 0;
    }
    // Canonical value (DateTime as QDateTime) or an invalid QVariant for NULL.
    QVariant Get(size_t r) const;
    // v must already be canonical for the column type (see dsvalues::Coerce), or NULL.
    void Set(size_t r, const QVariant &v);
    // Loading: converts what a database driver returns; false when the value cannot be one of this type
    // (the cell stays NULL).
    bool SetFromDb(size_t r, const QVariant &v);
    // The same for a text the database returns (SetFromDb with a QString), without building one.
    bool SetFromDbText(size_t r, QStringView text);
    // Gives the column another type, every value converted to it (a whole number to a float, a number to its
    // text); a value the new type cannot hold becomes NULL.
    void Retype(TFieldType type);

    // Typed readers (the cell must not be NULL).
    qint64 IntAt(size_t r) const { return m_int[r]; }
    double FloatAt(size_t r) const { return m_float[r]; }
    QStringView TextAt(size_t r) const { return QStringView(m_chars.data() + m_off[r], qsizetype(m_len[r])); }
    const QByteArray &BytesAt(size_t r) const { return m_bytes[r]; }
    bool IsTextual() const { return m_textual; }
    bool IsIntegral() const { return m_integral; }
    bool IsFloat() const { return m_floating; }

    // NULL first; text compared case-sensitively unless ci.
    int Compare(size_t a, size_t b, bool ci) const;
    // Against a canonical non-NULL value; the cell must not be NULL.
    int CompareTo(size_t r, const QVariant &v, bool ci) const;
    // Hash key text; equals dsvalues::KeyText of the same value.
    QString Key(size_t r, bool ci) const;

    static qint64 WallOf(const QDateTime &dt);
    static QDateTime DateTimeOfWall(qint64 wall);
    static QDate DateOfWall(qint64 wall);

private:
    TFieldType m_type;
    bool m_textual = false;
    bool m_integral = false;
    bool m_floating = false;
    TPodArray<uint8_t> m_null;
    TPodArray<qint64> m_int;     // Integer, LargeInt, Boolean (0/1), DateTime (wall-clock msecs)
    TPodArray<double> m_float;   // Float, Currency
    TPodArray<char16_t> m_chars; // String, Memo: character pool
    TPodArray<quint32> m_off, m_len;
    std::vector<QByteArray> m_bytes; // Blob
    // Pool characters no cell refers to any more; a cell that shares the characters of the row before (the same
    // text) counts them as its own when it lets them go, so this may say more than there are.
    size_t m_deadChars = 0;
};

} // namespace senvara::platform
