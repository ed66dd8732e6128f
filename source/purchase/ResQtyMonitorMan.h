#pragma once
// The quantity monitor's rules and reading ("材料监控设置"): the watched materials of a project (tbResMonitor) in
// the form's grid, each beside the project's budgeted quantity and the ratios of what its requisitions, purchase
// plans, stock-in (returns to the supplier netted) and issue (returns to the store netted) hold to that budget.
// Every figure comes from the shared per-material reader (MaterialSums.h) over the project and its sub-projects:
// one statement for the monitor rows and one for the figures of all of them, never one per row.
//
// Saving writes every row's record in one transaction (a refused write rolls all of them back and the grid keeps
// what was typed); deleting removes the stored records at once, also in one transaction.
#include "basedata/materials/MaterialTypes.h"
#include "purchase/MaterialSums.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::purchase {

class TResMonitorTable;

// The grid's columns.
enum TResMonitorColumn {
    rmDetailID = 0, // "DetailID" (hidden): the record's identifier, empty until saved
    rmResID,        // "ResID" (hidden)
    rmSeq,          // 序号
    rmResNo,        // 材料编号
    rmName,         // 名称
    rmSpec,         // 规格
    rmUnt,          // 单位
    rmBudget,       // 当前预算量
    rmWarnReq,      // 数量警戒百分比: 申请, 采购, 入库, 出库 (typed)
    rmWarnPur,
    rmWarnIn,
    rmWarnOut,
    rmRatioReq, // 实际百分比: 申请, 采购, 入库, 出库
    rmRatioPur,
    rmRatioIn,
    rmRatioOut,
    rmSituation, // 应对措施 (typed)
    rmRemark,    // 备注 (typed)
    rmColumnCount
};

// The ratio column of a warning column and back (-1 for another column).
int RatioColumnOf(int warningColumn);
int WarningColumnOf(int ratioColumn);
// Whether the user may type into the column: the four warning values, 应对措施 and 备注.
bool IsTypedMonitorColumn(int column);

// The grid's bands and columns (TResMonitorColumn): the material, its budget, the warning values, the ratios (text
// "0.00", empty without budget), countermeasure and remark.
void BuildMonitorColumns(platform::TdxTreeList *grid);

// What narrows the rows: each text, when not blank, must stand anywhere in the material's name, category or number
// (without regard to case; "%" and "_" taken literally).
struct TResMonitorFilter {
    QString ResName, ResType, ResNo;
};

// The kinds the monitor reads and the figures of one material.
struct TResMonitorFigures {
    double Budget = 0;
    bool HasRatios = false; // false without budget: the ratio cells stay empty
    double Requisition = 0, PurchasePlan = 0, Received = 0, Issued = 0; // ratios to the budget
};
TResMonitorFigures MonitorFigures(const TMaterialSums &sums, const QString &resId);
// The sums of the materials over the project and its sub-projects (the kinds the monitor shows); for more than a
// few materials the sums of every material of the project are read (a superset).
TMaterialSums ReadMonitorSums(db::TIntfDbOp *db, const QString &proNo, const QStringList &resIds);

class TResQtyMonitorMan : public QObject {
    Q_OBJECT
public:
    explicit TResQtyMonitorMan(db::TIntfDbOp *db, QObject *parent = nullptr);
    ~TResQtyMonitorMan() override;

    db::TIntfDbOp *DbOp() const { return m_db; }
    void SetDbOp(db::TIntfDbOp *db) { m_db = db; }
    // The grid the manager fills and reads (its columns are TResMonitorColumn, built by the form).
    void SetGrid(platform::TdxTreeList *grid) { m_grid = grid; }
    platform::TdxTreeList *Grid() const { return m_grid; }

    // The grid cleared, then filled with the project's watched materials that the filter admits, ordered by
    // material number, with their figures; nothing for a blank project. Throws EDatabaseError when a statement
    // fails.
    void LoadRows(const QString &proNo, const TResMonitorFilter &filter = {});
    // Materials picked for watching: a material already watched is not added again, its row is made visible and
    // selected; the focused row is reused when its 材料编号 or 名称 is empty, else a row is appended. The added
    // rows get their figures. The number of rows added.
    int AddMaterials(const QString &proNo, const materials::TResRecArray &materials);
    // "保存": rows without material are selected and refused ("选中的行，没有对应材料！"); then every row's record
    // in one transaction ("保存成功!" / "保存失败!": nothing stored, the grid kept as typed).
    bool SaveRows(const QString &proNo);
    // Removes the rows; their stored records are deleted at once in one transaction (nothing is removed when it
    // fails).
    bool DeleteRows(const QList<platform::TdxTreeListNode *> &rows);

private:
    void FillFigures(platform::TdxTreeListNode *node, const TMaterialSums &sums);
    void Renumber();
    // The project's monitor records, read again.
    TResMonitorTable *OpenTable(const QString &proNo);
    void EnsureTables();

    db::TIntfDbOp *m_db = nullptr;
    platform::TdxTreeList *m_grid = nullptr;
    std::unique_ptr<TResMonitorTable> m_table;
    QString m_tableProNo;
};

} // namespace senvara::purchase
