#include "basedata/materials/ResourceStream.h"

#include "platform/core/AnsiText.h"

#include <QBuffer>
#include <QtEndian>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace senvara::materials {

QString ResStreamTag()
{
    return QStringLiteral("独家出品");
}

void WriteResStreamHeader(QIODevice &stream, int headerValue, int count)
{
    util::StreamWriteString(stream, ResStreamTag());
    util::StreamWriteInt32(stream, headerValue);
    util::StreamWriteInt32(stream, count);
}

namespace {

// Where a record's values go: straight to a device, or appended to bytes in memory (many records are then
// written to the device at once). Both write the stream codec's layout.
struct TDeviceSink {
    QIODevice &stream;
    void Int32(qint32 v) { util::StreamWriteInt32(stream, v); }
    void Double(double v) { util::StreamWriteDouble(stream, v); }
    void Text(QStringView s) { util::StreamWriteString(stream, s.toString()); }
    void Bytes(const QByteArray &b) { util::StreamWriteBytes(stream, b); }
};

struct TBytesSink {
    QByteArray &out;
    void Int32(qint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    void Double(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        out.append(b, 8);
    }
    // A text's GBK bytes character by character: ASCII as it is, every other character by its code, asked of the
    // converter once per character and thread (the encoding has no state, so the codes joined are the text's
    // bytes); a text with a character of no two-byte code goes through the converter whole.
    void Text(QStringView s)
    {
        const qsizetype at = out.size();
        out.resize(at + 4 + 2 * s.size()); // room for two bytes a character, cut to what is written
        char *const start = out.data() + at + 4;
        char *p = start;
        for (QChar ch : s) {
            const char16_t u = ch.unicode();
            if (u < 0x80) {
                *p++ = char(u);
                continue;
            }
            const int code = CodeOf(u);
            if (!code) {
                out.truncate(at);
                Bytes(platform::ToGbk(s.toString()));
                return;
            }
            *p++ = char(code >> 8);
            *p++ = char(code & 0xFF);
        }
        qToLittleEndian(qint32(p - start), out.data() + at);
        out.truncate(at + 4 + (p - start));
    }
    // The two-byte code of a character, 0 when it has none (a surrogate, a four-byte sequence).
    static int CodeOf(char16_t u)
    {
        thread_local std::vector<int> codes;
        if (codes.empty())
            codes.assign(0x10000, -1);
        int &code = codes[u];
        if (code < 0) {
            code = 0;
            if (!QChar::isSurrogate(u)) {
                const QByteArray b = platform::ToGbk(QString(QChar(u)));
                if (b.size() == 2 && quint8(b[0]) >= 0x81)
                    code = quint8(b[0]) << 8 | quint8(b[1]);
            }
        }
        return code;
    }
    void Bytes(const QByteArray &b)
    {
        if (b.size() > std::numeric_limits<qint32>::max())
            throw util::EStreamError(QStringLiteral("数据流写入错误：数据过长"));
        Int32(qint32(b.size()));
        out.append(b);
    }
};

// The one record layout, over the values of a record (TResStreamFields) or of a dataset row (TRowValues).
template <class Sink, class Values>
void WriteRecord(Sink &s, const Values &v)
{
    const int version = v.Version();
    s.Int32(version);
    s.Text(v.Text(&TResStreamFields::PID));
    s.Text(v.Text(&TResStreamFields::ID));
    s.Text(v.Text(&TResStreamFields::ResIndexID));
    s.Int32(v.Int(&TResStreamFields::Seq));
    s.Text(v.Text(&TResStreamFields::ResNo));
    s.Text(v.Text(&TResStreamFields::Name));
    s.Text(v.Text(&TResStreamFields::Spec));
    s.Text(v.Text(&TResStreamFields::Unt));
    s.Double(v.Price());
    s.Int32(v.Int(&TResStreamFields::Kind));
    s.Text(v.Text(&TResStreamFields::ResType));
    s.Bytes(v.Bytes(&TResStreamFields::ResUsage));
    s.Bytes(v.Bytes(&TResStreamFields::SupplierStream));
    if (version > 0)
        s.Int32(v.Int(&TResStreamFields::Disable));
    if (version > 1)
        s.Text(v.Text(&TResStreamFields::Remark));
    if (version > 2)
        s.Text(v.Text(&TResStreamFields::Picture));
}

struct TFieldValues {
    const TResStreamFields &f;
    int Version() const { return f.Version; }
    QStringView Text(QString TResStreamFields::*m) const { return f.*m; }
    int Int(int TResStreamFields::*m) const { return f.*m; }
    double Price() const { return f.Price; }
    QByteArray Bytes(QByteArray TResStreamFields::*m) const { return f.*m; }
};

// The current row of a dataset of the material fields, read in place; a missing column reads as empty or 0, an
// empty supplier list as its count 0.
struct TRowValues {
    using F = TResStreamFields;
    template <class T>
    using TColumns = std::vector<std::pair<T F::*, int>>;

