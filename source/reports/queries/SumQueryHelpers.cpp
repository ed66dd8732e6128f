/*
 * Builds the SQL and fills the grids for summaries of material by project. Callers append optional
 * conditions to a TSqlFilter, whose text and bound values grow together, and ScopedStatement joins
 * them to a project scope that ProjectSubtree has resolved beforehand. The finished statement is
 * read row by row into a grid by FillGrid, handed to a stream by FillStreamed, or folded into a
 * department by category table by ReadCategoryPivot. A missing connection or result becomes an
 * EDatabaseError in the functions that open a data set themselves. The condition text starts with
 * " AND ", so the select before it must already hold a WHERE clause.
 */
#include "reports/queries/SumQueryHelpers.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/PurchaseQuery.h"
#include "reports/queries/StreamedRows.h"
#include "shell/DocumentMan.h"
#include "toolkit/GridSetup.h"
#include "toolkit/GridStream.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

namespace senvara::queries {

using platform::TDataSet;
using platform::TSqlDialect;

QString NoProjectText()
{
    return QStringLiteral("请选择一个工程进行查询！");
}

QString LostProjectText()
{
    return QStringLiteral("所选工程不存在或已删除，请重新选择工程！");
}

// The column name goes into the SQL as it stands and only the value is bound, so pass a column
// written in code. " 101 " for A.DEPARTMENT adds " AND A.DEPARTMENT=?" and binds "101".
void AddEqual(TSqlFilter &where, const QString &column, const QString &value)
{
    if (value.trimmed().isEmpty())
        return;
    where.Sql += QStringLiteral(" AND ") + column + QStringLiteral("=?");
    where.Params << value.trimmed();
}

// The dialect writes the comparison with its placeholder and LikePattern makes the value for it.
// One value is bound per call, so the expression must hold exactly one "?".
void AddContains(TSqlFilter &where, const QString &column, const QString &value, const TSqlDialect &dialect)
{
    if (value.trimmed().isEmpty())
        return;
    where.Sql += QStringLiteral(" AND ") + dialect.ILikeExpr(column);
    where.Params << TSqlDialect::LikePattern(value.trimmed(), true);
}

void AddDays(TSqlFilter &where, const QString &column, bool ticked, const QDate &from, const QDate &to)
{
    // A single invalid day drops the whole condition; the range is not left open on one side.
    if (ticked && from.isValid() && to.isValid())
        purchase::AddDayBounds(where.Sql, where.Params, column, from, to);
}

bool ProjectSubtree(db::TIntfDbOp *db, const QString &proNo, purchase::TProjectScope &scope)
{
    // Emptied before the checks, so neither a false return nor an exception leaves the scope of an
    // earlier project with the caller.
    scope = {};
    if (!db)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    if (proNo.trimmed().isEmpty())
        return false;
    // COALESCE counts a project whose DISABLE is null as enabled; a plain DISABLE<>1 would be
    // unknown for null and lose that project.
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM tbProjectInfo WHERE PRONO=? AND COALESCE(DISABLE,0)<>1");
    std::unique_ptr<TDataSet> found = db->OpenQuery(sql, {proNo.trimmed()});
    if (!found)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
    if (found->IsEmpty() || found->Fields(0).AsInteger() == 0)
        return false;
    scope = purchase::ProjectScope(proNo.trimmed(), true);
    return true;
}

TSqlFilter ScopedStatement(const purchase::TProjectScope &scope, const QString &select, const TSqlFilter &where,
                           const QString &tail)
{
    TSqlFilter statement;
    // Placeholders are matched by position, so the values must follow the order of the text: one
    // scope value and two condition values bind as scope, first, second. The tail brings no values
    // and must hold no "?".
    statement.Sql = scope.With + select + where.Sql + tail;
    statement.Params = scope.Params + where.Params;
    return statement;
}

QLayout *CommandRow(const QList<QWidget *> &widgets)
{
    auto *row = new QHBoxLayout;
    for (QWidget *w : widgets)
        row->addWidget(w);
    // The widgets stand side by side, and the stretch takes the spare width so that they stay
    // together at the left. The row has no parent yet: the caller must put it into a layout or
    // widget, which then owns it.
    row->addStretch(1);
    return row;
}

platform::TdxTreeListView *AddGridPage(QTabWidget *pages, const QString &caption, const char *name)
{
    auto *page = new QWidget(pages);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    platform::TdxTreeListView *view = purchase::QueryView(page, name);
    layout->addWidget(view);
    pages->addTab(page, caption);
    return view;
}

void SetMoneyColumns(platform::TdxTreeList *grid, const QList<int> &columns)
{
    // A column number for which the grid returns no column is skipped, so one list can serve grids
    // with fewer columns.
    for (int c : columns)
        if (platform::TdxTreeListColumn *column = grid->column(c))
            column->setDisplayFormat(QStringLiteral("0.00"));
}

void SetMaterialTexts(platform::TdxTreeListNode *node, const TDataSet &row, int first)
{
    // Fills five neighbouring cells in the order of the names: with first = 2, RESNO lands in
    // column 2 and RESTYPE in column 6.
    int c = first;
    for (const char *name : {"RESNO", "NAME", "SPEC", "UNT", "RESTYPE"})
        node->setValue(c++, row.Value(QLatin1String(name)).toString().trimmed());
}

void SetMaterialKey(platform::TdxTreeListNode *node, const TDataSet &row, int column)
{
    const QString id = row.Value(QStringLiteral("RESID")).toString().trimmed();
    node->setValue(column, id);
    node->setData(id);
}

QString MaterialKey(const platform::TdxTreeListNode *node)
{
    // No row gives an empty key, the same answer as a row without a stored material, so callers
    // need one test for both.
    return node ? node->data().toString().trimmed() : QString();
}

QString ListDateText(const QVariant &value, bool withTime)
{
    return toolkit::DateCellText(value, withTime);
}

namespace {

// Turns both a null connection and a null result into an exception, so the callers may loop over
// the rows without a test of their own.
std::unique_ptr<TDataSet> Open(db::TIntfDbOp *db, const TSqlFilter &sql)
{
    if (!db)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    std::unique_ptr<TDataSet> rows = db->OpenQuery(sql.Sql, sql.Params);
    if (!rows)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql.Sql);
    return rows;
}

} // namespace

