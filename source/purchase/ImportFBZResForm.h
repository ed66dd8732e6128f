#pragma once
// "导入非标准材料": a tender's budget read from a sheet in the tenderer's own words. Each row is matched to a
// standard material of the library through the substitution library (tbTHResource: name, specification and unit
// -> standard material and conversion coefficient), converted to the standard unit, and the rows are written as
// lines into the budget plan being edited ("导入标书预算" of the plan form), through the document core's import
// of lines, so the plan's save stores them.
//
// The matching reads the substitution library once and matches in memory (no table is made for it). A coefficient
// of 0 or none counts 1; the standard quantity is the tender quantity times the coefficient and the amount stays,
// so the unit price is converted. Rows of the same standard material become one line whose quantity and amount are
// the sums and whose price is amount ÷ quantity.
#include "basedata/materials/MaterialTypes.h"

#include <QDialog>
#include <QList>
#include <QString>

class QAction;
class QToolBar;

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::shell {
class TDocumentMan;
}
namespace senvara::document {
class TDocModuleMan;
}

namespace senvara::purchase {

// One row of the tender sheet, as read.
struct TTenderSheetRow {
    QString ResNo, Name, Spec, Unt, ResType, Brand, Qty, Price, Remark;
};

// The standard material a tender row stands for (ResID empty: none).
struct TTenderStandard {
    QString ResID, ResNo, Name, Spec, Unt;
    double Coeff = 1;
    bool Found() const { return !ResID.isEmpty(); }
};

// The standard material of each row, in the rows' order: the first substitution entry of equal name, specification
// and unit (each trimmed, without regard to case) whose standard material the library holds. Throws
// EDatabaseError when the substitution library cannot be read.
QList<TTenderStandard> MatchTenderRows(db::TIntfDbOp *db, const QList<TTenderSheetRow> &rows);

// A tender row's figures: quantity and price as numbers (0 for a text that is none), amount = their product; the
// standard quantity = coefficient (0 counts 1) × quantity; when it is not 0 the standard amount is the amount and
// the standard price amount ÷ standard quantity.
struct TTenderFigures {
    double Qty = 0, Price = 0, Amount = 0, Coeff = 1;
    bool Converted = false; // false when the standard quantity is 0: its amount and price stay empty
    double StdQty = 0, StdPrice = 0, StdAmount = 0;
};
TTenderFigures ConvertTenderFigures(const QString &qty, const QString &price, const QString &coeff);

// The dialog's columns: band 0 "非标准材料", band 1 "标准材料".
enum TTenderColumn {
    tcSeq = 0,   // 序号
    tcResID,     // ResID (hidden): chosen by hand for the tender side
    tcResNo,     // 材料编号 (button)
    tcName,      // 材料名称
    tcSpec,      // 规格
    tcUnt,       // 单位
    tcBrand,     // 品牌
    tcQty,       // 数量
    tcPrice,     // 单价
    tcAmount,    // 金额
    tcRemark,    // 备注
    tcCoeff,     // 换算系数
    tcStdResID,  // ResID (hidden): the standard material, empty when unmatched (the row red)
    tcStdResNo,  // 材料编号 (button)
    tcStdName,   // 名称
    tcStdSpec,   // 规格
    tcStdUnt,    // 单位
    tcStdBrand,  // 品牌
    tcStdQty,    // 数量
    tcStdPrice,  // 单价
    tcStdAmount, // 金额
    tcStdRemark, // 备注
    tcColumnCount
};

// The grid's bands and columns (TTenderColumn).
void BuildTenderColumns(platform::TdxTreeList *grid);
// The grid replaced by the rows, each with its standard material (same order) and converted.
void FillTenderRows(platform::TdxTreeList *grid, const QList<TTenderSheetRow> &rows,
                    const QList<TTenderStandard> &standards);
// A row's amount and standard side computed again from its quantity, price and coefficient (a row without standard
// material and without coefficient keeps its standard side empty).
void ConvertTenderRow(platform::TdxTreeListNode *node);

class TImportFBZResForm : public QDialog {
    Q_OBJECT
public:
    // Writes into the lines of plan (the budget plan's manager while a plan is edited).
    TImportFBZResForm(shell::TDocumentMan &workspace, document::TDocModuleMan &plan, QWidget *parent = nullptr);
    ~TImportFBZResForm() override;

    QToolBar *tbTools = nullptr;
    QAction *btnImport = nullptr;   // 导入Excel
    QAction *btnExport = nullptr;   // 导出Excel
    QAction *btnAddRow = nullptr;   // 增加行
    QAction *btnDelRow = nullptr;   // 删除行
    QAction *btnRelation = nullptr; // 建立对应关系
    QAction *btnFill = nullptr;     // 填写到单据明细
    platform::TdxTreeListView *View() const { return m_view; }
    platform::TdxTreeList *tlRes = nullptr;

    // "导入Excel": the import dialog over the sheet's nine columns, then ImportRows.
    void ImportExcel();
    // The grid replaced by the rows, each matched and converted; "导入完成", or "查找对应关系失败！" when the
    // substitution library cannot be read.
    void ImportRows(const QList<TTenderSheetRow> &rows);
    void AddRow();
    void DeleteRow();
    // "建立对应关系": the substitution window "材料替换关系建立", modal.
    void BuildRelation();
    // A 材料编号 cell button: the library window, modal; the material chosen there fills the focused row's side of
    // the column (standard band: the standard material, else the tender side).
    void ChooseMaterial(int column);
    void MaterialsChosen(const materials::TResRecArray &materials);
    // "填写到单据明细": true when lines were written.
    bool FillLines();

private:
    void BuildGrid();

    shell::TDocumentMan &m_workspace;
    document::TDocModuleMan &m_plan;
    platform::TdxTreeListView *m_view = nullptr;
    bool m_standardSide = false; // the side the library window fills
};

// "导入标书预算": the dialog for the budget plan whose line grid this is, shown modal and freed when it closes.
void ShowTenderBudgetImport(shell::TDocumentMan &workspace, platform::TdxTreeList *lineGrid);

} // namespace senvara::purchase
