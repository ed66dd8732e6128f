#pragma once
// The stock analysis dialog "当前材料库存概况": for the materials of the purchase plan shown, how much of each lies
// in every depot and how much each depot received month by month (receipts net of returns to supplier, every
// project), so that the planner sees existing stock before buying. A double click lists the documents behind a cell
// in "单据明细查询": a month's receipts of a depot (its stock-in and return lines of that month), every document line
// of the material in a depot, or every document line of the material. One band per depot: the project's own depot is
// the band "当前工程", every other depot a band of its name (in name order); in each a column "库存数量" and one
// column per month ("yyyy-mm", ascending) in which the depot received one of the materials. It reads and changes
// nothing else.
#include "shell/SearchInfo.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::document {
class TDocModuleForm;
}

namespace senvara::purchase {

// A line of the plan.
struct TStockAnalysisLine {
    QString ResID, ResNo, Name, Spec, Unit;
    QString PlanQty; // 本次计划采购数, as the plan's line shows it
};

// What the dialog shows of the materials, read at once.
struct TStockAnalysisData {
    struct TDepot {
        QString LibNo, Name;
    };
    QList<TDepot> Depots; // every depot, in name order
    // per depot and material: the stock (absent: no stock row)
    QHash<QString, QHash<QString, double>> Stock;
    // per depot and material: the receipts per month "yyyy-mm" (absent: none that month)
    QHash<QString, QHash<QString, QMap<QString, double>>> Receipts;
};

// Reads the depots and, for the materials given, the stock and the monthly receipts per depot (a statement per
// 400 materials, never one per line; nothing but the depots for no materials). Throws EDatabaseError.
TStockAnalysisData ReadStockAnalysis(db::TIntfDbOp *db, const QStringList &resIds);

class TResStockAnalysisForm : public QDialog {
    Q_OBJECT
public:
    TResStockAnalysisForm(const QList<TStockAnalysisLine> &lines, const QString &libNo, db::TIntfDbOp *db,
                          QWidget *parent = nullptr);

    // The conditions of the document lines behind a cell (row, column); none (false) outside the rows.
    bool CellConditions(int row, int column, shell::TSearchInfo &conditions) const;
    // The double click: the conditions of the focused cell are kept and the dialog closes.
    void CellDoubleClicked();
    // What the last double click asked for (false when none).
    bool DrillDown(shell::TSearchInfo &conditions) const;

    platform::TdxTreeList *Grid() const { return m_grid; }
    platform::TdxTreeListView *View() const { return m_view; }
    // The column of a band (its caption) and column caption; -1 when none.
    int ColumnOf(const QString &band, const QString &caption) const;

private:
    void Fill(const QList<TStockAnalysisLine> &lines, const QString &libNo, db::TIntfDbOp *db);
    platform::TdxTreeList *m_grid = nullptr;
    platform::TdxTreeListView *m_view = nullptr;
    // per added column: its depot and month ("" for the stock column)
    QHash<int, std::pair<QString, QString>> m_cells;
    bool m_drill = false;
    shell::TSearchInfo m_drillDown;
};

// Fills the dialog for the plan's lines and the project's depot and shows it modal; a double click on a cell closes
// it and hands the cell's conditions to drillDown.
void ShowStockAnalysis(const QList<TStockAnalysisLine> &lines, const QString &libNo, db::TIntfDbOp *db, QWidget *parent,
                       const std::function<void(const shell::TSearchInfo &)> &drillDown = {});

// "材料库存分布概况" of the purchase plan form: its line grid and the open project's depot.
void ShowStockAnalysisFor(document::TDocModuleForm *form);

} // namespace senvara::purchase
