#pragma once
// "材料期初登记": opening stock registrations on the document core. A registration names its project and depot,
// is numbered "CLCQDJ" + server date + serial, and all its lines share one batch (server date + serial) drawn at
// its first save; each save posts the change of every line as opening stock ("材料期初登记") in that batch, and
// a deletion takes every stored line back. No approval.
#include "document/DocModuleMan.h"

namespace senvara::count {

// Columns of the registration's line grid, in grid order.
enum TMatRegColumn {
    rcDetailID, // (hidden) ID of the stored line
    rcResID,    // ResID (hidden; "-1" for an imported material the library lacks)
    rcSeq,      // 序号
    rcResCode,  // 材料编号
    rcName,     // 材料名称
    rcSpec,     // 规格
    rcUnit,     // 单位
    rcResType,  // 材料类别
    rcBrand,    // 品牌
    rcLibNo,    // 仓库号
    rcQty,      // 数量
    rcPrice,    // 单价
    rcTotal,    // 金额
    rcRemark,   // 备注
    rcColumns
};

void SetupMatRegLineGrid(platform::TdxTreeList &grid);
// The document columns of the registration lines (shared by the opening stock entry).
const document::TDocLineColumns &MatRegLineColumns();

class TMatRegisterMan : public document::TDocModuleMan {
    Q_OBJECT
public:
    // The registration, or the opening stock entry (document::TDocModule::OpeningEntry: its rows go to the
    // default batch).
    explicit TMatRegisterMan(shell::TDocumentMan &workspace,
                             document::TDocModule module = document::TDocModule::OpeningRegistration);

    bool ProjectBound() const override { return false; }
    std::unique_ptr<db::TIoDataTable> CreateHeaderTable() const override;
    std::unique_ptr<db::TIoDataTable> CreateLineTable() const override;
    const document::TDocLineColumns &LineColumns() const override { return MatRegLineColumns(); }
    void FillListRow(platform::TdxTreeListNode *node, db::TIoObject *header) override;
    void FillLineRow(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) override;

    // The number, the project, the depot, the handler and the date.
    QList<TRequiredHeaderField> RequiredHeaderFields() const override;
    // The checks of the lines, first in a save, in their order: each refuses with its message; a line without a
    // price asks kZeroPriceQuestion.
    document::TDocResult CheckOwnLines(const document::TDocAnswers &answers) override;
    static inline const QString kZeroPriceQuestion = QStringLiteral("register-zero-price");
    // Sets the unit price of the focused stored line and of its batch everywhere (transfers followed), in one
    // transaction. Refused (StaleStateMessage, nothing changed) when another clerk saved the registration since it
    // was read; failed (nothing changed) when it cannot be written.
    document::TDocResult AdjustBatchPrice(double price);
    // A registration's sheet: 材料编号, 材料名称, 材料规格, 材料单位, 仓库编号, 品牌, 数量, 单价, in this order; a
    // row's depot and brand go to its line. The opening stock entry's sheet is the core's.
    void ImportExcelLines() override;
    // The name of a project ("" when there is none or no project table).
    QString ProjectName(const QString &proNo) const;

protected:
    void BeforeSaveLines(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    // A registration's journal rows: "修改数量" for a lowered quantity, "删除明细" for a removed line that raises it.
    QString ChangeRemark(const document::TDocChange &change) const override;
};

} // namespace senvara::count
