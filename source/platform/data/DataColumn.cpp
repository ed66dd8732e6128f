/*
 * Stores one typed column as parallel arrays indexed by row, where a null flag decides whether the
 * value slot means anything. The constructor maps the type to one of four layouts: 64-bit
 * integers, doubles, offset and length into a character pool, or byte arrays; the other methods
 * branch on that choice. AddRows appends NULL rows and the setters fill them afterwards, so a row
 * must exist before it is stored to. Replaced text stays in the pool until SetText compacts it.
 * The podmem functions supply the memory, on Linux as separate mappings once a block is large.
 */
#include "platform/data/DataColumn.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSetValues.h"

#include <cstring>
#include <limits>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace senvara::platform {

namespace podmem {
#ifdef __linux__
namespace {
constexpr size_t kPodMapFrom = size_t(1) << 20; // blocks of this size and more are mappings of their own
constexpr size_t kPodMapUnit = size_t(1) << 16; // a mapping's size is a multiple of this (of the page size too)
constexpr size_t kPodHugeFrom = size_t(4) << 20;

void AdvisePodMapping(void *p, size_t bytes)
{
    // Large pages: a growing column takes one fault per 2 MiB instead of one per page. Only advice.
    if (bytes >= kPodHugeFrom)
        (void)madvise(p, bytes, MADV_HUGEPAGE);
}
} // namespace

// A block moves from malloc to a mapping when it reaches 1 MiB and does not go back, since
// TPodArray::reserve asks only for more room than it has. A failure throws before the old block is
// given up, so the caller still owns p with its old room.
void *Grow(void *p, size_t usedBytes, size_t capBytes, size_t &wantBytes)
{
    // A request below the threshold means the old block was below it too, so p is null or came
    // from malloc and realloc may take it.
    if (wantBytes < kPodMapFrom) {
        void *q = std::realloc(p, wantBytes);
        if (!q)
            throw std::bad_alloc();
        return q;
    }
    // Rounds up to whole 64 KiB units: 1048577 bytes become 1114112, which is 17 units.
    const size_t bytes = (wantBytes + kPodMapUnit - 1) & ~(kPodMapUnit - 1);
    void *q;
    // The old room alone tells how p was allocated, so capBytes has to be the exact figure
    // returned for it earlier.
    if (p && capBytes >= kPodMapFrom) {
        q = mremap(p, capBytes, bytes, MREMAP_MAYMOVE);
        if (q == MAP_FAILED)
            throw std::bad_alloc();
    } else {
        q = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (q == MAP_FAILED)
            throw std::bad_alloc();
        if (usedBytes)
            std::memcpy(q, p, usedBytes);
        std::free(p);
    }
    AdvisePodMapping(q, bytes);
    // The caller gets the rounded size, because mremap and munmap later need the full length of
    // the mapping.
    wantBytes = bytes;
    return q;
}

void Release(void *p, size_t capBytes) noexcept
{
    if (!p)
        return;
    if (capBytes >= kPodMapFrom)
        munmap(p, capBytes);
    else
        std::free(p);
}

// Fresh anonymous pages read as zeros, which lets TPodArray::resize skip zero fill beyond the
// values written so far.
bool ZeroedUntilWritten(size_t capBytes) noexcept
{
    return capBytes >= kPodMapFrom;
}
#else
void *Grow(void *p, size_t, size_t, size_t &wantBytes)
{
    void *q = std::realloc(p, wantBytes);
    if (!q)
        throw std::bad_alloc();
    return q;
}

void Release(void *p, size_t) noexcept
{
    std::free(p);
}

// realloc leaves added bytes undefined, so here resize has to write every fill value itself.
bool ZeroedUntilWritten(size_t) noexcept
{
    return false;
}
#endif
} // namespace podmem

using namespace dsvalues;

namespace {
constexpr qint64 kMsPerDay = 86400000LL;

// Compares instead of subtracting, because the difference of two distant 64-bit values could
// overflow.
int Sign(qint64 x, qint64 y)
{
    return x < y ? -1 : (x > y ? 1 : 0);
}
int SignF(double x, double y)
{
    return x < y ? -1 : (x > y ? 1 : 0);
}
} // namespace

TDataColumn::TDataColumn(TFieldType type) : m_type(type)
{
    // At most one flag is set; a Blob sets none, which is how the other methods recognise the
    // byte-array layout. DateTime counts as integral because it is stored as a millisecond number.
    switch (type) {
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::Boolean:
    case TFieldType::DateTime: m_integral = true; break;
    case TFieldType::Float:
    case TFieldType::Currency: m_floating = true; break;
    case TFieldType::Blob: break;
    default: m_textual = true;
    }
}

