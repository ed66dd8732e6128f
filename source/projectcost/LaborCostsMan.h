#pragma once
// The labour-cost manager ("人工成本管理"): per project the items of work done by labour and, per item, the daily
// work records of the teams, with each item's progress (completed quantity, work days, elapsed days and the two
// ratios against the plan), its bill, planned and actual prices and totals, and what was paid on it.
//
// One manager serves the management form, the query form and the payment picker; it fills the two grids of the
// form that was reloaded last. The rules that protect the data live here:
// - every write needs the right "1401" (as other fees do);
// - every save and every delete is one transaction; a record that fails rolls the whole of it back and the user
//   is told once (by the data layer), the grids keep what was typed; a rule that refuses is checked before
//   anything is written, so a refusal writes nothing and shows only its own message;
// - an item with work records is deleted together with them, in the same transaction;
// - an item that payment lines name cannot be deleted, nor saved with an actual total below what they paid;
// - PLANTOTAL and ACTUALTOTAL are written from quantity and prices on every save of an item; PAYTOTAL never (the
//   payments' write-back writes it), and what was paid is read by the one rule of PaymentLinks.h;
// - the details are listed for the item focused in the item grid, on every change of the focus, and saved for
//   the item whose details are shown (the shown item), never for another.
#include "projectcost/LaborCostsTables.h"
#include "shell/WorkspaceModule.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::organisation {
class TProjectInfo;
}

namespace senvara::projectcost {

// The item grid's cells (tlLaborList), by position.
enum TLaborItemColumn {
    lcSeq = 0,        // 序号
    lcItemName,       // 条目名称 (query form: 施工项名称)
    lcQuantity,       // 工程量 "0.000"
    lcUnt,            // 单位
    lcBeginDate,      // 开始时间
    lcEndDate,        // 预计结束时间
    lcExpectedDays,   // 预计天数 "0.0"
    lcBillPrice,      // 清单: 单价
    lcBillTotal,      //       合价
    lcPlanPrice,      // 计划: 单价
    lcPlanTotal,      //       合价 = 工程量 × 计划单价
    lcActualPrice,    // 实际: 单价
    lcActualTotal,    //       合价 = 工程量 × 实际单价
    lcPriceDiff,      // 计划、实际价差: 单价
    lcTotalDiff,      //                 合价
    lcCompletedQty,   // 汇总对比: 已施工量
    lcCompletionRate, //           工程量完成比
    lcWorkDays,       //           实际施工天数
    lcElapsedDays,    //           实际消耗天数 (0 before the start)
    lcTimeRate,       //           时间消耗比
    lcRemark,         // 备注 (hidden)
    lcID,             // ID (hidden)
    lcPayTotal,       // 实际: 已付金额
    lcUnpaid,         //       未付金额
    lcItemColumnCount
};

// The detail grid's cells (tlLaborDetail), by position.
enum TLaborDetailColumn {
    ldSeq = 0,          // 序号
    ldCompleteDate,     // 施工时间 (a date)
    ldQuantity,         // 完成工程量 "0.000", footer sum
    ldConstructionTeam, // 施工班组
    ldRemark,           // 备注
    ldID,               // ID (hidden)
    ldMasterID,         // MasterID (hidden)
    ldDetailColumnCount
};

// The columns and bands of the two grids. queryCaptions: the query form's caption of cell 1 (施工项名称). The
// item grid is built in its view, which shows 已付金额 and 未付金额 in 实际 after its price and total.
void BuildLaborItemColumns(platform::TdxTreeListView *view, bool queryCaptions = false);
void BuildLaborDetailColumns(platform::TdxTreeList *grid);

// What selects the items of a list (the query form's criteria); blank parts select everything.
struct TLaborItemFilter {
    QString ProNo;    // the project's items
    QString ItemName; // the name contains it ("%" and "_" taken literally)
    bool ByDate = false;
    QDate BeginFrom, EndTo; // with ByDate: starting on BeginFrom or later and ending on EndTo or earlier
};

class TLaborCostsMan : public shell::TWorkspaceManager {
    Q_OBJECT
public:
    // The right that guards every change of items and work records.
    static constexpr const char *kLaborRight = "1401";

    explicit TLaborCostsMan(shell::TDocumentMan &workspace, QObject *parent = nullptr);
    ~TLaborCostsMan() override;
    void EnsureTables() override;

    db::TIntfDbOp *DbOp() const;

    // The grids the manager fills (those of the form reloaded last). The item grid's focus changes list the
    // focused item's details; its key presses are dropped; a double-click modifies the item (not in query mode).
    void SetItemGrid(platform::TdxTreeList *grid);
    void SetDetailGrid(platform::TdxTreeList *grid);
    platform::TdxTreeList *ItemGrid() const { return m_itemGrid; }
    platform::TdxTreeList *DetailGrid() const { return m_detailGrid; }
    // The query form lists and shows only: no double-click edit.
    void SetQueryMode(bool on) { m_queryMode = on; }
    bool QueryMode() const { return m_queryMode; }

    // The tables read again (made or widened first).
    bool OpenItemTable();
    bool OpenDetailTable();
    TLaborCostsTable *GetItemTable();
    TLaborCostsDetailTable *GetDetailTable();
    // The project's items in their list order (SEQ), read again (the schedule chart draws them).
    QList<TLaborCosts *> ProjectItems(const QString &proNo);

