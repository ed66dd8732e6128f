#pragma once
// "导入": the modal window in which the clerk copies lines of stored documents into the sale being edited
// (SaleImport.h says from where). Two pages without visible tabs, each a document list over the lines of the
// focused document: " 材料入库 " (modes 1 and 3) and " 材料销售单 " (mode 2). A double-click on a document copies
// all its lines, one on a line copies the selected lines (the focused one when none is selected); the window stays
// open so that several documents can be copied in turn.
//
// The sale form reaches it through two commands of its line toolbar, "导入项目上入库单" (mode 1, the sale's buyer)
// and "导入入库单" (mode 3, the sale's real supplier): AddSaleImportCommands in the form's Commands() and
// RunSaleImportCommand in its RunCommand().
#include "document/DocModuleForm.h"
#include "sales/SaleImport.h"

#include <QDialog>
#include <functional>

class QTabWidget;

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
}
namespace senvara::document {
class TDocModuleMan;
}

namespace senvara::sales {

using TSaleLinesReceiver = std::function<void(const materials::TResRecArray &lines)>;

// The lines grids' columns.
enum TSaleImportLineColumn {
    slcResID,
    slcSeq,
    slcResNo,
    slcName,
    slcSpec,
    slcUnit,
    slcQty,
    slcPrice,
    slcAmount,
    slcRemark
};
// The document lists: 序号 and 单据编号 first.
enum TSaleImportListColumn { sdcSeq, sdcNo };

class TImportSaleDataForm : public QDialog {
    Q_OBJECT
public:
    TImportSaleDataForm(db::TIntfDbOp &db, TSaleImportMode mode, const QString &proNo, const QString &partyId,
                        TSaleLinesReceiver onLines, QWidget *parent = nullptr);
    ~TImportSaleDataForm() override;

    QTabWidget *pgcMain = nullptr;
    platform::TdxTreeList *tlInLibList = nullptr;
    platform::TdxTreeList *tlInLibMat = nullptr;
    platform::TdxTreeList *tlSaleList = nullptr;
    platform::TdxTreeList *tlSaleDetail = nullptr;

    // The page of the mode's source.
    platform::TdxTreeList *List() const;
    platform::TdxTreeList *LinesGrid() const;
    const TSaleImportMan &Manager() const { return m_man; }

    // The documents listed again, the first one focused with its lines.
    void Refresh();
    // The lines of the focused document.
    void ShowLines();
    // 单价 and 金额 of the lines shown or withheld: withheld where the sale form hides its price (visible false), and
    // the stock-in lines' where the rights withhold a stock-in's price or amount.
    void SetPriceVisible(bool visible, const QString &rights = {});
    // A double-click on the list: every line of the focused document handed to the sale; false when refused.
    bool CopyDocument();
    // A double-click on the lines: the selected lines (else the focused one) handed to the sale.
    bool CopyLines();

private:
    void BuildPage(const QString &name, const QString &caption, const char *listName, const char *linesName, bool sales,
                   platform::TdxTreeList *&list, platform::TdxTreeList *&lines);
    bool Hand(const QStringList &lineIds);

    TSaleImportMan m_man;
    TSaleLinesReceiver m_onLines;
    bool m_loading = false;
};

// Opens the window modally for the source, unless OpenRefusal refuses (its message shown, false).
bool ImportSaleLines(TSaleImportMode mode, db::TIntfDbOp *db, const QString &proNo, TSaleLinesReceiver onLines,
                     const QString &partyId, bool priceVisible = true, const QString &rights = {},
                     QWidget *parent = nullptr);

// The sale form's two import commands, put before 导入Excel: "saleimport1" 导入项目上入库单 and "saleimport3"
// 导入入库单, both while the sale is edited.
void AddSaleImportCommands(QList<document::TDocCommand> &commands);
// Runs one of them for the sale of that manager (its open project, its lines); false for any other id. The copies
// go to the manager's pick only while it is editing.
bool RunSaleImportCommand(document::TDocModuleMan *sale, const QString &id, const QString &buyerId,
                          const QString &realSupplierId, QWidget *parent = nullptr);

} // namespace senvara::sales
