// The stock information queries over a large ledger on SQLite: 10,000 materials in 5 depots and 20 projects,
// 40,000 project stock rows, 80,000 batches and 400,000 rows in each journal. Each query fills its grid headless
// (the forms show the same grids) and is measured beside its yardstick: the same rows read by a hand-written
// statement through a raw forward-only QSqlQuery on a connection of its own and put straight into a grid of the
// same columns (no column fitting, no dataset).
//   build/bench/stockinfo/bench_stockinfo --benchmark_counters_tabular=true --benchmark_repetitions=5
// Targets: every query within 2x of its yardstick (counter ratio); the journals read on a worker thread compare wall
// times. BM_JournalStreamed: the whole journal of 400,000 rows as its window shows it (journal:0; one depot's,
// journal:1, and the checked projects', journal:2, beside it), the first screen within 0.3 s and every row within 1.5x
// of the bare forward-only read of the same statement, the rows kept in at most twice their own size; BM_JournalSort:
// sorting it by a column within 0.5 s.
#include "DB/Engine/BackgroundRead.h"
#include "DB/Engine/InstAdoOp.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/LibInfoTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "ledger/LedgerTables.h"
#include "platform/core/AppDir.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "stock/info/StockMatInfoMan.h"
#include "support/BenchDatabase.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <random>

using namespace senvara;
using namespace senvara::stockinfo;
using platform::TdxTreeList;
using platform::TdxTreeListNode;

namespace {

const int kMaterials = benchsupport::Sized(10000, 200);
constexpr int kDepots = 5;
constexpr int kProjects = 20;
const int kRowsPerProject = benchsupport::Sized(2000, 20); // project stock rows, two batches and ten journal rows each

struct BenchSite {
    QTemporaryDir dir;
    db::TInstAdoOp op;
    shell::TAppBuilder builder;
    std::unique_ptr<shell::TDocumentMan> ws;
    std::unique_ptr<TStockMatInfoMan> man;
    TdxTreeList depots, tree, stock, journal;
    // The yardstick's own connection and grids.
    QSqlDatabase raw;
    TdxTreeList rawTree, rawStock, rawJournal;

    BenchSite()
    {
        platform::SetAppDir(dir.path());
        const QString file = dir.filePath(QStringLiteral("bench.db"));
        QString error;
        if (!op.ConnectTo(QStringLiteral("Provider=SQLite;Data Source=") + file, &error))
            qFatal("cannot open the benchmark database: %s", qPrintable(error));
        ledger::EnsureLedgerSchema(op);
        db::TIoTable::Create<materials::TResourceTable>(&op)->EnsureSchema();
        db::TIoTable::Create<organisation::TLibInfoTable>(&op)->EnsureSchema();
        db::TIoTable::Create<organisation::TProjectInfoTable>(&op)->EnsureSchema();
        Fill(file);
        ws = std::make_unique<shell::TDocumentMan>(builder, &op);
        man = std::make_unique<TStockMatInfoMan>(*ws);
        SetupDepotListGrid(depots);
        SetupProjectTreeGrid(tree);
        SetupStockGrid(stock, true);
        SetupJournalGrid(journal);
        man->SetDepotListGrid(&depots);
        man->SetProjectTree(&tree);
        man->SetMaterialGrid(&stock);
        man->SetJournalGrid(&journal);
        man->FillDepotList();
        SetupProjectTreeGrid(rawTree);
        SetupStockGrid(rawStock, true);
        SetupJournalGrid(rawJournal);
        raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(file);
        if (!raw.open())
            qFatal("cannot open the raw connection");
    }
    ~BenchSite()
    {
        man.reset();
        ws.reset();
    }

