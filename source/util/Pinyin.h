#pragma once
// Initial letters of Chinese text (typing GJ finds 钢筋). Works on the characters of GB2312; any other
// non-ASCII character has no initial and is dropped.
#include <QByteArray>
#include <QString>

namespace senvara::util {

// The upper-case initial of one two-byte GB2312 character, or 0 when it has none (symbols, punctuation,
// codes outside the two levels of hanzi).
char PinyinInitial(unsigned char lead, unsigned char trail);

// The initial-letter text of GB2312/GBK bytes: each byte of 0xA0 or above is taken with the next one as one
// character (its initial is appended when there is one, both bytes are consumed either way); any other byte
// is appended unchanged; a single byte left at the end is appended unchanged.
QByteArray PinyinInitialsGb(const QByteArray &gb);

// The same for Unicode text: ASCII characters are kept as they are (letters keep their case), Chinese
// characters of GB2312 give their initial, everything else is dropped.
QString PinyinInitials(const QString &text);

// The pickers' rule for typed letters (the "查询(首字母)" boxes): whether value passes the typed text.
// - an empty (trimmed) text passes every value;
// - a text with a Chinese (non-ASCII) character passes a value that contains it, when the text begins with such a
//   character (a text that begins with an ASCII character followed by Chinese ones passes nothing);
// - any other text is compared with the value's initial letters (PinyinInitials), both upper-cased: with anywhere
//   the text may stand anywhere in them, otherwise they must begin with it.
bool MatchesTypedInitials(const QString &value, const QString &typed, bool anywhere);

// UTF-8/Unicode text converted to GB2312 bytes; characters that GB2312 lacks are left out.
QByteArray ToGb2312(const QString &text);

} // namespace senvara::util
