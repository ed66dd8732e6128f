#pragma once
// Which right withholds which figure.
//
// A document kind whose form hides its lines' price or amount from the holder of a right (the column rule:
// "材料明细-隐藏单价" on the 单价 column, "材料明细-隐藏金额" on the 金额 column) names those two rights here, once.
// The kind's form registers them on its line columns from this table (AddFigureRight), and every other window that
// shows the kind's figures withholds them by the same rights (TWithheldFigures): the query windows that list the
// kind's lines, the windows that set them beside another kind's (a contract's price beside the stock-in's), the
// import picker and the material browser's panes of that kind. A figure made of several kinds' figures (their
// difference, one price column of rows of several kinds) is withheld while any of those kinds' rights is held.
//
// Withheld is the grid's withheld column (TdxTreeListColumn::setWithheld): hidden, never shown again by a layout,
// the column dialog or form code, its footer with it, and left out of the grid's prints and exports.
//
// What is not one kind's figure follows the rights of the window that shows it: the stock's value at its batches'
// prices (the stock lists and their journal under their own rights, the count, the batch pane), the stock's movements
// the cost and settlement windows value (the budget's, plan's, contract's and registration's sums beside them are
// those kinds' own) and the figures of the finance, lease and machinery windows (a payment's, an invoice's, a
// supplier's account, a buyer's sales and their profit; the stock-in and sale lines a finance window lists are
// those kinds').
#include "document/DocModules.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

namespace senvara::platform {
class TdxTreeList;
}
namespace senvara::organisation {
class TRightsControlList;
}
namespace senvara::materials {
class TMaterialPicker;
}

namespace senvara::document {

// A kind's lines' price and amount are withheld from the holder of their right; the budget's tender quantity is shown
// only to the holder of its right ("材料明细-显示标书数量") and withheld from everyone else.
enum class TFigure { Price, Amount, TenderQuantity };

// The right that withholds the kind's figure, or for the tender quantity shows it ("" when no right does: the kind
// shows it to everyone who sees the kind), and the name its form registers it under ("材料明细-隐藏单价").
QString FigureRight(TDocModule module, TFigure figure);
QString FigureRightName(TDocModule module, TFigure figure);
// The kind whose price a kind's lines carry (a bought return to store goes back at its issue's price): its price and
// amount are that kind's figures too.
std::optional<TDocModule> CarriedFigureKind(TDocModule module);
// Whether the rights text withholds the figure of any of the kinds: holds its price or amount right (or the right of
// the kind whose price it carries), lacks its tender quantity's.
bool FigureWithheld(const QString &rights, TFigure figure, const QList<TDocModule> &kinds);
// The captions a print withholds of a report over the kinds' lines ("单价", "金额": reports::IsWithheldPrintField
// blanks every price or amount field by them).
QStringList WithheldFigureCaptions(const QString &rights, const QList<TDocModule> &kinds);

// A field of a report that sets several kinds' sums side by side (its name), made of the kinds' figure.
struct TFigureField {
    QString field;
    TFigure figure;
    QList<TDocModule> kinds;
};
// The names of the fields whose figure the rights text withholds: withheld captions of a print, each blanking the
// field it names (reports::IsWithheldPrintField).
QStringList WithheldFigureFields(const QString &rights, const QList<TFigureField> &fields);

// The kinds whose lines make what a project received: stock-ins less the returns to the supplier, bought and
// owner-supplied.
QList<TDocModule> ReceivedKinds();

// The kinds whose lines write the supply records (a supplier's supplied materials at their price): the stock-ins,
// bought and owner-supplied.
QList<TDocModule> SupplyKinds();

// The kinds whose lines move project stock: the movements of the material ledger.
QList<TDocModule> StockMovingKinds();

// The kinds with a figure right whose tables a statement names (case aside, as a whole word): a kind's header, its
// lines and its fee lines, each table naming every kind kept in it (tbInLib: the stock-ins and returns, bought and
// owner-supplied), the supply records the stock-ins write (tbMatSupplyDetail), and the stock's journals and batches
// (tbStockRunAccount, tbProStockRunAccount, tbBatchStock: every kind that moves stock).
QList<TDocModule> FigureKindsNamedIn(const QString &statement);

// The module whose documents the workspace opens under that kind (shell::TDocumentKind); none for a kind no module
// opens.
std::optional<TDocModule> ModuleOfOpenKind(int openKind);

// A document form's registration of its figure right on one of its line columns: the item of the kind's right, its
// name and the show/hide mark, on that column (nothing when the kind has no such right or the grid no such column).
// Refused (false, and a warning) where the column rule would turn the right round: a price's or an amount's right
// on a column whose caption the rule does not hide from the holder (organisation::ColumnHiddenFromHolder), or the
// tender quantity's (shown to its holder alone) on one it hides.
bool AddFigureRight(organisation::TRightsControlList &rights, TDocModule module, TFigure figure,
                    platform::TdxTreeList *grid, int column);

// The material browser's panes that list a kind's lines (the stock-in prices and the supply records the stock-ins
// write, the issue prices, the sale prices) withheld by that kind's price right, in the owner-supplied kinds' for an
// owner-supplied document; the batch pane lists the stock's value and follows the docking form alone.
void WithholdPanePrices(materials::TMaterialPicker &picker, const QString &rights, bool ownerSupplied);

// The figures of kinds a window shows outside those kinds' forms: its grid columns (by position, also before the grid
// has them), bound once when the window is built, withheld by Apply with the user's rights each time the window
// applies its rights. A column the binding withheld comes back only when a later Apply no longer withholds it.
class TWithheldFigures {
public:
    void AddColumn(platform::TdxTreeList *grid, int column, TFigure figure, const QList<TDocModule> &kinds);
    // A row of a kind's figures beside what the project received of its material (ReceivedKinds): the kind's price
    // and amount columns, and the received ones.
    void AddBesideReceived(platform::TdxTreeList *grid, TDocModule kind, int price, int amount, int receivedPrice,
                           int receivedAmount);
    // Drops the grid's columns (a grid whose columns are built anew binds them again).
    void Forget(const platform::TdxTreeList *grid);
    void Apply(const QString &rights);
    // Whether Apply withheld the grid's column.
    bool Withheld(const platform::TdxTreeList *grid, int column) const;

private:
    struct TItem {
        QPointer<platform::TdxTreeList> grid;
        int column = -1;
        TFigure figure = TFigure::Price;
        QList<TDocModule> kinds;
    };
    QList<TItem> m_items;
    // the columns the last Apply withheld, with whether each was shown before (bound again after Forget, a column
    // comes back as it was when no longer withheld)
    struct TWithheldColumn {
        QPointer<platform::TdxTreeList> grid;
        int column;
        bool wasShown;
    };
    QList<TWithheldColumn> m_withheld;
    const TWithheldColumn *FindWithheld(const platform::TdxTreeList *grid, int column) const;
};

} // namespace senvara::document
