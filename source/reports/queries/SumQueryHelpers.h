#pragma once
// What "入库汇总" and "领料汇总" share: the conditions of their statements (every value bound, texts by substring
// with "%" and "_" literal, whole days from the first day 00:00 to before the day after the last), the project
// with the enabled projects below it, a statement read into a grid, and the department × category table of the
// issues.
#include "purchase/MaterialSums.h"
#include "toolkit/GridStream.h"
#include "toolkit/SearchFilter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QGridLayout;
class QLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TDataSet;
class TSqlDialect;
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::shell {
class TDocumentMan;
}

namespace senvara::queries {

class TStreamedRows;
using toolkit::TSqlFilter;

// The message of a search without a picked project.
QString NoProjectText();
// The message of a picked project that is no longer there (deleted, or disabled meanwhile).
QString LostProjectText();

// " AND column=?" with the value trimmed, when it is not blank.
void AddEqual(TSqlFilter &where, const QString &column, const QString &value);
// " AND column matches ?" anywhere in the column, case ignored, "%" and "_" literal; nothing for a blank text.
void AddContains(TSqlFilter &where, const QString &column, const QString &value, const platform::TSqlDialect &dialect);
// " AND column>=first day 00:00 AND column<the day after the last" while ticked.
void AddDays(TSqlFilter &where, const QString &column, bool ticked, const QDate &from, const QDate &to);

// The project and every enabled project below it as the table SCOPE(PRONO) of a WITH clause; false (and no scope)
// when the number is blank or names no enabled project. Throws db::EDatabaseError when the lookup fails.
bool ProjectSubtree(db::TIntfDbOp *db, const QString &proNo, purchase::TProjectScope &scope);
// A statement over the scope: the WITH clause before `select`, the scope's values before `where`'s.
TSqlFilter ScopedStatement(const purchase::TProjectScope &scope, const QString &select, const TSqlFilter &where,
                           const QString &tail = {});

// ---- the windows' pieces ----

// The widgets one under the other, at the top.
QLayout *CommandRow(const QList<QWidget *> &widgets);
// A page of the page control holding a query grid.
platform::TdxTreeListView *AddGridPage(QTabWidget *pages, const QString &caption, const char *name);
// Amount and price columns show "0.00" (until the program's decimal settings say otherwise).
void SetMoneyColumns(platform::TdxTreeList *grid, const QList<int> &columns);
// 材料编号, 名称, 规格, 单位, 类别 of a result row (RESNO, NAME, SPEC, UNT, RESTYPE) from column first on.
void SetMaterialTexts(platform::TdxTreeListNode *node, const platform::TDataSet &row, int first);
// The material a summary row stands for (RESID of the result row): shown in its hidden cell `column` and kept in
// the row's own data, which a click reads back, so no sort or renumbering of the cells changes what it finds.
void SetMaterialKey(platform::TdxTreeListNode *node, const platform::TDataSet &row, int column);
QString MaterialKey(const platform::TdxTreeListNode *node);
// A document's date: "yyyy-MM-dd", with the time "H:mm:ss" after it when asked for and not midnight.
QString ListDateText(const QVariant &value, bool withTime);

using TRowFill = std::function<void(platform::TdxTreeListNode *node, platform::TDataSet &row)>;
// Empties the grid and fills a row per record of the statement inside one update (ended also after an error), then
// sets the grid up. Throws db::EDatabaseError when the statement fails.
void FillGrid(platform::TdxTreeList *grid, db::TIntfDbOp *db, const TSqlFilter &sql, const TRowFill &fill);
// A statement's rows into the stream's grid, streamed as the long journals are (TStreamedRows::Stream: the first
// screen at once, the rest counted by the grid, its "停止" keeping what is shown), each batch put into the grid's
// store by fill, the grid's bands captioned. False when another search of the stream still runs.
bool FillStreamed(TStreamedRows &stream, db::TIntfDbOp *db, const TSqlFilter &sql, const toolkit::TBatchRowsFill &fill);

// ---- the department × category table of the issues ----

struct TPivotCell {
    bool Any = false; // the department took material of the category
    double Qty = 0, Total = 0;
};
struct TCategoryPivot {
    QStringList Categories;           // in the order of the rows they are first met in
    QStringList Departments;          // in the order of the rows they are first met in
    QList<QVector<TPivotCell>> Cells; // per department, per category
    // Sums of a category over the departments, and of a department over the categories (amounts only).
    TPivotCell CategoryTotal(int category) const;
    double DepartmentTotal(int department) const;
};
// The net issues (issues less returns to store, owner-supplied lines too) of the projects of the scope per
// department and category, from one grouped statement read in department and category order (the rows and
// columns of the table then come as they are first met); a department and a category given match whole.
TSqlFilter CategoryPivotSql(const purchase::TProjectScope &scope, const QString &department, const QString &category);
TCategoryPivot ReadCategoryPivot(db::TIntfDbOp *db, const purchase::TProjectScope &scope, const QString &department,
                                 const QString &category);

} // namespace senvara::queries
