/*
 * Turns text into keyed, printable cipher text and back. SetKey has to come first: the key
 * schedule it leaves in Core serves both directions, and RequireKey throws without it, even for an
 * empty text. EncryptString pads, encrypts in place and then encodes; DecryptString takes the same
 * steps backwards and checks the length between decoding and decrypting.
 */
#include "middleware/FieldCipher.h"

#include <nettle/blowfish.h>

namespace senvara::middleware {

namespace {

constexpr char kAlphabet[] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kBlock = 8;

// Symbol value of a character, or -1.
int SymbolValue(char c)
{
    if (c == '+')
        return 0;
    if (c == '-')
        return 1;
    if (c >= '0' && c <= '9')
        return 2 + (c - '0');
    if (c >= 'A' && c <= 'Z')
        return 12 + (c - 'A');
    if (c >= 'a' && c <= 'z')
        return 38 + (c - 'a');
    return -1;
}

} // namespace

struct TFieldCipher::Core {
    blowfish_ctx ctx{};
};

TFieldCipher::TFieldCipher() : m_core(std::make_unique<Core>()) {}

TFieldCipher::~TFieldCipher() = default;

void TFieldCipher::SetKey(QByteArrayView key)
{
    if (key.size() < 1 || key.size() > kMaxKeyBytes)
        throw EKeyError("Blowfish: Key must be between 1 and 56 bytes");
    // The schedule is the standard one for every key length; a weak key (a repeated S-box entry) is only
    // reported by the return value, and the peer uses such a key as well.
    blowfish_set_key(&m_core->ctx, size_t(key.size()), reinterpret_cast<const uint8_t *>(key.data()));
    m_keySet = true;
}

void TFieldCipher::RequireKey() const
{
    if (!m_keySet)
        throw EKeyError("Blowfish: Key not set");
}

void TFieldCipher::EncryptBlock(unsigned char *block) const
{
    RequireKey();
    blowfish_encrypt(&m_core->ctx, kBlock, block, block);
}

void TFieldCipher::DecryptBlock(unsigned char *block) const
{
    RequireKey();
    blowfish_decrypt(&m_core->ctx, kBlock, block, block);
}

QByteArray TFieldCipher::EncryptString(QByteArrayView plain) const
{
    RequireKey();
    if (plain.isEmpty())
        return {};
    // A text that already fills its blocks gets a whole block more, so there is always a pad byte
    // to read back: 5 bytes get 3 of value 3, 8 bytes get 8 of value 8.
    const qsizetype pad = kBlock - plain.size() % kBlock;
    QByteArray data(plain.data(), plain.size());
    data.append(pad, char(pad));
    auto *p = reinterpret_cast<uint8_t *>(data.data());
    blowfish_encrypt(&m_core->ctx, size_t(data.size()), p, p);
    return Base64Encode(data);
}

QByteArray TFieldCipher::DecryptString(QByteArrayView text) const
{
    RequireKey();
    if (text.isEmpty())
        return {};
    QByteArray data = Base64Decode(text);
    if (data.size() < kBlock)
        throw EInputError("Blowfish: Input not valid - too short");
    if (data.size() % kBlock != 0)
        throw EInputError("Blowfish: Input not valid - not a whole number of blocks");
    auto *p = reinterpret_cast<uint8_t *>(data.data());
    blowfish_decrypt(&m_core->ctx, size_t(data.size()), p, p);
    const int last = static_cast<unsigned char>(data.back());
    // The last byte alone gives the count to remove; a value outside 1..8 takes off one byte and
    // raises no error.
    data.chop(last >= 1 && last <= kBlock ? last : 1);
    return data;
}

QByteArray TFieldCipher::Base64Encode(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    // Bits gather at the low end and bytes already written out simply shift off the top. The
    // single byte 0x41 gives 16 from its upper six bits, then its last two bits shifted left by
    // four, again 16: "EE".
    quint32 acc = 0;
    int bits = 0;
    for (char c : bytes) {
        acc = (acc << 8) | static_cast<unsigned char>(c);
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.append(kAlphabet[(acc >> bits) & 63]);
        }
    }
    if (bits > 0)
        out.append(kAlphabet[(acc << (6 - bits)) & 63]);
    return out;
}

QByteArray TFieldCipher::Base64Decode(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() * 3 / 4);
    quint32 acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = SymbolValue(c);
        if (v < 0)
            throw EConvertError("Blowfish: Error converting from Base64 - invalid character");
        acc = (acc << 6) | quint32(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((acc >> bits) & 0xFF));
        }
    }
    // Fewer than eight bits left over are the encoder's zero fill and are dropped: "EE" carries 12
    // bits, gives one byte and leaves 4.
    return out;
}

} // namespace senvara::middleware
