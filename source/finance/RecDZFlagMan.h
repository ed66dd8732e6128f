#pragma once
// TRecDZFlagMan: finance's writes of the reconciliation flag (DZFLAG) and of the purchase invoice kind of stored
// documents. The dialog "对账设置" marks every document of one kind in a project (or in every project the user
// sees) and a period; the supplier ledger marks one stock-in or return document and sets its invoice kind. Each
// write needs the right of the reconciliation settings, runs in one transaction (a table of an older database
// first gets its flag column there) and reports how many documents it changed; a failure changes nothing.
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::finance {

class TPayRecMan;

// What a marking did: ok false when it was refused or failed (message says why), changed the documents whose
// flag or kind it changed, message the text for the user.
struct TMarkResult {
    bool ok = false;
    int changed = 0;
    QString message;
};

class TRecDZFlagMan {
public:
    // scope gives the user, the rights and the projects the user sees.
    TRecDZFlagMan(TPayRecMan &scope, db::TIntfDbOp &db);

    // The right that marks and clears documents and sets invoice kinds (the main window's "对账设置").
    static const QString kMarkRight;
    bool MayMark() const;

    // Sets (reconciled true) or clears the flag of every document of the kind (a caption of
    // shell::ReconcileKinds()) in the project proNo (blank: every project the user sees) whose document date lies
    // from `from` to `to`, both days whole. The count is of the documents whose flag changed.
    TMarkResult SetReconcileFlag(const QString &kindCaption, const QString &proNo, const QDate &from, const QDate &to,
                                 bool reconciled);
    // One stock-in or return document of the supplier ledger: "已设置！" when its flag already is the wanted one.
    TMarkResult MarkStockDocument(const QString &docNo, bool reconciled);
    // The invoice kind ("无", "普票" or "专票") of one stock-in or return document, and of the direct in-out
    // document that generated it (a number with "_IN"); the same kind again changes nothing.
    TMarkResult SetInvoiceKind(const QString &docNo, const QString &kind);

private:
    // The project condition on a PRONO column for the user (and the one project when proNo is not blank).
    QString ScopeCondition(const QString &proNo, QVariantList &params) const;
    // Runs work (which answers the rows it changed) in one transaction after adding the flag column where the
    // tables lack it; -1 when anything failed (everything rolled back).
    int RunMarking(const QStringList &tables, const std::function<int()> &work);
    // One column of a stock-in or return document (and of its direct in-out document when direct) set to value.
    TMarkResult SetStockDocumentValue(const QString &docNo, const QString &column, const QVariant &value, bool direct);

    TPayRecMan &m_scope;
    db::TIntfDbOp &m_db;
};

} // namespace senvara::finance
