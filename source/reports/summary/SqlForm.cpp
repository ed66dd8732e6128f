/*
 * Runs one SQL statement typed in a dialog and reports what came of it in a label, a message box
 * and an optional log. Execute clears the last result, asks ConsoleRefusal, and then either
 * executes the statement as a change or opens it as a read-only query. The rows of a query stay in
 * m_rows, which feeds both the grid and the Excel export. ShowSQLForm opens the full console and
 * ShowSQLFormWithText one limited to queries; both check the permission text first, and Execute
 * checks it again on each run.
 */
#include "reports/summary/SqlForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "reports/RptData.h"
#include "reports/summary/RptSumBase.h"
#include "toolkit/ExportToExcel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace senvara::rptsum {

using platform::TDataSet;

// The form keeps db as a plain pointer and does not delete it, so the connection must outlive the
// dialog. An empty log function is allowed; Log tests for it.
TSQLForm::TSQLForm(db::TIntfDbOp *db, QString permission, std::function<void(const QString &)> log, QWidget *parent)
    : QDialog(parent), m_db(db), m_permission(std::move(permission)), m_log(std::move(log))
{
    setObjectName(QStringLiteral("SQLForm"));
    setWindowTitle(QStringLiteral("执行SQL"));
    resize(900, 600);
    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    mmoSQL = new QPlainTextEdit(splitter);
    mmoSQL->setObjectName(QStringLiteral("mmoSQL"));
    auto *bottom = new QWidget(splitter);
    auto *bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    btnSelect = new QPushButton(QStringLiteral("执行"), bottom);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    rbQuery = new QRadioButton(QStringLiteral("查询"), bottom);
    rbQuery->setObjectName(QStringLiteral("rbQuery"));
    // Querying is the starting mode, so a first click cannot take the changing path by accident.
    rbQuery->setChecked(true);
    rbDelete = new QRadioButton(QStringLiteral("删除"), bottom);
    rbDelete->setObjectName(QStringLiteral("rbDelete"));
    btnExport = new QPushButton(QStringLiteral("导出Excel"), bottom);
    btnExport->setObjectName(QStringLiteral("btn1"));
    lblResult = new QLabel(bottom);
    lblResult->setTextFormat(Qt::PlainText); // the database's own words
    lblResult->setObjectName(QStringLiteral("lblResult"));
    bar->addWidget(btnSelect);
    bar->addWidget(rbQuery);
    bar->addWidget(rbDelete);
    bar->addWidget(btnExport);
    bar->addWidget(lblResult, 1);
    bl->addLayout(bar);
    grdResult = new QTableWidget(bottom);
    grdResult->setObjectName(QStringLiteral("grdResult"));
    // The cells are text copies of the rows; an edit in them would not reach the database.
    grdResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bl->addWidget(grdResult, 1);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter);
    // Execute rethrows database errors, and an exception must not leave a Qt slot, hence the
    // wrapper.
    connect(btnSelect, &QPushButton::clicked, this, platform::Guarded([this] { Execute(); }));
    connect(btnExport, &QPushButton::clicked, this, platform::Guarded([this] { ExportExcel(); }));
}

// The header only declares TDataSet; its full type, needed to delete m_rows, is known here.
TSQLForm::~TSQLForm() = default;

// Hiding the button is what closes the changing mode: Execute ignores a hidden rbDelete even if it
// is checked.
void TSQLForm::QueryOnly()
{
    rbQuery->setChecked(true);
    rbDelete->setVisible(false);
}

