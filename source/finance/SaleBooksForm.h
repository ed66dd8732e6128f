#pragma once
// "销售往来对账" (tab "销售往来对账查询"): the sales ledger. The header (shared with the supplier ledger) picks a buyer
// and a project, a period (按时间) and whether to cut the rows per project (区分工程汇总); 查询 fills the buyer
// summary (SaleBooksMan.h) and 导出Excel writes it. Below, for the focused buyer row, " 销售单列表 " lists its sale
// and sales-return documents (定位原始单据 opens one in its own module) and " 材料明细 " their material lines, those
// of one document (查看单据明细) or one row a material (按材料分组汇总).
#include "document/FigureRights.h"
#include "finance/BooksKit.h"
#include "finance/FinanceForms.h"
#include "finance/SaleBooksMan.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::organisation {
class TRightsControlList;
}

namespace senvara::finance {

class TFinanceMan;

class TSaleBooksForm : public QWidget, public TIntfFinanceListForm, public books::TBooksHeaderFields {
    Q_OBJECT
public:
    explicit TSaleBooksForm(TFinanceMan &hub, QWidget *parent = nullptr);
    ~TSaleBooksForm() override;

    void ReloadModule() override {}
    // The ledger only reads; the main window's command opens it.
    organisation::TRightsControlList *RightsList() override;

    // 查询: the buyer summary.
    void btnSearchClick();
    void btnBuyerClick();
    void btnProNoClick();
    void btnExportExcelClick();
    // The lower pages.
    enum TPage { pgDocuments, pgMaterials };
    void ReloadLowerPage();
    void btnRecDetailClick(); // 查看单据明细: the focused document's material lines
    void btnSumResClick();    // 按材料分组汇总
    void btnLocateRecClick(); // 定位原始单据: the focused document in the sale or sales-return module

    TSupplierBooksQuery ReadFilter() const;
    const TSupplierBooksQuery &LastQuery() const { return m_query; }
    const QList<TSaleLedgerRow> &Rows() const { return m_rows; }
    const QList<TSaleDocumentRow> &Documents() const { return m_documents; }
    const QList<TBooksMaterialRow> &Materials() const { return m_materials; }
    // The buyer and project of the focused summary row.
    std::optional<TSupplierBooksKey> FocusedKey() const;

    QLineEdit *edtBuyerName = nullptr;
    QPushButton *btnBuyer = nullptr;
    platform::TdxTreeList *tlSaleSum = nullptr;
    QTabWidget *pgcBottom = nullptr;
    platform::TdxTreeList *tlSaleRecList = nullptr;
    platform::TdxTreeList *tlDetail = nullptr;
    QCheckBox *ckbRecDate = nullptr;
    QCheckBox *ckbResDate = nullptr;
    QSplitter *splitter = nullptr;

protected:
    // the material lines' price and amount withheld by the sale's and the sales return's rights
    void showEvent(QShowEvent *event) override;

private:
    void FillSummary();
    void ShowFocusedRow();
    TBooksListRequest Request(int mode, bool dateBox) const;
    void LoadDocuments();
    void LoadMaterialLines(int mode);

    TFinanceMan &m_hub;
    books::TBooksHeader m_header;
    std::unique_ptr<organisation::TRightsControlList> m_rights;
    document::TWithheldFigures m_figures;
    QString m_buyerId;
    QString m_proNo;
    TSupplierBooksQuery m_query;
    std::optional<TSupplierBooksKey> m_key;
    int m_mode = 0;
    QString m_jumpNo;
    QList<TSaleLedgerRow> m_rows;
    QList<TSaleDocumentRow> m_documents;
    QList<TBooksMaterialRow> m_materials;
};

void RegisterSaleBooksForm();
void UnregisterSaleBooksForm();

} // namespace senvara::finance
