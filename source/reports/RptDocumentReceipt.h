#pragma once
// The document prints: one stored document (header and lines) found by its number, as a one-row master table
// and a detail table of numbered lines with the material of each line. The eight document kinds differ only
// in data (tables, template key, dataset and field names), so one class serves them all:
//   0 purchase plan (older layout), 1 stock-in, 2 issue, 3 return to supplier, 4 return to store,
//   5 budget plan, 6 purchase plan, 7 direct in-out.
#include "reports/RptData.h"

#include <QVariant>

namespace senvara::reports {

struct TDocumentPrintKind;
struct TPrintSource;

// The template key, dataset names and fields of the document print of a kind (0..7).
TPrintSource DocumentPrintSource(int kind);

// A print condition "COLUMN='value'" (a quote inside doubled) or "COLUMN=number" as a bound filter
// ("COLUMN=?" with the value). False for anything else.
bool ParsePrintCondition(const QString &text, toolkit::TSqlFilter &filter);
// The filter of a report: its Filter, or its Condition read by ParsePrintCondition; false when neither gives one.
bool ReportFilter(const TRptData &report, toolkit::TSqlFilter &filter);

class TRptDocumentReceipt : public TRptData {
public:
    // False for kinds outside 0..7.
    static bool IsKind(int kind);
    TRptDocumentReceipt(int kind, const TDataSetArray &targets);
    ~TRptDocumentReceipt() override;

    bool PrepareData() override;
    bool FillData();
    // Names of the datasets as the template sees them.
    QString MasterName() const;
    QString DetailName() const;

    platform::TDataSet *MasterTable = nullptr;
    platform::TDataSet *DetailTable = nullptr;
    std::unique_ptr<platform::TDataSet> MasterQuery;
    std::unique_ptr<platform::TDataSet> DetailQuery;

private:
    QVariant MasterSpecial(const QString &source, const QString &number);
    void DefineMasterFields();
    void DefineDetailFields();
    const TDocumentPrintKind *m_kind;
};

} // namespace senvara::reports
