#pragma once
// The lower pages of the supplier ledger (see SupplierBooksTypes.h): for the focused summary row the supplier's
// documents, opening balances, material lines, payments, payment lines and purchase invoices (the statements are
// SupplierBooksLists.h). From the document list the user marks documents reconciled or not and sets their
// invoice kind (both through the reconciliation manager, which checks the right and writes in one transaction),
// filters them by paid or reconciled state, colours them, jumps to a document's lines and payments, and opens a
// document in its own module.
#include "document/FigureRights.h"
#include "finance/SupplierBooksLists.h"
#include "finance/SupplierBooksTypes.h"

#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::organisation {
class TRightsControlList;
}

namespace senvara::finance {

class TFinanceMan;

class TSupplierBooksPages : public QWidget {
    Q_OBJECT
public:
    explicit TSupplierBooksPages(TFinanceMan &hub, QWidget *parent = nullptr);
    ~TSupplierBooksPages() override;

    // After every summary query: the state it ran with.
    void SetQuery(const TSupplierBooksQuery &query);
    // The focused summary row changed or was clicked (nullopt: the grid has no focused row): the active page is
    // reloaded for it in mode 0.
    void ShowSummaryRow(const std::optional<TSupplierBooksKey> &key);
    // Empties every list (a summary grid was cleared).
    void Clear();
    // 按时间 of the header ticked or unticked: each page's own 按时间过滤 box follows it.
    void SetDateFilter(bool on);

    // The marking commands guarded by the reconciliation right, for the form's rights; ApplyRights applies the
    // logged-in user's rights to them (also done whenever the pages are shown or get a new query).
    organisation::TRightsControlList *RightsList() const { return m_rights.get(); }
    void ApplyRights();

    // The pages in their order.
    enum TPage { pgDocuments, pgOpenings, pgMaterials, pgPayments, pgPaymentLines, pgInvoices };
    // Reloads the active page in the current mode (0 except while a jump runs).
    void ReloadLowerPage();

    // ---- the commands ----
    void btnRecDetailClick();    // 查看单据明细 (documents): the focused document's material lines
    void btnRecPayDetailClick(); // 查看此单付款明细 (documents): the payment lines that pay it
    void btnPayDetailClick();    // 查看单据明细 (payments): the focused payment's lines
    void btnLocateInLibClick();  // 定位此单据 (payment lines): the paid document in the document list
    void btnInLibDetailClick();  // 查看此单明细 (payment lines): the paid document's material lines
    void btnSumResClick();       // 按材料分组汇总 (materials)
    void btnLocateRecClick();    // 定位原始单据 (documents, also a double click): the document in its module
    // 标记对账 (true) / 取消对账 (false) of the focused document.
    void MarkReconciled(bool value);
    // 查询已对账 (true) / 查询未对账 (false): the document list reloaded, then only the documents in that state.
    void KeepReconciledRows(bool value);
    // 标记发票类型: "无", "普票" or "专票" on the focused document.
    void SetInvoiceKind(const QString &kind);

    // The rows each list shows, in grid order.
    const QList<TBooksDocumentRow> &Documents() const { return m_documents; }
    const QList<TBooksMaterialRow> &Materials() const { return m_materials; }
    const QList<TBooksPaymentRow> &Payments() const { return m_payments; }
    const QList<TBooksPaymentLineRow> &PaymentLines() const { return m_lines; }
    const QList<TBooksOpeningRow> &Openings() const { return m_openings; }
    const QList<TBooksInvoiceRow> &Invoices() const { return m_invoices; }

    QTabWidget *pgcBottom = nullptr;
    platform::TdxTreeList *tlRecList = nullptr;
    platform::TdxTreeList *tlBooks = nullptr;
    platform::TdxTreeList *tlRecDetail = nullptr;
    platform::TdxTreeList *tlPayList = nullptr;
    platform::TdxTreeList *tlPayDetail = nullptr;
    platform::TdxTreeList *tlInvoiceList = nullptr;
    QCheckBox *ckbRecDate = nullptr;
    QCheckBox *ckbResDate = nullptr;
    QCheckBox *ckbPayDate = nullptr;
    QCheckBox *ckbPayDetailDate = nullptr;
    QCheckBox *ckbFlag = nullptr;   // 开启标识: paid state colours
    QCheckBox *ckbDZFlag = nullptr; // 对账标识: reconciled colours (before the paid ones)
    QComboBox *cbbPayKind = nullptr;
    QAction *actDZFlag = nullptr;
    QAction *actCancelDZFlag = nullptr;
    QAction *actSearchYDZ = nullptr;
    QAction *actSearchWDZ = nullptr;
    QList<QAction *> actInvoiceKinds; // 无, 普票, 专票
    platform::TdxTreeListView *View(TPage page) const;
    platform::TdxTreeList *Grid(TPage page) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildDocumentsPage();
    void BuildOpeningsPage();
    void BuildMaterialsPage();
    void BuildPaymentsPage();
    void BuildPaymentLinesPage();
    void BuildInvoicesPage();
    // A page of the tab control with its command row (filled by the caller) over its grid.
    QWidget *AddPage(TPage page, const QString &caption, const char *gridName, QHBoxLayout *&commands);
    TBooksListRequest Request(int mode, bool dateBox) const;
    void LoadDocuments(int mode);
    void LoadMaterialLines(int mode);
    void LoadPayments();
    void LoadPaymentLines(int mode);
    void LoadOpeningBalances();
    void LoadInvoices();
    void ShowDocuments();
    void RepaintDocument(int index);
    // The trimmed "单据编号" of the focused row of the grid (empty without one).
    QString FocusedNumber(TPage page, int column) const;
    // Runs a jump: the number, the mode, the target page made active (which loads it), then mode 0 again.
    void Jump(const QString &number, int mode, TPage target);
    const TBooksDocumentRow *FocusedDocument(int *index = nullptr) const;
    void OpenPayment(const QString &recordId, const QString &payRecNo);

    TFinanceMan &m_hub;
    std::unique_ptr<organisation::TRightsControlList> m_rights;
    document::TWithheldFigures m_figures;
    platform::TdxTreeListView *m_views[6] = {};
    TSupplierBooksQuery m_query;
    std::optional<TSupplierBooksKey> m_key;
    int m_mode = 0;
    QString m_jumpNo;
    TBooksListRequest m_documentsShown; // what the document list holds now
    QList<TBooksDocumentRow> m_documents;
    QList<TBooksMaterialRow> m_materials;
    QList<TBooksPaymentRow> m_payments;
    QList<TBooksPaymentLineRow> m_lines;
    QList<TBooksOpeningRow> m_openings;
    QList<TBooksInvoiceRow> m_invoices;
};

} // namespace senvara::finance