    platform::TDataSet &ds;
    int cId = -1, cPrice = -1;
    TColumns<QString> texts;
    TColumns<int> integers;
    TColumns<QByteArray> streams;
    mutable QString held; // a text the dataset cannot lend in place

    explicit TRowValues(platform::TDataSet &d) : ds(d)
    {
        const auto col = [&d](const char *name) { return d.FindField(QString::fromLatin1(name)); };
        cId = col("ID");
        cPrice = col("PRICE");
        texts = {{&F::PID, col("PID")},        {&F::ID, col("ID")},           {&F::ResIndexID, col("RESINDEXID")},
                 {&F::ResNo, col("RESNO")},    {&F::Name, col("NAME")},       {&F::Spec, col("SPEC")},
                 {&F::Unt, col("UNT")},        {&F::ResType, col("RESTYPE")}, {&F::Remark, col("REMARK")},
                 {&F::Picture, col("PICTURE")}};
        integers = {{&F::Seq, col("SEQ")}, {&F::Kind, col("KIND")}, {&F::Disable, col("DISABLE")}};
        streams = {{&F::ResUsage, col("RESUSAGE")}, {&F::SupplierStream, col("SUPPLIERSTREAM")}};
    }
    template <class T>
    static int ColumnOf(const TColumns<T> &columns, T F::*field)
    {
        for (const auto &[f, c] : columns)
            if (f == field)
                return c;
        return -1;
    }
    int Version() const { return F{}.Version; }
    QStringView Text(QString F::*field) const
    {
        const int c = ColumnOf(texts, field);
        if (c < 0)
            return {};
        const platform::TField cell = ds.Fields(c);
        QStringView view;
        if (cell.TextView(view))
            return view;
        held = cell.AsString();
        return held;
    }
    int Int(int F::*field) const
    {
        const int c = ColumnOf(integers, field);
        return c < 0 ? 0 : ds.Fields(c).AsInteger();
    }
    double Price() const { return cPrice < 0 ? 0 : ds.Fields(cPrice).AsFloat(); }
    QByteArray Bytes(QByteArray F::*field) const
    {
        const int c = ColumnOf(streams, field);
        QByteArray b = c < 0 ? QByteArray() : ds.Fields(c).AsBytes();
        if (b.isEmpty() && field == &F::SupplierStream)
            b = QByteArray(4, '\0'); // an empty supplier list: the count 0
        return b;
    }
};

// Writes the bytes gathered so far to the device.
void Flush(QIODevice &stream, QByteArray &pending)
{
    if (pending.isEmpty())
        return;
    if (stream.write(pending) != pending.size())
        throw util::EStreamError(QStringLiteral("数据流写入错误：%1").arg(stream.errorString()));
    pending.clear();
}

} // namespace

void WriteResStreamRecord(QIODevice &stream, const TResStreamFields &f)
{
    TDeviceSink sink{stream};
    WriteRecord(sink, TFieldValues{f});
}

namespace {

// The records of every row of ds appended to pending; flush(pending) is called when a block is full and before
// own writes a record to stream itself.
void WriteRows(QByteArray &pending, platform::TDataSet &ds, QIODevice *stream, const TResOwnRecord &own,
               const std::function<void(int written, int count)> &progress,
               const std::function<void(QByteArray &pending)> &flush)
{
    const int count = ds.RecordCount();
    int written = 0;
    const platform::TBookmark here = ds.GetBookmark();
    const TRowValues row(ds);
    TBytesSink sink{pending};
    constexpr qsizetype kBlock = 1 << 20;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (progress && written++ % 4096 == 0)
            progress(written - 1, count);
        if (own && stream) {
            flush(pending); // a record written by own follows the ones before it
            if (own(row.cId < 0 ? QString() : ds.Fields(row.cId).AsString(), *stream))
                continue;
        }
        WriteRecord(sink, row);
        if (pending.size() >= kBlock)
            flush(pending);
    }
    flush(pending);
    if (here != platform::kNoBookmark)
        ds.GotoBookmark(here);
}

} // namespace

