#pragma once
// Grid prints: what a window shows, printed as a one-row master built from a header text and a detail table
// built from the top-level rows of one of its grids. The header text is a list of caption=value items
// separated by "\"; each caption becomes a field of the master.
//
// Batch prints put several documents into one preview: the calling form passes, with the print request, a
// batch handler that loads each document it wants printed and hands its header text and line grid to the
// report's AddData. The first header item's name is the batch key: every master row and each of its detail
// rows carry the document's value of it, so a template links them by that field.
#include "reports/RptData.h"

#include <QVariant>
#include <functional>

namespace senvara::reports {

struct THeaderItem {
    QString Name;
    QString Value;
};

// The items of a header text: split at every "\" and, within an item, at its first "="; an item without "="
// or with a blank name is dropped. Values are kept whole (blanks included).
std::vector<THeaderItem> SplitHeaderText(const QString &text);
// The value of the first item of that name (without regard to case); found false when there is none.
QString HeaderValue(const std::vector<THeaderItem> &items, const QString &name, bool *found = nullptr);

// A report table built from a header text: "ID" and one text field per item (the first item of a name wins), one
// row of the items' values.
void FillReportTableFromHeader(TRptData &report, platform::TDataSet &target, const QString &header);
// A report table built from a query result: "ID" (its own numbering; a result column "ID" is left out) and one text
// field per column (ASCII names in upper case, a repeated name with "_2" ...), one row per result row.
void FillReportTableFromRows(TRptData &report, platform::TDataSet &target, platform::TDataSet &rows);

// The nine amount boxes of a carbon form ("1" millions of yuan ... "7" yuan, "8" jiao, "9" fen) for an amount:
// the digits, "￥" just left of the highest digit, blanks further left. All blank for amounts of 0 or less and
// for amounts of ten million yuan or more, which the boxes cannot hold.
QStringList AmountBoxes(double amount);

using TAddData = std::function<void(const QString &header, platform::TdxTreeList *grid)>;
using TBatchHandler = std::function<void(const TAddData &addData)>;

class TRptTreeListReceipt : public TRptData {
public:
    explicit TRptTreeListReceipt(const TDataSetArray &targets);
    ~TRptTreeListReceipt() override;

    bool PrepareData() override { return false; }

    // A single print (the master from the header, the detail from the grid) or, with a batch handler, a batch.
    // Both targets are rebuilt: what a part does not fill is left empty, never from an earlier report.
    bool PrepareFromGrid(const QString &header, platform::TdxTreeList *grid);
    // The master from a SELECT statement or (without "SELECT") from a header text, the detail from a SELECT
    // statement; params are bound to the statements' "?" in order, master first. The statements only read
    // (DB/Engine/ReadOnlyQuery.h): a text that would write raises EDatabaseError and changes nothing.
    bool PrepareFromSql(const QString &masterText, const QString &detailSql, const QVariantList &masterParams = {},
                        const QVariantList &detailParams = {});
    bool PrepareBatch(const QString &header, platform::TdxTreeList *grid);
    // Adds one document to a batch.
    void AddData(const QString &header, platform::TdxTreeList *grid);

    platform::TDataSet *MasterTable = nullptr;
    platform::TDataSet *DetailTable = nullptr;
    TBatchHandler BatchHandler;
    // The detail fields of the grid's hidden columns (the last single print's).
    QStringList HiddenDetailFields;
    // The detail fields made of the grid's columns: what they withhold is the grid's withheld columns alone (a
    // withheld column's field is left without values), a field of a column the grid shows is printed as shown.
    QStringList GridDetailFields;

protected:
    void ClearTargets();
    void FillMasterFromHeader(const QString &header);
    void FillFromQuery(platform::TDataSet &target, const QString &sql, const QVariantList &params);

private:
    void FillDetailFromGrid(platform::TdxTreeList *grid);

    QString m_batchKey;
    std::vector<std::pair<int, QString>> m_batchColumns; // grid column -> detail field
};

} // namespace senvara::reports