// Takes the date and time as the value shows them, with no conversion between time zones.
// 1970-01-01 00:00 is Julian day 2440588, so it gives 210866803200000.
qint64 TDataColumn::WallOf(const QDateTime &dt)
{
    return dt.date().toJulianDay() * kMsPerDay + dt.time().msecsSinceStartOfDay();
}

namespace {
// Julian day and milliseconds since its midnight of a wall-clock value.
std::pair<qint64, int> SplitWall(qint64 wall)
{
    qint64 day = wall / kMsPerDay;
    qint64 ms = wall % kMsPerDay;
    // Division rounds toward zero, so a negative value needs moving to the day before: -1 first
    // splits into day 0 and -1 ms, then becomes day -1 and 86399999 ms.
    if (ms < 0) {
        ms += kMsPerDay;
        --day;
    }
    return {day, int(ms)};
}
} // namespace

QDateTime TDataColumn::DateTimeOfWall(qint64 wall)
{
    const auto [day, ms] = SplitWall(wall);
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(ms));
}

QDate TDataColumn::DateOfWall(qint64 wall)
{
    return QDate::fromJulianDay(SplitWall(wall).first);
}

// Every array of the layout grows by the same n, so one row index fits them all. The zeros are
// placeholders under a set null flag; for text, the zero length also keeps SetNull and SetText
// from counting characters the row never had.
void TDataColumn::AddRows(size_t n)
{
    if (n == 1) {
        m_null.push_back(1);
        if (m_integral)
            m_int.push_back(0);
        else if (m_floating)
            m_float.push_back(0.0);
        else if (m_textual) {
            m_off.push_back(0);
            m_len.push_back(0);
        } else {
            m_bytes.emplace_back();
        }
        return;
    }
    m_null.resize(m_null.size() + n, 1);
    if (m_integral)
        m_int.resize(m_int.size() + n, 0);
    else if (m_floating)
        m_float.resize(m_float.size() + n, 0.0);
    else if (m_textual) {
        m_off.resize(m_off.size() + n, 0);
        m_len.resize(m_len.size() + n, 0);
    } else {
        m_bytes.resize(m_bytes.size() + n);
    }
}

void TDataColumn::Truncate(size_t rows)
{
    if (rows >= m_null.size())
        return;
    // Text must be let go through SetNull before the lengths are cut off, or its characters would
    // never be counted as dead. The pool itself does not shrink here.
    for (size_t r = rows; r < m_null.size(); ++r)
        if (!m_null[r])
            SetNull(r);
    m_null.resize(rows, 0);
    if (m_integral)
        m_int.resize(rows, 0);
    else if (m_floating)
        m_float.resize(rows, 0.0);
    else if (m_textual) {
        m_off.resize(rows, 0);
        m_len.resize(rows, 0);
    } else {
        m_bytes.resize(rows);
    }
}

void TDataColumn::Reserve(size_t rows)
{
    m_null.reserve(rows);
    if (m_integral)
        m_int.reserve(rows);
    else if (m_floating)
        m_float.reserve(rows);
    else if (m_textual) {
        m_off.reserve(rows);
        m_len.reserve(rows);
    } else {
        m_bytes.reserve(rows);
    }
}

// Gives the memory back instead of just dropping the rows; the type and its layout stay, so rows
// can be added again.
void TDataColumn::Clear()
{
    m_null.release();
    m_int.release();
    m_float.release();
    m_chars.release();
    m_off.release();
    m_len.release();
    std::vector<QByteArray>().swap(m_bytes);
    m_deadChars = 0;
}

// A number keeps its old value in the slot, so only the null flag tells that it no longer counts.
// Text and bytes are let go, and a second call on the same text cell adds nothing because its
// length is already 0.
void TDataColumn::SetNull(size_t r)
{
    if (m_textual) {
        m_deadChars += m_len[r];
        m_len[r] = 0;
    } else if (!m_integral && !m_floating) {
        m_bytes[r] = QByteArray();
    }
    m_null[r] = 1;
}

