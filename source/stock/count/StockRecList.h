#pragma once
// The count list ("材料盘点单列表"): stored counts of every project chosen by number, project, counter and date
// range, and the lines of the focused count. Values are bound; the texts match anywhere, without regard to case.
#include <QDate>
#include <QString>
#include <functional>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::count {

struct TMaterialTexts;

enum TCountListColumn { clCheckNo, clProName, clWorkers, clDate, clRemark, clCount };
enum TCountListLineColumn {
    llSeq,
    llResNo,
    llName,
    llSpec,
    llUnt,
    llStockNum,     // 库存数量
    llInventoryNum, // 实际数量
    llProfit,       // 盘盈数量
    llAvgPrice,     // 平均价
    llTotal,        // 实际金额 (实际数量 at 平均价)
    llLineCount
};

struct TCountListFilter {
    QString CheckNo; // part of the number
    QString ProNo;   // the picked project (empty: all)
    QString Workers; // part of the counter's name
    QDate From;      // null: no lower bound
    QDate To;        // null: no upper bound (the whole day counts)
};

void SetupCountListGrid(platform::TdxTreeList &grid);
void SetupCountListLineGrid(platform::TdxTreeList &grid);
// Fills the list, newest first; each row keeps the count number in its data. False when the query cannot run.
bool LoadCountList(db::TIntfDbOp &db, const TCountListFilter &filter, platform::TdxTreeList &grid);
bool LoadCountListLines(db::TIntfDbOp &db, const QString &checkNo, platform::TdxTreeList &grid,
                        const std::function<TMaterialTexts(const QString &resId)> &lookup);
// The project and depot of a stored count ("" when there is none).
void ReadCountPlace(db::TIntfDbOp &db, const QString &checkNo, QString &proNo, QString &libNo);

} // namespace senvara::count