void FillGrid(platform::TdxTreeList *grid, db::TIntfDbOp *db, const TSqlFilter &sql, const TRowFill &fill)
{
    grid->beginUpdate();
    grid->clearNodes();
    // Set up before the statement is opened, because Open and fill may throw: the update must be
    // closed in that case too. The grid is prepared after endUpdate, when its rows are in place.
    const auto done = qScopeGuard([grid] {
        grid->endUpdate();
        toolkit::PrepareTreeList(grid, false);
    });
    std::unique_ptr<TDataSet> rows = Open(db, sql);
    // The fill gets the data set standing on the current record and must leave the position alone,
    // since this loop moves it on.
    for (rows->First(); !rows->Eof(); rows->Next())
        fill(grid->add(), *rows);
}

bool FillStreamed(TStreamedRows &stream, db::TIntfDbOp *db, const TSqlFilter &sql, const toolkit::TBatchRowsFill &fill)
{
    return stream.Stream(nullptr, true, db, {{sql.Sql, sql.Params, fill}});
}

// A category outside the table gives an empty cell. Any tells a category nobody took from one
// whose sums cancel out: quantities 5 and -5 give Qty 0 with Any true.
TPivotCell TCategoryPivot::CategoryTotal(int category) const
{
    TPivotCell total;
    for (const QVector<TPivotCell> &row : Cells) {
        if (category < 0 || category >= row.size() || !row[category].Any)
            continue;
        total.Any = true;
        total.Qty += row[category].Qty;
        total.Total += row[category].Total;
    }
    return total;
}

double TCategoryPivot::DepartmentTotal(int department) const
{
    // QList::value returns an empty row for a department outside the table, so the total is then
    // 0.
    double total = 0;
    for (const TPivotCell &cell : Cells.value(department))
        total += cell.Total;
    return total;
}

