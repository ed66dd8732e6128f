#pragma once
// The other fees of every project: the fee list of the tab "其他费用管理", new and changed fees through the
// dialog "费用信息", deletion, and the list of unpaid fees from which finance picks what it pays.
//
// Rules kept here and in OtherFeeStore.h (forms only ask): fees are saved and deleted in one transaction each;
// a fee that payment lines pay cannot be deleted, renumbered or lowered below what they paid; PAYABLE is
// finance's column and a fee save never writes it; new, changed and deleted fees need the right "1401".
#include "platform/grid/TreeList.h"
#include "projectcost/OtherFeeStore.h"
#include "shell/WorkspaceModule.h"
#include "util/Variants.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QDialog;

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::projectcost {

// Columns of the fee grid (tab and picker).
enum TOtherFeeColumn : int {
    ofID,       // hidden
    ofSeq,      // 序号
    ofRecNo,    // 费用编号
    ofProName,  // 所属工程
    ofFeeName,  // 费用名称
    ofKind,     // 费用类型
    ofTotal,    // 金额
    ofPayable,  // 已付金额
    ofUnpaid,   // 未付金额
    ofPayee,    // 收款方
    ofHandled,  // 经办人
    ofEditDate, // 编制时间
    ofRemark,   // 备注
    ofColumnCount
};

// The amount box's text read as a number: Ok is false for text that is no number (-9 is an amount like any
// other). The value is rounded to two decimals.
using TAmountText = util::TTypedNumber;
TAmountText ParseAmount(const QString &text);

class TOtherFeeMan : public shell::TWorkspaceManager {
    Q_OBJECT
public:
    using TPaymentPick = std::function<void(QObject *picked, QObject *payManager)>;
    // The right that guards the fee button of the main window and new, changed and deleted fees.
    static constexpr const char *kFeeRight = "1401";
    // How often a failing number reservation is tried before the new fee is given up.
    static constexpr int kNumberAttempts = 5;

    explicit TOtherFeeMan(shell::TDocumentMan &workspace);
    ~TOtherFeeMan() override;
    void EnsureTables() override;

    db::TIntfDbOp *DbOp() const;
    // The grid the list goes to (the form whose SetManager ran last); nullptr: listing does nothing.
    void SetGrid(platform::TdxTreeList *grid);
    platform::TdxTreeList *Grid() const { return m_grid; }
    static void DefineColumns(platform::TdxTreeList &grid);
    // 金额, 已付金额 and 未付金额 (and their footers) as "0.00".
    static void ShowAmountsInCents(platform::TdxTreeList &grid);

    // Fills the grid with the fees of existing projects that match, newest first; each row carries its
    // TOtherFee record (owned by the manager until that grid is listed again). False (grid untouched, the
    // error shown) when the query cannot run.
    bool ListFees(const TOtherFeeSearch &search = {});
    // The record of the grid's focused row (nullptr when there is none).
    TOtherFee *FocusedFee() const;

    // The buttons of the tab; each does nothing without a grid. True when something was stored.
    bool AddFee();
    bool ModifyFee();
    bool DeleteFees();

    // The stored rules (OtherFeeStore.h) with the right checked and a refusal shown; true when stored. opened:
    // nullptr for a new fee, else the stored fee as it was shown.
    bool SaveFee(TOtherFee &fee, const TOtherFee *opened);
    // shown: the fees as the clerk was shown them, of the same places as ids (RemoveOtherFees).
    bool DeleteFeesByID(const QStringList &ids, const QList<const TOtherFee *> &shown = {});

    // A new fee number ("QTF-" + the open project's prefix, none while no project is open, + server date +
    // serial), reserved pending (the fee's save confirms it; db/RecNo.h); false (and the user told) when every
    // attempt failed.
    bool NewFeeNumber(QString &number);
    bool FreeFeeNumber(const QString &number);
    QStringList GetFeeKinds();
    QStringList GetPayees();
    // The workspace's project picker, taking only a project the user may see (whose fees the lists show).
    bool PickProject(QString &proNo, QString &name);
    bool PickHandler(QString &employeeId, QString &name);
    QString GetProjectName(const QString &proNo);
    bool HoldsFeeRight() const;

    // Workspace hooks: OpenDocument of kind 50, and finance's modal list of unpaid fees (read-only; each
    // double-clicked fee goes to pick with the payment manager). The grid is given back afterwards.
    void LocateDocument(const QString &proNo, const QString &recordId, const QString &docNo) override;
    void ShowPaymentPicker(const TPaymentPick &pick, QObject *payManager) override;

    // The windows, installed by the module registration: the dialog "费用信息" for one fee (true when the fee
    // was saved through SaveFee, the record then holding what was stored; fee is a copy of opened, the fee shown,
    // or a new fee when opened is nullptr) and the modal picker.
    std::function<bool(TOtherFeeMan &man, TOtherFee &fee, const TOtherFee *opened)> EditFee;
    std::function<void(TOtherFeeMan &man, const TPaymentPick &pick, QObject *payManager)> RunPicker;
    // The picker window, made on its first use and kept until exit.
    QDialog *PickerWindow() const { return m_pickerWindow.get(); }
    void SetPickerWindow(std::unique_ptr<QDialog> window);

private:
    void WriteRow(platform::TdxTreeListNode *node, TOtherFee *fee, const QString &proName);
    void Renumber();
    std::vector<std::unique_ptr<TOtherFee>> &RecordsOf(platform::TdxTreeList *grid);

    platform::TdxTreeList *m_grid = nullptr;
    // the records the rows of each grid carry (the tab's and the picker's)
    std::map<platform::TdxTreeList *, std::vector<std::unique_ptr<TOtherFee>>> m_records;
    std::unique_ptr<QDialog> m_pickerWindow;
};

} // namespace senvara::projectcost
