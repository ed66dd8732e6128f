#pragma once
// The material ledger ("材料明细账") of a project: for every material with batch stock in the project (other
// than opening registrations), a master row with the material and one detail row per movement in date order
// (receipts before issues on the same day), with the running balance of quantity and amount after each.
// Movements: bought and owner-supplied stock-in, owner-supplied returns to the supplier, issues, transfers in
// and out. The two tables are related by "RESID".
#include "reports/RptData.h"

namespace senvara::reports {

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
