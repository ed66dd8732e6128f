#pragma once
// The primitives of the program's byte lists (blob columns, cache files), written at the device's current
// position without alignment:
//   int32     4 bytes little-endian            double    8 bytes IEEE 754 little-endian
//   date-time the double of DateTimeToDouble (days since 1899-12-30)
//   string    int32 byte length, then the GBK (GB18030) bytes, no terminator
//   stream    int32 size, then the bytes
// A read that finds fewer bytes than it needs throws EStreamError and consumes nothing of the value; a
// negative length reads as 0. A failed write throws EStreamError.
#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <stdexcept>

namespace senvara::util {

class EStreamError : public std::runtime_error {
public:
    explicit EStreamError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

void StreamWriteInt32(QIODevice &stream, qint32 value);
qint32 StreamReadInt32(QIODevice &stream);
void StreamWriteDouble(QIODevice &stream, double value);
double StreamReadDouble(QIODevice &stream);
void StreamWriteDateTime(QIODevice &stream, const QDateTime &value);
QDateTime StreamReadDateTime(QIODevice &stream);
void StreamWriteString(QIODevice &stream, const QString &s);
void StreamReadString(QIODevice &stream, QString &s);
QString StreamReadString(QIODevice &stream);
// The size of source, then its whole content (source is rewound to 0 first).
void StreamWriteStream(QIODevice &stream, QIODevice &source);
void StreamWriteBytes(QIODevice &stream, const QByteArray &bytes);
// The size, then that many bytes written into target at its position; target is then rewound to 0. A size of
// 0 or less leaves target untouched.
void StreamReadStream(QIODevice &stream, QIODevice &target);
QByteArray StreamReadBytes(QIODevice &stream);

} // namespace senvara::util
