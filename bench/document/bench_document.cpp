// The document core against raw SQL, counter ratio = our time / raw time in the same run:
// - saving and posting a 500-line stock-in (TMatStorageMan::SaveDocument: lines, header, postings of every line
//   to depot, project and batch stock with both journals, journal dates, one transaction) against raw SQL doing
//   the same inserts and stock updates in one transaction, on SQLite and on PostgreSQL (SENVARA_TEST_PG_HOST,
//   _PORT, _USER);
// - the document list of every module with 50,000 documents of the open project (LoadDocuments: the list's
//   rows, their records and the grid) against a raw forward-only query of the same documents in the same order
//   filling as many cells of a grid;
// - the lines of a 2,000-line stock-in (LoadLines, the materials from the material cache) against a raw query
//   of the same lines joined with their materials filling the same cells.
//   bench_document --benchmark_counters_tabular=true
// Targets: lists and lines within 2x of their yardstick.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocModuleMan.h"
#include "document/DocModules.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "platform/grid/TreeList.h"
#include "program/Program.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "shell/LoginForm.h"
#include "shell/WorkspaceModule.h"
#include "stock/count/CountMan.h"
#include "stock/count/MatRegisterMan.h"
#include "stock/in/InLibTable.h"
#include "stock/in/MatStorageMan.h"
#include "support/BenchDatabase.h"
#include "support/BenchProgram.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace senvara;
using namespace senvara::shell;

namespace {

const int kLines = benchsupport::Sized(500, 10);

// A started program (first start, administrator logged in) on one database with an open project and the
// stock-in manager on headless grids.
struct TBenchApp : benchsupport::TBenchProgram {
    stockin::TMatStorageMan *man = nullptr;
    platform::TdxTreeList docs, lines;
    QString docNo;
    int serial = 0;

    bool Start(bool pg)
    {
        if (!TBenchProgram::Start(pg, QStringLiteral("senvara_benchdoc_"), kLines))
            return false;
        man = dynamic_cast<stockin::TMatStorageMan *>(builder->Workspace()->Manager(TManagerId::MatStorage));
        for (int i = 0; i < 6; ++i)
            docs.addColumn(QString::number(i));
        stockin::TMatStorageMan::DefineLineColumns(&lines, 1);
        man->BindDocumentGrid(&docs);
        man->BindDetailGrid(&lines);
        man->OnExchange = [this](int direction, db::TIoObject *record) {
            if (auto *h = qobject_cast<stockin::TInLib *>(record); h && direction == 0) {
                h->InLibNo = docNo;
                h->InLibDate = QDateTime(QDate(2026, 12, 12), QTime(0, 0));
                h->SuppliersName = QStringLiteral("供应商");
                h->Handled = QStringLiteral("经办人");
            }
            return true;
        };
        return true;
    }