    // Raw prepared inserts in one transaction (filling is not what is measured).
    void Fill(const QString &file)
    {
        QSqlDatabase fill = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        fill.setDatabaseName(file);
        fill.open();
        fill.transaction();
        QSqlQuery q(fill);
        q.prepare(QStringLiteral("INSERT INTO tbResource (ID,PID,RESINDEXID,NAME,UNT,SPEC,RESNO,RESTYPE,DISABLE,MARK) "
                                 "VALUES (?,'-1',?,?,'吨','Φ12',?,?,0,1)"));
        for (int m = 0; m < kMaterials; ++m) {
            q.addBindValue(QStringLiteral("R%1").arg(m));
            q.addBindValue(QStringLiteral("C%1").arg(m % 20));
            q.addBindValue(QStringLiteral("材料%1").arg(m));
            q.addBindValue(QStringLiteral("CL-%1").arg(m, 5, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("类别%1").arg(m % 20));
            q.exec();
        }
        q.prepare(QStringLiteral("INSERT INTO tbLibInfo (ID,LIBNO,NAME,RIGHTS) VALUES (?,?,?,'')"));
        for (int d = 0; d < kDepots; ++d) {
            q.addBindValue(QStringLiteral("L%1").arg(d));
            q.addBindValue(QStringLiteral("000%1").arg(d));
            q.addBindValue(QStringLiteral("仓库%1").arg(d));
            q.exec();
        }
        q.prepare(QStringLiteral("INSERT INTO tbProjectInfo (ID,NAME,PARENTID,PRONO,DISABLE,SEQ,RIGHTS) VALUES "
                                 "(?,?,'-1',?,0,?,'')"));
        for (int p = 0; p < kProjects; ++p) {
            q.addBindValue(QStringLiteral("J%1").arg(p));
            q.addBindValue(QStringLiteral("工程%1").arg(p));
            q.addBindValue(QStringLiteral("P%1").arg(p));
            q.addBindValue(p);
            q.exec();
        }
        std::mt19937 rng(7);
        QHash<QString, double> depotStock;
        QSqlQuery pro(fill), batch(fill), journal(fill), proJournal(fill);
        pro.prepare(QStringLiteral("INSERT INTO tbProStock (ID,RESID,QUANTITY,LIBNO,PRONO,WARNQTY,LIMITQTY,"
                                   "PREPAREADDQTY,LASTDATE) VALUES (?,?,?,?,?,0,0,0,'2026-03-01 00:00:00.000')"));
        batch.prepare(QStringLiteral("INSERT INTO tbBatchStock (ID,RESID,PRONO,BATCHNO,QUANTITY,ORGQTY,PRICE,LIBNO,"
                                     "LASTDATE,RECNO,RECTYPE) VALUES (?,?,?,?,?,?,?,?,'2026-03-01 00:00:00.000',"
                                     "'RK','入库')"));
        for (auto [query, table] : {std::pair{&journal, "tbStockRunAccount"}, {&proJournal, "tbProStockRunAccount"}})
            query->prepare(QStringLiteral("INSERT INTO %1 (ID,RECNO,RECKIND,RESID,QUANTITY,PRICE,LIBNO,PRONO,REMARK,"
                                          "OPUSER,OPDATE) VALUES (?,?,?,?,?,?,?,?,'','张三',?)")
                               .arg(QLatin1String(table)));
        int id = 0;
        for (int p = 0; p < kProjects; ++p) {
            QSet<QString> taken;
            for (int r = 0; r < kRowsPerProject; ++r) {
                QString resId, libNo;
                do {
                    resId = QStringLiteral("R%1").arg(rng() % kMaterials);
                    libNo = QStringLiteral("000%1").arg(rng() % kDepots);
                } while (taken.contains(resId + libNo));
                taken.insert(resId + libNo);
                const QString proNo = QStringLiteral("P%1").arg(p);
                double total = 0;
                for (int b = 0; b < 2; ++b) {
                    const double qty = 1 + rng() % 100;
                    total += qty;
                    batch.addBindValue(QString::number(++id));
                    batch.addBindValue(resId);
                    batch.addBindValue(proNo);
                    batch.addBindValue(QStringLiteral("2026030%1%2").arg(b).arg(r, 3, 10, QLatin1Char('0')));
                    batch.addBindValue(qty);
                    batch.addBindValue(qty);
                    batch.addBindValue(double(1 + rng() % 400) / 4);
                    batch.addBindValue(libNo);
                    batch.exec();
                }
                pro.addBindValue(QString::number(++id));
                pro.addBindValue(resId);
                pro.addBindValue(total);
                pro.addBindValue(libNo);
                pro.addBindValue(proNo);
                pro.exec();
                depotStock[libNo + QLatin1Char('|') + resId] += total;
                for (int j = 0; j < 10; ++j) {
                    for (QSqlQuery *query : {&journal, &proJournal}) {
                        query->addBindValue(QString::number(++id));
                        query->addBindValue(QStringLiteral("RK%1").arg(id / 2));
                        query->addBindValue(j % 2 == 0 ? QStringLiteral("入库") : QStringLiteral("领料"));
                        query->addBindValue(resId);
                        query->addBindValue(double(j % 2 == 0 ? 5 : -5));
                        query->addBindValue(2.5);
                        query->addBindValue(libNo);
                        query->addBindValue(proNo);
                        query->addBindValue(QStringLiteral("2026-%1-%2 08:00:00.000")
                                                .arg(1 + j, 2, 10, QLatin1Char('0'))
                                                .arg(1 + r % 28, 2, 10, QLatin1Char('0')));
                        query->exec();
                    }
                }
            }
        }
        q.prepare(QStringLiteral("INSERT INTO tbStock (ID,RESID,QUANTITY,LIBNO,LASTDATE) VALUES "
                                 "(?,?,?,?,'2026-03-01 00:00:00.000')"));
        for (auto it = depotStock.cbegin(); it != depotStock.cend(); ++it) {
            const QStringList key = it.key().split(QLatin1Char('|'));
            q.addBindValue(QString::number(++id));
            q.addBindValue(key[1]);
            q.addBindValue(it.value());
            q.addBindValue(key[0]);
            q.exec();
        }
        if (!fill.commit())
            qFatal("cannot fill: %s", qPrintable(fill.lastError().text()));
        fill.close();
    }

    // The yardstick: the statement on the raw connection, each row straight into the grid (cleared first).
    int RawFill(TdxTreeList &grid, const QString &sql, const QVariantList &params,
                const std::function<void(TdxTreeListNode *, const QSqlQuery &)> &row)
    {
        grid.beginUpdate();
        grid.clearNodes();
        int n = 0;
        benchsupport::RawRows(raw, sql, params, [&](const QSqlQuery &q) {
            TdxTreeListNode *node = grid.add();
            node->setValue(scNo, ++n); // the row number is column 0 in both grids
            row(node, q);
        });
        grid.endUpdate();
        return n;
    }
};

BenchSite &Site()
{
    static BenchSite site;
    return site;
}

QVariantList Texts(const QStringList &texts)
{
    QVariantList out;
    for (const QString &t : texts)
        out << t;
    return out;
}

QString Marks(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// ---- stock lists ------------------------------------------------------------------------------------------------

// A stock row of the yardstick: columns 1-5 and the material ID from RESID, RESNO, NAME, SPEC, UNT, RESTYPE (the
// first six columns), the quantity from column 6, price and amount from columns 7 (price) and 8 (amount) when
// not NULL.
void RawStockRow(TdxTreeListNode *n, const QSqlQuery &q)
{
    n->setText(scResId, q.value(0).toString());
    n->setText(scResNo, q.value(1).toString());
    n->setText(scName, q.value(2).toString());
    n->setText(scSpec, q.value(3).toString());
    n->setText(scUnit, q.value(4).toString());
    n->setText(scType, q.value(5).toString());
    n->setValue(scQuantity, q.value(6).toDouble());
    if (!q.value(7).isNull()) {
        n->setValue(scPrice, q.value(7).toDouble());
        n->setValue(scAmount, q.value(8).toDouble());
    }
}

// A summed stock row: also the names of the depots holding the material (column 9) and its last date (10).
void RawSummedRow(TdxTreeListNode *n, const QSqlQuery &q)
{
    RawStockRow(n, q);
    n->setText(scDepotName, q.value(9).toString());
    n->setText(scLastDate, q.value(10).toString().left(10));
}

// The names of the depots (by number, "、" between them) holding stock of the material S.RESID in the rows of a
// stock table that the condition selects.
QString RawDepotNames(const QString &table, const QString &where)
{
    return QStringLiteral(
               " LEFT JOIN (SELECT RESID,group_concat(NAME,'、') AS DEPOTS FROM (SELECT A2.RESID,C2.NAME FROM ") +
           table + QStringLiteral(" A2 JOIN TBLIBINFO C2 ON C2.LIBNO=A2.LIBNO WHERE 1=1") + where +
           QStringLiteral(" GROUP BY A2.RESID,A2.LIBNO,C2.NAME HAVING ROUND(SUM(A2.QUANTITY),5)<>0 ORDER BY A2.RESID,"
                          "A2.LIBNO) GROUP BY RESID) DN ON DN.RESID=S.RESID");
}

const char kRawMaterial[] = "S.RESID,B.RESNO,B.NAME,B.SPEC,B.UNT,B.RESTYPE,S.QUANTITY";
const char kRawOrder[] = " ORDER BY B.RESTYPE,B.RESNO,S.RESID";

void BM_AllDepotStock(benchmark::State &state)
{
    BenchSite &s = Site();
    benchsupport::RunSideBySide(
        state, [&] { s.man->QueryAllDepotStock(); },
        [&] {
            s.RawFill(
                s.rawStock,
                QStringLiteral("SELECT ") + QLatin1String(kRawMaterial) +
                    QStringLiteral(",CASE WHEN T.Q<>0 THEN T.TOTAL/T.Q ELSE 0 END,T.TOTAL,DN.DEPOTS,S.LASTDATE FROM "
                                   "(SELECT RESID,SUM(QUANTITY) AS QUANTITY,MAX(LASTDATE) AS "
                                   "LASTDATE FROM TBSTOCK GROUP BY RESID HAVING ROUND(SUM(QUANTITY),5)<>0) S JOIN "
                                   "TBRESOURCE B ON B.ID=S.RESID LEFT JOIN (SELECT RESID,SUM(QUANTITY) AS Q,"
                                   "SUM(QUANTITY*PRICE) AS TOTAL FROM TBBATCHSTOCK GROUP BY RESID) T ON "
                                   "T.RESID=S.RESID") +
                    RawDepotNames(QStringLiteral("TBSTOCK"), QString()) + QLatin1String(kRawOrder),
                {}, RawSummedRow);
        });
    state.counters["rows"] = s.stock.count();
}
BENCHMARK(BM_AllDepotStock)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

// One depot's lines (depot given) or every depot's lines (blank: "勾选仓库库存" focused), with depot name, remark
// and date.
void DepotStock(benchmark::State &state, const QString &libNo)
{
    BenchSite &s = Site();
    QStringList depots;
    for (int d = 0; d < kDepots; ++d)
        depots << QStringLiteral("000%1").arg(d);
    if (!libNo.isEmpty())
        depots = QStringList{libNo};
    const QString in = QStringLiteral(" IN (") + Marks(depots.size()) + QLatin1Char(')');
    benchsupport::RunSideBySide(
        state, [&] { s.man->QueryDepotStock(libNo); },
        [&] {
            s.RawFill(s.rawStock,
                      QStringLiteral("SELECT S.RESID,B.RESNO,B.NAME,B.SPEC,B.UNT,B.RESTYPE,S.QUANTITY,CASE WHEN T.Q<>0 "
                                     "THEN T.TOTAL/T.Q ELSE 0 END,T.TOTAL,C.NAME,S.REMARK,S.LASTDATE FROM TBSTOCK S "
                                     "JOIN TBRESOURCE B ON B.ID=S.RESID JOIN TBLIBINFO C ON C.LIBNO=S.LIBNO LEFT JOIN "
                                     "(SELECT LIBNO,RESID,SUM(QUANTITY) AS Q,SUM(QUANTITY*PRICE) AS TOTAL FROM "
                                     "TBBATCHSTOCK WHERE LIBNO") +
                          in +
                          QStringLiteral(" GROUP BY LIBNO,RESID) T ON T.LIBNO=S.LIBNO AND T.RESID=S.RESID WHERE "
                                         "ROUND(S.QUANTITY,5)<>0 AND S.LIBNO") +
                          in + QStringLiteral(" ORDER BY B.RESTYPE,B.RESNO,S.LIBNO"),
                      Texts(depots + depots), [](TdxTreeListNode *n, const QSqlQuery &q) {
                          RawStockRow(n, q);
                          n->setText(scDepotName, q.value(9).toString());
                          n->setText(scRemark, q.value(10).toString());
                          n->setText(scLastDate, q.value(11).toString().left(10));
                      });
        });
    state.counters["rows"] = s.stock.count();
}

void BM_OneDepotStock(benchmark::State &state)
{
    DepotStock(state, QStringLiteral("0002"));
}
BENCHMARK(BM_OneDepotStock)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

void BM_EveryDepotLines(benchmark::State &state)
{
    DepotStock(state, QString());
}
BENCHMARK(BM_EveryDepotLines)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

// Stock summed per material over a set of rows of a stock table (TBSTOCK by depot, TBPROSTOCK by project), priced
// from the batches of the same set, with the depots holding it and its last date; a name filter narrows the
// materials. The values of the set are bound here.
QString RawSummedStock(const QString &table, const QString &column, const QStringList &values, bool depotJoin,
                       bool nameFilter, QVariantList &params)
{
    const QString in = QStringLiteral(" IN (") + Marks(values.size()) + QLatin1Char(')');
    params = Texts(values + values + values);
    if (nameFilter)
        params << QStringLiteral("%材料1%");
    return QStringLiteral("SELECT ") + QLatin1String(kRawMaterial) +
           QStringLiteral(",D.AVGPRICE,D.AVGPRICE*S.QUANTITY,DN.DEPOTS,S.LASTDATE FROM (SELECT A.RESID,SUM(A.QUANTITY) "
                          "AS QUANTITY,MAX(A.LASTDATE) AS LASTDATE "
                          "FROM ") +
           table + QStringLiteral(" A") +
           (depotJoin ? QStringLiteral(" JOIN TBLIBINFO C ON C.LIBNO=A.LIBNO") : QString()) +
           QStringLiteral(" WHERE A.") + column + in +
           QStringLiteral(" GROUP BY A.RESID HAVING ROUND(SUM(A.QUANTITY),5)<>0) S JOIN TBRESOURCE B ON B.ID=S.RESID "
                          "JOIN (SELECT RESID,CASE WHEN ROUND(SUM(QUANTITY),5)=0 THEN 0 ELSE "
                          "SUM(QUANTITY*PRICE)/SUM(QUANTITY) END AS AVGPRICE FROM TBBATCHSTOCK WHERE ") +
           column + in + QStringLiteral(" GROUP BY RESID) D ON D.RESID=S.RESID") +
           RawDepotNames(table, QStringLiteral(" AND A2.") + column + in) +
           (nameFilter ? QStringLiteral(" WHERE B.NAME LIKE ?") : QString()) + QLatin1String(kRawOrder);
}

void BM_CheckedDepotStock(benchmark::State &state)
{
    BenchSite &s = Site();
    QStringList checked;
    for (int i = 0; i < s.depots.count(); ++i) {
        TdxTreeListNode *row = s.depots.item(i);
        const bool on = i % 2 == 0 && !row->text(lcNumber).isEmpty();
        row->setValue(lcCheck, on);
        if (on)
            checked << row->text(lcNumber);
    }
    benchsupport::RunSideBySide(
        state,
        [&] {
            s.man->QueryCheckedDepotStock({QString(), QStringLiteral("材料1"), {}});
        },
        [&] {
            QVariantList params;
            const QString sql =
                RawSummedStock(QStringLiteral("TBSTOCK"), QStringLiteral("LIBNO"), checked, false, true, params);
            s.RawFill(s.rawStock, sql, params, RawSummedRow);
        });
    state.counters["rows"] = s.stock.count();
}
BENCHMARK(BM_CheckedDepotStock)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

// The project tree (projects by SEQ, a depot row under each project per depot of its project stock), then the
// stock of the first project: what a click into "工程库存信息" costs.
void BM_ProjectTreeAndStock(benchmark::State &state)
{
    BenchSite &s = Site();
    benchsupport::RunSideBySide(
        state,
        [&] {
            s.man->FillProjectTree();
            s.tree.setFocusedNode(s.tree.item(1)); // the first project: its stock is listed
        },
        [&] {
            s.rawTree.beginUpdate();
            s.rawTree.clearNodes();
            s.rawTree.add()->setText(lcName, CheckedProjectsCaption());
            QHash<QString, TdxTreeListNode *> rows;
            QSqlQuery p(s.raw);
            p.setForwardOnly(true);
            p.exec(QStringLiteral("SELECT PRONO,NAME FROM TBPROJECTINFO WHERE (DISABLE<>1 OR DISABLE IS NULL) ORDER "
                                  "BY SEQ"));
            while (p.next()) {
                TdxTreeListNode *n = s.rawTree.add();
                n->setText(lcNumber, p.value(0).toString());
                n->setText(lcName, p.value(1).toString());
                n->setValue(lcCheck, false);
                rows.insert(p.value(0).toString(), n);
            }
            QSqlQuery d(s.raw);
            d.setForwardOnly(true);
            d.exec(QStringLiteral("SELECT DISTINCT S.PRONO,S.LIBNO,C.NAME FROM TBPROSTOCK S JOIN TBLIBINFO C ON "
                                  "C.LIBNO=S.LIBNO ORDER BY S.PRONO,S.LIBNO"));
            while (d.next())
                if (TdxTreeListNode *parent = rows.value(d.value(0).toString())) {
                    TdxTreeListNode *n = parent->addChild();
                    n->setText(lcNumber, d.value(1).toString());
                    n->setText(lcName, d.value(2).toString());
                    n->setValue(lcCheck, false);
                }
            s.rawTree.endUpdate();
            QVariantList params;
            const QString sql = RawSummedStock(QStringLiteral("TBPROSTOCK"), QStringLiteral("PRONO"),
                                               {QStringLiteral("P0")}, true, false, params);
            s.RawFill(s.rawStock, sql, params, RawSummedRow);
        });
    state.counters["rows"] = s.stock.count();
}
BENCHMARK(BM_ProjectTreeAndStock)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

void BM_CheckedProjectStock(benchmark::State &state)
{
    BenchSite &s = Site();
    s.man->FillProjectTree();
    QStringList checked;
    for (int i = 1; i < s.tree.count(); i += 2) {
        s.tree.item(i)->setValue(lcCheck, true);
        checked << s.tree.item(i)->text(lcNumber);
    }
    benchsupport::RunSideBySide(
        state, [&] { s.man->QueryCheckedProjectStock(); },
        [&] {
            QVariantList params;
            const QString sql =
                RawSummedStock(QStringLiteral("TBPROSTOCK"), QStringLiteral("PRONO"), checked, true, false, params);
            s.RawFill(s.rawStock, sql, params, RawSummedRow);
        });
    state.counters["rows"] = s.stock.count();
}
BENCHMARK(BM_CheckedProjectStock)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

// ---- journals ---------------------------------------------------------------------------------------------------

// The journals read on a worker thread of their own: their ratios are of wall time. The journal rows of the
// yardstick: a journal table with its material and active project, the condition
// given, by date.
int RawJournal(BenchSite &s, const QString &table, const QString &where, const QVariantList &params)
{
    return s.RawFill(
        s.rawJournal,
        QStringLiteral("SELECT A.OPDATE,A.RECKIND,A.RECNO,B.RESNO,B.NAME,B.SPEC,B.UNT,A.QUANTITY,A.PRICE,A.OPUSER,"
                       "C.NAME,A.LIBNO,A.REMARK FROM ") +
            table +
            QStringLiteral(" A JOIN TBRESOURCE B ON B.ID=A.RESID LEFT JOIN TBPROJECTINFO C ON C.PRONO=A.PRONO AND "
                           "(C.DISABLE<>1 OR C.DISABLE IS NULL) WHERE 1=1") +
            where + QStringLiteral(" ORDER BY A.OPDATE,A.RECNO"),
        params, [](TdxTreeListNode *n, const QSqlQuery &q) {
            const double qty = q.value(7).toDouble(), price = q.value(8).toDouble();
            n->setText(jcDate, q.value(0).toString().left(10));
            n->setText(jcKind, q.value(1).toString());
            n->setText(jcRecNo, q.value(2).toString());
            n->setText(jcResNo, q.value(3).toString());
            n->setText(jcName, q.value(4).toString());
            n->setText(jcSpec, q.value(5).toString());
            n->setText(jcUnit, q.value(6).toString());
            n->setValue(jcQuantity, qty);
            n->setValue(jcPrice, price);
            n->setValue(jcAmount, qty * price);
            n->setText(jcOpUser, q.value(9).toString());
            n->setText(jcProName, q.value(10).toString());
            n->setText(jcLibNo, q.value(11).toString());
            n->setText(jcRemark, q.value(12).toString());
        });
}

void BM_DepotJournal(benchmark::State &state)
{
    BenchSite &s = Site();
    TJournalFilter f;
    f.Begin = QDate(2026, 3, 1);
    f.End = QDate(2026, 4, 30);
    benchsupport::RunSideBySide(
        state, [&] { s.man->QueryDepotJournal(QStringLiteral("0002"), f); },
        [&] {
            RawJournal(s, QStringLiteral("TBSTOCKRUNACCOUNT"),
                       QStringLiteral(" AND A.LIBNO=? AND A.OPDATE>=? AND A.OPDATE<?"),
                       {QStringLiteral("0002"), QStringLiteral("2026-03-01 00:00:00.000"),
                        QStringLiteral("2026-05-01 00:00:00.000")});
        },
        benchsupport::TRatioBy::Wall);
    state.counters["rows"] = s.journal.count();
}
BENCHMARK(BM_DepotJournal)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

void BM_AllDepotJournal(benchmark::State &state)
{
    BenchSite &s = Site();
    benchsupport::RunSideBySide(
        state, [&] { s.man->QueryAllDepotJournal(); },
        [&] { RawJournal(s, QStringLiteral("TBSTOCKRUNACCOUNT"), QString(), {}); }, benchsupport::TRatioBy::Wall);
    state.counters["rows"] = s.journal.count();
}
BENCHMARK(BM_AllDepotJournal)->Unit(benchmark::kMillisecond)->Iterations(2)->Apply(benchsupport::OnceWhenShort);

void BM_CheckedDepotJournal(benchmark::State &state)
{
    BenchSite &s = Site();
    const QStringList checked{QStringLiteral("0001"), QStringLiteral("0003")};
    for (int i = 0; i < s.depots.count(); ++i)
        s.depots.item(i)->setValue(lcCheck, checked.contains(s.depots.item(i)->text(lcNumber)));
    TJournalFilter f;
    f.Kind = QStringLiteral("入库");
    benchsupport::RunSideBySide(
        state, [&] { s.man->QueryCheckedDepotJournal(f); },
        [&] {
            RawJournal(s, QStringLiteral("TBSTOCKRUNACCOUNT"), QStringLiteral(" AND A.LIBNO IN (?,?) AND A.RECKIND=?"),
                       Texts(checked) << QStringLiteral("入库"));
        },
        benchsupport::TRatioBy::Wall);
    state.counters["rows"] = s.journal.count();
}
BENCHMARK(BM_CheckedDepotJournal)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

void BM_ProjectJournal(benchmark::State &state)
{
    BenchSite &s = Site();
    s.man->FillProjectTree();
    s.tree.setFocusedNode(s.tree.item(3));
    const QString proNo = s.tree.item(3)->text(lcNumber);
    benchsupport::RunSideBySide(
        state, [&] { s.man->QueryProjectJournal(); },
        [&] { RawJournal(s, QStringLiteral("TBPROSTOCKRUNACCOUNT"), QStringLiteral(" AND A.PRONO=?"), {proNo}); },
        benchsupport::TRatioBy::Wall);
    state.counters["rows"] = s.journal.count();
}
BENCHMARK(BM_ProjectJournal)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

// Every fourth project of the tree checked (the first one focused); their numbers.
QStringList CheckProjects(BenchSite &s)
{
    s.man->FillProjectTree();
    QStringList checked;
    for (int i = 1; i < s.tree.count(); i += 4) {
        s.tree.item(i)->setValue(lcCheck, true);
        checked << s.tree.item(i)->text(lcNumber);
    }
    s.tree.setFocusedNode(s.tree.item(0));
    return checked;
}

void BM_CheckedProjectJournal(benchmark::State &state)
{
    BenchSite &s = Site();
    const QStringList checked = CheckProjects(s);
    benchsupport::RunSideBySide(
        state, [&] { s.man->QueryCheckedProjectJournal(); },
        [&] {
            RawJournal(s, QStringLiteral("TBPROSTOCKRUNACCOUNT"),
                       QStringLiteral(" AND A.PRONO IN (") + Marks(checked.size()) + QLatin1Char(')'), Texts(checked));
        },
        benchsupport::TRatioBy::Wall);
    state.counters["rows"] = s.journal.count();
}
BENCHMARK(BM_CheckedProjectJournal)->Unit(benchmark::kMillisecond)->Iterations(2)->Apply(benchsupport::OnceWhenShort);

// ---- the whole journal as its window shows it ----------------------------------------------------------------
// The journal's grid shown by a view, as in "仓库库存信息": the query returns once the first screen is in the grid and
// the rest streams into its row store from the worker's read. Beside it the bare forward-only read of the same
// statement on a connection of its own with the page cache the worker's connection has (every value of every row
// taken, nothing kept): what a read of the rows costs at the least. Counters: first_ms (the call's return: the first
// screen in the grid), ours_ms (every row in), raw_ms (the bare read), ratio (ours_ms / raw_ms: wall time, our read
// runs on a worker thread beside the window's), ours_cpu_ms / raw_cpu_ms (the process's processor time, every
// thread), store_bytes (what the grid keeps of the rows), own_bytes (the rows' own size: 2 bytes a character of every
// text, 8 bytes a number, as read) and memory_ratio; default_cache_ms: the bare read on a connection that keeps
// SQLite's default page cache, for comparison.

// The manager's statement of a journal, as it sends it.
QString JournalStatement(const QString &table, const QString &where)
{
    return QStringLiteral("SELECT A.OPDATE,A.RECKIND,A.RECNO,A.QUANTITY,A.PRICE,A.OPUSER,A.LIBNO,A.REMARK,C.NAME AS "
                          "PRONAME,B.RESNO,B.NAME,B.SPEC,B.UNT FROM ") +
           table +
           QStringLiteral(" A INNER JOIN TBRESOURCE B ON (A.RESID=B.ID) LEFT JOIN TBPROJECTINFO C ON (A.PRONO=C.PRONO "
                          "AND (C.DISABLE<>1 OR C.DISABLE IS NULL)) WHERE 1=1") +
           where + QStringLiteral(" ORDER BY A.OPDATE, A.RECNO, A.ROWID");
}

// The journals streamed (the benchmark's argument): every depot's, one depot's, the checked projects'; the query as
// the window runs it and the statement it sends.
struct TStreamedJournal {
    std::function<void()> query;
    QString sql;
    QVariantList params;
};
TStreamedJournal StreamedJournal(BenchSite &s, int which)
{
    if (which == 1)
        return {[&s] { s.man->QueryDepotJournal(QStringLiteral("0002"), {}); },
                JournalStatement(QStringLiteral("TBSTOCKRUNACCOUNT"), QStringLiteral(" AND A.LIBNO=?")),
                {QStringLiteral("0002")}};
    if (which == 2) {
        const QStringList checked = CheckProjects(s);
        return {[&s] { s.man->QueryCheckedProjectJournal(); },
                JournalStatement(QStringLiteral("TBPROSTOCKRUNACCOUNT"),
                                 QStringLiteral(" AND A.PRONO IN (") + Marks(checked.size()) + QLatin1Char(')')),
                Texts(checked)};
    }
    return {[&s] { s.man->QueryAllDepotJournal(); }, JournalStatement(QStringLiteral("TBSTOCKRUNACCOUNT"), {}), {}};
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The bare read: every value of every row taken; the rows' own size in bytes.
qint64 BareRead(QSqlDatabase &db, const QString &sql, const QVariantList &params, int &rows)
{
    qint64 bytes = 0;
    rows = benchsupport::RawRows(db, sql, params, [&bytes](const QSqlQuery &q) {
        for (int c = 0; c < 13; ++c) {
            const QVariant v = q.value(c);
            if (v.typeId() == QMetaType::QString)
                bytes += 2 * v.toString().size();
            else if (!v.isNull())
                bytes += 8;
        }
    });
    // the shown journal has its amount besides (a number each row)
    return bytes + 8 * qint64(rows);
}

struct TShownJournal {
    platform::TdxTreeListView view;
    TdxTreeList &grid = *view.grid();
    explicit TShownJournal(BenchSite &s)
    {
        SetupJournalGrid(grid);
        s.man->SetJournalGrid(&grid);
        view.resize(1200, 700);
        view.show();
        QCoreApplication::processEvents();
    }
};

void BM_JournalStreamed(benchmark::State &state)
{
    BenchSite &s = Site();
    TShownJournal shown(s);
    const TStreamedJournal journal = StreamedJournal(s, int(state.range(0)));
    double first = 0, ours = 0, raw = 0, oursCpu = 0, rawCpu = 0;
    qint64 own = 0;
    size_t kept = 0;
    int runs = 0, rows = 0;
    double defaultCache = 0;
    for (auto _ : state) {
        benchsupport::StartCounting();
        const auto start = std::chrono::steady_clock::now();
        const double cpu = ProcessCpuSeconds();
        journal.query();
        first += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        platform::WaitForRows(&shown.grid);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        oursCpu += ProcessCpuSeconds() - cpu;
        kept = shown.grid.rowsMemoryBytes();
        benchsupport::DumpCount("ours");
        // the bare read on a connection with the page cache our worker's connection has (opened for the read, as the
        // worker's is: its cache starts empty)
        {
            const auto bareStart = std::chrono::steady_clock::now();
            const double bareCpu = ProcessCpuSeconds();
            QSqlDatabase cached = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw-cached"));
            cached.setDatabaseName(s.raw.databaseName());
            if (!cached.open() ||
                !QSqlQuery(cached).exec(QStringLiteral("PRAGMA cache_size = -%1").arg(db::kListReadCacheKiB)))
                state.SkipWithError("cannot open the yardstick's connection");
            own = BareRead(cached, journal.sql, journal.params, rows);
            raw += std::chrono::duration<double>(std::chrono::steady_clock::now() - bareStart).count();
            rawCpu += ProcessCpuSeconds() - bareCpu;
            cached.close();
        }
        benchsupport::DumpCount("raw");
        // the same on a connection with the default cache
        {
            const auto defaultStart = std::chrono::steady_clock::now();
            int defaultRows = 0;
            BareRead(s.raw, journal.sql, journal.params, defaultRows);
            defaultCache += std::chrono::duration<double>(std::chrono::steady_clock::now() - defaultStart).count();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw-cached"));
        ++runs;
        if (shown.grid.count() != rows)
            state.SkipWithError("the journal does not hold every row");
    }
    state.counters["first_ms"] = 1000 * first / runs;
    state.counters["ours_ms"] = 1000 * ours / runs;
    state.counters["raw_ms"] = 1000 * raw / runs;
    state.counters["ours_cpu_ms"] = 1000 * oursCpu / runs;
    state.counters["raw_cpu_ms"] = 1000 * rawCpu / runs;
    state.counters["ratio"] = raw > 0 ? ours / raw : 0;
    state.counters["default_cache_ms"] = 1000 * defaultCache / runs;
    state.counters["rows"] = rows;
    state.counters["store_bytes"] = double(kept);
    state.counters["own_bytes"] = double(own);
    state.counters["memory_ratio"] = own > 0 ? double(kept) / double(own) : 0;
    s.man->SetJournalGrid(&s.journal);
}
BENCHMARK(BM_JournalStreamed)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgNames({"journal"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// Sorting the whole journal by a column as a click on its header does (the program's comparison): 数量 (numbers),
// 材料名称 (texts of many materials), 日期 (days), 操作类别 (a few kinds). Target: 0.5 s.
void BM_JournalSort(benchmark::State &state)
{
    BenchSite &s = Site();
    TShownJournal shown(s);
    s.man->QueryAllDepotJournal();
    platform::WaitForRows(&shown.grid);
    const int column = int(state.range(0));
    bool up = true;
    for (auto _ : state) {
        shown.grid.sortByColumn(column, up ? platform::TdxSortState::csUp : platform::TdxSortState::csDown);
        up = !up;
    }
    state.counters["rows"] = shown.grid.count();
    s.man->SetJournalGrid(&s.journal);
}
BENCHMARK(BM_JournalSort)
    ->Arg(jcQuantity)
    ->Arg(jcName)
    ->Arg(jcDate)
    ->Arg(jcKind)
    ->ArgNames({"column"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    return status;
}