// Returns the outcome text, or an empty string when there is no database or no statement. A
// database error is logged as failed and then thrown on to the caller.
QString TSQLForm::Execute()
{
    if (!m_db)
        return QString();
    // Dropped before any check of the statement, so a refused or failed run leaves no earlier rows
    // to be seen or exported.
    m_rows.reset();
    // clear() removes the cells and headers but keeps the table's size, so the counts are set to 0
    // as well.
    grdResult->clear();
    grdResult->setRowCount(0);
    grdResult->setColumnCount(0);
    lblResult->clear();
    const QString sql = mmoSQL->toPlainText().trimmed();
    if (sql.isEmpty())
        return QString();
    // Asked for both modes, because even a pure query could reveal a withheld figure.
    QString outcome = ConsoleRefusal(m_permission);
    if (!outcome.isEmpty()) {
        lblResult->setText(outcome);
        platform::HintBox(outcome);
        return outcome;
    }
    // isHidden() is true only after an explicit hide, so the test also holds while the dialog
    // itself has not been shown yet; isVisible() would be false then.
    if (rbDelete->isChecked() && !rbDelete->isHidden()) {
        // Checked here as well as on opening, since ShowSQLFormWithText opens the form without
        // asking for this right.
        if (!organisation::IsRightHeld(m_permission, kSqlConsoleRight)) {
            outcome = QStringLiteral("没有执行SQL的权限！");
            lblResult->setText(outcome);
            platform::HintBox(outcome);
            return outcome;
        }
        // the driver's count is only about this statement for INSERT/UPDATE/DELETE; for anything else it may be
        // left from an earlier statement (SQLite) or count returned rows (PostgreSQL)
        const bool counts = IsRowCountStatement(sql);
        // A negative count means failure. Zero is a success: an UPDATE that matches nothing
        // reports 0 rows.
        int changed = -1;
        try {
            changed = m_db->ExecSQLRows(sql);
        } catch (const db::EDatabaseError &) {
            // Written before the rethrow, because the Log call after the block is skipped then.
            Log(sql, QStringLiteral("失败!"));
            throw;
        }
        if (changed < 0)
            outcome = QStringLiteral("失败!");
        else if (counts)
            outcome = QStringLiteral("执行成功!%1 行受影响").arg(changed);
        else
            outcome = QStringLiteral("执行成功!");
        Log(sql, outcome);
    } else {
        // "查询" only reads: a statement that would change data is not run here
        if (!IsRowStatement(sql)) {
            // Refusals return before Log: only a statement handed to the database gets a log
            // entry.
            outcome = QStringLiteral("查询只执行一条返回记录的语句（SELECT），修改数据请选择“删除”！");
            lblResult->setText(outcome);
            platform::HintBox(outcome);
            return outcome;
        }
        try {
            m_rows = OpenReadOnly(*m_db, sql);
        } catch (const db::EDatabaseError &) {
            Log(sql, QStringLiteral("失败!"));
            throw;
        }
        // nothing to withhold: a role that withholds a figure runs no statement here (ConsoleRefusal above)
        if (m_rows)
            ShowRows(*m_rows);
        // a query that found nothing has not succeeded: its grid shows the columns without a row
        if (!m_rows || m_rows->RecordCount() == 0)
            outcome = QStringLiteral("失败!");
        else
            outcome = QStringLiteral("成功!共 %1 行").arg(m_rows->RecordCount());
        Log(sql, outcome);
    }
    lblResult->setText(outcome);
    platform::HintBox(outcome);
    return outcome;
}

void TSQLForm::Log(const QString &sql, const QString &outcome)
{
    if (m_log)
        m_log(sql + QStringLiteral("\n") + outcome);
}

bool IsRowCountStatement(const QString &statement)
{
    static const QRegularExpression first(
        QStringLiteral(R"(^\s*(?:--[^\n]*\n\s*|/\*.*?\*/\s*)*(INSERT|UPDATE|DELETE)\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return first.match(statement).hasMatch();
}

// Sizes the grid before filling it, since setItem needs existing rows and columns; the grid takes
// ownership of the items. The cursor is moved to the end on the way and set back to the first row
// afterwards.
void TSQLForm::ShowRows(TDataSet &rows)
{
    const int columns = rows.FieldCount();
    grdResult->setColumnCount(columns);
    QStringList headers;
    for (int c = 0; c < columns; ++c)
        headers << rows.FieldDefs()[size_t(c)].Name;
    grdResult->setHorizontalHeaderLabels(headers);
    grdResult->setRowCount(rows.RecordCount());
    int r = 0;
    for (rows.First(); !rows.Eof(); rows.Next(), ++r)
        for (int c = 0; c < columns; ++c)
            grdResult->setItem(r, c, new QTableWidgetItem(reports::ReportText(rows.Value(c))));
    rows.First();
}

// Exports the dataset rather than the grid's texts. Without a query result nothing happens.
void TSQLForm::ExportExcel()
{
    if (m_rows)
        toolkit::ExportDataSetToExcel(m_rows.get());
}

namespace {

// The console's refusal said to the user: true when the console does not open.
bool ConsoleRefused(const QString &permission)
{
    const QString refusal = ConsoleRefusal(permission);
    if (!refusal.isEmpty())
        platform::HintBox(refusal);
    return !refusal.isEmpty();
}

} // namespace

// Needs both the console right and a role that withholds no figure. The form lives on the stack,
// so its rows are gone once the modal run ends.
void ShowSQLForm(db::TIntfDbOp *db, const QString &permission, std::function<void(const QString &)> log)
{
    if (!organisation::IsRightHeld(permission, kSqlConsoleRight)) {
        platform::HintBox(QStringLiteral("没有执行SQL的权限！"));
        return;
    }
    if (ConsoleRefused(permission))
        return;
    TSQLForm form(db, permission, std::move(log));
    platform::RunModal(form);
}

QString ConsoleRefusal(const QString &permission)
{
    // a statement of the user's own reads past every window (a WHERE on a price finds it whatever the columns
    // show): a role that withholds a price or an amount runs none
    return organisation::HidesAnyFigure(permission) ? QStringLiteral("您的角色隐藏了部分单价或金额，不能执行SQL！")
                                                    : QString();
}

// Does not ask for the console right, as this form can only query, and passes no log function, so
// its runs are not logged. The statement is only put into the memo; it runs when the user presses
// "执行".
void ShowSQLFormWithText(const QString &statement, db::TIntfDbOp *db, const QString &permission)
{
    if (ConsoleRefused(permission))
        return;
    TSQLForm form(db, permission, {});
    form.QueryOnly();
    form.mmoSQL->setPlainText(statement);
    platform::RunModal(form);
}

} // namespace senvara::rptsum
