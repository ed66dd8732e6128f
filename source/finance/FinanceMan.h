#pragma once
// TFinanceMan: the finance hub beside the project workspace. The shell reaches finance only through it (tabs by
// title, new payment documents, locating a document, the payment manager's published operations), and the finance
// managers and forms reach the shell's pickers, approval, log and reports only through it. It works across
// projects: nothing of it needs an open project.
//
// The list forms are registered by title (FinanceForms.h), created once after the login and kept hidden; the
// hub docks one into the tab page of its title when the main window asks and reloads it when its tab is
// activated.
#include "shell/ModuleInterfaces.h"
#include "shell/ShellHub.h"
#include "toolkit/DocRoutines.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;
namespace senvara::organisation {
class TProjectInfo;
class TSysUser;
} // namespace senvara::organisation

namespace senvara::finance {

class TPayRecMan;
class TPayRec;
class TInvoiceMan;
class TSupplierBooksRegMan;

// A payment request another module hands the hub: a payment ("付款"), a receipt ("收款") or, for any other kind
// text, an advance of one supplier in one project, naming the document it relates to.
struct TPayInfoRec {
    QString ProNo;
    QString SupplierID;
    QString OpUser;
    QString Kind; // "付款", "收款", anything else: an advance
    QString Unused;
    QString RelationNo;
    double Paid = 0;
    double Unpaid = 0;
};
class TRecDZFlagMan;

// Tab titles of the hub's list forms.
namespace finance_tab {
inline const QString PayRecList = QStringLiteral("收付款单列表");
inline const QString SupplierPayRec = QStringLiteral("往来对账查询");
inline const QString SupplierBooks = QStringLiteral("供应商往来对账查询");
inline const QString SaleBooks = QStringLiteral("销售往来对账查询");
inline const QString Invoices = QStringLiteral("发票管理");
inline const QString ProofRecList = QStringLiteral("费用凭证列表");
inline const QString ProjectBilling = QStringLiteral("工程项目收款单列表");
inline const QString SupplierBooksReg = QStringLiteral("供应商期初帐");
} // namespace finance_tab

// The right that opens the payment list after a project was opened.
inline const QString kDefaultPayListRight = QStringLiteral("17009");

class TFinanceMan : public shell::TShellHub, public shell::TIntfFinanceHub {
    Q_OBJECT
public:
    TFinanceMan(shell::TAppBuilder &builder, db::TIntfDbOp &db, QObject *parent = nullptr);
    ~TFinanceMan() override;

    db::TIntfDbOp &DbOp() const { return m_db; }
    TPayRecMan *PayRecMan() const { return m_payRecMan.get(); }
    TInvoiceMan *InvoiceMan() const { return m_invoiceMan.get(); }
    TSupplierBooksRegMan *SupplierBooksRegMan() const { return m_booksRegMan.get(); }
    // The writes of the reconciliation flag and of invoice kinds.
    TRecDZFlagMan *ReconcileMan() const { return m_reconcileMan.get(); }

    // ---- the shell's side (TShellHub) ----
    bool IsFinanceHub() const override { return true; }
    void SetUser(organisation::TSysUser *user) override;
    // The payments (with their lines and numbers), invoices, supplier books, proofs and project billing.
    void EnsureTables() override;
    organisation::TSysUser *User() const { return m_user; }
    bool HasModule(const QString &title) const override;
    bool OpenModule(const QString &title, shell::TDocForm &host) override;
    bool CanCloseModule(const QString &title) override;
    void CloseModuleByTitle(const QString &title) override;
    void ReloadModuleByTitle(const QString &title) override;
    void OpenDefaultTabs(const QString &rights) override;
    // Kind 20: the payment list is shown and, when recordId (the second text) is not blank either, the document
    // of that number is focused. Kind 49: the opening-balance list (when it is part of the build). A blank
    // number does nothing.
    void LocateDocument(int kind, const QString &recordId, const QString &docNo) override;
    void CollectRights(QList<organisation::TRightsControlList *> &lists) override;
    // The form of a title, made when first asked for (usually when its tab first opens); nullptr when it has none.
    QWidget *Form(const QString &title);

    // ---- TIntfFinanceHub ----
    QObject *GetManager(shell::TFinanceManagerKind kind) override;
    shell::TPublishedMethod GetPayRecMethod(shell::TPayRecMethod method) override;
    bool EditProofRecord(const shell::TProofRecord &record) override;
    bool SelectInvoice(QString &invoiceNo) override;

    // ---- commands of the main window ----
    // "付款单": a new payment in its editor.
    Q_INVOKABLE void NewPayment();
    // "收款单" and "预付款单": a new receipt or advance in its editor.
    Q_INVOKABLE void NewReceipt();
    Q_INVOKABLE void NewAdvancePayment();
    // "对账设置": the reconciliation settings dialog, modal.
    Q_INVOKABLE void ShowDZFlagForm();
    Q_INVOKABLE bool IsCommandAvailable(const QString &name) const;
    // Kind 1 the payment editor, 3 the advance form, any other kind the receipt editor, each with the mode and
    // record; always false (the editors report themselves).
    bool NewPayRec(int kind, int mode, TPayRec *record);
    // Stores a payment request through the payment manager (TPayRecMan::AddPaymentRequest); false when it was
    // dropped or refused.
    bool AddPaymentRequest(const TPayInfoRec &request);

    // ---- services to the finance managers and forms (nothing when the shell lacks them) ----
    QString GetNumberPrefix(int kind) const;
    bool PickSupplier(QString &id, QString &name);
    // The chosen buyer's id and company name; false when none was chosen.
    bool PickBuyer(QString &id, QString &name);
    bool PickEmployee(QString &id, QString &name);
    bool GetSupplierBankInfo(const QString &supplierId, const QString &name, QString &bankNo, QString &bankName,
                             QString &taxNo, QString &fax) const;
    // The chosen project's number and name; false when none was chosen.
    bool PickProject(QString &proNo, QString &name);
    organisation::TProjectInfo *CurrentProject() const;
    // Opens a stock document (receipt kind 2 stock-in, 3 return) in its module tab.
    void OpenDocument(int receiptKind, const QString &docNo, const QString &recordId, const QString &proNo);
    bool RunReport(int code, const QString &variables);
    void WriteLog(const QString &docNo, const QString &opType, const QString &content);
    bool SubmitForAudit(toolkit::TRecAuditRec &rec);
    void PostFlowStep(const shell::TStepInfo &step);
    // The approval history and notifications of a number go: after an un-audit (an un-audit row is written) and
    // after a deletion.
    bool ResetAuditInfo(const QString &docNo);
    bool DeleteAuditInfo(const QString &docNo);
    // The stock-in document picker bound to the payment manager's line sources.
    void ShowStockInPicker();
    void ShowLaborCostsList(const std::function<void(QObject *picked, QObject *payManager)> &pick);
    void ShowOtherFeePicker(const std::function<void(QObject *picked, QObject *payManager)> &pick);
    void NotifyFormShown(QWidget *form) { ApplyFormShownHook(form); }

private:
    QWidget *EnsureForm(const QString &title);

    db::TIntfDbOp &m_db;
    organisation::TSysUser *m_user = nullptr;
    std::unique_ptr<TPayRecMan> m_payRecMan;
    std::unique_ptr<TInvoiceMan> m_invoiceMan;
    std::unique_ptr<TSupplierBooksRegMan> m_booksRegMan;
    std::unique_ptr<TRecDZFlagMan> m_reconcileMan;
    QHash<QString, QPointer<QWidget>> m_forms;
    QStringList m_formOrder;
};

} // namespace senvara::finance
