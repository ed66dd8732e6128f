/*
 * Turns the text a column declaration left in the class info back into a kind and a width, then
 * judges the pair with IsColumnSpec, the same test the macro runs at compile time.
 */
#include "DB/Engine/IoColumns.h"

#include <QList>

using namespace senvara::platform;

namespace senvara::db {

bool ParseColumnSpec(const QByteArray &text, int &kind, int &size)
{
    static const struct {
        const char *name;
        TColumnKind kind;
    } kKinds[] = {{"ckInteger", ckInteger},   {"ckFloat", ckFloat}, {"ckString", ckString}, {"ckMemo", ckMemo},
                  {"ckDateTime", ckDateTime}, {"ckBlob", ckBlob},   {"ckDate", ckDate}};
    const QList<QByteArray> parts = text.simplified().split(' ');
    if (parts.isEmpty() || parts.size() > 2)
        return false;
    kind = 0;
    for (const auto &k : kKinds)
        if (parts.at(0) == k.name)
            kind = k.kind;
    size = 0;
    if (parts.size() == 2) {
        bool ok = false;
        size = parts.at(1).toInt(&ok);
        if (!ok)
            return false;
    }
    // kind is still 0 here when the name matched no table entry.
    return kind != 0 && IsColumnSpec(kind, parts.size() == 2 ? parts.at(1).constData() : "");
}

} // namespace senvara::db
