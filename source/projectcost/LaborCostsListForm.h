#pragma once
// "人工费列表": the labour items finance may pay, picked into a payment. Every item of every project with its
// project, quantity, dates, actual unit price and total, what payment lines paid on it and what is left, and its
// progress. Read-only: a double-click or 插入 hands the focused item (a TLaborCosts) to the payment's callback and
// the list stays open for the next; an item paid in full is not handed ("该条目已全部付款！"). 关闭 closes it.
#include "projectcost/LaborCostsTables.h"

#include <QDialog>
#include <functional>
#include <memory>

class QPushButton;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::projectcost {

class TLaborCostsMan;

class TLaborCostsListForm : public QDialog {
    Q_OBJECT
public:
    // The list's columns, by position.
    enum TColumn {
        cID = 0, // hidden
        cSeq,
        cItemName,
        cProNo,
        cQuantity,
        cUnt,
        cBeginDate,
        cEndDate,
        cExpectedDays,
        cActualPrice,
        cActualTotal,
        cPayTotal,
        cUnpaid,
        cCompletedQty,
        cCompletionRate,
        cWorkDays,
        cColumnCount
    };

    explicit TLaborCostsListForm(TLaborCostsMan &man, QWidget *parent = nullptr);
    ~TLaborCostsListForm() override;

    void SetPick(const std::function<void(QObject *picked, QObject *payManager)> &pick, QObject *payManager);
    // Every item of the projects the user may see, by project and list order (a list that cannot be read is told
    // and the grid keeps what it showed).
    void LoadItems();
    // 插入 / double-click: the focused row's item to the callback; false when nothing was handed.
    bool InsertFocused();

    platform::TdxTreeListView *tlLaborView = nullptr;
    platform::TdxTreeList *tlLaborList = nullptr;
    QPushButton *btnInsert = nullptr; // 插入
    QPushButton *btnClose = nullptr;  // 关闭

private:
    TLaborCostsMan &m_man;
    std::unique_ptr<TLaborCostsTable> m_table;
    std::function<void(QObject *, QObject *)> m_pick;
    QObject *m_payManager = nullptr;
};

} // namespace senvara::projectcost