TSqlFilter CategoryPivotSql(const purchase::TProjectScope &scope, const QString &department, const QString &category)
{
    TSqlFilter where;
    where.Sql = QStringLiteral(" AND A.PRONO IN (SELECT PRONO FROM SCOPE)");
    // The order of these two calls is the order of the bound values. A blank department or
    // category adds nothing and so leaves that side unrestricted.
    AddEqual(where, QStringLiteral("A.DEPARTMENT"), department);
    AddEqual(where, QStringLiteral("C.RESTYPE"), category);
    // KIND 1 adds, KIND 2 subtracts and other kinds count as 0: 10 units of KIND 1 and 4 of KIND
    // 2, both at price 3, give QTYTOTAL 6 and TOTAL 18. The inner joins leave out lines whose
    // material has no row in tbResource. "WHERE 1=1" is there for the " AND " conditions to
    // follow.
    return ScopedStatement(
        scope,
        QStringLiteral("SELECT A.DEPARTMENT AS DEPARTMENT,C.RESTYPE AS RESTYPE,"
                       "SUM(CASE WHEN A.KIND=1 THEN B.QUANTITY WHEN A.KIND=2 THEN -B.QUANTITY ELSE 0 END) AS QTYTOTAL,"
                       "SUM(CASE WHEN A.KIND=1 THEN B.QUANTITY*B.PRICE WHEN A.KIND=2 THEN -B.QUANTITY*B.PRICE "
                       "ELSE 0 END) AS TOTAL FROM tbOutLib A JOIN tbOutLibDetail B ON A.OUTLIBNO=B.OUTLIBNO "
                       "JOIN tbResource C ON B.RESID=C.ID WHERE 1=1"),
        where, QStringLiteral(" GROUP BY A.DEPARTMENT,C.RESTYPE ORDER BY A.DEPARTMENT,C.RESTYPE"));
}

TCategoryPivot ReadCategoryPivot(db::TIntfDbOp *db, const purchase::TProjectScope &scope, const QString &department,
                                 const QString &category)
{
    TCategoryPivot pivot;
    if (!db)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    // the projects first, then the lines of a plain list of them: the planner knows how few they are
    QStringList projects;
    std::unique_ptr<TDataSet> listed = Open(db, ScopedStatement(scope, QStringLiteral("SELECT PRONO FROM SCOPE"), {}));
    for (listed->First(); !listed->Eof(); listed->Next())
        projects << listed->Fields(0).AsString();
    // From here on the list just read replaces the given scope; both offer the table SCOPE that
    // the condition refers to.
    const TSqlFilter sql = CategoryPivotSql(purchase::ProjectListScope(projects), department, category);
    std::unique_ptr<TDataSet> rows = db->OpenQuery(sql.Sql, sql.Params);
    if (!rows)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql.Sql);
    // The rows are held first because the size of the table is known only after the last one has
    // been read.
    struct Group {
        QString department, category;
        double qty, total;
    };
    std::vector<Group> groups;
    groups.reserve(size_t(rows->RecordCount()));
    // a department or category takes its place where it is first met
    QHash<QString, int> departments, categories;
    const int dc = rows->FindField(QStringLiteral("DEPARTMENT")), cc = rows->FindField(QStringLiteral("RESTYPE")),
              qc = rows->FindField(QStringLiteral("QTYTOTAL")), tc = rows->FindField(QStringLiteral("TOTAL"));
    for (rows->First(); !rows->Eof(); rows->Next()) {
        Group g{rows->Fields(dc).AsString().trimmed(), rows->Fields(cc).AsString().trimmed(),
                rows->Fields(qc).AsFloat(), rows->Fields(tc).AsFloat()};
        if (!departments.contains(g.department)) {
            // The size before the append is the index the new name will get, so the insert must
            // come first: the first department gets 0, the second 1.
            departments.insert(g.department, int(pivot.Departments.size()));
            pivot.Departments << g.department;
        }
        if (!categories.contains(g.category)) {
            categories.insert(g.category, int(pivot.Categories.size()));
            pivot.Categories << g.category;
        }
        groups.push_back(std::move(g));
    }
    // Each pair gets a cell, also those without a row, which keep Any false; the indexes of the
    // two hashes are therefore valid below.
    pivot.Cells = QList<QVector<TPivotCell>>(pivot.Departments.size(), QVector<TPivotCell>(pivot.Categories.size()));
    for (const Group &g : groups) {
        // a department and category met twice (none and blank, or texts that differ only in blanks around them)
        // add up
        TPivotCell &cell = pivot.Cells[departments.value(g.department)][categories.value(g.category)];
        // Set for a group whose sums are 0 as well, so that a fully returned material still
        // differs from one not taken.
        cell.Any = true;
        cell.Qty += g.qty;
        cell.Total += g.total;
    }
    return pivot;
}

} // namespace senvara::queries
