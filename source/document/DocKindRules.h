#pragma once
// Rules that other modules register for a document kind. A module that sits above the one owning a kind (the
// purchase chain's upstream check over stock-ins and direct in-outs; the lease and bulk-entry rules to come)
// registers its rule at its module registration, so the owning module never names it. Every save of the kind
// runs the kind's rules inside its transaction, right after the manager's own CheckInSave and before anything is
// written, in the order they were registered; the first one that does not pass ends the save (its question or
// refusal rolls the transaction back). A rule may also give the colours of the marks it writes into the lines'
// mark cells, which the owning manager's line drawing asks for (PaintDocKindMark).
#include "document/DocModules.h"
#include "document/DocResult.h"

#include <QString>
#include <functional>

namespace senvara::platform {
class TdxTreeList;
struct TdxCellStyle;
} // namespace senvara::platform

namespace senvara::document {

// What a rule reads of the document being saved.
struct TDocRuleData {
    db::TIntfDbOp &db;           // the save's database operation (inside its transaction)
    platform::TdxTreeList *grid; // the lines as they stand in the grid
    int resId = -1;              // the grid's columns: material, quantity, price, and the mark the rule writes
    int quantity = -1;
    int price = -1;
    int mark = -1;
    QString proNo;                              // the document's project
    QString ownNo;                              // the number its stored lines are kept under
    std::function<bool(const QString &)> holds; // whether the logged-in user holds a right
    const TDocAnswers &answers;
};

struct TDocKindRule {
    QString name; // a second registration under the same name replaces the first
    std::function<TDocResult(const TDocRuleData &)> check;
    std::function<void(const QString &mark, platform::TdxCellStyle &style)> paintMark; // may be empty
};

// Registers the rule for the kind (at module registration, before the builder starts).
void RegisterDocKindRule(TDocModule kind, const TDocKindRule &rule);
// Takes the kind's rule of that name back (a module that unregisters).
void UnregisterDocKindRule(TDocModule kind, const QString &name);
// The kind's rules in order; the first result that is not done, or done.
TDocResult RunDocKindRules(TDocModule kind, const TDocRuleData &data);
// Paints a line's mark with the first of the kind's rules that paints marks; false when none does.
bool PaintDocKindMark(TDocModule kind, const QString &mark, platform::TdxCellStyle &style);

} // namespace senvara::document
