#include "basedata/materials/ResourceStream.h"

#include "platform/core/AnsiText.h"

#include <QtEndian>
#include <cstring>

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

void TResMemoryReader::Text(QString &s)
{
    const char *start = m_p;
    const qint32 n = Int32();
    if (n <= 0) {
        s.clear();
        return;
    }
    if (n > m_end - m_p) {
        m_p = start; // nothing of the value is consumed
        Take(n + 4);
    }
    const char *p = Take(n);
    bool ascii = true;
    for (qint32 i = 0; i < n && ascii; ++i)
        ascii = static_cast<unsigned char>(p[i]) < 0x80;
    s = ascii ? QString::fromLatin1(p, n) : platform::FromGbk(QByteArray::fromRawData(p, n));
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
