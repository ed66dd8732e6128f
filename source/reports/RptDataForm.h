#pragma once
// The program's one report data form: it holds the memory tables that the report classes fill, creates the
// report of a document kind, a report code or an external report, runs it and frees it, and answers the
// reports' and the preview's questions (master-data services, database operation and user for the print log,
// the "数据" view). The shell creates it once and reaches it through the printing interface.
#include "reports/RptTreeListReceipt.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace senvara::reports {

// A header text as the reports read it: trimmed, its line breaks ("\r\n", "\r", "\n") made "\n" and kept in
// the value they stand in (a remark of several lines prints whole); only "\" separates items.
QString NormalizeCondition(const QString &text);

// The project number put into an external report's text, in which "%s" stands for the quoted number and
// "%%" for "%": a statement (a text with "SELECT") gets "?" with the number bound, a header text the quoted
// number itself. False with the reason for a "%" followed by anything else.
bool BindProjectNumber(const QString &text, const QString &proNo, QString &out, QVariantList &params,
                       QString *error = nullptr);

// What the shell gives the report data form.
struct TRptServices {
    std::function<QVariant(int number)> basicService;    // master-data services (3: the material table)
    std::function<QString()> loginName;                  // login name of the logged-in user ("" before login)
    std::function<QString()> userName;                   // that user's name as documents show it
    std::function<bool(QString &proNo)> pickProject;     // the project picker; false when cancelled
    std::function<bool(const QString &code)> holdsRight; // whether the logged-in user holds the right
    std::function<QString()> rights;                     // the logged-in user's rights text
};

// One external report of "外挂.ini".
struct TWGInfo {
    QString Name;
    QString FileName;
    QString Master;
    QString Detail;
    QPointer<QAction> MenuItem;
};

class TRptDataForm : public QObject, public TRptOwner {
    Q_OBJECT
public:
    explicit TRptDataForm(QObject *parent = nullptr);
    ~TRptDataForm() override;

    db::TIntfDbOp *DbOp = nullptr;
    TRptServices Services;

    // The print of a stored document by kind (0..8) and condition ("INLIBNO='...'"): a modal preview. False
    // for other kinds, an unusable condition (said), a failed preparation or a database error (said).
    bool PrintDocument(int kind, const QString &condition);
    // The same with the selection as bound SQL of our own code ("INLIBNO=?" with the number).
    bool PrintDocument(int kind, const toolkit::TSqlFilter &filter, const QStringList &withheldCaptions = {});
    // The grid print of a report code with a header text and a grid: a modal preview, or for code 313 with
    // printDirect a print without preview. batch: the caller's batch print (see TRptTreeListReceipt).
    bool RunReportByCode(int code, const QString &text, platform::TdxTreeList *grid, bool printDirect,
                         const TBatchHandler &batch = {});
    // Adds the external reports of "$APPDIR\Report\外挂.ini" to the submenu (read once per run).
    void LoadExternalReports(QMenu *submenu);
    const std::vector<TWGInfo> &ExternalReports() const { return m_external; }
    // Runs the external report at index for a user who may reach the menu "外挂报表" (the rights of its page and
    // command, held now): asks for the project, then previews.
    bool ExternalReportClick(int index);
    bool RunExternalReport(const TWGInfo &info, const QString &proNo);
    void ClearExternalReports();

    // The target tables: kinds 0..8 (element 0 master, 1 detail) and the pair of the grid and external reports.
    platform::TDataSet &DocumentTarget(int kind, int element);
    platform::TDataSet &RecQuery() { return *m_recQuery; }
    platform::TDataSet &RecDetailQuery() { return *m_recDetailQuery; }

    // TRptOwner
    QVariant GetBasicService(int number) override;
    db::TIntfDbOp *ReportDbOp() override { return DbOp; }
    QString LoginName() override;
    QString UserName() override;
    void ShowReportData(const TRptDataRecArray &tables) override;

private:
    // Runs the report on tables that hold nothing of an earlier print (another user's, before a new login).
    bool Run(TRptData &report, bool print);
    void ClearTables();

    std::array<std::unique_ptr<platform::TDataSet>, 18> m_documentTargets;
    std::unique_ptr<platform::TDataSet> m_recQuery;
    std::unique_ptr<platform::TDataSet> m_recDetailQuery;
    std::vector<TWGInfo> m_external;
};

} // namespace senvara::reports
