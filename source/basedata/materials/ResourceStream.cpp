#include "basedata/materials/ResourceStream.h"

#include "platform/core/AnsiText.h"

#include <QtEndian>
#include <cstring>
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

void WriteResStreamRecord(QIODevice &stream, const TResStreamFields &f)
{
    using namespace util;
    StreamWriteInt32(stream, f.Version);
    StreamWriteString(stream, f.PID);
    StreamWriteString(stream, f.ID);
    StreamWriteString(stream, f.ResIndexID);
    StreamWriteInt32(stream, f.Seq);
    StreamWriteString(stream, f.ResNo);
    StreamWriteString(stream, f.Name);
    StreamWriteString(stream, f.Spec);
    StreamWriteString(stream, f.Unt);
    StreamWriteDouble(stream, f.Price);
    StreamWriteInt32(stream, f.Kind);
    StreamWriteString(stream, f.ResType);
    StreamWriteBytes(stream, f.ResUsage);
    StreamWriteBytes(stream, f.SupplierStream);
    if (f.Version > 0)
        StreamWriteInt32(stream, f.Disable);
    if (f.Version > 1)
        StreamWriteString(stream, f.Remark);
    if (f.Version > 2)
        StreamWriteString(stream, f.Picture);
}

void WriteResStreamRows(QIODevice &stream, platform::TDataSet &ds, int headerValue, const TResOwnRecord &own,
                        const std::function<void(int written, int count)> &progress)
{
    using platform::TBookmark;
    const int count = ds.RecordCount();
    WriteResStreamHeader(stream, headerValue, count);
    int written = 0;
    const TBookmark here = ds.GetBookmark();
    const auto col = [&ds](const char *name) { return ds.FindField(QString::fromLatin1(name)); };
    const int cId = col("ID"), cPid = col("PID"), cIndex = col("RESINDEXID"), cSeq = col("SEQ"), cNo = col("RESNO"),
              cName = col("NAME"), cSpec = col("SPEC"), cUnt = col("UNT"), cPrice = col("PRICE"), cKind = col("KIND"),
              cType = col("RESTYPE"), cUsage = col("RESUSAGE"), cSuppliers = col("SUPPLIERSTREAM"),
              cDisable = col("DISABLE"), cRemark = col("REMARK"), cPicture = col("PICTURE");
    const auto text = [&ds](int c) { return c < 0 ? QString() : ds.Fields(c).AsString(); };
    const auto integer = [&ds](int c) { return c < 0 ? 0 : ds.Fields(c).AsInteger(); };
    TResStreamFields f;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (progress && written++ % 4096 == 0)
            progress(written - 1, count);
        const QString id = text(cId);
        if (own && own(id, stream))
            continue;
        f.PID = text(cPid);
        f.ID = id;
        f.ResIndexID = text(cIndex);
        f.Seq = integer(cSeq);
        f.ResNo = text(cNo);
        f.Name = text(cName);
        f.Spec = text(cSpec);
        f.Unt = text(cUnt);
        f.Price = cPrice < 0 ? 0 : ds.Fields(cPrice).AsFloat();
        f.Kind = integer(cKind);
        f.ResType = text(cType);
        f.ResUsage = cUsage < 0 ? QByteArray() : ds.Fields(cUsage).AsBytes();
        f.SupplierStream = cSuppliers < 0 ? QByteArray() : ds.Fields(cSuppliers).AsBytes();
        if (f.SupplierStream.isEmpty())
            f.SupplierStream = QByteArray(4, '\0'); // an empty supplier list: the count 0
        f.Disable = integer(cDisable);
        f.Remark = text(cRemark);
        f.Picture = text(cPicture);
        WriteResStreamRecord(stream, f);
    }
    if (here != platform::kNoBookmark)
        ds.GotoBookmark(here);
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
