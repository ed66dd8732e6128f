#pragma once
// One declaration per column: a record class writes each column of its table once, and the member, its
// property and the table's catalogue entry all come from that line.
//
//     class TLibInfo : public db::TIoObject {
//         Q_OBJECT
//         SENVARA_COLUMN(QString, LibNo, ckString, 50) // depot number
//         SENVARA_COLUMN(QByteArray, Info, ckBlob)
//         SENVARA_COLUMN_DEFAULT(int, SysIsUse, 1, ckInteger)
//     public:
//         Q_INVOKABLE explicit TLibInfo(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
//     };
//
// - type: the member's type (int, bool, double, QString, QDateTime, QDate, QByteArray);
// - name: the member, the property and the column (the catalogue upper-cases it);
// - kind: a TColumnKind name as it stands (ckInteger, ckFloat, ckString, ckMemo, ckDateTime, ckBlob, ckDate);
// - the width in characters, for ckString only, as a plain number (moc copies the text, it cannot look up a
//   constant; a table that must share a width asks its catalogue, TIoTable::FieldSize).
// The member starts zero or empty, or at the value of SENVARA_COLUMN_DEFAULT. A wrong kind or width stops the
// compilation. The macro leaves the access at public: declare the columns first. TIoTable::DefineFields makes
// the catalogue from these lines in declaration order, base classes first; columns that have no member
// (special or upgrade-only columns) are still added with TIoTable::AddField, and a plain Q_PROPERTY is a
// property that is no column.
#include "platform/data/SqlDialect.h"

#include <QByteArray>

#define SENVARA_COLUMN_DEFAULT(type, name, value, kind, ...)                                                           \
    Q_PROPERTY(type name MEMBER name)                                                                                  \
    Q_CLASSINFO("column:" #name, #kind " " #__VA_ARGS__)                                                               \
    static_assert(::senvara::db::IsColumnSpec(::senvara::platform::kind, #__VA_ARGS__),                                \
                  "column " #name ": a TColumnKind name, and a plain width for ckString only");                        \
                                                                                                                       \
public:                                                                                                                \
    type name{value};

#define SENVARA_COLUMN(type, name, kind, ...) SENVARA_COLUMN_DEFAULT(type, name, , kind, __VA_ARGS__)

namespace senvara::db {

// The class-info key prefix of a column ("column:LibNo").
inline constexpr char kColumnInfoPrefix[] = "column:";

// Whether a column's kind and width text are sound: a known kind; a width (digits) for ckString and only there.
constexpr bool IsColumnSpec(int kind, const char *width)
{
    bool digits = false;
    int value = 0;
    for (const char *p = width; *p; ++p) {
        if (*p == ' ')
            continue;
        if (*p < '0' || *p > '9' || value > 100000)
            return false;
        digits = true;
        value = value * 10 + (*p - '0');
    }
    switch (kind) {
    case platform::ckString: return digits && value > 0;
    case platform::ckInteger:
    case platform::ckFloat:
    case platform::ckMemo:
    case platform::ckDateTime:
    case platform::ckBlob:
    case platform::ckDate: return !digits;
    default: return false;
    }
}

// Reads what a column declaration recorded ("ckString 50", "ckInteger "); false for any other text.
bool ParseColumnSpec(const QByteArray &text, int &kind, int &size);

} // namespace senvara::db