    // A new document of kLines lines on the grid (its number reserved).
    void Prepare()
    {
        man->OpenDocumentTable();
        man->OpenDetailTable();
        man->SetEditStatus(esAdd);
        lines.clearNodes();
        man->NewDocumentNumber(docNo);
        for (int i = 0; i < kLines; ++i) {
            platform::TdxTreeListNode *n = man->AddLine();
            n->setText(1, QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0')));
            n->setText(2, QStringLiteral("NO%1").arg(i));
            n->setText(3, QStringLiteral("材料"));
            n->setText(8, QStringLiteral("D%1").arg(i % 3));
            n->setValue(9, 1 + i % 7);
            n->setValue(10, 2.5);
        }
    }

    ~TBenchApp()
    {
        // the program goes while the grids its manager is bound to are still there
        man = nullptr;
        builder.reset();
    }
};

// The same rows and stock changes by hand: header, lines, per line both journals and the three stock upserts, the
// journal dates, in one transaction.
void RawSave(db::TIntfDbOp &db, int run)
{
    const QString no = QStringLiteral("RAW%1").arg(run);
    const QString batch = QStringLiteral("B%1").arg(run);
    const QVariant day = db::TIntfDbOp::DateTimeParam(QDateTime(QDate(2026, 12, 12), QTime(0, 0)));
    db.BeginTrans();
    db.ExecSQL(QStringLiteral("INSERT INTO TBRECNO (ID,RECNO,STATE) VALUES (?,?,0)"), {db::NewObjectID(), batch});
    db.ExecSQL(QStringLiteral("INSERT INTO tbInLib (ID,PRONO,INLIBNO,INLIBDATE,KIND,BATCHNO,TOTALMONEY) VALUES "
                              "(?,?,?,?,1,?,0)"),
               {db::NewObjectID(), QStringLiteral("P1"), no, day, batch});
    for (int i = 0; i < kLines; ++i) {
        const QString res = QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0'));
        const QString lib = QStringLiteral("D%1").arg(i % 3);
        const double q = 1 + i % 7;
        db.ExecSQL(QStringLiteral("INSERT INTO tbInLibDetail (ID,INLIBNO,RESID,QUANTITY,PRICE,LIBNO,BATCHNO,SEQ) "
                                  "VALUES (?,?,?,?,2.5,?,?,?)"),
                   {db::NewObjectID(), no, res, q, lib, batch, i + 1});
        for (const char *journal : {"tbStockRunAccount", "tbProStockRunAccount"})
            db.ExecSQL(QStringLiteral("INSERT INTO ") + QString::fromLatin1(journal) +
                           QStringLiteral(" (ID,RECNO,RECKIND,RESID,QUANTITY,PRICE,LIBNO,PRONO,OPUSER,OPDATE) VALUES "
                                          "(?,?,'入库',?,?,2.5,?,'P1','管理员',?)"),
                       {db::NewObjectID(), no, res, q, lib, day});
        db.ExecSQL(QStringLiteral("INSERT INTO tbStock (ID,RESID,QUANTITY,LIBNO,LASTDATE) VALUES (?,?,?,?,?) ON "
                                  "CONFLICT (LIBNO,RESID) DO UPDATE SET QUANTITY=tbStock.QUANTITY+excluded.QUANTITY"),
                   {db::NewObjectID(), res, q, lib, day});
        db.ExecSQL(QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,BATCHNO,RESID,LIBNO,QUANTITY,ORGQTY,PRICE,RECNO,"
                                  "RECTYPE,LASTDATE) VALUES (?,'P1',?,?,?,?,?,2.5,?,'入库',?) ON CONFLICT "
                                  "(PRONO,BATCHNO,LIBNO,RESID) DO UPDATE SET QUANTITY=tbBatchStock.QUANTITY+"
                                  "excluded.QUANTITY"),
                   {db::NewObjectID(), batch, res, lib, q, q, no, day});
        db.ExecSQL(QStringLiteral("INSERT INTO tbProStock (ID,RESID,QUANTITY,LIBNO,PRONO,WARNQTY,LIMITQTY,"
                                  "PREPAREADDQTY,LASTDATE) VALUES (?,?,?,?,'P1',0,0,0,?) ON CONFLICT "
                                  "(LIBNO,RESID,PRONO) DO UPDATE SET QUANTITY=tbProStock.QUANTITY+excluded.QUANTITY"),
                   {db::NewObjectID(), res, q, lib, day});
    }
    for (const char *journal : {"tbStockRunAccount", "tbProStockRunAccount"})
        db.ExecSQL(QStringLiteral("UPDATE ") + QString::fromLatin1(journal) +
                       QStringLiteral(" SET OPDATE=? WHERE RECNO=?"),
                   {day, no});
    db.CommitTrans();
}

void BM_SaveStockIn(benchmark::State &state)
{
    const bool pg = state.range(0) == 1;
    TBenchApp app;
    if (!app.Start(pg)) {
        state.SkipWithError(app.error.toStdString().c_str());
        return;
    }
    benchsupport::TSideBySide times;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app.Prepare();
        state.ResumeTiming();
        bool saved = true;
        const benchsupport::TTimes ours = benchsupport::TimesOf([&] { saved = app.man->SaveDocument(esAdd); }, "ours");
        if (!saved) { // the reason given, or what the save said to the user
            const QString said = app.presenter->presenter().Texts().join(QStringLiteral(" | "));
            const QString why = app.man->LastSaveError().isEmpty() ? said : app.man->LastSaveError();
            state.SkipWithError(QString(QStringLiteral("the save stopped: ") + why).toStdString().c_str());
            return;
        }
        times.Add(ours, benchsupport::TimesOf([&] { RawSave(*app.builder->DbOp(), ++run); }, "raw"));
    }
    times.Report(state, benchsupport::TRatioBy::Wall); // the server's work counts
}
BENCHMARK(BM_SaveStockIn)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"pg"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Apply(benchsupport::OnceWhenShort);

