#pragma once
// Keyed, reversible scrambling of short texts into upper-case hex text and back. It keeps secret words from
// standing in plain in a file or a datagram and lets a peer show that it knows a shared text; anyone who has the
// key reads them, so it is no cipher.
//
// Scrambled form: two hex digits of a random seed byte, then two hex digits per byte of the clear text, each
// chained to the one before it and mixed with the next key byte (the key is used cyclically from its first byte).
// Bytes 1 to 254 come back unchanged; bytes 0 and 255 share an intermediate value and may come back swapped.
//
// Clear texts are bytes; the QString forms use the GBK bytes of the text (the byte form of older files and
// peers), which are plain ASCII for passwords and key texts.
#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace senvara::util {

// A pair of characters that is not a hexadecimal number; the message names the offending value.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The scrambled text; the seed byte is drawn at random, so two calls give different texts that both unscramble
// to the same clear text. An empty text gives an empty result. An empty key leaves the bytes unmixed.
QByteArray ScrambleText(const QByteArray &text, const QByteArray &key);
// The same with a given seed byte (for callers that must reproduce a text).
QByteArray ScrambleText(const QByteArray &text, const QByteArray &key, quint8 seed);
// The clear text. An empty input gives an empty result; a single trailing character is ignored. Throws
// EConvertError when a pair is not hex, which includes any two-character input and any word that was never
// scrambled. A wrong key is not detected: it gives another text of the same length.
QByteArray UnscrambleText(const QByteArray &hex, const QByteArray &key);

QString ScrambleText(const QString &text, const QString &key);
QString UnscrambleText(const QString &hex, const QString &key);

} // namespace senvara::util
