/*
 * Keeps one program-wide list of rules per document kind, which registration fills and both saving
 * and mark painting walk in order.
 */
#include "document/DocKindRules.h"

#include <QHash>
#include <QList>

namespace senvara::document {

namespace {

QHash<int, QList<TDocKindRule>> &Rules()
{
    static QHash<int, QList<TDocKindRule>> rules;
    return rules;
}

} // namespace

void RegisterDocKindRule(TDocModule kind, const TDocKindRule &rule)
{
    QList<TDocKindRule> &list = Rules()[int(kind)];
    for (TDocKindRule &r : list) {
        if (r.name == rule.name) {
            // Replacing in place keeps the position: after A, B and A again, A still runs first.
            r = rule;
            return;
        }
    }
    list.append(rule);
}

void UnregisterDocKindRule(TDocModule kind, const QString &name)
{
    auto it = Rules().find(int(kind));
    if (it != Rules().end())
        it->removeIf([&](const TDocKindRule &r) { return r.name == name; });
}

TDocResult RunDocKindRules(TDocModule kind, const TDocRuleData &data)
{
    // value() returns a copy, so a rule may change the registry without disturbing this loop; a
    // kind without rules passes.
    for (const TDocKindRule &rule : Rules().value(int(kind))) {
        if (!rule.check)
            continue;
        if (const TDocResult r = rule.check(data); !r.IsDone())
            return r;
    }
    return TDocResult::Ok();
}

bool PaintDocKindMark(TDocModule kind, const QString &mark, platform::TdxCellStyle &style)
{
    for (const TDocKindRule &rule : Rules().value(int(kind))) {
        // The first painter ends the search even when it changes no colour.
        if (rule.paintMark) {
            rule.paintMark(mark, style);
            return true;
        }
    }
    return false;
}

} // namespace senvara::document