// ---- lists and lines ---------------------------------------------------------------------------------------

const int kListDocuments = benchsupport::Sized(50000, 50);
const int kDocumentLines = benchsupport::Sized(2000, 20);

// Multi-row inserts of rows of values (filling is not what is measured).
void InsertRows(db::TIntfDbOp &db, const QString &table, const QStringList &columns, const QList<QVariantList> &rows)
{
    QStringList marks;
    for (qsizetype c = 0; c < columns.size(); ++c)
        marks << QStringLiteral("?");
    const QString tuple = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    constexpr int kChunk = 100;
    for (qsizetype at = 0; at < rows.size(); at += kChunk) {
        QStringList tuples;
        QVariantList values;
        for (qsizetype r = at; r < std::min(rows.size(), at + kChunk); ++r) {
            tuples << tuple;
            values += rows[r];
        }
        db.ExecSQL(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(',')) +
                       QStringLiteral(") VALUES ") + tuples.join(QLatin1Char(',')),
                   values);
    }
}

// A started program with kListDocuments documents of every module in the open project, and one stock-in of
// kDocumentLines lines over materials of the cache.
struct TListSite {
    TBenchApp app;
    QSqlDatabase raw;
    platform::TdxTreeList grid, rawGrid, lines, rawLines;
    QString error;
    QString bigDocNo = QStringLiteral("RKBIG0001");
    QStringList unmeasured; // modules whose headers lack the columns the list is ordered by

