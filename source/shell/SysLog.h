#pragma once
// The operation log: table TBSYSLOG, its writer and the log viewer "系统日志".
#include "toolkit/SysLogTable.h"

#include <QDate>
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QDateEdit;
class QPushButton;
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::organisation {
class TRightsControlList;
}

namespace senvara::shell {

// One row of a listing.
struct TSysLogRow {
    QString OpUser;
    QString DocNo;
    QString OpType;
    QString OpContent;
    QDateTime OpDate;
    QString IP;
};

class TLogMan {
public:
    TLogMan() = default;
    void SetDbOp(db::TIntfDbOp *dbOp) { m_dbOp = dbOp; }
    db::TIntfDbOp *DbOp() const { return m_dbOp; }

    // One row with the server's time and this machine's name and address. Nothing is written when the user or
    // the content is blank. True when the row was stored; a failure goes to the SQL error log only.
    bool WriteSysLog(const QString &docNo, const QString &opType, const QString &opContent, const QString &opUser);
    // The rows of the days from..to (both whole days), newest first; ok false when the table could not be read.
    std::vector<TSysLogRow> ListSysLogs(const QDate &from, const QDate &to, bool *ok = nullptr);
    // Deletes every row, then writes one row saying who cleared the log. True when the rows were deleted.
    bool ClearSysLogs(const QString &opUser);
    // "computer name:IPv4 address", built once per run.
    QString LogHostText();
    // Creates the table and its columns when missing (once per run).
    bool EnsureTable();

private:
    db::TIntfDbOp *m_dbOp = nullptr;
    QString m_hostText;
    bool m_tableChecked = false;
};

// The log viewer: period, list on the program's grid (fitted columns, header sort, popup, saved layout),
// "清空日志" (with its own right, after a question), "导出Excel" and "退出". Opens on the main window; Escape
// closes it.
class TLogForm : public QWidget {
    Q_OBJECT
public:
    // Columns of the list.
    enum { lcUser = 0, lcDocNo, lcOpType, lcContent, lcDate, lcIP };

    explicit TLogForm(QWidget *parent = nullptr);
    ~TLogForm() override;
    void SetLogMan(TLogMan *man) { m_man = man; }
    // The operator written into the log when the log is cleared, and the rights of the user.
    void SetUser(const QString &operatorName, const QString &rightsText);
    senvara::organisation::TRightsControlList &Rights() { return *m_rights; }

    void btnSearchClick();
    void bbnClearLogClick();
    void btnOutputExcelClick();
    int RowCount() const;
    QString CellText(int row, int column) const;

    QDateEdit *dtpBegin = nullptr;
    QDateEdit *dtpEnd = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *bbnClearLog = nullptr;
    QPushButton *btnOutputExcel = nullptr;
    QPushButton *bbnExit = nullptr;
    platform::TdxTreeListView *tlLogNoteView = nullptr;
    platform::TdxTreeList *tlLogNote = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TLogMan *m_man = nullptr;
    QString m_operator;
    bool m_placed = false;
    std::unique_ptr<senvara::organisation::TRightsControlList> m_rights;
};

} // namespace senvara::shell
