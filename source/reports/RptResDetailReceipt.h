#pragma once
// The material ledger ("材料明细账") of a project: for every material with batch stock in the project (other
// than opening registrations), a master row with the material (and the project's name and the user who prints)
// and one detail row per movement by day, receipts before issues within a day, with its document's number and
// name, its maker and the running balance of quantity and amount after it.
// The movements are those of every movement kind the stock ledger knows that changes project stock, read by the
// kind's own reader (ledger/MovementKinds.h): a kind that registers later is in the ledger at once, and
// the last balance of a material is its project stock. Stock-in, owner-supplied stock-in and its returns,
// issues and transfers have columns of their own; every other kind counts under 其他收入 or 其他发出. The two
// tables are related by "RESID".
#include "reports/RptData.h"

#include <QStringList>

namespace senvara::reports {

// The fields of the ledger's two tables, as the template sees them.
const QStringList &ResDetailMasterFields();
const QStringList &ResDetailDetailFields();

class TRptResDetailReceipt : public TRptData {
public:
    explicit TRptResDetailReceipt(const TDataSetArray &targets);
    ~TRptResDetailReceipt() override;

    bool PrepareData() override;
    bool FillData();

    platform::TDataSet *MasterTable = nullptr;
    platform::TDataSet *DetailTable = nullptr;
    std::unique_ptr<platform::TDataSet> MasterQuery;
    std::unique_ptr<platform::TDataSet> DetailQuery;

private:
    void DefineMasterFields();
    void DefineDetailFields();
};

} // namespace senvara::reports