    ~TListSite()
    {
        if (raw.isValid()) {
            raw.close();
            raw = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("list_raw"));
        }
    }

    bool Start()
    {
        if (!app.Start(false)) {
            error = app.error;
            return false;
        }
        for (int c = 0; c < 12; ++c) {
            grid.addColumn(QString::number(c));
            rawGrid.addColumn(QString::number(c));
        }
        stockin::TMatStorageMan::DefineLineColumns(&lines, 1);
        stockin::TMatStorageMan::DefineLineColumns(&rawLines, 1);
        db::TIntfDbOp &db = *app.builder->DbOp();
        db.BeginTrans();
        int moduleIndex = 0;
        for (const document::TDocModuleRow &row : document::DocumentModules()) {
            ++moduleIndex;
            document::TDocModuleMan *man = Manager(row);
            if (!man) // a form that keeps its documents itself (the stock count), no list of the core's
                continue;
            if (!man->Project()) // a register's form hands its manager the project when it is shown
                man->SetProject(app.builder->Workspace()->CurrentProject());
            if (!man->OpenDocumentTable() || !man->OpenDetailTable()) {
                error = QStringLiteral("the tables of ") + row.Caption() + QStringLiteral(" do not open");
                return false;
            }
            const QStringList have = db.TableColumns(row.HeaderTable());
            const auto has = [&have](const char *c) { return have.contains(QLatin1String(c), Qt::CaseInsensitive); };
            if (!has("LASTDATE") || !has("OPUSER")) { // the list is ordered by the last save
                unmeasured << row.Caption();
                continue;
            }
            const bool approval = has("AUDITSTATUS"); // a register (opening registration) has none
            QStringList columns{QStringLiteral("ID"), QStringLiteral("PRONO"),    row.DocNoColumn(),
                                row.DateColumn(),     QStringLiteral("LASTDATE"), QStringLiteral("OPUSER")};
            if (approval)
                columns << QStringLiteral("AUDITSTATUS");
            if (row.kindColumn[0])
                columns << QString::fromLatin1(row.kindColumn);
            const bool partyA = have.contains(QStringLiteral("PARTYAMAT"), Qt::CaseInsensitive);
            if (partyA)
                columns << QStringLiteral("PARTYAMAT");
            QList<QVariantList> rows;
            for (int i = 0; i < kListDocuments; ++i) {
                const QDateTime when(QDate(2026, 1, 1).addDays(i % 300), QTime(8, 0).addSecs(i % 3600));
                QVariantList v{
                    QStringLiteral("D%1%2").arg(moduleIndex, 2, 10, QLatin1Char('0')).arg(i, 13, 10, QLatin1Char('0')),
                    QStringLiteral("P1"),
                    QStringLiteral("%1-%2").arg(QLatin1String(row.key)).arg(i, 6, 10, QLatin1Char('0')),
                    db::TIntfDbOp::DateTimeParam(when),
                    db::TIntfDbOp::DateTimeParam(when),
                    QStringLiteral("管理员")};
                if (approval)
                    v << i % 3;
                if (row.kindColumn[0])
                    v << row.kind;
                if (partyA)
                    v << (row.partyA ? 1 : 0);
                rows << v;
            }
            InsertRows(db, row.HeaderTable(), columns, rows);
        }
        // The large stock-in: its header and lines over 2,000 materials.
        QList<QVariantList> materials, lines;
        for (int i = 0; i < kDocumentLines; ++i) {
            const QString id = QStringLiteral("M%1").arg(i, 15, 10, QLatin1Char('0'));
            materials << QVariantList{id,
                                      QStringLiteral("-1"),
                                      QStringLiteral("C1"),
                                      QStringLiteral("螺纹钢%1").arg(i),
                                      QStringLiteral("吨"),
                                      QStringLiteral("Φ%1").arg(6 + i % 30),
                                      QStringLiteral("N%1").arg(i, 7, 10, QLatin1Char('0')),
                                      QStringLiteral("钢材"),
                                      0,
                                      1};
            lines << QVariantList{QStringLiteral("L%1").arg(i, 15, 10, QLatin1Char('0')),
                                  bigDocNo,
                                  id,
                                  double(1 + i % 9),
                                  2.5,
                                  QStringLiteral("D%1").arg(i % 3),
                                  QStringLiteral("B1"),
                                  i + 1};
        }
        InsertRows(db, QStringLiteral("tbResource"),
                   {QStringLiteral("ID"), QStringLiteral("PID"), QStringLiteral("RESINDEXID"), QStringLiteral("NAME"),
                    QStringLiteral("UNT"), QStringLiteral("SPEC"), QStringLiteral("RESNO"), QStringLiteral("RESTYPE"),
                    QStringLiteral("DISABLE"), QStringLiteral("MARK")},
                   materials);
        InsertRows(db, QStringLiteral("tbInLib"),
                   {QStringLiteral("ID"), QStringLiteral("PRONO"), QStringLiteral("INLIBNO"), QStringLiteral("KIND"),
                    QStringLiteral("PARTYAMAT")},
                   {{QStringLiteral("BIGDOC0000000001"), QStringLiteral("P1"), bigDocNo, 1, 0}});
        InsertRows(db, QStringLiteral("tbInLibDetail"),
                   {QStringLiteral("ID"), QStringLiteral("INLIBNO"), QStringLiteral("RESID"),
                    QStringLiteral("QUANTITY"), QStringLiteral("PRICE"), QStringLiteral("LIBNO"),
                    QStringLiteral("BATCHNO"), QStringLiteral("SEQ")},
                   lines);
        db.CommitTrans();
        // The lists show the documents of their header tables: opened again now that the documents are there.
        for (const document::TDocModuleRow &row : document::DocumentModules())
            if (document::TDocModuleMan *man = Manager(row); man && !unmeasured.contains(row.Caption()))
                if (!man->OpenDocumentTable()) {
                    error = QStringLiteral("the documents of ") + row.Caption() + QStringLiteral(" do not open");
                    return false;
                }
        raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("list_raw"));
        raw.setDatabaseName(app.dir.filePath(QStringLiteral("Data/bench.db")));
        return raw.open();
    }
    // The count's and the opening entry's forms keep their managers themselves: made here as the forms make them.
    std::unique_ptr<count::TCountMan> countMan;
    std::unique_ptr<count::TMatRegisterMan> openingMan;

    document::TDocModuleMan *Manager(const document::TDocModuleRow &row)
    {
        if (row.module == document::TDocModule::StockCount) {
            if (!countMan)
                countMan = std::make_unique<count::TCountMan>(*app.builder->Workspace());
            return countMan.get();
        }
        if (row.module == document::TDocModule::OpeningEntry) {
            if (!openingMan)
                openingMan = std::make_unique<count::TMatRegisterMan>(*app.builder->Workspace(), row.module);
            return openingMan.get();
        }
        return dynamic_cast<document::TDocModuleMan *>(app.builder->Workspace()->Manager(row.managerSlot));
    }
    // The yardstick: the statement's rows straight into the grid, as many cells as the list shows.
    void RawFill(platform::TdxTreeList &into, const QString &sql, const QVariantList &params, int cells)
    {
        into.beginUpdate();
        into.clearNodes();
        benchsupport::RawRows(raw, sql, params, [&](const QSqlQuery &q) {
            platform::TdxTreeListNode *n = into.add();
            for (int c = 0; c < cells; ++c)
                n->setValue(c, q.value(c));
        });
        into.endUpdate();
    }
};

