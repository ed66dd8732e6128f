#pragma once
// Three small reports of the catalogue's group "入出库" over the chosen project and the enabled projects below it:
//
//   class                         entry               template              datasets
//   TRptAllocationDetailReceipt   材料调拨流水统计     材料调拨流水统计       "条件", "数据"
//   TRptStockSumReceipt           库存情况表,          the entry's            "条件", "供应商" (empty), "入库单据",
//                                 材料库存汇总明细     (材料库存汇总明细)     "材料汇总"
//   TRptOutLibDepartReceipt       班组领料金额汇总     使用单位汇总           "条件", "数据"
//
// The transfer flow lists every transfer line (out and in, every approval state, answered or not) dated in the
// period of the two pickers, whether "时间过滤" is ticked or not, by date and number; "关联项目" is the other end's
// project (the receiver of a transfer out, the sender of a transfer in), empty when it names no project.
// The stock summary lists the batch stock as it stands (no dates; batches of quantity 0 too), one row per batch,
// with the material's stock over every batch of the projects from the stock reader the settlement uses.
// The issue per department sums each department's issues less its returns to store (by "时间过滤"); documents
// without a department make one row with an empty "部门".
#include "reports/summary/RptDetailReports.h"

#include <QStringList>
#include <memory>

namespace senvara::rptsum {

class TRptAllocationDetailReceipt : public TRptProjectListReport {
public:
    explicit TRptAllocationDetailReceipt(const reports::TDataSetArray &dataSets);
    void DefineFields() override;
    void LoadRows() override;
    QList<document::TDocModule> FigureKinds() const override;
    // its price field "价格", which the bare caption 单价 does not name
    QList<document::TFigureField> FigureFields() const override;

protected:
    QString TemplateName() const override;
    QList<std::pair<QString, platform::TDataSet *>> Lists() override;
};

class TRptStockSumReceipt : public TRptProjectListReport {
public:
    explicit TRptStockSumReceipt(const reports::TDataSetArray &dataSets);
    ~TRptStockSumReceipt() override;
    void DefineFields() override;
    void LoadRows() override;

    std::unique_ptr<platform::TDataSet> CategoryTable;
    std::unique_ptr<platform::TDataSet> SummaryTable;

protected:
    QString TemplateName() const override;
    QList<std::pair<QString, platform::TDataSet *>> Lists() override;
};

class TRptOutLibDepartReceipt : public TRptProjectListReport {
public:
    explicit TRptOutLibDepartReceipt(const reports::TDataSetArray &dataSets);
    void DefineFields() override;
    void LoadRows() override;
    QList<document::TDocModule> FigureKinds() const override;

protected:
    QString TemplateName() const override;
    QList<std::pair<QString, platform::TDataSet *>> Lists() override;
};

void RegisterTransferFlowReports();
void UnregisterTransferFlowReports();

} // namespace senvara::rptsum
