/*
 * Layers DES over text: the hex functions wrap the string functions, which turn text and key into
 * GBK bytes for the byte functions, where nettle does the cipher work. No state is kept between
 * calls, so equal text and key give equal output.
 */
#include "util/DesHex.h"

#include "platform/core/AnsiText.h"

#include <nettle/des.h>

using namespace senvara::platform;

namespace senvara::util {

namespace {

QByteArray ToAnsi(const QString &text)
{
    return ToGbk(text);
}

QString FromAnsi(const QByteArray &bytes)
{
    return FromGbk(bytes);
}

QByteArray KeyBytes(const QByteArray &key)
{
    // The cut comes first so that the fill count cannot be negative; des_set_key reads exactly 8
    // bytes. A 5-byte key gains 3 zeros.
    QByteArray k = key.left(8);
    k.append(8 - k.size(), '\0');
    return k;
}

} // namespace

QByteArray DesEncryptBytes(const QByteArray &plain, const QByteArray &key)
{
    QByteArray data = plain;
    // nettle takes only whole blocks: 13 bytes grow to 16, while 16 stay 16. The original length
    // is not recorded.
    if (data.size() % 8)
        data.append(8 - data.size() % 8, '\0');
    const QByteArray k = KeyBytes(key);
    des_ctx ctx;
    des_set_key(&ctx, reinterpret_cast<const uint8_t *>(k.constData())); // weak keys are still usable
    QByteArray out(data.size(), '\0');
    des_encrypt(&ctx, size_t(data.size()), reinterpret_cast<uint8_t *>(out.data()),
                reinterpret_cast<const uint8_t *>(data.constData()));
    return out;
}

QByteArray DesDecryptBytes(const QByteArray &data, const QByteArray &key)
{
    // An incomplete last block cannot be deciphered and is left out: 19 bytes give n = 16.
    const qsizetype n = data.size() - data.size() % 8;
    const QByteArray k = KeyBytes(key);
    des_ctx ctx;
    des_set_key(&ctx, reinterpret_cast<const uint8_t *>(k.constData()));
    QByteArray out(n, '\0');
    if (n > 0)
        des_decrypt(&ctx, size_t(n), reinterpret_cast<uint8_t *>(out.data()),
                    reinterpret_cast<const uint8_t *>(data.constData()));
    // Filling and genuine zero bytes at the end look alike, so both are removed.
    while (!out.isEmpty() && out.endsWith('\0'))
        out.chop(1);
    return out;
}

QByteArray DesEncryptString(const QString &text, const QString &key)
{
    // Decryption would strip such a character along with the filling, so the text would not come
    // back unchanged.
    if (!text.isEmpty() && text.back() == QChar(0))
        throw EDesError("Error: the last char is NULL char.");
    return DesEncryptBytes(ToAnsi(text), ToAnsi(key));
}

QString DesDecryptString(const QByteArray &data, const QString &key)
{
    return FromAnsi(DesDecryptBytes(data, ToAnsi(key)));
}

QString DesEncryptToHex(const QString &text, const QString &key)
{
    return QString::fromLatin1(DesEncryptString(text, key).toHex());
}

QString DesDecryptFromHex(const QString &hex, const QString &key)
{
    // An even length lets the loop below consume every digit in pairs; empty input passes and
    // yields empty text.
    if (hex.size() % 2)
        throw EDesError("Error: not a Hex String");
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    // Checked by hand because QByteArray::fromHex skips invalid characters instead of reporting
    // them.
    auto digit = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    };
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            throw EDesError("Error: not a Hex String");
        bytes.append(char(hi * 16 + lo));
    }
    return DesDecryptString(bytes, key);
}

} // namespace senvara::util