// Made on first use and ended by main() while the application still runs: the program, its connections and the
// raw connection go before QApplication does.
std::unique_ptr<TListSite> g_listSite;

TListSite &ListSite()
{
    if (!g_listSite) {
        g_listSite = std::make_unique<TListSite>();
        if (!g_listSite->Start())
            qFatal("cannot start the list benchmark: %s", qPrintable(g_listSite->error));
    }
    return *g_listSite;
}

void BM_DocumentList(benchmark::State &state)
{
    TListSite &s = ListSite();
    const document::TDocModuleRow &row = document::DocumentModules().at(int(state.range(0)));
    document::TDocModuleMan *man = s.Manager(row);
    state.SetLabel(row.ModuleCaption().toStdString());
    if (!man || s.unmeasured.contains(row.Caption())) {
        state.SkipWithError("no document list of the core ordered by the last save");
        return;
    }
    man->BindDocumentGrid(&s.grid);
    const toolkit::TSqlFilter where = man->ListCondition();
    // The cells the list shows of each document.
    man->LoadDocuments();
    int cells = 0;
    if (s.grid.count() > 0)
        for (int c = 0; c < s.grid.columnCount(); ++c)
            cells += s.grid.item(0)->value(c).isValid() ? 1 : 0;
    const bool approval = s.app.builder->DbOp()
                              ->TableColumns(row.HeaderTable())
                              .contains(QStringLiteral("AUDITSTATUS"), Qt::CaseInsensitive);
    const QString status = approval ? QStringLiteral("AUDITSTATUS") : QStringLiteral("NULL");
    const QString sql = QStringLiteral("SELECT ") + status + QLatin1Char(',') + row.DocNoColumn() + QLatin1Char(',') +
                        row.DateColumn() + QStringLiteral(",OPUSER,LASTDATE,PRONO,ID,") + status +
                        QStringLiteral(" FROM ") + row.HeaderTable() + QStringLiteral(" WHERE") + where.Sql +
                        QStringLiteral(" ORDER BY LASTDATE DESC, ") + row.DocNoColumn();
    // beside the yardstick that fills a grid, the bare forward-only read of the same statement (every value taken,
    // nothing kept): bare_ms, bare_ratio (wall)
    benchsupport::TSideBySide times;
    double oursWall = 0, bareWall = 0;
    int bareRows = 0;
    for (auto _ : state) {
        const benchsupport::TTimes ours = benchsupport::TimesOf([&] { man->LoadDocuments(); }, "ours");
        times.Add(ours,
                  benchsupport::TimesOf([&] { s.RawFill(s.rawGrid, sql, where.Params, std::min(cells, 8)); }, "grid"));
        oursWall += ours.wall;
        bareWall += benchsupport::TimesOf(
                        [&] {
                            bareRows = benchsupport::RawRows(s.raw, sql, where.Params, [](const QSqlQuery &q) {
                                for (int c = 0; c < 8; ++c)
                                    benchmark::DoNotOptimize(q.value(c));
                            });
                        },
                        "raw")
                        .wall;
    }
    times.Report(state);
    const double runs = std::max<double>(1, double(state.iterations()));
    state.counters["bare_ms"] = 1000 * bareWall / runs;
    state.counters["bare_ratio"] = bareWall > 0 ? oursWall / bareWall : 0;
    state.counters["bare_rows"] = bareRows;
    state.counters["store_mb"] = double(s.grid.rowsMemoryBytes()) / (1024.0 * 1024.0);
    state.counters["rows"] = s.grid.count();
    state.counters["raw_rows"] = s.rawGrid.count();
    state.counters["cells"] = cells;
    man->BindDocumentGrid(nullptr);
}
BENCHMARK(BM_DocumentList)
    ->DenseRange(0, int(document::DocumentModules().size()) - 1)
    ->ArgNames({"module"})
    ->Unit(benchmark::kMillisecond)
    ->Apply(benchsupport::OnceWhenShort);

