/*
 * Runs reports from the request to the finished preview or print. PrintDocument, RunReportByCode
 * and RunExternalReport each set up a report object with target tables and a selection and hand it
 * to Run, which empties the shared tables, sets the database and owner, and turns database and
 * dataset errors into message boxes. The report object is local to the call and gone when it
 * returns, while the target tables belong to the form. External reports are read from a settings
 * file into a menu, and a click checks rights and asks for a project before running.
 */
#include "reports/RptDataForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "platform/report/ReportExpression.h"
#include "reports/RptDocumentReceipt.h"
#include "reports/RptGridReports.h"
#include "reports/RptResDetailReceipt.h"
#include "shell/MainCommands.h"
#include "util/PathUtils.h"

#include <QAction>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;

namespace senvara::reports {

namespace {

// A grid showing every field and row of a table.
TdxTreeListView *GridOf(TDataSet &table, QWidget *parent)
{
    // The view belongs to parent. A closed table gives the columns without rows; an open one is
    // walked with its own cursor, which ends on the first row, not where it stood before.
    auto *view = new TdxTreeListView(parent);
    TdxTreeList *grid = view->grid();
    grid->setOptions(aoRowSelect);
    for (const auto &def : table.FieldDefs())
        grid->addColumn(def.Name);
    if (table.Active()) {
        grid->beginUpdate();
        for (table.First(); !table.Eof(); table.Next()) {
            TdxTreeListNode *node = grid->add();
            for (int i = 0; i < table.FieldCount(); ++i)
                node->setValue(i, ReportValueText(table.Value(i)));
        }
        grid->endUpdate();
        table.First();
    }
    return view;
}

} // namespace

QString NormalizeCondition(const QString &text)
{
    QString t = text;
    // The pair goes first: replacing "\r" alone beforehand would turn one "\r\n" into two line
    // breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.trimmed();
}

bool BindProjectNumber(const QString &text, const QString &proNo, QString &out, QVariantList &params, QString *error)
{
    const bool statement = text.toUpper().contains(QLatin1String("SELECT"));
    // Quotes inside the number are doubled, so A'1 becomes 'A''1' in a header text.
    const QString quoted =
        QLatin1Char('\'') + QString(proNo).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    out.clear();
    params.clear();
    // One pass from left to right, so text made by one replacement is not read again: "%%s" gives
    // "%s", not a percent sign followed by the number.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // A "%" at the very end has no next character; the null QChar matches neither case and
        // ends in the error.
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (next == QLatin1Char('%')) {
            out += QLatin1Char('%');
        } else if (next == QLatin1Char('s') || next == QLatin1Char('S')) {
            if (statement) {
                out += QLatin1Char('?');
                // One value per placeholder, in text order: two "%s" give two "?" and the number
                // twice.
                params << proNo;
            } else {
                out += quoted;
            }
        } else {
            // On failure out and params keep what was built up to here, so callers must not use
            // them; the message quotes at most 20 characters from the "%".
            if (error)
                *error = QStringLiteral("“%”后只能是“s”或“%”：") + text.mid(i, 20);
            return false;
        }
        ++i;
    }
    return true;
}

TRptDataForm::TRptDataForm(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("RptDataForm"));
    for (auto &t : m_documentTargets)
        t = std::make_unique<TDataSet>();
    m_recQuery = std::make_unique<TDataSet>();
    m_recDetailQuery = std::make_unique<TDataSet>();
}

TRptDataForm::~TRptDataForm()
{
    ClearExternalReports();
}

TDataSet &TRptDataForm::DocumentTarget(int kind, int element)
{
    // Each kind has two tables, master then detail: kind 3 uses elements 6 and 7, kind 8 uses 16
    // and 17. A kind outside the range is clamped, so 9 would share the tables of 8; PrintDocument
    // therefore tests the kind first.
    const int k = std::clamp(kind, 0, 8);
    return *m_documentTargets[size_t(k * 2 + (element ? 1 : 0))];
}

QVariant TRptDataForm::GetBasicService(int number)
{
    return Services.basicService ? Services.basicService(number) : QVariant();
}

QString TRptDataForm::LoginName()
{
    return Services.loginName ? Services.loginName() : QString();
}

QString TRptDataForm::UserName()
{
    return Services.userName ? Services.userName() : QString();
}

void TRptDataForm::ClearTables()
{
    for (auto &t : m_documentTargets)
        t->Close();
    m_recQuery->Close();
    m_recDetailQuery->Close();
}

bool TRptDataForm::Run(TRptData &report, bool print)
{
    ClearTables();
    report.DbOp = DbOp;
    report.OwnerForm = this;
    try {
        return print ? report.Print() : report.Show();
    } catch (const EDatabaseError &e) {
        ErrorBox(e.message());
    } catch (const EDataSetError &e) {
        ErrorBox(e.Message());
    }
    return false;
}

bool TRptDataForm::PrintDocument(int kind, const QString &condition)
{
    if (kind < 0 || kind > 8)
        return false;
    TSqlFilter filter;
    if (!ParsePrintCondition(condition, filter)) {
        ErrorBox(QStringLiteral("打印条件无效：") + condition);
        return false;
    }
    return PrintDocument(kind, filter);
}

