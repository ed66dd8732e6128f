// Export of a 100,000 x 15 grid to .xlsx and its import back through the import dialog, against the office
// suite's own headless conversion of the same file (counter "ratio": ours / theirs, goal at most 3).
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "support/BenchRun.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/ImportExcelDlg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

using namespace senvara::platform;
using namespace senvara::toolkit;

namespace {

const int kRows = benchsupport::Sized(100000, 100);
constexpr int kColumns = 15;

QTemporaryDir &WorkDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Text, numeric and date columns in turn.
TdxTreeList &Grid()
{
    static TdxTreeList *grid = [] {
        auto *g = new TdxTreeList;
        for (int c = 0; c < kColumns; ++c) {
            if (c % 3 == 0)
                g->addColumn(QStringLiteral("名称%1").arg(c));
            else if (c % 3 == 1)
                g->addColumn(QStringLiteral("数量%1").arg(c));
            else
                g->addColumn(QStringLiteral("日期%1").arg(c), TdxColumnKind::Date);
        }
        g->beginUpdate();
        for (int r = 0; r < kRows; ++r) {
            TdxTreeListNode *n = g->add();
            for (int c = 0; c < kColumns; ++c) {
                if (c % 3 == 0)
                    n->setValue(c, QStringLiteral("材料%1-%2").arg(r).arg(c));
                else if (c % 3 == 1)
                    n->setValue(c, r * 1.25 + c);
                else
                    n->setValue(c, QDate(2020, 1, 1).addDays((r + c) % 3000));
            }
        }
        g->endUpdate();
        return g;
    }();
    return *grid;
}

QString ExportedFile()
{
    return WorkDir().filePath(QStringLiteral("bench.xlsx"));
}

double ExportOnce()
{
    QElapsedTimer t;
    t.start();
    TExportToExcel e;
    if (!e.ExportGrid(ExportedFile(), &Grid()))
        qFatal("export failed: %s", qPrintable(e.LastError()));
    return t.nsecsElapsed() / 1e9;
}

double ImportOnce(int *records = nullptr)
{
    QElapsedTimer t;
    t.start();
    TDataSet ds;
    // the fields named as the grid's columns: the import takes the row of the captions for the titles
    for (int c = 0; c < kColumns; ++c)
        ds.AddField(Grid().column(c)->caption(), c % 3 == 0   ? TFieldType::String
                                                 : c % 3 == 1 ? TFieldType::Float
                                                              : TFieldType::DateTime);
    ds.CreateDataSet();
    // the import asks whether the file's first row (the grid's captions) is a title row: it is
    TScriptedPresenterScope answers;
    answers->AnswerWhenText(QStringLiteral("是标题行吗"), mrYes);
    TImportExcelForm f(&ds);
    f.Prepare(0, {}, {});
    if (!f.OpenFile(ExportedFile()))
        qFatal("import could not read the file");
    f.acPresetExecute();
    f.acGetExecute();
    if (records)
        *records = ds.RecordCount();
    return t.nsecsElapsed() / 1e9;
}

double SofficeOnce()
{
    QString prog;
    for (const char *name : {"soffice", "libreoffice", "localc"})
        if (prog.isEmpty())
            prog = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (prog.isEmpty())
        return -1;
    static QTemporaryDir profile;
    const QString out = WorkDir().filePath(QStringLiteral("soffice"));
    QDir().mkpath(out);
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(prog, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                   QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                   QStringLiteral("csv"), QStringLiteral("--outdir"), out, ExportedFile()});
    p.waitForFinished(-1);
    return t.nsecsElapsed() / 1e9;
}

void BM_ExportGrid(benchmark::State &state)
{
    Grid();
    for (auto _ : state)
        state.SetIterationTime(ExportOnce());
    state.counters["rows_per_s"] =
        benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportGrid)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Apply(benchsupport::OnceWhenShort);

void BM_ImportBack(benchmark::State &state)
{
    ExportOnce();
    int records = 0;
    for (auto _ : state)
        state.SetIterationTime(ImportOnce(&records));
    state.counters["records"] = records;
    // every row of the file: the grid's rows and the totals row the export writes below them
    if (records != kRows + 1)
        state.SkipWithError(QStringLiteral("the import took %1 of the file's %2 rows")
                                .arg(records)
                                .arg(kRows + 1)
                                .toStdString()
                                .c_str());
}
BENCHMARK(BM_ImportBack)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Apply(benchsupport::OnceWhenShort);

// One round (export + import) against one conversion by the office suite, measured in the same run. The
// office suite is started once before, so its first-start profile set-up is not counted.
void BM_RoundTripVsOfficeSuite(benchmark::State &state)
{
    ExportOnce();
    if (SofficeOnce() < 0) {
        state.SkipWithError("soffice not found (Debian package libreoffice-calc-nogui)");
        return;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double e = ExportOnce();
        const double i = ImportOnce();
        const double s = SofficeOnce();
        ours += e + i;
        theirs += s;
        state.SetIterationTime(e + i);
        state.counters["export_s"] = e;
        state.counters["import_s"] = i;
        state.counters["soffice_s"] = s;
    }
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_RoundTripVsOfficeSuite)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    return status;
}