void TDataColumn::SetText(size_t r, QStringView s)
{
    if (!m_null[r])
        m_deadChars += m_len[r];
    // Waiting for over 1048576 dead characters that also make up more than half the pool keeps the
    // copying rare compared with the text replaced.
    if (m_deadChars > (1u << 20) && m_deadChars > m_chars.size() / 2) {
        // Compact the pool: most of it belongs to values since replaced.
        TPodArray<char16_t> pool;
        // Shared text can be counted dead more than once: three rows sharing 10 characters add 30
        // when all are replaced. The min keeps the subtraction from wrapping below zero.
        pool.reserve(m_chars.size() - std::min(m_deadChars, m_chars.size()) + size_t(s.size()));
        // a cell that shared its characters with the one before still does
        quint32 lastOff = 0, lastLen = 0, lastNew = 0;
        bool last = false;
        for (size_t i = 0; i < m_null.size(); ++i) {
            // Row r is about to be overwritten, so its old text is left behind. Resetting last
            // means cells on either side of such a gap get their own copies.
            if (m_null[i] || i == r) {
                last = false;
                continue;
            }
            if (last && m_off[i] == lastOff && m_len[i] == lastLen) {
                m_off[i] = lastNew;
                continue;
            }
            lastOff = m_off[i];
            lastLen = m_len[i];
            lastNew = quint32(pool.size());
            last = true;
            pool.append(m_chars.data() + m_off[i], m_len[i]);
            m_off[i] = lastNew;
        }
        m_chars.swap(pool);
        m_deadChars = 0;
    }
    // the same text as the row before (a card's material on its every line, a day, a kind): the same characters
    if (r > 0 && !m_null[r - 1] && m_len[r - 1] == quint32(s.size()) && !s.isEmpty() &&
        std::memcmp(m_chars.data() + m_off[r - 1], s.utf16(), size_t(s.size()) * sizeof(char16_t)) == 0) {
        // Sharing is sound because pool characters are never edited in place: a later change to
        // either row only points that row elsewhere.
        m_off[r] = m_off[r - 1];
        m_len[r] = m_len[r - 1];
        m_null[r] = 0;
        return;
    }
    // Offsets are 32-bit, so the pool may not grow past 4294967295 characters.
    if (m_chars.size() + size_t(s.size()) > std::numeric_limits<quint32>::max())
        throw EDataSetError(QStringLiteral("数据集的文字数据超过容量"));
    m_off[r] = quint32(m_chars.size());
    m_len[r] = quint32(s.size());
    m_chars.append(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
    m_null[r] = 0;
}

QVariant TDataColumn::Get(size_t r) const
{
    if (m_null[r])
        return QVariant();
    switch (m_type) {
    case TFieldType::Integer: // 64-bit storage: a value past 32 bits (SQLite INTEGER) is not cut off
        // The variant's type follows the value: 5 comes back as an int, 3000000000 as a 64-bit
        // integer.
        if (m_int[r] >= std::numeric_limits<int>::min() && m_int[r] <= std::numeric_limits<int>::max())
            return QVariant(int(m_int[r]));
        return QVariant(qlonglong(m_int[r]));
    case TFieldType::LargeInt: return QVariant(qlonglong(m_int[r]));
    case TFieldType::Boolean: return QVariant(m_int[r] != 0);
    case TFieldType::DateTime: return QVariant(DateTimeOfWall(m_int[r]));
    case TFieldType::Float:
    case TFieldType::Currency: return QVariant(m_float[r]);
    case TFieldType::Blob: return QVariant(m_bytes[r]);
    default: return QVariant(TextAt(r).toString());
    }
}

void TDataColumn::Set(size_t r, const QVariant &v)
{
    if (v.isNull()) {
        if (!m_null[r])
            SetNull(r);
        return;
    }
    switch (m_type) {
    case TFieldType::Integer:
    case TFieldType::LargeInt: m_int[r] = v.toLongLong(); break;
    case TFieldType::Boolean: m_int[r] = v.toBool() ? 1 : 0; break;
    case TFieldType::DateTime:
        if (v.metaType().id() == QMetaType::QDateTime) {
            m_int[r] = WallOf(v.toDateTime());
        } else {
            const qint64 w = WallMsecs(v);
            // The smallest 64-bit number stands for no usable date, so the cell becomes NULL
            // instead of storing it.
            if (w == std::numeric_limits<qint64>::min()) {
                SetNull(r);
                return;
            }
            m_int[r] = w;
        }
        break;
    case TFieldType::Float:
    case TFieldType::Currency: m_float[r] = v.toDouble(); break;
    case TFieldType::Blob: m_bytes[r] = v.toByteArray(); break;
    default:
        if (v.metaType().id() == QMetaType::QString) {
            // Reads the string inside the variant directly, which spares a QString per cell.
            const QString &s = *static_cast<const QString *>(v.constData());
            SetText(r, s);
        } else {
            SetText(r, v.toString());
        }
        // SetText clears the null flag itself, and needs the old flag intact to know whether there
        // is earlier text to count as dead.
        return;
    }
    m_null[r] = 0;
}

bool TDataColumn::SetFromDb(size_t r, const QVariant &v)
{
    // A NULL leaves the cell as it is, which for a row fresh from AddRows is already NULL.
    if (v.isNull())
        return true;
    const int id = v.metaType().id();
    // Values that arrive in the column's own storage type are stored at once; every other
    // combination drops out of the switch to the slower Coerce.
    switch (m_type) {
    case TFieldType::Integer:
    case TFieldType::LargeInt:
        if (id == QMetaType::LongLong || id == QMetaType::Int) {
            m_int[r] = v.toLongLong();
            m_null[r] = 0;
            return true;
        }
        break;
    case TFieldType::Float:
    case TFieldType::Currency:
        if (id == QMetaType::Double) {
            m_float[r] = *static_cast<const double *>(v.constData());
            m_null[r] = 0;
            return true;
        }
        break;
    case TFieldType::DateTime:
    case TFieldType::String:
    case TFieldType::Memo:
    case TFieldType::Unknown:
        if (id == QMetaType::QString)
            return SetFromDbText(r, *static_cast<const QString *>(v.constData()));
        break;
    default: break;
    }
    QVariant out;
    if (!Coerce(m_type, v, out, nullptr))
        return false;
    Set(r, out);
    return true;
}

bool TDataColumn::SetFromDbText(size_t r, QStringView text)
{
    switch (m_type) {
    case TFieldType::DateTime: {
        // SQLite keeps date-times as text; reading it needs no time-zone work.
        QDate d;
        QTime t;
        if (!ParseDateParts(text, d, t))
            return false;
        m_int[r] = d.toJulianDay() * kMsPerDay + t.msecsSinceStartOfDay();
        m_null[r] = 0;
        return true;
    }
    case TFieldType::String:
    case TFieldType::Memo:
    case TFieldType::Unknown: SetText(r, text); return true;
    // This does not loop back: SetFromDb sends a QString here only for date-time and text types,
    // which the cases above handle, and passes the rest to Coerce.
    default: return SetFromDb(r, QVariant(text.toString()));
    }
}

void TDataColumn::Retype(TFieldType type)
{
    if (type == m_type)
        return;
    const size_t rows = Rows();
    // All values are copied out before the new column is built, so for a while the old column, the
    // copies and the new column are in memory together.
    std::vector<QVariant> values(rows);
    for (size_t r = 0; r < rows; ++r)
        values[r] = Get(r);
    TDataColumn retyped(type);
    retyped.AddRows(rows);
    for (size_t r = 0; r < rows; ++r) {
        QVariant out;
        // A value that fails to convert is skipped and stays the NULL that AddRows made.
        if (!values[r].isNull() && Coerce(type, values[r], out, nullptr))
            retyped.Set(r, out);
    }
    *this = std::move(retyped);
}

int TDataColumn::Compare(size_t a, size_t b, bool ci) const
{
    // Null flags are settled first, since a NULL cell's slot may still hold an old number. Two
    // NULLs are equal, and one NULL sorts before any value.
    const bool an = m_null[a], bn = m_null[b];
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (m_integral)
        return Sign(m_int[a], m_int[b]);
    if (m_floating)
        return SignF(m_float[a], m_float[b]);
    if (m_textual) {
        const int c = TextAt(a).compare(TextAt(b), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return m_bytes[a] < m_bytes[b] ? -1 : (m_bytes[b] < m_bytes[a] ? 1 : 0);
}

int TDataColumn::CompareTo(size_t r, const QVariant &v, bool ci) const
{
    switch (m_type) {
    case TFieldType::Integer:
    case TFieldType::LargeInt: return Sign(m_int[r], v.toLongLong());
    case TFieldType::Boolean: return Sign(m_int[r], v.toBool() ? 1 : 0);
    case TFieldType::DateTime: return Sign(m_int[r], WallMsecs(v));
    case TFieldType::Float:
    case TFieldType::Currency: return SignF(m_float[r], v.toDouble());
    case TFieldType::Blob: {
        const QByteArray o = v.toByteArray();
        return m_bytes[r] < o ? -1 : (o < m_bytes[r] ? 1 : 0);
    }
    default: {
        const QString o = v.toString();
        const int c = TextAt(r).compare(o, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    }
}

// NULL gets a control character as its key, which sets it apart from an empty text, whose key is
// empty. With ci, text is case-folded so that "ABC" and "abc" share a key.
QString TDataColumn::Key(size_t r, bool ci) const
{
    if (m_null[r])
        return QStringLiteral("\x01");
    switch (m_type) {
    case TFieldType::Boolean: return m_int[r] ? QStringLiteral("1") : QStringLiteral("0");
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::DateTime: return QString::number(m_int[r]);
    case TFieldType::Float:
    // Seventeen significant digits are enough to tell any two different doubles apart; 0.1 becomes
    // 0.10000000000000001.
    case TFieldType::Currency: return QString::number(m_float[r], 'g', 17);
    case TFieldType::Blob: return QString::fromLatin1(m_bytes[r].toBase64());
    default: return ci ? TextAt(r).toString().toCaseFolded() : TextAt(r).toString();
    }
}

} // namespace senvara::platform
