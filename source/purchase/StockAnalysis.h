#pragma once
// The stock analysis dialog "当前材料库存概况": for the materials of the purchase plan shown, how much of each lies
// in every depot and how much each depot received month by month (receipts net of returns to supplier, every
// project), so that the planner sees existing stock before buying. One band per depot: the project's own depot is
// the band "当前工程", every other depot a band of its name (in name order); in each a column "库存数量" and one
// column per month ("yyyy-mm", ascending) in which the depot received one of the materials. It reads and changes
// nothing else.
#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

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

    platform::TdxTreeList *Grid() const { return m_grid; }
    platform::TdxTreeListView *View() const { return m_view; }
    // The column of a band (its caption) and column caption; -1 when none.
    int ColumnOf(const QString &band, const QString &caption) const;

private:
    void Fill(const QList<TStockAnalysisLine> &lines, const QString &libNo, db::TIntfDbOp *db);
    platform::TdxTreeList *m_grid = nullptr;
    platform::TdxTreeListView *m_view = nullptr;
};

// Fills the dialog for the plan's lines and the project's depot and shows it modal.
void ShowStockAnalysis(const QList<TStockAnalysisLine> &lines, const QString &libNo, db::TIntfDbOp *db,
                       QWidget *parent);

// "材料库存分布概况" of the purchase plan form: its line grid and the open project's depot.
void ShowStockAnalysisFor(document::TDocModuleForm *form);

} // namespace senvara::purchase
