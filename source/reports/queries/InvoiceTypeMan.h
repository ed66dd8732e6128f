#pragma once
// The document category query: the stored documents of the open project, one kind at a time, as a list of
// documents and the lines of one of them. `TInvoiceTypeMan` is the data side shared by the two windows
// "单据分类查询" (the bought documents) and "甲供材单据查询" (the owner-supplied ones); the kinds are one table
// (InvoiceKinds) that says for each kind its tables, its fixed filter, the conditions its page offers, the columns
// of its two grids, the module that opens its documents and its two prints with the right that guards them.
//
// Every search is bound to the open project and binds every value: typed texts match as substrings with "%" and
// "_" taken literally; the date range covers whole days, from the first day 00:00 to before the day after the
// last. Nothing here writes to the database.
#include "purchase/PurchaseQuery.h"
#include "toolkit/SearchFilter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TDataSet;
class TSqlDialect;
class TdxTreeList;
} // namespace senvara::platform
namespace senvara::toolkit {
class TBatchFill;
}

namespace senvara::queries {

// How a list or line column shows its value.
enum class TInvoiceCell {
    Text,   // as stored, trimmed
    Date,   // the date part, "yyyy-MM-dd"
    Number, // a figure, "0.000"
    Price,  // the kind's line price, "0.000": withheld by the kind's price right (document/FigureRights.h)
    Amount, // the kind's line amount, "0.000": withheld by the kind's amount right
    Flag,   // "是" for 1, "" otherwise
    Hidden  // kept in the row, not shown (identifiers)
};

struct TInvoiceColumn {
    const char *caption;
    const char *expr; // over the header A (lists) or the line B with the material C (lines)
    TInvoiceCell cell;
};

// How a condition box compares.
enum class TInvoiceMatch {
    Like,    // the column contains the text
    Equal,   // the column is the text
    Supplier // the supplier picked (by its identifier), or the typed text within the supplier's name
};

struct TInvoiceCondition {
    const char *caption;
    const char *edit; // the box's object name
    const char *column;
    TInvoiceMatch match;
    const char *idColumn = nullptr; // Supplier: the column of the supplier's identifier
};

struct TInvoiceKind {
    const char *name; // the selector's text
    bool partyA;      // a kind of the owner-supplied window
    const char *filterPage;
    const char *resultPage;
    const char *header, *lineTable, *key; // the tables and the document number that links them
    const char *join;                     // a table the list reads beside the header ("" for none)
    const char *base;                     // the kind's own documents among the header's (our SQL, no values)
    const char *dateColumn;
    QList<TInvoiceCondition> conditions;
    const char *listGrid, *lineGrid;
    QList<TInvoiceColumn> listColumns; // after "ID" (hidden) and "序号"
    QList<TInvoiceColumn> lineColumns; // after "序号" and the five material columns
    int numberColumn;                  // the list column (index in the grid) holding the document number
    int openKind;                      // shell::TDocumentKind
    const char *directMarker;          // a document made by a direct in-out document carries its number + this
    // its prints: the submenu with its two items, their report codes (0: the item is there but prints nothing and
    // stays disabled) and the guarding right (none: the submenu is not guarded); no menu: no prints
    const char *menu, *menuCaption;
    const char *docItem, *docCaption;
    int docCode;
    const char *listItem, *listCaption;
    int listCode;
    const char *right;
    bool transferHeader; // the list print names the transfer conditions instead of the project
    bool printEmpty;     // the one-document print runs with an empty list too
};

// The kinds in the selectors' order: the bought ones, then the owner-supplied ones.
const QList<TInvoiceKind> &InvoiceKinds();
// The kinds of one window.
QList<const TInvoiceKind *> InvoiceKindsOf(bool partyA);
// The kind of a selector text in a window; nullptr for none.
const TInvoiceKind *FindInvoiceKind(bool partyA, const QString &name);

// The conditions of one search.
struct TInvoiceFilter {
    QStringList Texts;  // one per condition of the kind, in its order (blank: not given)
    QString SupplierID; // the supplier picked in the supplier box (blank: match the typed name)
    bool Dated = false;
    QDate From, To;
};

// The statement of the documents of the kind in the project that meet the filter, in the order of their numbers.
// Columns: ID, then the kind's list columns.
toolkit::TSqlFilter InvoiceListSql(const platform::TSqlDialect &dialect, const QString &proNo, const TInvoiceKind &kind,
                                   const TInvoiceFilter &filter);
// Those documents read whole. Throws db::EDatabaseError when the statement fails.
std::unique_ptr<platform::TDataSet> QueryInvoiceList(db::TIntfDbOp &db, const QString &proNo, const TInvoiceKind &kind,
                                                     const TInvoiceFilter &filter);
// The lines of one document of the project, in their order. Columns: the five material texts (材料编号, 名称, 规格,
// 单位, 类别), then the kind's line columns.
std::unique_ptr<platform::TDataSet> QueryInvoiceLines(db::TIntfDbOp &db, const QString &proNo, const TInvoiceKind &kind,
                                                      const QString &docNo);

// The cells of columns (a kind's list or line columns) of a batch read, from the batch's column first and the grid's
// column gridFirst on, as each column shows its value.
void FillInvoiceCells(const QList<TInvoiceColumn> &columns, int first, int gridFirst, toolkit::TBatchFill &rows);

// The group right of the windows' print rights.
inline constexpr const char *kInvoiceTypeRightsGroup = "3200";

class TInvoiceTypeMan : public purchase::TPurchaseQueryMan {
    Q_OBJECT
public:
    explicit TInvoiceTypeMan(shell::TDocumentMan &workspace);

    // The statement of the documents of the kind in the open project that meet the filter (InvoiceListSql); empty
    // without an open project.
    toolkit::TSqlFilter ListStatement(const TInvoiceKind &kind, const TInvoiceFilter &filter) const;
    // The lines of one document of the open project, in their order; nullptr without an open project or number.
    // Columns: the five material texts, then the kind's line columns.
    std::unique_ptr<platform::TDataSet> LoadLines(const TInvoiceKind &kind, const QString &docNo) const;
    // The supplier's company name ("" for none).
    QString GetSupplierName(const QString &supplierId) const;
    // Opens a document in its module; nothing without a project number.
    void OpenDocumentByKind(int kind, const QString &proNo, const QString &id, const QString &number,
                            const QString &directMarker = {});
    // Prints the grid under the report code with the header text; false when nothing was printed.
    bool PrintByCode(int code, const QString &header, platform::TdxTreeList *grid);
    // The logged-in user's rights text ("" without a user).
    QString CurrentUserRights() const { return UserRights(); }
};

} // namespace senvara::queries