    // The item grid refilled with the items the filter selects (ordered by SEQ) of the projects the user may see
    // (ProjectVisibility.h); then the first row focused and selected and its details listed, or the detail grid
    // cleared when there is none. A list that cannot be read is told and the grids keep what they showed.
    void ListItems(const TLaborItemFilter &filter);
    // Both grids emptied (no project open).
    void ClearItems();
    // The detail grid refilled with the item's work records (by day); the item becomes the shown item.
    void ListDetails(const QString &itemId);
    QString ShownItemID() const { return m_shownItemId; }
    // The progress query of one item; false for a blank ID or when it cannot run.
    bool GetProgress(const QString &itemId, double &completedQty, int &workDays);
    // One row of the item grid written from the item (progress read for it); the row carries the record.
    void FillItemRow(platform::TdxTreeListNode *node, TLaborCosts *item);
    void FillDetailRow(platform::TdxTreeListNode *node, TLaborCostsDetail *detail);
    // The item a row of the item grid stands for (nullptr for none).
    TLaborCosts *ItemOfRow(platform::TdxTreeListNode *node) const;

    // ---- items (the management form's upper toolbar) ----
    // 新增: a new item of the open project through the item dialog, saved at once ("保存成功！").
    bool AddItem();
    // 修改 / double-click: the focused item through the item dialog, saved at once.
    bool ModifyItem();
    // 保存: every row of the list in one transaction, the row order becoming SEQ ("保存成功！").
    bool SaveItems();
    // 删除: the selected items with their work records, after "确定删除？", in one transaction; an item that
    // payment lines name is refused and nothing is deleted.
    bool DeleteItems();
    // The item dialog (TLaborCostsDlgForm) over the item, modal: true when the user stored it (保存). With save, 保存
    // hands it a copy with the typed values and closes only when save stored it (the item then takes the copy).
    static bool EditLaborItem(TLaborCosts &item, QWidget *parent = nullptr,
                              const std::function<bool(TLaborCosts &)> &save = {});
    bool HoldsLaborRight() const;

    // ---- work records (the lower toolbar) ----
    // 新增: a row for the shown item, dated today, the details then being edited.
    void AddDetailRow();
    // 修改: the details being edited.
    void EditDetails();
    // 保存: every row of the detail grid for the shown item in one transaction ("保存成功!"); the item's row
    // shows the new progress.
    bool SaveDetails();
    // 删除: the selected records after "确定删除？", in one transaction; the item's row shows the new progress.
    bool DeleteDetails();
    bool DetailsEdited() const { return m_detailsEdited; }
    // Before the form closes or its tab is left: with details being edited asks "是否保存？" and saves on Yes.
    // False only when the user wanted them saved and the save failed.
    bool AskSaveDetails();

    // The project chosen in the workspace's project picker, or nullptr.
    organisation::TProjectInfo *PickProject();
    // "进度计划": the schedule chart of the open project (modal); nothing without an open project.
    void ShowSchedule();

    // Finance's picker "人工费列表": every item of the projects the user may see, read-only; a double-click or 插入
    // hands the item (a TLaborCosts) with the payment manager to pick; the picker stays open until 关闭.
    void ShowPaymentPicker(const std::function<void(QObject *picked, QObject *payManager)> &pick,
                           QObject *payManager) override;

    // Inside the transaction of a save, before anything is written: the computed totals and the paid amount (the one
    // rule, PaidOf), the item's row held. The refusal's text for an item without a name or with a quantity of 0, or
    // when the actual total would fall below what was paid (empty when it may be stored); raises EDatabaseError when
    // the payments cannot be read.
    QString PrepareItemSave(TLaborCosts &item);

private:
    // The item table read again under its condition after a refused write; the rows find their records by ID.
    void OpenItemTableKeepingRows();
    // The work records read again; each row carries the record of its ID (or none).
    void OpenDetailTableKeepingRows();
    // False with "没有此功能的权限！" without the right.
    bool CheckWriteRight() const;
    // The grid's selected rows (or its focused one) once the right is held and "确定删除？" answered Yes; else none.
    QList<platform::TdxTreeListNode *> RowsToDelete(platform::TdxTreeList *grid) const;
    // The item's columns but PAYTOTAL written (a new item: PAYTOTAL 0), on the caller's transaction.
    bool WriteItem(const TLaborCosts &item, bool isNew);
    // The items checked, then written, in one transaction: a refusal is shown and writes nothing. opened: empty for
    // new items, else the stored item of each as it was shown (an item another clerk changed since is refused).
    bool StoreItems(const QList<TLaborCosts *> &items, const QList<const TLaborCosts *> &opened);
    void ItemFocusChanged(platform::TdxTreeListNode *oldNode, platform::TdxTreeListNode *newNode);
    void RenumberDetails();
    void ClearDetails();
    platform::TdxTreeListNode *RowOfItem(const QString &itemId) const;

    platform::TdxTreeList *m_itemGrid = nullptr;
    platform::TdxTreeList *m_detailGrid = nullptr;
    std::unique_ptr<TLaborCostsTable> m_itemTable;
    std::unique_ptr<TLaborCostsDetailTable> m_detailTable;
    std::unique_ptr<TLaborCostsTable> m_projectTable; // ProjectItems' own reading
    QString m_shownItemId;
    bool m_detailsEdited = false;
    bool m_queryMode = false;
    bool m_inFocusCheck = false;
};

} // namespace senvara::projectcost
