#pragma once
// "单据列表": the modal picker of unpaid stock-in and return documents for a payment. It lists documents of every
// project by number, name, supplier (exact), project and date range; a document is listed only while more than
// 1 of its total is unpaid; a double-click hands the document to the payment.
#include <QDialog>
#include <functional>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QTabWidget;

namespace senvara::platform {
class TdxTreeList;
}
namespace senvara::db {
class TIoDataTable;
}

namespace senvara::stockin {

class TInLib;
class TMatStorageMan;

struct TInLibListCallbacks {
    std::function<void(TInLib *document)> Selected;         // a document double-clicked
    std::function<QString()> InitialSupplier;               // the payment's supplier (may be empty)
    std::function<double(const QString &docNo)> PaidAmount; // what has been paid of a document
};

class TInLibListForm : public QDialog {
    Q_OBJECT
public:
    // mode 1: both tabs, "入库单" active; 2: "退货单" alone. table: the documents to read (every project).
    TInLibListForm(int mode, db::TIoDataTable *table, TInLibListCallbacks callbacks, TMatStorageMan *manager,
                   QWidget *parent = nullptr);
    // Shows the list modally; false at once without a table or a selection callback.
    static bool ShowList(int mode, db::TIoDataTable *table, TInLibListCallbacks callbacks, TMatStorageMan *manager);

    // "查询"
    void Search();
    void ListDoubleClicked(platform::TdxTreeList *list);

    QLineEdit *edtNo = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtSupplier = nullptr;
    QLineEdit *edtProject = nullptr;
    QDateEdit *dtpBegin = nullptr;
    QDateEdit *dtpEnd = nullptr;
    QCheckBox *chkDate = nullptr;
    QTabWidget *pages = nullptr;
    platform::TdxTreeList *tlInLib = nullptr;
    platform::TdxTreeList *tlReturn = nullptr;
    QString ProjectNo; // chosen with the project button

private:
    int m_mode;
    db::TIoDataTable *m_table;
    TInLibListCallbacks m_callbacks;
    TMatStorageMan *m_manager;
};

} // namespace senvara::stockin
