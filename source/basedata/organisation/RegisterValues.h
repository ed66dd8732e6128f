#pragma once
// Values typed or imported into the registers: texts that must fit the columns they are stored in (an import
// or a dialog checks before it saves, so a long text is refused with a message on every database engine
// alike), and numbers typed as text.
#include <QHash>
#include <QString>

namespace senvara::db {
class TIoObject;
}

namespace senvara::organisation {

// Why the record's texts do not fit the string columns of its table (empty when they do, or when the record
// has no table): "<caption>不能超过N个字符！" for the first column that is too long. captions maps column names
// (upper case) to what the user calls them; a column without a caption is named as it is.
QString TextWidthRefusal(const db::TIoObject &record, const QHash<QString, QString> &captions);

// The ages an employee's or a supplier contact's register takes, typed in its dialog or read from a sheet.
inline constexpr int kMinAge = 0;
inline constexpr int kMaxAge = 150;

// The integer a text holds (blanks around it allowed); 0 when it holds none (an age typed as "三十").
int TypedInteger(const QString &text);

} // namespace senvara::organisation
