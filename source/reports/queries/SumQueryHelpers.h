#pragma once
// What "入库汇总" and "领料汇总" share: the conditions of their statements (every value bound, texts by substring
// with "%" and "_" literal, whole days from the first day 00:00 to before the day after the last), the project
// with the enabled projects below it, the document behind a row of a document list (also for "单据明细查询"),
// a result read into a grid in parts with its progress and "取消" when it is long, and the department × category
// table of the issues.
#include "purchase/MaterialSums.h"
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

// Opens the document of a list row in its module: a stock-in or issue that a direct in-out document made (its
// number followed by `directMarker`) opens that document instead when the user says so.
void OpenRowDocument(shell::TDocumentMan *workspace, int kind, const QString &proNo, const QString &recId,
                     const QString &docNo, const QString &directMarker);

// A result read into a grid: rows go in inside the grid's update; a result longer than the threshold goes in parts,
// the progress bar and "取消" shown, the grid repainted and the events run after each part.
class TRowStream {
public:
    TRowStream(platform::TdxTreeList *grid, QProgressBar *progress, QPushButton *cancel);
    void SetStreaming(int threshold, int part);
    // Before a result: nothing cancelled, nothing streamed.
    void Start();
    // After it (also after an error): the progress and "取消" hidden.
    void Finish();
    void Cancel() { m_cancelled = true; }
    bool Cancelled() const { return m_cancelled; }
    // Appends a row per record through fill; after each part `parted` hears the rows shown so far. False when
    // cancelled.
    bool Append(platform::TDataSet &rows, const std::function<void(platform::TdxTreeListNode *)> &fill,
                const std::function<void(int rows)> &parted = {});

private:
    platform::TdxTreeList *m_grid;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
    int m_threshold = 100000, m_part = 5000;
    bool m_streaming = false, m_cancelled = false;
};

// ---- the windows' pieces ----

// A captioned edit with its "..." picker button in the panel's layout from column on (three cells).
QLineEdit *AddPickedEdit(QGridLayout *layout, int row, int column, const char *caption, const char *editName,
                         const char *buttonName, QPushButton **button);
QPushButton *AddPanelButton(QWidget *panel, const char *caption, const char *name);
// The progress of a long list and its "取消", hidden until a long result comes.
void AddProgress(QWidget *panel, QProgressBar **progress, QPushButton **cancel);
// The widgets one under the other, at the top.
QLayout *CommandRow(const QList<QWidget *> &widgets);
// A page of the page control holding a query grid.
platform::TdxTreeListView *AddGridPage(QTabWidget *pages, const QString &caption, const char *name);
// Amount and price columns show "0.00" (until the program's decimal settings say otherwise).
void SetMoneyColumns(platform::TdxTreeList *grid, const QList<int> &columns);
// 材料编号, 名称, 规格, 单位, 类别 of a result row (RESNO, NAME, SPEC, UNT, RESTYPE) from column first on.
void SetMaterialTexts(platform::TdxTreeListNode *node, const platform::TDataSet &row, int first);
// A document's date: "yyyy-MM-dd", with the time "H:mm:ss" after it when asked for and not midnight.
QString ListDateText(const QVariant &value, bool withTime);

using TRowFill = std::function<void(platform::TdxTreeListNode *node, platform::TDataSet &row)>;
// Empties the grid and fills a row per record of the statement inside one update (ended also after an error), then
// sets the grid up. Throws db::EDatabaseError when the statement fails.
void FillGrid(platform::TdxTreeList *grid, db::TIntfDbOp *db, const TSqlFilter &sql, const TRowFill &fill);
// The same through the stream (a long result in parts with its progress, "取消" keeping what is shown), under the
// busy cursor. False when cancelled.
bool FillStreamed(TRowStream &stream, platform::TdxTreeList *grid, db::TIntfDbOp *db, const TSqlFilter &sql,
                  const TRowFill &fill, const std::function<void(int rows)> &parted = {});

// ---- the department × category table of the issues ----

struct TPivotCell {
    bool Any = false; // the department took material of the category
    double Qty = 0, Total = 0;
};
struct TCategoryPivot {
    QStringList Categories;           // in name order
    QStringList Departments;          // in name order
    QList<QVector<TPivotCell>> Cells; // per department, per category
    // Sums of a category over the departments, and of a department over the categories (amounts only).
    TPivotCell CategoryTotal(int category) const;
    double DepartmentTotal(int department) const;
};
// The net issues (issues less returns to store, owner-supplied lines too) of the projects of the scope per
// department and category, from one grouped statement; a department and a category given match whole.
TSqlFilter CategoryPivotSql(const purchase::TProjectScope &scope, const QString &department, const QString &category);
TCategoryPivot ReadCategoryPivot(db::TIntfDbOp *db, const purchase::TProjectScope &scope, const QString &department,
                                 const QString &category);

} // namespace senvara::queries