void BM_DocumentLines(benchmark::State &state)
{
    TListSite &s = ListSite();
    auto *man = s.Manager(document::DocModuleRow(document::TDocModule::StockIn));
    platform::TdxTreeList &lines = s.lines;
    man->BindDetailGrid(&lines);
    man->LoadLines(s.bigDocNo); // the material cache is loaded once, as in the program
    int cells = 0;
    if (lines.count() > 0)
        for (int c = 0; c < lines.columnCount(); ++c)
            cells += lines.item(0)->value(c).isValid() ? 1 : 0;
    benchsupport::RunSideBySide(
        state, [&] { man->LoadLines(s.bigDocNo); },
        [&] {
            s.RawFill(
                s.rawLines,
                QStringLiteral("SELECT D.SEQ,D.RESID,R.RESNO,R.NAME,R.SPEC,R.UNT,R.RESTYPE,D.QUANTITY,D.PRICE,"
                               "D.QUANTITY*D.PRICE,D.LIBNO,D.BATCHNO,D.ID,D.REMARK FROM tbInLibDetail D LEFT JOIN "
                               "tbResource R ON R.ID=D.RESID WHERE D.INLIBNO=? ORDER BY D.SEQ"),
                {s.bigDocNo}, std::min({cells, 14, s.rawLines.columnCount()}));
        });
    state.counters["rows"] = lines.count();
    state.counters["cells"] = cells;
    man->BindDetailGrid(nullptr);
}
BENCHMARK(BM_DocumentLines)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    program::RegisterAllModules(); // the document modules as the program registers them
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    g_listSite.reset();
    return status;
}
