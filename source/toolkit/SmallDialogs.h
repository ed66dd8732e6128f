#pragma once
// Small modal dialogs opened with one call: the number and name of a tree node, how a value typed into a
// document line is copied to the other lines, and a pick of one value from the first column of a query.
#include <QDialog>
#include <QString>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace senvara::platform {
class TDataSet;
}
namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::toolkit {

// "节点信息": number and name of a category node.
class TInputNodeForm : public QDialog {
    Q_OBJECT
public:
    explicit TInputNodeForm(QWidget *parent = nullptr);

    QLineEdit *edtResIndexNo = nullptr;
    QLineEdit *edtResIndexName = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // "确定": both texts must be filled in.
    void btnOKClick();

protected:
    // Enter in the name edit confirms at once (no checks), the quick way through a run of entries.
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// True and the two texts (untrimmed) when confirmed; the edits start with the given texts.
bool InputNodeInfo(QString &nodeNo, QString &nodeName, QWidget *parent = nullptr);

// "是否填写到全部明细": copy a value into all lines or by a number of rows.
class TEditIngForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditIngForm(QWidget *parent = nullptr);

    QLineEdit *edtCount = nullptr;
    QPushButton *Button1 = nullptr; // "填写到全部明细"
    QPushButton *Button2 = nullptr; // "按行填写"
    QPushButton *Button3 = nullptr; // "取消"
    int Mode = 0;                   // 0 until a button is pressed

    void Button1Click() { Choose(1); }
    void Button2Click() { Choose(2); }
    void Button3Click() { Choose(3); }
    // The row-count text as an integer, 0 when it is not one.
    int RowCount() const;

private:
    void Choose(int mode);
};

// Mode 1 "填写到全部明细", 2 "按行填写", 3 "取消", 0 when the window was closed otherwise; rowCount is the
// row-count edit read as an integer (0 when it is not one) whatever the mode.
void AskFillMode(int &mode, int &rowCount, QWidget *parent = nullptr);

// "请选择": one value out of the first column of a result set, filtered by typed text. A filter with Chinese
// characters keeps the rows that contain it; a filter of ASCII characters keeps the rows whose initial letters
// begin with it (GJ keeps 钢筋).
class TChoiceForm : public QDialog {
    Q_OBJECT
public:
    // Takes over the result set (may be null: an empty list).
    explicit TChoiceForm(std::unique_ptr<platform::TDataSet> data, QWidget *parent = nullptr);
    ~TChoiceForm() override;

    QLineEdit *edtConditon = nullptr;
    QListWidget *tlValueList = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnOKClick();
    void tlValueListDblClick() { btnOKClick(); }
    void edtConditonChange();
    // The focused row's text, empty when none.
    QString FocusedText() const;

    // The filter rule on its own: whether a first-column value passes the typed filter text.
    static bool PassesFilter(const QString &value, const QString &filterText);

private:
    void FillList();

    std::unique_ptr<platform::TDataSet> m_data;
    QString m_filter; // trimmed and upper-cased
};

// Opens sql (when not blank) on dbOp and lets the user pick one value of its first column. True and the chosen
// text when confirmed; false and an empty value without a database operation or when cancelled.
bool ChooseFromList(db::TIntfDbOp *dbOp, const QString &sql, QString &value, QWidget *parent = nullptr);
// The same over a result set already at hand (null: an empty list).
bool ChooseFromDataSet(std::unique_ptr<platform::TDataSet> data, QString &value, QWidget *parent = nullptr);

} // namespace senvara::toolkit
