#pragma once
// What the purchasing query windows share: a manager base (the open project, printing, the log, the user's
// rights), read-only grids built from a column table, bands over column ranges,
// footers that sum columns, the material's texts in a row, and the filters they add to their statements (texts
// through the dialect's case-blind LIKE, days as half-open bounds, every value bound).
#include "shell/WorkspaceModule.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
class TdxTreeListNode;
class TSqlDialect;
} // namespace senvara::platform
namespace senvara::materials {
class TResource;
}
namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::purchase {

// A material of the library by its identifier (nullptr when the library no longer holds it).
using TFindMaterial = std::function<const materials::TResource *(const QString &resId)>;

// The managers of the purchasing query windows: they read for the open project and print through the workspace.
class TPurchaseQueryMan : public shell::TWorkspaceManager {
    Q_OBJECT
public:
    TPurchaseQueryMan(shell::TDocumentMan &workspace, const QString &logKind);
    // The open project's number ("" without one).
    QString ProNo() const;
    // Prints a report code with the variables and a grid; false when nothing was printed.
    bool Print(int code, const QString &variables, platform::TdxTreeList *grid);
    void LogAction(const QString &docNo, const QString &content);
    QString UserRights() const;
    // The workspace's material lookup.
    TFindMaterial MaterialFinder() const;

protected:
    QString m_logKind;
};

struct TQueryColumn {
    const char *caption;
    const char *name; // the column's object name (saved layouts)
    bool number;      // a figure: right-aligned, "0.000", compared as a number
    bool visible = true;
};
// Adds the columns, read-only (a form shows the grid with SetUpQueryGrid: 序号 renumbered after a sort, header
// colours).
void AddQueryColumns(platform::TdxTreeList *grid, const QList<TQueryColumn> &columns);

struct TQueryBand {
    const char *caption;
    int first, last; // the columns under it
};
void SetBands(platform::TdxTreeList *grid, const QList<TQueryBand> &bands);

// A unit-price footer: the amount column's sum divided by the quantity column's (blank while that is 0), never a
// sum of prices.
struct TPriceFooter {
    int price, amount, qty;
};
// Footers under the columns: each column's sum (as shown, SumColumn); format "" gives "#,###.##" (SumColumnText),
// otherwise that number format. Price columns get the amount ÷ quantity of their footer.
void SetSumFooters(platform::TdxTreeList *grid, const QList<int> &columns, const QString &format,
                   const QList<TPriceFooter> &prices = {});

// 材料编号, 材料名称, 规格, 单位, 材料类别 from column `first` on.
void SetMaterialCells(platform::TdxTreeListNode *node, const materials::TResource &material, int first);

// The forms' pieces: a grid view with the shared query-grid set-up (SetUpQueryGrid), the search panel in the colour
// of the odd rows, a bold title, a captioned edit in a grid layout.
platform::TdxTreeListView *QueryView(QWidget *parent, const char *name);
QWidget *QueryPanel(QWidget *parent);
QLabel *QueryTitle(const QString &text, QWidget *parent);
QLineEdit *LabelledEdit(QGridLayout *layout, int row, int column, const char *caption, QWidget *parent);

// The record link of a row (platform::TdxTreeListNode::data()).
QVariant RowData(const platform::TdxTreeListNode *node);
// The record a row of a list carries (none for a row without one).
template <class T>
std::optional<T> RowRecord(const platform::TdxTreeListNode *node);

// " AND column LIKE ?" for each text that is not blank (anywhere in the column, case ignored, "%" and "_" literal).
void AddLikeConditions(const platform::TSqlDialect &dialect, QString &sql, QVariantList &params,
                       const QList<std::pair<const char *, QString>> &conditions);
// " AND column >= from 00:00" and " AND column < the day after to" for the valid dates.
void AddDayBounds(QString &sql, QVariantList &params, const QString &column, const QDate &from, const QDate &to);

template <class T>
std::optional<T> RowRecord(const platform::TdxTreeListNode *node)
{
    if (!node)
        return std::nullopt;
    const QVariant data = RowData(node);
    if (!data.canConvert<T>())
        return std::nullopt;
    return data.value<T>();
}

} // namespace senvara::purchase
