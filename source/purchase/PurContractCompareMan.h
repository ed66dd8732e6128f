#pragma once
// The purchase contracts of the open project (and of the projects below it), read for two windows: in mode 1
// ("采购合同与入库对比") each contract line beside the project's stock-in of the same material from the contract's
// supplier (every supplier when the contract names none: stock-in less returns to the supplier, each at its own
// price with the discount, from the shared per-material reader, read once per contract shown); in mode 2
// ("采购合同查询") the contracts with their totals, lines and text. Nothing is written.
#include "purchase/PurchaseQuery.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::purchase {

enum class TContractQueryMode { None = 0, Compare = 1, Search = 2 };

// Contract list (mode 1 ends at clDate1).
enum TContractQueryListColumn {
    clID = 0,   // ID (hidden)
    clSeq,      // 序号
    clNo,       // 合同编号
    clName,     // 合同名称
    clSupplier, // 供应商
    clDate1,    // mode 1: 日期; mode 2: 数量
    clTotal,    // mode 2: 总金额
    clDate2,    // mode 2: 日期
};
// Mode 1 material grid.
enum TContractCompareColumn {
    ccSeq = 0,    // 序号
    ccResNo,      // 材料编号 .. 材料类别 (5 columns)
    ccBrand = 6,  // 品牌
    ccQty,        // 合同数量
    ccInQty,      // 入库数量
    ccQtyDiff,    // 数量差
    ccPrice,      // 合同单价
    ccInPrice,    // 入库单价
    ccPriceDiff,  // 单价价差
    ccAmount,     // 合同金额
    ccInAmount,   // 入库金额
    ccAmountDiff, // 金额差价
    ccColumnCount
};
// Mode 2 material grid.
enum TContractSearchColumn {
    csSeq = 0, // 序号
    csResNo,   // 材料编号 .. 材料类别 (5 columns)
    csBrand = 6,
    csQty,    // 数量
    csPrice,  // 单价
    csAmount, // 金额
    csColumnCount
};

// What the windows narrow the contracts by: each text, when not blank, must stand in its column (case ignored,
// "%" and "_" literal); the supplier matches the picked supplier's identifier or its name; dates bound
// 合同日期 by whole days (the end day included).
struct TContractFilter {
    QString ContractNo, ContractOrgNo, Content, ContractName, Supplier, SupplierId;
    QDate From, To; // invalid: no bound
};

// One contract of the list, carried by its row.
struct TContractRow {
    QString ID, ProNo, ContractNo, ContractOrgNo, ContractName, SupplierName, Content;
    QDateTime ContractDate;
    double Qty = 0, Total = 0; // its lines' sums (mode 2)
};

// The columns of the mode's grids.
void SetUpContractListGrid(platform::TdxTreeList *grid, TContractQueryMode mode);
void SetUpContractLineGrid(platform::TdxTreeList *grid, TContractQueryMode mode);

// Fills the contract list of the mode with the contracts of the project and the projects below it matching the
// filter, the last saved first (in the search mode with each contract's quantity and total from its lines, summed in
// the same statement). A blank project fills nothing. Throws db::EDatabaseError.
void FillContractListRows(db::TIntfDbOp *db, const QString &proNo, TContractQueryMode mode,
                          const TContractFilter &filter, platform::TdxTreeList *grid);

// Fills the material grid of the mode with the contract's lines (a line whose material find does not give is left
// out); in the comparison with the project's stock-in of the contract's supplier (every supplier when it names
// none), read once for the lines' materials.
void FillContractLineRows(db::TIntfDbOp *db, const QString &proNo, TContractQueryMode mode, const QString &contractNo,
                          const QString &supplierName, platform::TdxTreeList *grid, const TFindMaterial &find);

class TPurContractCompareMan : public TPurchaseQueryMan {
    Q_OBJECT
public:
    explicit TPurContractCompareMan(shell::TDocumentMan &workspace);

    TContractQueryMode Mode() const { return m_mode; }
    void SetMode(TContractQueryMode mode);
    void SetGrids(platform::TdxTreeList *list, platform::TdxTreeList *lines);

    // The contracts matching the filter, the last saved first; the material grid cleared.
    bool FillContractList(const TContractFilter &filter);
    // The contract's lines in the material grid (a line whose material left the library is left out); in mode 1
    // with the stock-in figures of the contract's supplier.
    bool FillContractLines(const TContractRow &contract);
    static std::optional<TContractRow> ContractOf(const platform::TdxTreeListNode *node);

    bool PickSupplier(QString &id, QString &name);

private:
    TContractQueryMode m_mode = TContractQueryMode::None;
    platform::TdxTreeList *m_list = nullptr;
    platform::TdxTreeList *m_lines = nullptr;
    bool m_filling = false;
};

} // namespace senvara::purchase

Q_DECLARE_METATYPE(senvara::purchase::TContractRow)
