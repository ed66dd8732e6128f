#pragma once
// Text in the byte form of older files and peers: GBK, extended to GB18030 so that every character survives.
// Files and databases of the program itself are UTF-8; these two are for byte formats that fix GBK.
#include <QByteArray>
#include <QString>

namespace senvara::platform {

QByteArray ToGbk(const QString &text);
// Bytes that are not valid GB18030 are read as UTF-8 (invalid sequences become U+FFFD); never fails.
QString FromGbk(const QByteArray &bytes);

} // namespace senvara::platform
