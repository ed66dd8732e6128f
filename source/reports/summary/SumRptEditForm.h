#pragma once
// "报表编辑": one entry of the users' report catalogue: its name, whether it is a heading, a fixed report (a new
// name for the class of an existing fixed report) or a user SQL report with its statements, and the template
// copied into the report folder under the entry's name. The statements are checked to be row statements before
// the entry is accepted.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::rptsum {

class TSumRptInfo;

class TSumRptEditForm : public QDialog {
    Q_OBJECT
public:
    TSumRptEditForm(db::TIntfDbOp *db, TSumRptInfo *record, QWidget *parent = nullptr);

    // Loads the record into the dialog / stores the dialog into it.
    void LoadRecord();
    void StoreRecord();
    // "确定": the checks; true (and the dialog accepted) when the entry may be stored.
    bool Confirm();
    // Copies a template file into the report folder under the entry's name; false with a hint when it could not.
    bool CopyTemplate(const QString &file);

    QLineEdit *edtName = nullptr;
    QLineEdit *edtTemplate = nullptr;
    QPushButton *btnTemplate = nullptr;
    QRadioButton *rbTitle = nullptr; // "报表标题"
    QRadioButton *rbGDMB = nullptr;  // "固定数据模板"
    QRadioButton *rbSQL = nullptr;   // "SQL数据模板"
    QComboBox *cbbTemplateList = nullptr;
    QPlainTextEdit *mmoMaster = nullptr;
    QPlainTextEdit *mmoDetail = nullptr;
    QPushButton *btnMaster = nullptr; // "查主数据"
    QPushButton *btnDetail = nullptr; // "查从数据"
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    // the rights of the user editing: its statements tried in the console withhold what they withhold
    QString Permission;

private:
    void FillTemplateList();
    void TemplateChosen();

    db::TIntfDbOp *m_db;
    TSumRptInfo *m_record;
};

// Edits the record; true when confirmed (the record then holds the dialog's values; the caller saves it).
bool ShowSumRptEditor(db::TIntfDbOp *db, TSumRptInfo *record, const QString &permission);

} // namespace senvara::rptsum
