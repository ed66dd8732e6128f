#pragma once
// TInvoiceMan: the purchase invoices of tbPayInvoice (InvoiceTables.h) and what the payment documents that carry an
// invoice's number paid with it. No widgets: the management form, the invoice dialog and the pick dialog
// (InvoiceForms.h) ask the questions and call it; the rules that protect the data (the invoice code, the rights
// "391" new, "392" alter, "393" delete, one transaction per change) are checked here.
#include "finance/InvoiceTables.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::finance {

class TFinanceMan;

namespace invoice_right {
inline const QString Group = QStringLiteral("390");
inline const QString Add = QStringLiteral("391");
inline const QString Alter = QStringLiteral("392");
inline const QString Remove = QStringLiteral("393");
} // namespace invoice_right

namespace invoice_text {
inline const QString NoCode = QStringLiteral("请输入发票代码！");
inline const QString NoAmount = QStringLiteral("请输入发票金额！");
inline const QString NoRight = QStringLiteral("没有此功能的权限！");
inline const QString AskDelete = QStringLiteral("确定要删除选中的发票信息吗？");
inline const QString SaveFailed = QStringLiteral("保存失败！");
inline const QString DeleteFailed = QStringLiteral("删除失败！");
} // namespace invoice_text

// The management form's filter; blank fields do not filter. Each field must equal the stored text.
struct TInvoiceFilter {
    QString Code, Num, SupplierName, Payer;
};

// A payment line of a document that carries the invoice's number.
struct TInvoicePayLine {
    QString ID, RelationNo, RelationRecKind, LaborCostsID, Remark;
    double PayTotal = 0, Paid = 0, Unpaid = 0, ThisAmount = 0;
};

// A stock-in document such a line paid.
struct TInvoiceStockIn {
    QString InLibNo, InLibName, SupplierName, Handled;
    QDateTime InLibDate;
    double PaidMoney = 0, Unpaid = 0;
};

// A material line of such a stock-in document.
struct TInvoiceMaterial {
    QString ResNo, Name, Spec, Unt, ResType, Brand, LibNo;
    double Quantity = 0, Price = 0, Total = 0;
};

class TInvoiceMan : public QObject {
    Q_OBJECT
public:
    TInvoiceMan(TFinanceMan *hub, db::TIntfDbOp &db, QObject *parent = nullptr);
    ~TInvoiceMan() override;

    TFinanceMan *Hub() const { return m_hub; }
    db::TIntfDbOp &DbOp() const { return m_db; }
    // Without a hub (tests of the rules): the user's name and rights text.
    void SetUser(const QString &name, const QString &rights);
    QString UserName() const;
    QString Rights() const;
    bool HoldsRight(const QString &code) const;
    // The last refusal or failure (also shown to the user).
    QString LastError() const { return m_lastError; }

    // The table read again (every invoice; the records handed out before stay valid until the manager goes).
    void Reopen();
    // The invoices of the filter, latest invoice date first.
    QList<TPayInvoice *> List(const TInvoiceFilter &filter = {});
    // The pick dialog's list: every invoice for a blank text, otherwise those whose supplier's initial letters or
    // whose number contain the text, all upper-cased. The text is remembered.
    QList<TPayInvoice *> Search(const QString &typed);
    QString SearchText() const { return m_searchText; }
    TPayInvoice *FindInvoice(const QString &id);

    // A new invoice (dated today) for the dialog to fill; not stored.
    std::unique_ptr<TPayInvoice> NewInvoice() const;
    // Stores the values of an invoice in one transaction: into stored (an invoice of this manager), or as a new
    // invoice when stored is nullptr. The code must not be blank and the user must hold "391" (new) or "392"
    // (alter); texts are trimmed, an invalid date is stored as none. The stored record, nullptr with the reason told.
    TPayInvoice *SaveInvoice(const TPayInvoice &values, TPayInvoice *stored);
    // Deletes an invoice in one transaction (right "393"); the payment documents keep the number they carry. The
    // record is gone afterwards.
    bool DeleteInvoice(TPayInvoice *invoice);

    // The lines of every payment document that carries the invoice number.
    QList<TInvoicePayLine> PaymentLines(const QString &invoiceNo);
    // The stock-in documents those lines paid (a document paid by two lines is listed twice).
    QList<TInvoiceStockIn> StockIns(const QString &invoiceNo);
    // The material lines of a stock-in document.
    QList<TInvoiceMaterial> Materials(const QString &inLibNo);
    // The name of an enabled project; the list is read again once for a number it lacks; blank when still unknown.
    QString ProjectName(const QString &proNo);

signals:
    // An invoice was stored or deleted (its ID).
    void InvoiceChanged(const QString &id);

private:
    TPayInvoiceTable &Table();
    bool Refuse(const QString &text);
    void LoadProjects();

    TFinanceMan *m_hub = nullptr;
    db::TIntfDbOp &m_db;
    QString m_userName, m_rights, m_lastError, m_searchText;
    std::unique_ptr<TPayInvoiceTable> m_table;
    QHash<QString, QString> m_projects; // enabled projects: number -> name
    bool m_projectsRead = false;
};

} // namespace senvara::finance
