#pragma once
// DES (ECB, zero-filled blocks) for short texts stored as hexadecimal text, e.g. the database connection
// string and the names of saved grid layouts. Texts are enciphered as their GBK/GB18030 bytes, so texts
// written by earlier installations stay readable. The key is filled with zero bytes to 8 bytes, longer keys
// are cut to 8.
#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace senvara::util {

class EDesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The ciphertext (a multiple of 8 bytes). Throws EDesError "Error: the last char is NULL char." for a text
// ending in a zero character.
QByteArray DesEncryptString(const QString &text, const QString &key);
// Deciphers every complete 8-byte block and drops the zero filling at the end.
QString DesDecryptString(const QByteArray &data, const QString &key);
// The ciphertext as lower-case hex digits.
QString DesEncryptToHex(const QString &text, const QString &key);
// Reads hex digits (either case) and deciphers. Throws EDesError "Error: not a Hex String" for an odd length or
// a character that is not a hex digit.
QString DesDecryptFromHex(const QString &hex, const QString &key);
// Raw byte forms.
QByteArray DesEncryptBytes(const QByteArray &plain, const QByteArray &key);
QByteArray DesDecryptBytes(const QByteArray &data, const QByteArray &key);

} // namespace senvara::util
