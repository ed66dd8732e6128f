/*
 * Turns passwords into salted PBKDF2 texts and checks typed passwords against stored ones.
 * HashPassword draws a new salt and derives a key; VerifyPassword parses the stored text, derives
 * again with its salt and compares the keys. Text that does not parse as a hash is compared
 * directly.
 */
#include "basedata/organisation/PasswordHash.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>
#include <nettle/memops.h>
#include <nettle/pbkdf2.h>

namespace senvara::organisation {

namespace {

constexpr const char *kPrefix = "$p1$";
// The count is not written into the stored text, so changing it, or either length below, makes
// existing "$p1$" hashes stop matching.
constexpr unsigned kIterations = 100000;
constexpr int kSaltBytes = 12;
// 21 bytes become 28 base64 characters and the salt's 12 become 16; with prefix and separator that
// is 4 + 16 + 1 + 28 = 49, within the 50 of the column.
constexpr int kKeyBytes = 21;
constexpr auto kB64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

QByteArray Derive(const QString &password, const QByteArray &salt)
{
    const QByteArray key = password.toUtf8();
    QByteArray out(kKeyBytes, '\0');
    pbkdf2_hmac_sha256(size_t(key.size()), reinterpret_cast<const uint8_t *>(key.constData()), kIterations,
                       size_t(salt.size()), reinterpret_cast<const uint8_t *>(salt.constData()), size_t(out.size()),
                       reinterpret_cast<uint8_t *>(out.data()));
    return out;
}

bool ConstantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    // memeql_sec takes one length for both buffers, so unequal sizes must be ruled out first.
    if (a.size() != b.size())
        return false;
    return memeql_sec(a.constData(), b.constData(), size_t(a.size())) != 0;
}

// Splits a stored hash into salt and key; false when it is not one.
bool ParseHash(const QString &stored, QByteArray *salt, QByteArray *key)
{
    if (!stored.startsWith(QLatin1String(kPrefix)))
        return false;
    // The prefix, which contains "$" itself, is cut off first, so a valid text splits into exactly
    // salt and key.
    const QStringList parts = stored.mid(int(qstrlen(kPrefix))).split(QLatin1Char('$'));
    if (parts.size() != 2)
        return false;
    const auto s = QByteArray::fromBase64Encoding(parts[0].toLatin1(), kB64);
    const auto k = QByteArray::fromBase64Encoding(parts[1].toLatin1(), kB64);
    if (!s || !k || s.decoded.size() != kSaltBytes || k.decoded.size() != kKeyBytes)
        return false;
    *salt = s.decoded;
    *key = k.decoded;
    return true;
}

} // namespace

QString HashPassword(const QString &password)
{
    QByteArray salt(kSaltBytes, '\0');
    // Fills whole 32-bit words, 12 / 4 = 3 of them, so the salt length must stay a multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    return QLatin1String(kPrefix) + QString::fromLatin1(salt.toBase64(kB64)) + QLatin1Char('$') +
           QString::fromLatin1(Derive(password, salt).toBase64(kB64));
}

bool IsPasswordHash(const QString &stored)
{
    QByteArray salt, key;
    return ParseHash(stored, &salt, &key);
}

bool VerifyPassword(const QString &password, const QString &stored)
{
    QByteArray salt, key;
    if (ParseHash(stored, &salt, &key))
        return ConstantTimeEqual(Derive(password, salt), key);
    if (stored.isEmpty())
        return false; // an account without any password never matches
    return ConstantTimeEqual(password.toUtf8(), stored.toUtf8());
}

} // namespace senvara::organisation
