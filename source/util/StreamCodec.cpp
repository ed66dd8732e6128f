/*
 * Writes and reads little-endian numbers, date-times, GBK strings and blobs on a QIODevice. Values
 * go through WriteRaw and ReadRaw, which turn a short transfer into EStreamError. Strings, byte
 * arrays and whole streams share one form, a length prefix and the bytes, so what one of them
 * wrote can be read as another. The format holds no type marks: a reader must call the functions
 * in the order the writer used.
 */
#include "util/StreamCodec.h"

#include "platform/core/AnsiText.h"
#include "util/Variants.h"

#include <QtEndian>
#include <cstring>

using namespace senvara::platform;

namespace senvara::util {

namespace {

void WriteRaw(QIODevice &stream, const char *data, qint64 size)
{
    // An empty value is its length prefix alone, so there is nothing to write here.
    if (size <= 0)
        return;
    if (stream.write(data, size) != size)
        throw EStreamError(QStringLiteral("数据流写入错误：%1").arg(stream.errorString()));
}

// Bytes left to read, or -1 when the device cannot tell (sequential without buffered data).
qint64 Remaining(QIODevice &stream)
{
    if (!stream.isSequential())
        return stream.size() - stream.pos();
    return -1;
}

QByteArray ReadRaw(QIODevice &stream, qint64 size)
{
    // Checked before reading, so a random-access device that is too short throws with its position
    // unmoved.
    const qint64 left = Remaining(stream);
    if (left >= 0 && left < size)
        throw EStreamError(QStringLiteral("数据流读取错误：需要 %1 字节，只剩 %2 字节").arg(size).arg(left));
    QByteArray data = stream.read(size);
    if (data.size() != size)
        throw EStreamError(QStringLiteral("数据流读取错误：需要 %1 字节，只读到 %2 字节").arg(size).arg(data.size()));
    return data;
}

// Reads the length prefix and checks the bytes are there before anything is allocated or consumed.
qint32 ReadLength(QIODevice &stream)
{
    const qint32 n = StreamReadInt32(stream);
    if (n > 0) {
        const qint64 left = Remaining(stream);
        if (left >= 0 && left < n)
            throw EStreamError(QStringLiteral("数据流读取错误：长度 %1 超过剩余的 %2 字节").arg(n).arg(left));
    }
    return n;
}

} // namespace

void StreamWriteInt32(QIODevice &stream, qint32 value)
{
    char b[4];
    // The byte order is fixed whatever the machine: 258 is written as 02 01 00 00.
    qToLittleEndian(value, b);
    WriteRaw(stream, b, 4);
}

qint32 StreamReadInt32(QIODevice &stream)
{
    const QByteArray b = ReadRaw(stream, 4);
    return qFromLittleEndian<qint32>(b.constData());
}

void StreamWriteDouble(QIODevice &stream, double value)
{
    quint64 bits;
    // The bits are copied into an integer of the same size because the byte swap works on
    // integers.
    std::memcpy(&bits, &value, 8);
    char b[8];
    qToLittleEndian(bits, b);
    WriteRaw(stream, b, 8);
}

double StreamReadDouble(QIODevice &stream)
{
    const QByteArray b = ReadRaw(stream, 8);
    const quint64 bits = qFromLittleEndian<quint64>(b.constData());
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

void StreamWriteDateTime(QIODevice &stream, const QDateTime &value)
{
    StreamWriteDouble(stream, DateTimeToDouble(value));
}

QDateTime StreamReadDateTime(QIODevice &stream)
{
    // An invalid date-time is stored as 0 and therefore reads back as 1899-12-30 00:00, not as
    // invalid.
    return DoubleToDateTime(StreamReadDouble(stream));
}

void StreamWriteString(QIODevice &stream, const QString &s)
{
    // The prefix counts encoded bytes, not characters: two Chinese characters of two bytes each
    // give a length of 4.
    const QByteArray bytes = ToGbk(s);
    StreamWriteBytes(stream, bytes);
}

void StreamReadString(QIODevice &stream, QString &s)
{
    // Cleared first, so that a read that throws leaves s empty and not with its former text.
    s.clear();
    s = FromGbk(StreamReadBytes(stream));
}

QString StreamReadString(QIODevice &stream)
{
    QString s;
    StreamReadString(stream, s);
    return s;
}

void StreamWriteBytes(QIODevice &stream, const QByteArray &bytes)
{
    // The prefix is a signed 32-bit number; a longer size would not survive the cast below.
    if (bytes.size() > std::numeric_limits<qint32>::max())
        throw EStreamError(QStringLiteral("数据流写入错误：数据过长"));
    StreamWriteInt32(stream, qint32(bytes.size()));
    WriteRaw(stream, bytes.constData(), bytes.size());
}

QByteArray StreamReadBytes(QIODevice &stream)
{
    const qint32 n = ReadLength(stream);
    if (n <= 0)
        return {};
    return ReadRaw(stream, n);
}

void StreamWriteStream(QIODevice &stream, QIODevice &source)
{
    // Both size() and the rewind below need a random-access device.
    if (source.isSequential())
        throw EStreamError(QStringLiteral("数据流写入错误：源数据流不能定位"));
    const qint64 size = source.size();
    if (size > std::numeric_limits<qint32>::max())
        throw EStreamError(QStringLiteral("数据流写入错误：数据过长"));
    StreamWriteInt32(stream, qint32(size));
    if (size <= 0)
        return;
    // size() counts from the start of source, so reading has to start there too, wherever the
    // caller left the position.
    source.seek(0);
    const QByteArray data = source.read(size);
    if (data.size() != size)
        throw EStreamError(QStringLiteral("数据流读取错误：源数据流只读到 %1 字节").arg(data.size()));
    WriteRaw(stream, data.constData(), data.size());
}

void StreamReadStream(QIODevice &stream, QIODevice &target)
{
    const QByteArray data = StreamReadBytes(stream);
    if (data.isEmpty())
        return;
    WriteRaw(target, data.constData(), data.size());
    target.seek(0);
}

} // namespace senvara::util
