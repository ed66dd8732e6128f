#pragma once
// "执行SQL": the administrator's console. It runs one statement typed by the user on the main database and says
// truthfully what happened: "查询" shows the rows a statement returns (and how many), "删除" runs a statement that
// changes data and says how many rows it changed. Every statement run is written to the operation log.
#include <QDialog>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QLabel;

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TDataSet;
}

namespace senvara::rptsum {

// The right that opens the console.
inline const QString kSqlConsoleRight = QStringLiteral("1698");

class TSQLForm : public QDialog {
    Q_OBJECT
public:
    // log: writes what ran to the operation log (may be empty).
    TSQLForm(db::TIntfDbOp *db, std::function<void(const QString &statement)> log, QWidget *parent = nullptr);
    ~TSQLForm() override;

    // "执行": runs the memo's statement as the mode says; the text of the outcome (also shown in the status line).
    QString Execute();
    void ExportExcel();
    // Only queries (the console opened from the definition editor).
    void QueryOnly();

    QPlainTextEdit *mmoSQL = nullptr;
    QPushButton *btnSelect = nullptr; // "执行"
    QRadioButton *rbQuery = nullptr;  // "查询"
    QRadioButton *rbDelete = nullptr; // "删除"
    QPushButton *btnExport = nullptr; // "导出Excel"
    QTableWidget *grdResult = nullptr;
    QLabel *lblResult = nullptr;

private:
    void ShowRows(platform::TDataSet &rows);

    db::TIntfDbOp *m_db;
    std::function<void(const QString &)> m_log;
    std::unique_ptr<platform::TDataSet> m_rows;
};

void ShowSQLForm(db::TIntfDbOp *db, std::function<void(const QString &statement)> log);
void ShowSQLFormWithText(const QString &statement, db::TIntfDbOp *db);

} // namespace senvara::rptsum