void WriteResStreamRows(QIODevice &stream, platform::TDataSet &ds, int headerValue, const TResOwnRecord &own,
                        const std::function<void(int written, int count)> &progress)
{
    WriteResStreamHeader(stream, headerValue, ds.RecordCount());
    // Records are gathered in memory and written to the device a block at a time.
    QByteArray pending;
    pending.reserve((1 << 20) + 4096);
    WriteRows(pending, ds, &stream, own, progress, [&stream](QByteArray &bytes) { Flush(stream, bytes); });
}

void WriteResStreamRows(QByteArray &bytes, platform::TDataSet &ds, int headerValue,
                        const std::function<void(int written, int count)> &progress)
{
    {
        QBuffer header(&bytes);
        header.open(QIODevice::WriteOnly | QIODevice::Append);
        WriteResStreamHeader(header, headerValue, ds.RecordCount());
    }
    WriteRows(bytes, ds, nullptr, {}, progress, [](QByteArray &) {});
}

void TResDeviceReader::Bytes(QByteArray *bytes)
{
    QByteArray b = util::StreamReadBytes(m_device);
    if (bytes)
        *bytes = std::move(b);
}

const char *TResMemoryReader::Take(qint64 size)
{
    if (size > m_end - m_p)
        throw util::EStreamError(
            QStringLiteral("数据流读取错误：需要 %1 字节，只剩 %2 字节").arg(size).arg(qint64(m_end - m_p)));
    const char *p = m_p;
    m_p += size;
    return p;
}

qint32 TResMemoryReader::Int32()
{
    return qFromLittleEndian<qint32>(Take(4));
}

double TResMemoryReader::Double()
{
    const quint64 bits = qFromLittleEndian<quint64>(Take(8));
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

namespace {

// The two-byte GBK characters (lead 0x81..0xFE, trail 0x40..0xFE) as UTF-16, made once from the converter of
// the program; 0 where a pair has no single character.
constexpr int kTrails = 0xFF - 0x40;
const char16_t *GbkPairTable()
{
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(size_t(0xFF - 0x81) * kTrails, 0);
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char pair[2] = {char(lead), char(trail)};
                const QString s = platform::FromGbk(QByteArray(pair, 2));
                if (s.size() == 1 && s.at(0) != QChar::ReplacementCharacter)
                    t[size_t(lead - 0x81) * kTrails + size_t(trail - 0x40)] = s.at(0).unicode();
            }
        return t;
    }();
    return table.data();
}

// GBK bytes into s, reusing its buffer: ASCII and two-byte characters through the table; anything else (the
// four-byte sequences of GB18030, damaged bytes) through the converter.
void DecodeGbk(const char *p, qint32 n, QString &s)
{
    s.resize(n); // at most one character per byte
    char16_t *out = reinterpret_cast<char16_t *>(s.data());
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    const char16_t *pairs = nullptr;
    qint32 i = 0, o = 0;
    while (i < n) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            out[o++] = c;
            ++i;
            continue;
        }
        if (!pairs)
            pairs = GbkPairTable();
        const unsigned char t = i + 1 < n ? b[i + 1] : 0;
        const char16_t ch = (c >= 0x81 && c <= 0xFE && t >= 0x40 && t <= 0xFE)
                                ? pairs[size_t(c - 0x81) * kTrails + size_t(t - 0x40)]
                                : char16_t(0);
        if (!ch) {
            s = platform::FromGbk(QByteArray(p, n));
            return;
        }
        out[o++] = ch;
        i += 2;
    }
    s.truncate(o);
}

} // namespace

void TResMemoryReader::Text(QString &s)
{
    const char *start = m_p;
    const qint32 n = Int32();
    if (n <= 0) {
        s.resize(0); // empty, keeping the buffer for the next value
        return;
    }
    if (n > m_end - m_p) {
        m_p = start; // nothing of the value is consumed
        Take(n + 4);
    }
    DecodeGbk(Take(n), n, s);
}

void TResMemoryReader::Bytes(QByteArray *bytes)
{
    const char *start = m_p;
    const qint32 n = Int32();
    if (n <= 0) {
        if (bytes)
            bytes->clear();
        return;
    }
    if (n > m_end - m_p) {
        m_p = start;
        Take(n + 4);
    }
    const char *p = Take(n);
    if (bytes)
        *bytes = QByteArray(p, n);
}

} // namespace senvara::materials
