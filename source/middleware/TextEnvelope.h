#pragma once
// The code-paged text envelope in which parcels carry text fields:
//   code page   4 hex digits (upper case when written, either case read)
//   L           the text's length: 4 hex digits when the body is shorter than 65536 bytes, else 4 bytes of
//               packed BCD holding L as 8 decimal digits, most significant first
//   body        L ANSI bytes (written), or L UTF-16LE characters (also read)
//   check       (code page XOR L) mod 65536, 4 hex digits
// The ANSI text of this system is GBK (code page 936); code page 0 on writing means that page.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace senvara::middleware {

inline constexpr quint16 kAnsiCodePage = 936;

// The envelope of ANSI bytes; codePage 0 is written as kAnsiCodePage. Throws std::length_error for a body of
// more than 99,999,999 bytes, whose length the envelope cannot carry.
QByteArray EncodeCodePagedBytes(QByteArrayView ansi, quint16 codePage = 0);
// The envelope of a text, its characters as GBK bytes.
QByteArray EncodeCodePagedText(const QString &text, quint16 codePage = 0);
// The ANSI bytes of an envelope: the ANSI body unchanged, a UTF-16 body converted with WideToAnsi and the
// envelope's code page; the empty text for an invalid envelope.
QByteArray DecodeCodePagedBytes(QByteArrayView envelope);
// The same, read as a text of this system (GBK).
QString DecodeCodePagedText(QByteArrayView envelope);

// Wide text as the bytes of a code page (0: kAnsiCodePage); a character the page lacks becomes "?". The empty
// text, and a code page the system cannot convert to, give the empty result.
QByteArray WideToAnsi(const QString &wide, quint16 codePage = 0);

} // namespace senvara::middleware
