/*
 * Turns bytes into a chain of hex pairs and back. The first pair is the seed; each later one is
 * the sum of the previous output byte and a text byte, modulo 255, mixed with a key byte by
 * exclusive or. UnscrambleText walks the same chain and takes the differences. The QString forms
 * only convert to GBK bytes and back around the byte forms.
 */
#include "util/TextScramble.h"

#include "platform/core/AnsiText.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cctype>

namespace senvara::util {

namespace {

int KeyByte(const QByteArray &key, qsizetype index)
{
    // quint8 keeps bytes from 0x80 up positive where char is signed.
    return key.isEmpty() ? 0 : quint8(key.at(index % key.size()));
}

// One or two hex digits (a single one only where the input ends after it).
int ReadHex(const QByteArray &hex, qsizetype at)
{
    const QByteArray pair = hex.mid(at, 2);
    const auto isDigit = [](char c) { return std::isxdigit(uchar(c)) != 0; };
    // mid() stops at the end of the input, so pair may be empty; that counts as an error, not as
    // 0.
    if (pair.isEmpty() || !std::all_of(pair.begin(), pair.end(), isDigit))
        throw EConvertError("'" + pair.toStdString() + "' is not a valid integer value");
    return pair.toInt(nullptr, 16);
}

void AppendHex(QByteArray &out, int value)
{
    static const char digits[] = "0123456789ABCDEF";
    out.append(digits[(value >> 4) & 0xF]);
    out.append(digits[value & 0xF]);
}

} // namespace

QByteArray ScrambleText(const QByteArray &text, const QByteArray &key, quint8 seed)
{
    if (text.isEmpty())
        return {};
    QByteArray out;
    out.reserve(2 + 2 * text.size());
    int s = seed;
    AppendHex(out, s);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // With s = 10, text byte 65 and key byte 3: (10 + 65) % 255 = 75, and 75 ^ 3 = 72, written
        // as "48".
        s = ((s + quint8(text.at(i))) % 255) ^ KeyByte(key, i);
        AppendHex(out, s);
    }
    return out;
}

QByteArray ScrambleText(const QByteArray &text, const QByteArray &key)
{
    return ScrambleText(text, key, quint8(QRandomGenerator::global()->bounded(256)));
}

QByteArray UnscrambleText(const QByteArray &hex, const QByteArray &key)
{
    if (hex.isEmpty())
        return {};
    QByteArray out;
    out.reserve(hex.size() / 2);
    int prev = ReadHex(hex, 0);
    qsizetype at = 2;
    qsizetype index = 0;
    // The first pair is read whatever the length; then pairs go on while a whole one is left.
    do {
        const int b = ReadHex(hex, at);
        const int a = b ^ KeyByte(key, index++);
        // A value not above prev means the sum wrapped: 100 after prev 200 was stored as 300 % 255
        // = 45, and 45 - 200 + 255 = 100.
        out.append(char(a > prev ? a - prev : a - prev + 255));
        // The chain runs over the mixed byte b, as s does in ScrambleText, not over the unmixed a.
        prev = b;
        at += 2;
    } while (at < hex.size() - 1);
    return out;
}

QString ScrambleText(const QString &text, const QString &key)
{
    return QString::fromLatin1(ScrambleText(platform::ToGbk(text), platform::ToGbk(key)));
}

QString UnscrambleText(const QString &hex, const QString &key)
{
    return platform::FromGbk(UnscrambleText(hex.toLatin1(), platform::ToGbk(key)));
}

} // namespace senvara::util
