/*
 * Provides the common parts of the purchase query windows: a manager base that reaches project,
 * printer, log, materials and rights through the workspace, and free functions that build grids,
 * footers, panels and SQL conditions. A grid is named first, then given its columns, and only then
 * bands, which refer to columns by index. The SQL helpers extend statement and parameter list in
 * step, so the caller's text must already contain a WHERE clause and its parameters must follow
 * the order of the placeholders.
 */
#include "purchase/PurchaseQuery.h"

#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/RequisitionSummary.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "toolkit/GridRows.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

using namespace senvara::platform;

namespace senvara::purchase {

TPurchaseQueryMan::TPurchaseQueryMan(shell::TDocumentMan &workspace, const QString &logKind)
    : TWorkspaceManager(workspace), m_logKind(logKind)
{}

QString TPurchaseQueryMan::ProNo() const
{
    return Project() ? Project()->ProNo.trimmed() : QString();
}

// Without a report printer the result is false and PrintReport is not called.
bool TPurchaseQueryMan::Print(int code, const QString &variables, TdxTreeList *grid)
{
    return Workspace().Builder().ReportPrinter() && Workspace().PrintReport(code, variables, false, grid);
}

void TPurchaseQueryMan::LogAction(const QString &docNo, const QString &content)
{
    Workspace().WriteLog(docNo, m_logKind, content);
}

// The returned function holds the workspace pointer and not this manager, so it depends on the
// workspace staying alive. Ids are trimmed and upper-cased before the lookup, so " ab1 " finds
// AB1.
TFindMaterial TPurchaseQueryMan::MaterialFinder() const
{
    shell::TDocumentMan *ws = &Workspace();
    return [ws](const QString &resId) -> const materials::TResource * {
        return ws->FindMaterial(resId.trimmed().toUpper());
    };
}

// With nobody logged in the rights are an empty string.
QString TPurchaseQueryMan::UserRights() const
{
    const organisation::TSysUser *user = Workspace().LoggedInUser();
    return user ? user->Permission : QString();
}

void AddQueryColumns(TdxTreeList *grid, const QList<TQueryColumn> &columns)
{
    for (const TQueryColumn &c : columns) {
        // The grid's object name becomes the prefix of the column's name, so the grid must be
        // named before this runs, as QueryView does.
        TdxTreeListColumn *col =
            grid->addColumn(QString::fromUtf8(c.caption), c.number ? TdxColumnKind::Currency : TdxColumnKind::Text,
                            grid->objectName() + QLatin1String(c.name));
        col->setReadOnly(true);
        col->setVisible(c.visible);
        if (c.number) {
            col->setDisplayFormat(QStringLiteral("0.000"));
            col->setTag(1);
            col->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    grid->setOption(aoEditing, false);
}

// Both ends of a band are included, and its columns must exist already. Band b gets index b, which
// presumes a grid without bands.
void SetBands(TdxTreeList *grid, const QList<TQueryBand> &bands)
{
    for (int b = 0; b < bands.size(); ++b) {
        grid->addBand(QString::fromUtf8(bands[b].caption));
        for (int c = bands[b].first; c <= bands[b].last; ++c)
            grid->column(c)->setBandIndex(b);
    }
    grid->setShowBands(true);
}

void SetSumFooters(TdxTreeList *grid, const QList<int> &columns, const QString &format,
                   const QList<TPriceFooter> &prices)
{
    grid->setShowFooter(true);
    // Both handlers run long after this function returns, so they hold copies of the lists and the
    // format.
    grid->OnIsExistFooterCell = [columns, prices](TdxTreeList *, int column, bool &exist) {
        exist = columns.contains(column) || std::any_of(prices.begin(), prices.end(),
                                                        [column](const TPriceFooter &p) { return p.price == column; });
    };
    grid->OnGetFooterCellText = [format, prices](TdxTreeList *g, int column, QString &text) {
        const QString shown = format.isEmpty() ? QStringLiteral("#,###.##") : format;
        for (const TPriceFooter &p : prices)
            if (p.price == column) {
                // The footer of a price column is the weighted average, not a sum. Quantities 10
                // and 30 with amounts 20 and 120 give 140 / 40 = 3.5, while the plain mean of the
                // prices 2 and 4 would be 3. A total quantity of 0 leaves the cell blank instead
                // of dividing by it.
                const double qty = toolkit::SumColumn(g, p.qty);
                text = qty == 0 ? QString() : TdxTreeList::formatFloat(shown, toolkit::SumColumn(g, p.amount) / qty);
                return;
            }
        text = format.isEmpty() ? toolkit::SumColumnText(g, column)
                                : TdxTreeList::formatFloat(format, toolkit::SumColumn(g, column));
    };
}

// Fills five neighbouring columns starting at first, so the grid must keep number, name, spec,
// unit and type together in this order; first = 1 fills columns 1 to 5.
void SetMaterialCells(TdxTreeListNode *node, const materials::TResource &material, int first)
{
    node->setValue(first, material.ResNo.trimmed());
    node->setValue(first + 1, material.Name.trimmed());
    node->setValue(first + 2, material.Spec.trimmed());
    node->setValue(first + 3, material.Unt.trimmed());
    node->setValue(first + 4, material.ResType.trimmed());
}

QVariant RowData(const TdxTreeListNode *node)
{
    return node ? node->data() : QVariant();
}

TdxTreeListView *QueryView(QWidget *parent, const char *name)
{
    auto *view = new TdxTreeListView(parent);
    view->setObjectName(QLatin1String(name));
    view->grid()->setObjectName(QLatin1String(name));
    SetUpQueryGrid(view, -1, 0);
    return view;
}

QWidget *QueryPanel(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    // A child widget does not paint its own window colour unless this is on, so the palette set
    // below would not show.
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, OddRowColor());
    panel->setPalette(p);
    return panel;
}

QLabel *QueryTitle(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);
    return title;
}

// Takes two layout columns, the label at column and the edit at column + 1, so the next pair in
// the row starts at column + 2.
QLineEdit *LabelledEdit(QGridLayout *layout, int row, int column, const char *caption, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    layout->addWidget(new QLabel(QString::fromUtf8(caption), parent), row, column);
    layout->addWidget(edit, row, column + 1);
    return edit;
}

// Blank texts add no condition. The column name goes into the statement itself and must come from
// the code, while the search text is passed as a parameter.
void AddLikeConditions(const TSqlDialect &dialect, QString &sql, QVariantList &params,
                       const QList<std::pair<const char *, QString>> &conditions)
{
    for (const auto &[column, text] : conditions)
        if (!text.trimmed().isEmpty()) {
            sql += QStringLiteral(" AND ") + dialect.ILikeExpr(QLatin1String(column));
            params << TSqlDialect::LikePattern(text.trimmed());
        }
}

// An invalid date leaves its side open, so two invalid dates add nothing.
void AddDayBounds(QString &sql, QVariantList &params, const QString &column, const QDate &from, const QDate &to)
{
    if (from.isValid()) {
        sql += QStringLiteral(" AND ") + column + QStringLiteral(" >= ?");
        params << TSqlDialect::DateTimeParam(QDateTime(from, QTime(0, 0)));
    }
    if (to.isValid()) {
        // The upper bound is midnight of the following day, excluded, so the whole last day
        // counts: with the 31st as the end, 23:59:59 on that day is still found.
        sql += QStringLiteral(" AND ") + column + QStringLiteral(" < ?");
        params << TSqlDialect::DateTimeParam(QDateTime(to.addDays(1), QTime(0, 0)));
    }
}

} // namespace senvara::purchase
