#pragma once
// The cipher of a parcel's secret text fields: Blowfish in ECB mode over the text padded to whole blocks
// (n bytes of value n, n = 1..8), written as unpadded Base64 over the alphabet
//   "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz".
// The key is the connection's transfer key, shared with the node server.
#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <stdexcept>

namespace senvara::middleware {

// The longest key the cipher takes, in bytes.
inline constexpr int kMaxKeyBytes = 56;

class ECipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// "Blowfish: Key must be between 1 and 56 bytes", "Blowfish: Key not set".
class EKeyError : public ECipherError {
public:
    using ECipherError::ECipherError;
};
// "Blowfish: Error converting from Base64 - invalid character".
class EConvertError : public ECipherError {
public:
    using ECipherError::ECipherError;
};
// "Blowfish: Input not valid - too short", and cipher text that is not a whole number of blocks.
class EInputError : public ECipherError {
public:
    using ECipherError::ECipherError;
};

class TFieldCipher {
public:
    TFieldCipher();
    ~TFieldCipher();
    TFieldCipher(const TFieldCipher &) = delete;
    TFieldCipher &operator=(const TFieldCipher &) = delete;

    // Key of 1 to 56 bytes (else EKeyError); runs the key schedule.
    void SetKey(QByteArrayView key);
    bool KeySet() const { return m_keySet; }

    // The Base64 cipher text of plain; the empty text gives the empty text.
    QByteArray EncryptString(QByteArrayView plain) const;
    // The clear text of a Base64 cipher text; the empty text gives the empty text.
    QByteArray DecryptString(QByteArrayView text) const;

    // One 8-byte block in place (the bare block function, as the published test vectors use it).
    void EncryptBlock(unsigned char *block) const;
    void DecryptBlock(unsigned char *block) const;

    static QByteArray Base64Encode(QByteArrayView bytes);
    // Throws EConvertError for a character outside the alphabet.
    static QByteArray Base64Decode(QByteArrayView text);

private:
    void RequireKey() const;

    struct Core;
    std::unique_ptr<Core> m_core;
    bool m_keySet = false;
};

} // namespace senvara::middleware
