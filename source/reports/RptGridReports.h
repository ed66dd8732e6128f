#pragma once
// The grid print reports by report code: one table says, for every code, which template the preview loads,
// which preparation it uses and the names under which the template sees the master and the detail table. A4
// layouts and their three-part twins ("三联", key followed by "-三联") differ only in their template.
// Also here: the purchase order layout (code 2121) and the external SQL reports of "外挂.ini".
#include "reports/RptTreeListReceipt.h"

namespace senvara::reports {

enum class TGridReportKind {
    Standard,      // template by key; master from the header text, detail from the grid
    NeedsGrid,     // as Standard, but without a grid nothing is shown
    FixedFile,     // template by its own file name
    PurchaseOrder, // detail from the purchase plan, its budget and the project's other plans
};

struct TGridReportCode {
    int code;
    const char *name;
    const char *templateName; // the key in RptTemplate.ini, or the file's name without extension (FixedFile)
    const char *masterName;
    const char *detailName;
    TGridReportKind kind;
    const char *logKeys; // master fields that may hold the printed document's number, ";" between; "" not logged
};

// The detail fields of the purchase order layout (code 2121), "ID" first.
const QStringList &PurchaseOrderDetailFields();

// The entry of a code; nullptr for a code no report has.
const TGridReportCode *FindGridReportCode(int code);
const std::vector<TGridReportCode> &GridReportCodes();

class TRptGridReport : public TRptTreeListReceipt {
public:
    TRptGridReport(const TGridReportCode &code, const TDataSetArray &targets);
    bool PrepareData() override;
    const TGridReportCode &Code() const { return m_code; }

private:
    bool PreparePurchaseOrder();
    const TGridReportCode &m_code;
};

// An external report: its master and detail statements (or a header text as master) with the values of their
// "?" bound, and the template file named in the ini file.
class TRptWGInfo : public TRptTreeListReceipt {
public:
    explicit TRptWGInfo(const TDataSetArray &targets);
    bool PrepareData() override;

    QString TemplateFile;
    QString ReportName;
    QString MasterSQL;
    QString DetailSQL;
    QVariantList MasterParams;
    QVariantList DetailParams;
};

// The first of the ";"-separated candidates that the table has as a field; for a batch (a master whose rows
// are documents without any candidate) the first field after "ID". Empty when nothing fits.
QString ResolveLogKey(const QString &candidates, platform::TDataSet *master, bool batch);

} // namespace senvara::reports
