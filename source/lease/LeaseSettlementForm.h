#pragma once
// "租赁结算信息" (周转材料 -> 租赁结算信息): the lease settlement of a period for every project and lessor
// (LeaseSettlement.h), one row each with the charged rent, the fees, repairs and compensations, and
// "生成租赁费用凭证", which asks finance for the fee voucher of the focused row, its amount recomputed from the
// documents at that moment. Read-only: nothing here writes a lease table.
#include "lease/LeaseSettlement.h"
#include "shell/WorkspaceModule.h"

class QDateEdit;
class QPushButton;

namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::lease {

class TLeaseSettlementForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TLeaseSettlementForm(QWidget *parent = nullptr);

    void ReloadModule() override;
    platform::TdxTreeList *SettlementGrid() const { return tlSettlement; }
    TSettlementPeriod Period() const;

    // "查询": the rows of the period.
    void LoadSettlement();
    // "生成租赁费用凭证": the voucher request of the focused row handed to finance; false when there is no row
    // or no lessor.
    bool RequestVoucher();

    enum TColumn : int {
        scSeq = 0,
        scProName,
        scLessor,
        scCharged,
        scOtherFee,
        scRepair,
        scCompensation,
        scTotal,
        scPaid,
        scUnpaid,
        scProNo,
        scLessorId
    };

    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnProofRec = nullptr;
    platform::TdxTreeList *tlSettlement = nullptr;
};

} // namespace senvara::lease
