#pragma once
// "材料租费单" (周转材料 -> 租费单): the open project's rent bills in a list on the left ("租费单列表"), the bill's
// header ("租费单") and its lines below. "新增单据" numbers a new bill and "查询" fills it from the lease settlement of
// the period (of the chosen lessor, or of every lessor); a stored bill is altered by "修改单据" (header and removing
// lines only); "导入租赁数据" refills its lines from the settlement of the period for its lessor; "保存单据" and
// "取消单据" end an edit; "查找单据" narrows the list; the list's pop-up "删除单据" deletes the shown bill. Each line
// says how it is charged ("计租方式": "日租", "月租" or "报停"). The manager keeps every rule.
#include "lease/RentalSingleMan.h"
#include "shell/WorkspaceModule.h"

#include <memory>

class QAction;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::lease {

class TRentalSingleForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TRentalSingleForm(QWidget *parent = nullptr);
    ~TRentalSingleForm() override;

    void ReloadModule() override;
    bool CanCloseModule() override;
    // "新增单据", "修改单据", "保存单据", "打印" and "导出Excel", each behind its right (the manager checks again)
    void CollectRights(QList<organisation::TRightsControlList *> &lists) override;
    shell::TEditStatus EditStatus() const override { return m_state; }

    platform::TdxTreeList *BillList() const { return tlRecList; }
    platform::TdxTreeList *LineGrid() const { return tlLeaseRes; }

    // The line grid's columns.
    enum TLineColumn : int {
        lcID = 0,
        lcResID,
        lcSeq,
        lcLeaseNo,
        lcDate,
        lcResNo,
        lcName,
        lcSpec,
        lcUnt,
        lcKind,
        lcQty,
        lcDays,
        lcPrice,
        lcTotal
    };

    void NewBill();
    void AlterBill();
    bool SaveBill();
    void CancelBill();
    void SearchLeaseLines();
    void DeleteLines();
    // "导入租赁数据": the lines of the lease settlement of the bill's period for its lessor (replacing the grid's).
    void ImportSettledLines();
    // "删除单据" (the list's pop-up): the shown bill deleted once the clerk said so.
    void DeleteBill();
    // "查找单据": the list narrowed to the bills whose number, paper number, title, period or lessor holds the text
    // of the search box (every bill for an empty box), the first one shown.
    void FindBills();
    void PickSupplier();
    void PickHandler();
    void ExportLines();
    // "打印": the shown bill with its lines on the template "租费单".
    void PrintBill();

    // the controls, as the user meets them
    platform::TdxTreeList *tlRecList = nullptr;
    platform::TdxTreeList *tlLeaseRes = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtOrgRecNo = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtSupplier = nullptr;
    QLineEdit *edtHandled = nullptr;
    QLineEdit *edtAmountOwed = nullptr;
    QLineEdit *edtAmountPaid = nullptr;
    QPlainTextEdit *mmoRemark = nullptr;
    QPushButton *btnSupplier = nullptr;
    QPushButton *btnHandled = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnExcel = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnAlter = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnDelRes1 = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnImport = nullptr;
    QLineEdit *edtRecInfo = nullptr;
    QPushButton *btnFindRec = nullptr;
    QAction *actDelete = nullptr;

private:
    TRentalSingleMan *Man() const;
    void SetEditStatus(shell::TEditStatus state);
    void ClearHeader();
    void ShowBill(platform::TdxTreeListNode *row);
    void ShowLines(const std::vector<TRentalLine> &lines);
    // The row of a stored line moved to the removals pending for the shown bill.
    void RemoveRow(platform::TdxTreeListNode *row);
    void LoadBillList();
    TRentalBill HeaderBill() const;
    std::vector<TRentalLine> GridLines() const;
    void NumberRows();
    // The grid filled from the lease settlement of the header's period (lessorRequired: of its lessor only).
    void FillFromSettlement(bool lessorRequired);
    // 修改单据 and 删除单据 as the state and the shown bill allow
    void EnableBillCommands();

    std::unique_ptr<organisation::TRightsControlList> m_rights;
    shell::TEditStatus m_state = shell::esNone;
    bool m_changing = false;
    QString m_supplierId;
    QString m_shownBillId;
    QVariant m_shownStamp; // the shown bill's last-change stamp as read
};

} // namespace senvara::lease