bool TRptDataForm::PrintDocument(int kind, const TSqlFilter &filter, const QStringList &withheldCaptions)
{
    if (kind < 0 || kind > 8 || filter.IsEmpty())
        return false;
    const TDataSetArray targets{&DocumentTarget(kind, 0), &DocumentTarget(kind, 1)};
    std::unique_ptr<TRptData> report;
    if (kind == 8)
        report = std::make_unique<TRptResDetailReceipt>(targets);
    else
        report = std::make_unique<TRptDocumentReceipt>(kind, targets);
    report->Filter = filter;
    report->WithheldCaptions = withheldCaptions;
    return Run(*report, false);
}

bool TRptDataForm::RunReportByCode(int code, const QString &text, TdxTreeList *grid, bool printDirect,
                                   const TBatchHandler &batch)
{
    const TGridReportCode *entry = FindGridReportCode(code);
    if (!entry)
        return false;
    TRptGridReport report(*entry, {m_recQuery.get(), m_recDetailQuery.get()});
    report.Condition = NormalizeCondition(text);
    report.SourceGrid = grid;
    report.WithheldCaptions = WithheldColumnCaptions(grid);
    report.BatchHandler = batch;
    // The flag counts for code 313 alone; with other codes it is ignored and the preview opens.
    return Run(report, code == 313 && printDirect);
}

void TRptDataForm::LoadExternalReports(QMenu *submenu)
{
    // A filled list means the menu was loaded, so a second call adds no duplicates;
    // ClearExternalReports makes loading possible again.
    if (!submenu || !m_external.empty())
        return;
    const QString path = util::ExpandPath(QStringLiteral("$APPDIR\\Report\\外挂.ini"));
    if (!QFileInfo(path).isFile())
        return;
    TIniFile ini(path);
    const int count = ini.ReadInteger(QStringLiteral("Info"), QStringLiteral("count"), 0);
    // Sections are numbered from 1 and at most 1000 are read; a count of zero or less adds
    // nothing.
    for (int i = 1; i <= std::min(count, 1000); ++i) {
        const QString section = QString::number(i);
        TWGInfo info;
        info.Name = ini.ReadString(section, QStringLiteral("Name"));
        info.FileName = ini.ReadString(section, QStringLiteral("FileName"));
        info.Master = ini.ReadString(section, QStringLiteral("Master"));
        info.Detail = ini.ReadString(section, QStringLiteral("Detail"));
        QAction *action = submenu->addAction(info.Name);
        // The click keeps the entry's position, section 1 being 0, because a reference would break
        // when the vector grows.
        const int index = int(m_external.size());
        connect(action, &QAction::triggered, this, Guarded([this, index] { ExternalReportClick(index); }));
        info.MenuItem = action;
        m_external.push_back(std::move(info));
    }
}

bool TRptDataForm::ExternalReportClick(int index)
{
    if (index < 0 || index >= int(m_external.size()) || !Services.pickProject)
        return false;
    // the menu may have been filled under another login: who runs a report now holds what reaches the menu
    for (const QString &code : shell::MainCommandRights(QStringLiteral("mnuWGReport")))
        if (!Services.holdsRight || !Services.holdsRight(code)) {
            HintBox(QStringLiteral("没有此功能的权限！"));
            return false;
        }
    QString proNo;
    if (!Services.pickProject(proNo))
        return false;
    return RunExternalReport(m_external[size_t(index)], proNo);
}

bool TRptDataForm::RunExternalReport(const TWGInfo &info, const QString &proNo)
{
    TRptWGInfo report({m_recQuery.get(), m_recDetailQuery.get()});
    report.ReportName = info.Name;
    report.TemplateFile = info.FileName;
    // the site's statements withhold by the rights of whoever runs them (none known: as every hiding right)
    if (Services.rights)
        report.Rights = Services.rights();
    QString why;
    // The second text is bound after the first succeeded, so why describes the first failure.
    if (!BindProjectNumber(info.Master, proNo, report.MasterSQL, report.MasterParams, &why) ||
        !BindProjectNumber(info.Detail, proNo, report.DetailSQL, report.DetailParams, &why)) {
        ErrorBox(QStringLiteral("外挂报表“%1”的语句有误，%2").arg(info.Name, why));
        return false;
    }
    return Run(report, false);
}

void TRptDataForm::ClearExternalReports()
{
    // The menu may have deleted its action already; the QPointer is then null, and deleting null
    // does nothing.
    for (auto &info : m_external)
        delete info.MenuItem.data();
    m_external.clear();
}

void TRptDataForm::ShowReportData(const TRptDataRecArray &tables)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("RptDataForm"));
    dialog.setWindowTitle(QStringLiteral("报表数据"));
    auto *layout = new QVBoxLayout(&dialog);
    // the tables the preview prints from, the master first: what the rights withhold is blank in them
    for (const TRptDataRec &table : tables) {
        if (!table.DataSet)
            continue;
        // Labels and grids are children of the local dialog and go with it; the stretch of 1 gives
        // spare height to the grids.
        layout->addWidget(new QLabel(table.Name, &dialog));
        layout->addWidget(GridOf(*table.DataSet, &dialog), 1);
    }
    dialog.resize(900, 600);
    RunModal(dialog);
}

} // namespace senvara::reports
