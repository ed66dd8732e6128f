// Saving and posting a 500-line stock-in through the document core (TMatStorageMan::SaveDocument: lines, header,
// postings of every line to depot, project and batch stock with both journals, journal dates, one transaction)
// against raw SQL doing the same inserts and stock updates in one transaction, on SQLite and on PostgreSQL
// (SENVARA_TEST_PG_HOST, _PORT, _USER). Counter ratio = our time / raw time in the same run.
//   bench_document --benchmark_counters_tabular=true
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "platform/grid/TreeList.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "shell/LoginForm.h"
#include "shell/WorkspaceModule.h"
#include "stock/in/InLibTable.h"
#include "stock/in/MatStorageMan.h"
#include "stock/in/StockInKinds.h"
#include "stock/ledger/LedgerModule.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

using namespace senvara;
using namespace senvara::shell;

namespace {

constexpr int kLines = 500;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// A started program (first start, administrator logged in) on one database with an open project and the
// stock-in manager on headless grids.
struct TBenchApp {
    QTemporaryDir dir;
    QString error;
    QString pgName, pgHost, pgUser;
    int pgPort = 5432;
    std::unique_ptr<platform::TScriptedPresenterScope> presenter;
    std::unique_ptr<TAppBuilder> builder;
    stockin::TMatStorageMan *man = nullptr;
    platform::TdxTreeList docs, lines;
    QString docNo;
    int serial = 0;

    bool Start(bool pg)
    {
        platform::SetAppDir(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("Conf"));
        QDir(dir.path()).mkpath(QStringLiteral("Data"));
        QString connStr = QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("Data/b.db"));
        if (pg) {
            pgHost = qEnvironmentVariable("SENVARA_TEST_PG_HOST");
            if (pgHost.isEmpty()) {
                error = QStringLiteral("SENVARA_TEST_PG_HOST not set");
                return false;
            }
            pgPort = qEnvironmentVariableIntValue("SENVARA_TEST_PG_PORT") ?: 5432;
            pgUser = qEnvironmentVariable("SENVARA_TEST_PG_USER", QStringLiteral("postgres"));
            pgName = QStringLiteral("senvara_benchdoc_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
            {
                QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bd_admin"));
                admin.setHostName(pgHost);
                admin.setPort(pgPort);
                admin.setUserName(pgUser);
                admin.setDatabaseName(QStringLiteral("postgres"));
                if (!admin.open() || !QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE ") + pgName)) {
                    error = admin.lastError().text();
                    pgName.clear();
                    return false;
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("bd_admin"));
            connStr = QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=")
                          .arg(pgHost)
                          .arg(pgPort)
                          .arg(pgName, pgUser);
        }
        db::TInstAdoOp().SaveConnectionString(connStr);
        presenter = std::make_unique<platform::TScriptedPresenterScope>();
        builder = std::make_unique<TAppBuilder>();
        {
            platform::TModalHandlerScope modal(FillLoginDialogs(QStringLiteral("admin"), QStringLiteral("Bench-1"),
                                                                QStringLiteral("系统管理员"),
                                                                [](QDialog &d) { d.reject(); }));
            if (!builder->Initialize()) {
                error = QStringLiteral("start failed");
                return false;
            }
        }
        organisation::TProjectInfoTable projects(builder->DbOp());
        projects.Open();
        auto *p = projects.NewRecordAs<organisation::TProjectInfo>();
        p->ProNo = QStringLiteral("P1");
        p->Name = QStringLiteral("一号楼");
        p->RecNo = QStringLiteral("A1");
        p->LibNo = QStringLiteral("D1");
        p->ParentID = QStringLiteral("-1");
        p->Save();
        if (!builder->Workspace()->OpenProject(TOpenRequester::Workspace, p)) {
            error = QStringLiteral("no project");
            return false;
        }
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
        man = nullptr;
        builder.reset();
        presenter.reset();
        platform::SetAppDir(QString());
        if (!pgName.isEmpty()) {
            {
                QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bd_drop"));
                admin.setHostName(pgHost);
                admin.setPort(pgPort);
                admin.setUserName(pgUser);
                admin.setDatabaseName(QStringLiteral("postgres"));
                if (admin.open())
                    QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + pgName +
                                          QStringLiteral(" WITH (FORCE)"));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("bd_drop"));
        }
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
    double ours = 0, raw = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app.Prepare();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        if (!app.man->SaveDocument(esAdd)) {
            state.SkipWithError(app.man->LastSaveError().toStdString().c_str());
            return;
        }
        const auto t1 = Clock::now();
        RawSave(*app.builder->DbOp(), ++run);
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        raw += Seconds(t1, t2);
    }
    state.counters["ours_ms"] = benchmark::Counter(1000 * ours / std::max(run, 1));
    state.counters["raw_ms"] = benchmark::Counter(1000 * raw / std::max(run, 1));
    state.counters["ratio"] = benchmark::Counter(raw > 0 ? ours / raw : 0);
}
BENCHMARK(BM_SaveStockIn)->Arg(0)->Arg(1)->ArgNames({"pg"})->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ledger::RegisterModule();
    stockin::RegisterStockInMovementKinds();
    RegisterWorkspaceManager(TManagerId::MatStorage, [](TDocumentMan &w) -> std::unique_ptr<TWorkspaceManager> {
        return std::make_unique<stockin::TMatStorageMan>(w, document::TDocModule::StockIn);
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
