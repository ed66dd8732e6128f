#pragma once
// "供应商往来对账" (tab "供应商往来对账查询"): the supplier ledger. The header picks a supplier and a project, a
// period (按时间) and whether to cut the rows per project (区分工程汇总); 查询 runs the summary of the active tab
// (对账一, 对账二(汇总当前), 进项发票对账; SupplierBooksMan.h) and 导出Excel writes it. Below a splitter the lower
// pages (SupplierBooksPages.h) show the documents behind the focused summary row, with the state of the last
// query.
#include "finance/BooksKit.h"
#include "finance/FinanceForms.h"
#include "finance/SupplierBooksMan.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QDateEdit;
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
class TSupplierBooksPages;

class TSupplierBooksForm : public QWidget, public TIntfFinanceListForm, public books::TBooksHeaderFields {
    Q_OBJECT
public:
    explicit TSupplierBooksForm(TFinanceMan &hub, QWidget *parent = nullptr);
    ~TSupplierBooksForm() override;

    // The ledger keeps what it shows when its tab is activated; the lower pages' commands take the user's rights.
    void ReloadModule() override;
    // The summaries guard nothing (the main window's command opens them): the ledger's rights are those of the
    // lower pages' marking commands (checked again by the reconciliation manager).
    organisation::TRightsControlList *RightsList() override;

    // The summary of the active tab (查询).
    void btnSearchClick();
    void btnSupplierClick();
    void btnProNoClick();
    void btnExportExcelClick();

    // The query state the controls give now (the scope worked out for the user); what the last query ran with.
    TSupplierBooksQuery ReadFilter() const;
    const TSupplierBooksQuery &LastQuery() const { return m_query; }
    // The rows shown by the grid of a tab (in grid order).
    const QList<TSupplierLedgerRow> &Rows(TLedgerTab tab) const;
    // The grid of a tab and the active tab.
    platform::TdxTreeList *Grid(TLedgerTab tab) const;
    TLedgerTab ActiveTab() const;
    // The supplier and project of the focused row of the active tab's grid.
    std::optional<TSupplierBooksKey> FocusedKey() const;

    QLineEdit *edtSuppierName = nullptr;
    QPushButton *btnSupplier = nullptr;
    QTabWidget *pgcClient = nullptr;
    platform::TdxTreeList *tlSumList = nullptr;
    platform::TdxTreeList *tlDZ2 = nullptr;
    platform::TdxTreeList *tlTaxSumList = nullptr;
    QSplitter *splitter = nullptr;
    TSupplierBooksPages *Pages() const { return m_pages; }

private:
    struct TTabGrid {
        platform::TdxTreeListView *view = nullptr;
        platform::TdxTreeList *grid = nullptr;
        QList<TSupplierLedgerRow> rows;
    };
    platform::TdxTreeListView *NewSummaryGrid(const char *name);
    void BuildLedgerColumns(platform::TdxTreeList *grid, bool two);
    void BuildInvoiceColumns(platform::TdxTreeList *grid);
    void Query(TLedgerTab tab);
    void Fill(TLedgerTab tab);
    void ShowFocusedRow();
    TTabGrid &TabGrid(TLedgerTab tab) { return m_tabs[int(tab)]; }
    const TTabGrid &TabGrid(TLedgerTab tab) const { return m_tabs[int(tab)]; }

    TFinanceMan &m_hub;
    books::TBooksHeader m_header;
    TSupplierBooksPages *m_pages = nullptr;
    QString m_supplierId;
    QString m_proNo;
    TSupplierBooksQuery m_query;
    TTabGrid m_tabs[3];
};

void RegisterSupplierBooksForm();
void UnregisterSupplierBooksForm();

} // namespace senvara::finance
