#pragma once
// "执行SQL": the administrator's console. It runs one statement typed by the user on the main database and says
// truthfully what happened: "查询" shows the rows a statement returns (and how many), "删除" runs a statement that
// changes data and says how many rows an INSERT, UPDATE or DELETE changed (any other statement only that it ran).
// Every statement run is written to the operation log with its outcome. Running anything in "删除" needs
// kSqlConsoleRight in the rights text the console was opened with; the query-only console of the definition editor
// only reads.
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
    // permission: the rights text of the user at the console (what a query reads of the figures it withholds is
    // blank in the grid and the export); log: writes what ran and its outcome to the
    // operation log (may be empty).
    TSQLForm(db::TIntfDbOp *db, QString permission, std::function<void(const QString &entry)> log,
             QWidget *parent = nullptr);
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

    void Log(const QString &sql, const QString &outcome);

    db::TIntfDbOp *m_db;
    QString m_permission;
    std::function<void(const QString &)> m_log;
    std::unique_ptr<platform::TDataSet> m_rows;
};

// Whether the statement changes rows and so has a count of them to report: INSERT, UPDATE or DELETE first.
bool IsRowCountStatement(const QString &statement);
// Why the console runs nothing for the permission ("您的角色隐藏了部分单价或金额，不能执行SQL！" for a role that holds
// a right hiding a price or an amount, organisation::HidesAnyFigure); empty when it may run. Both consoles and
// "执行" itself ask it.
QString ConsoleRefusal(const QString &permission);
// The console, refused with a message unless the permission holds kSqlConsoleRight and ConsoleRefusal is empty.
void ShowSQLForm(db::TIntfDbOp *db, const QString &permission, std::function<void(const QString &entry)> log);
// The console over a report definition's statement, queries only, refused with ConsoleRefusal's message (so it
// never shows a figure the user's rights withhold).
void ShowSQLFormWithText(const QString &statement, db::TIntfDbOp *db, const QString &permission);

} // namespace senvara::rptsum
