#pragma once
// "租赁结算信息" (周转材料 -> 租赁结算信息). The filter bar (project, lessor, period, "查询") over two upper pages:
//   - "租赁汇总": per project and lessor over every date the expected cost, fees, repairs, compensations, the rent the
//     returns charged and the deposits (LeaseSettlementPages.h), narrowed by the bar's project and lessor; a row
//     shows its documents ("租赁单据") and their materials ("材料明细汇总") below;
//   - "租赁结算": the settlement of the bar's period (LeaseSettlement.h), one row per project and lessor with the
//     charged rent, fees, repairs and compensations; a row shows its lines ("租赁明细") below, which add up to it;
//     "生成租赁费用凭证" (tool bar and the grid's pop-up menu) asks finance for the fee voucher of the focused row,
//     its amount recomputed from the documents at that moment.
// "查询" fills the page in front. Read-only: nothing here writes a lease table.
#include "lease/LeaseSettlement.h"
#include "shell/WorkspaceModule.h"

class QAction;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::lease {

class TLeaseSettlementForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TLeaseSettlementForm(QWidget *parent = nullptr);
    ~TLeaseSettlementForm() override;

    void ReloadModule() override;
    platform::TdxTreeList *SettlementGrid() const { return tlSettlement; }
    TSettlementPeriod Period() const;

    // "查询": the page in front filled.
    void Search();
    // "租赁汇总" by the bar's project and lessor; the first row's documents and materials below.
    void LoadSummary();
    // "租赁结算": the rows of the period; the first row's lines below.
    void LoadSettlement();
    // The focused summary row's documents and materials.
    void LoadDocuments();
    // The focused settlement row's lines.
    void LoadLeaseDetails();
    // "生成租赁费用凭证": the voucher request of the focused row handed to finance; false when there is no row
    // or no lessor.
    bool RequestVoucher();
    void PickProject();
    void PickLessor();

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

    QLineEdit *edtProName = nullptr;
    QPushButton *btnProName = nullptr;
    QLineEdit *edtUnt = nullptr;
    QPushButton *btnUnt = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QPushButton *btnSearch = nullptr;
    QAction *actProofRec = nullptr;
    QTabWidget *pgcClient = nullptr;
    QTabWidget *pgcDetail = nullptr;
    platform::TdxTreeList *tlSumList = nullptr;
    platform::TdxTreeList *tlSettlement = nullptr;
    platform::TdxTreeList *tlRecList = nullptr;
    platform::TdxTreeList *tlResDetail = nullptr;
    platform::TdxTreeList *tlLeaseDetail = nullptr;

private:
    // The period of the last settlement shown: its lines and its voucher follow it, not the pickers changed since.
    TSettlementPeriod m_settled;
};

} // namespace senvara::lease
