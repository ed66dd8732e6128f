#pragma once
// Shared by the report tests: a temporary $APPDIR whose Report folder holds the shipped templates, the
// document tables the prints read (created here as the document modules create theirs), the report data
// form on a fresh database of each backend, previews caught instead of shown, and prints sent to PDF files.
#include "DB/Engine/InstAdoOp.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "platform/data/DataSet.h"
#include "reports/ReportPreviewForm.h"
#include "reports/RptDataForm.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace reportstest {

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::reports;

// $APPDIR with Report/ holding the shipped templates and RptTemplate.ini.
struct ReportAppDir {
    testenv::TempAppDir dir;
    ReportAppDir()
    {
        SetAppDir(dir.path());
        QDir().mkpath(dir.file(QStringLiteral("Report")));
        QDir shipped(QStringLiteral(SENVARA_REPORT_TEMPLATE_DIR));
        for (const QString &f : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(f), dir.file(QStringLiteral("Report/") + f));
    }
    ~ReportAppDir() { SetAppDir({}); }
    QString Report(const QString &name) const { return dir.file(QStringLiteral("Report/") + name); }
};

// What a caught preview showed.
struct ShownReport {
    QString templateFile;
    bool generic = false;
    QString title;
    std::vector<TReportTable> tables;
    QStringList texts; // every text of every page
    int pages = 0;

    const TReportTable *Table(const QString &name) const
    {
        for (const auto &t : tables)
            if (t.name == name)
                return &t;
        return nullptr;
    }
    // The value of a field in a row as text ("" when missing).
    QString Cell(const QString &table, int row, const QString &field) const;
};

// Catches every modal preview: records it, lets act run on it (clicking its buttons), then closes it.
class PreviewCatcher {
public:
    explicit PreviewCatcher(std::function<void(TReportPreviewForm &)> act = {});
    const QList<ShownReport> &Shown() const { return m_shown; }
    const ShownReport &Last() const { return m_shown.back(); }
    int Dialogs() const { return m_scope.handled(); }

private:
    QList<ShownReport> m_shown;
    std::function<void(TReportPreviewForm &)> m_act;
    TModalHandlerScope m_scope;
};

// Prints go to PDF files in a temporary folder (one per job); failPrinting makes the printer refuse.
class PrintToFiles {
public:
    PrintToFiles();
    ~PrintToFiles();
    QStringList Files() const;
    bool failPrinting = false;

private:
    QTemporaryDir m_dir;
    int m_jobs = 0;
};

class ReportsDbTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override;
    void Exec(const QString &sql, const QVariantList &params = {});
    QStringList Rows(const QString &sql, const QVariantList &params = {});
    // Rows of the print log as "UserName|DataName|RecNo|PrintDate", in number order (none while the log
    // table does not exist).
    QStringList LogRows();
    // The document and ledger tables of the prints, empty.
    void CreateDocumentTables();
    // The tables of the purchase order layout holding plan CG'1 of project X (钢筋 10 @ 2 and 水泥 4 @ 5), plan CG2
    // of X (钢筋 3), plan CG3 of project Y (钢筋 100) and budget YS1 of X (钢筋 8, tender 5).
    void CreatePurchaseOrderTables();
    // A material of the material table.
    void AddMaterial(const QString &id, const QString &no, const QString &name, const QString &spec,
                     const QString &unit, const QString &type);

    ReportAppDir app;
    TScriptedPresenterScope msgs;
    std::unique_ptr<testenv::TestDatabase> db;
    TInstAdoOp op;
    TRptDataForm form;
};

} // namespace reportstest
