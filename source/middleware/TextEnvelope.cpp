/*
 * Packs ANSI bytes into a self-checking frame and unpacks such frames again. Encoding writes page,
 * length, body and check in one pass; decoding first works out which length form applies, then
 * accepts the frame only when body size, length and check agree. A body larger than its stated
 * length is read as UTF-16 and converted by WideToAnsi, through iconv for pages other than GBK. An
 * invalid frame and an empty text both decode to nothing, so a caller cannot tell them apart.
 */
#include "middleware/TextEnvelope.h"

#include "platform/core/AnsiText.h"

#include <QStringView>
#include <iconv.h>
#include <stdexcept>

namespace senvara::middleware {

namespace {

// Both forms of the length take four bytes, so the total is 4 + 4 + 4 for either.
constexpr qsizetype kFrame = 12; // code page, length and check
constexpr quint32 kMaxBcdLength = 99999999;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Four hex digits; false when one is not a hex digit.
bool ReadHex4(const char *p, quint32 &v)
{
    v = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = HexDigit(p[i]);
        if (d < 0)
            return false;
        // "03A8" builds up as 0, 3, 58, 936.
        v = v * 16 + quint32(d);
    }
    return true;
}

// Four hex digits, or 0 when one is not a hex digit (a code page or a length, which 0 makes invalid).
quint32 ReadHex4OrZero(const char *p)
{
    quint32 v = 0;
    return ReadHex4(p, v) ? v : 0;
}

// Eight decimal digits packed two a byte, or 0 when a half-byte is not a decimal digit.
quint32 ReadBcd4(const char *p)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        const unsigned hi = b >> 4, lo = b & 0x0F;
        if (hi > 9 || lo > 9)
            return 0;
        // The bytes 00 07 00 00 build up as 0, 7, 700, 70000.
        v = v * 100 + hi * 10 + lo;
    }
    return v;
}

void AppendHex4(QByteArray &out, quint32 v)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // The highest digit goes first, so 936 gives "03A8"; bits above the lowest 16 are dropped.
    for (int shift = 12; shift >= 0; shift -= 4)
        out.append(digits[(v >> shift) & 0xF]);
}

void AppendBcd4(QByteArray &out, quint32 v)
{
    char b[4];
    for (int i = 3; i >= 0; --i) {
        const quint32 two = v % 100;
        v /= 100;
        // Each pair of digits fills one byte from the end backwards: 42 becomes 4 * 16 + 2, the
        // byte 0x42.
        b[i] = char((two / 10) * 16 + two % 10);
    }
    out.append(b, 4);
}

QByteArray IconvName(quint16 codePage)
{
    // 65001 is the Windows number of UTF-8, which iconv knows by name; 1252 becomes "CP1252".
    return codePage == 65001 ? QByteArray("UTF-8") : "CP" + QByteArray::number(codePage);
}

} // namespace

QByteArray EncodeCodePagedBytes(QByteArrayView ansi, quint16 codePage)
{
    // Settled before anything is written, because the check at the end must use the same page as
    // the header.
    if (codePage == 0)
        codePage = kAnsiCodePage;
    if (ansi.size() > qsizetype(kMaxBcdLength))
        throw std::length_error("text too long for a code-paged envelope");
    const auto length = quint32(ansi.size());
    QByteArray out;
    out.reserve(ansi.size() + kFrame);
    AppendHex4(out, codePage);
    // The limit must match the one in DecodeCodePagedBytes: 65535 is written as "FFFF", 65536 as
    // the bytes 00 06 55 36.
    if (length < 65536)
        AppendHex4(out, length);
    else
        AppendBcd4(out, length);
    out.append(ansi.data(), ansi.size());
    // For page 936 and 5 bytes: 0x03A8 XOR 0x0005 is 0x03AD, written "03AD".
    AppendHex4(out, (codePage ^ length) & 0xFFFF);
    return out;
}

QByteArray EncodeCodePagedText(const QString &text, quint16 codePage)
{
    return EncodeCodePagedBytes(platform::ToGbk(text), codePage);
}

QByteArray DecodeCodePagedBytes(QByteArrayView envelope)
{
    if (envelope.size() < kFrame)
        return {};
    const char *p = envelope.data();
    const quint32 codePage = ReadHex4OrZero(p);
    const qsizetype bodySize = envelope.size() - kFrame;
    // The body's bytes decide the form, not its characters: 40000 UTF-16 characters take 80000
    // bytes and so carry a packed decimal length.
    const quint32 length = bodySize > 65535 ? ReadBcd4(p + 4) : ReadHex4OrZero(p + 4);
    // The zero test on length stands before the remainder, which would otherwise divide by zero.
    if (codePage == 0 || length == 0 || bodySize < qsizetype(length) || bodySize % qsizetype(length) != 0)
        return {};
    quint32 check = 0;
    // ReadHex4 is used here because 0 can be a valid check, so a bad digit must fail instead of
    // reading as 0.
    if (!ReadHex4(p + envelope.size() - 4, check) || check != ((codePage ^ length) & 0xFFFF))
        return {};
    if (bodySize == qsizetype(length))
        return QByteArray(p + 8, length);
    // The body is a multiple of the length and not equal to it, hence at least twice as long:
    // reading that many 2-byte characters stays inside it.
    const QString wide = QString::fromUtf16(reinterpret_cast<const char16_t *>(p + 8), qsizetype(length));
    return WideToAnsi(wide, quint16(codePage));
}

QString DecodeCodePagedText(QByteArrayView envelope)
{
    return platform::FromGbk(DecodeCodePagedBytes(envelope));
}

QByteArray WideToAnsi(const QString &wide, quint16 codePage)
{
    if (wide.isEmpty())
        return {};
    if (codePage == 0)
        codePage = kAnsiCodePage;
    if (codePage == kAnsiCodePage)
        return platform::ToGbk(wide);
    const iconv_t cd = iconv_open(IconvName(codePage).constData(), "UTF-8");
    if (cd == iconv_t(-1))
        return {}; // a code page this system cannot convert to: the conversion fails
    QByteArray out;
    // Character by character, so that one the page lacks becomes "?" and the rest still converts.
    for (qsizetype i = 0; i < wide.size();) {
        // A surrogate pair is converted as one character, since half of it has no UTF-8 form of
        // its own.
        const qsizetype n = wide.at(i).isHighSurrogate() && i + 1 < wide.size() ? 2 : 1;
        QByteArray utf8 = QStringView(wide).mid(i, n).toUtf8();
        char buf[16];
        char *src = utf8.data();
        size_t srcLeft = size_t(utf8.size());
        char *dst = buf;
        size_t dstLeft = sizeof buf;
        // Puts the converter back to its initial state, so that a failed character does not affect
        // the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1) || srcLeft != 0)
            out.append('?');
        else
            out.append(buf, qsizetype(sizeof buf - dstLeft));
        i += n;
    }
    iconv_close(cd);
    return out;
}

} // namespace senvara::middleware
