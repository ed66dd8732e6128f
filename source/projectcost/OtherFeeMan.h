#pragma once
// The other fees of every project: the fee list of the tab "其他费用管理", new and changed fees through the
// dialog "费用信息", deletion, and the list of unpaid fees from which finance picks what it pays.
//
// Rules kept here (forms only ask): fees are saved and deleted in one transaction each; a fee that payment
// lines pay cannot be deleted, nor its amount lowered below what they paid; PAYABLE is finance's column and a
// fee save never writes it; new, changed and deleted fees need the right "1401".
#include "projectcost/OtherFeeStore.h"
#include "platform/grid/TreeList.h"
#include "shell/WorkspaceModule.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::projectcost {

class TOtherFeeForm;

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

// The answer of the amount box: ok is false for text that is no number (an amount of -9 is an amount).
struct TAmountText {
    bool Ok = false;
    double Value = 0;
};
TAmountText ParseAmount(const QString &text);
// The amount rounded to two decimals (half away from zero).
double RoundAmount(double value);

class TOtherFeeMan : public shell::TWorkspaceManager {
    Q_OBJECT
public:
    // The right that guards the fee button of the main window and new, changed and deleted fees.
    static constexpr const char *kFeeRight = "1401";
    // How often a failing number reservation is tried before the new fee is given up.
    static constexpr int kNumberAttempts = 5;

    explicit TOtherFeeMan(shell::TDocumentMan &workspace);
    ~TOtherFeeMan() override;

    db::TIntfDbOp *DbOp() const;
    // The grid the list goes to (the form whose SetManager ran last); nullptr: listing does nothing.
    void SetGrid(platform::TdxTreeList *grid) { m_grid = grid; }
    platform::TdxTreeList *Grid() const { return m_grid; }
    static void DefineColumns(platform::TdxTreeList &grid);

    // Fills the grid with the fees of existing projects that match, newest first; each row carries its
    // TOtherFee record (owned by the manager until the next listing). False (grid untouched) when the query
    // cannot run.
    bool ListFees(const TOtherFeeSearch &search = {});
    // The record of a grid row (nullptr when the row carries none).
    TOtherFee *RowFee(int row) const;

    // The buttons of the tab; each does nothing without a grid. True when something was stored.
    bool AddFee();
    bool ModifyFee();
    bool DeleteFees();

    // The stored rules (OtherFeeStore.h) with the right checked and the refusal shown.
    bool SaveFee(TOtherFee &fee, bool isNew);
    bool DeleteFeesByID(const QStringList &ids);

    // A new fee number of the open project ("QTF-" + its prefix + server date + serial), reserved; false (and
    // the user told) when no project is open or every attempt failed.
    bool NewFeeNumber(QString &number);
    bool FreeFeeNumber(const QString &number);
    QStringList GetFeeKinds();
    QStringList GetPayees();
    bool PickProject(QString &proNo, QString &name);
    bool PickHandler(QString &employeeId, QString &name);
    QString GetProjectName(const QString &proNo);
    bool HoldsFeeRight() const;

    // Workspace hooks: OpenDocument of kind 50, and finance's modal list of unpaid fees (read-only; each
    // double-clicked fee goes to pick with the payment manager).
    void LocateDocument(const QString &proNo, const QString &recordId, const QString &docNo) override;
    void ShowPaymentPicker(const std::function<void(QObject *picked, QObject *payManager)> &pick,
                           QObject *payManager) override;
    // The picker window (created on its first use); tests reach it while it is shown.
    TOtherFeeForm *PickerForm() const { return m_picker.get(); }

    // The edit dialog (the modal runner shows it); true with the record filled on "保存".
    std::function<bool(TOtherFeeMan &man, TOtherFee &fee)> EditFee;

private:
    void WriteRow(int row, TOtherFee *fee, const QString &proName);

    QPointer<platform::TdxTreeList> m_grid;
    // the records the rows of the tab and the picker carry
    std::vector<std::unique_ptr<TOtherFee>> m_records;
    std::unique_ptr<TOtherFeeForm> m_picker;
};

} // namespace senvara::projectcost
