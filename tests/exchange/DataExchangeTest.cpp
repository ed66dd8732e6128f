// The data exchange between this installation's database (both engines) and the server's (the test node
// serving a database of its own): full and incremental downloads, uploads and their marks, the document batch
// with headers found by their number and lines by their ID only, and a table that fails staying as it was.
#include "exchange/DataExchange.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/RecNo.h"
#include "ledger/MovementKinds.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "support/PeerSite.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace senvara::db;
using namespace senvara::exchange;
using namespace senvara::middleware;
using namespace senvara::platform;
using testenv::Backend;

namespace {

// This installation's database where an update of one table raises something other than a database error.
class TBreakingOp : public TInstAdoOp {
public:
    QString breakOn; // the start of the statement that raises
protected:
    bool DoExecSQL(const QString &sql, const QVariantList &params, bool isBatch, int *rowsAffected) override
    {
        if (!breakOn.isEmpty() && sql.startsWith(breakOn))
            throw std::runtime_error("broken");
        return TInstAdoOp::DoExecSQL(sql, params, isBatch, rowsAffected);
    }
};

class DataExchangeTest : public ::testing::TestWithParam<Backend> {
protected:
    DataExchangeTest() { SetAppDir(appDir.path()); }
    ~DataExchangeTest() override { SetAppDir(QString()); }

    void SetUp() override
    {
        SENVARA_REQUIRE_DB(local);
        ASSERT_TRUE(localOp.ConnectTo(local.connectionString()));
        ASSERT_TRUE(server.ok());
        site = std::make_unique<testpeer::PeerSite>(server.connectionString());
        ASSERT_TRUE(site->start());
        QString err;
        remote = site->connect(&err);
        ASSERT_TRUE(remote) << err.toStdString();
        // the same tables on both sides (the server's have their marks already)
        for (TIntfDbOp *db : {static_cast<TIntfDbOp *>(&localOp), static_cast<TIntfDbOp *>(remote.get())}) {
            db->ExecSQL(QStringLiteral("CREATE TABLE TBRESINDEX (ID VARCHAR(16) PRIMARY KEY, NODENAME VARCHAR(50), "
                                       "MARK INTEGER)"),
                        true);
            db->ExecSQL(
                QStringLiteral("CREATE TABLE TBSUPPLIERS (ID VARCHAR(16) PRIMARY KEY, COMPANYNAME VARCHAR(50))"), true);
            db->ExecSQL(QStringLiteral("CREATE TABLE tbInLib (ID VARCHAR(16) PRIMARY KEY, INLIBNO VARCHAR(30), "
                                       "SUPPLIERSNAME VARCHAR(50), MARK INTEGER)"),
                        true);
            db->ExecSQL(QStringLiteral("CREATE TABLE tbInLibDetail (ID VARCHAR(16) PRIMARY KEY, INLIBNO VARCHAR(30), "
                                       "QUANTITY REAL, MARK INTEGER)"),
                        true);
        }
        remote->ExecSQL(QStringLiteral("ALTER TABLE TBSUPPLIERS ADD COLUMN MARK INTEGER"), true);
    }
    void TearDown() override { remote.reset(); }

    QStringList Rows(TIntfDbOp &db, const QString &sql)
    {
        QStringList out;
        auto ds = db.OpenQuery(sql);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList cells;
            for (int c = 0; c < ds->FieldCount(); ++c)
                cells << ds->Value(c).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    TExchangeReport Run(const std::function<TExchangeReport(TDataExchange &)> &work)
    {
        TDataExchange x(localOp, *remote);
        return work(x);
    }

    testenv::TempAppDir appDir;
    TScriptedPresenterScope presenter;
    testenv::TestDatabase local{GetParam()};
    testenv::TestDatabase server{Backend::SQLite};
    TBreakingOp localOp;
    std::unique_ptr<testpeer::PeerSite> site;
    std::unique_ptr<TInstMiddlewareOp> remote;
};

} // namespace

// A full download takes every row the server has, all stamped with the batch mark, and every row here that was
// exchanged before carries the mark too; a table the server has no rows of keeps its own; a table here without
// its mark column gets one.
TEST_P(DataExchangeTest, AFullDownloadTakesEveryServerRowAndStampsIt)
{
    remote->ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX VALUES ('R1','钢材',5),('R2','水泥',7)"));
    localOp.ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX VALUES ('OLD','旧分类',1)"));
    localOp.ExecSQL(QStringLiteral("INSERT INTO TBSUPPLIERS VALUES ('S1','本地供应商')"));
    const TExchangeReport report = Run([](TDataExchange &x) { return x.DownloadBasicData(true); });
    EXPECT_TRUE(report.failed.isEmpty()) << report.Text().toStdString();
    const QStringList rows = Rows(localOp, QStringLiteral("SELECT ID, NODENAME, MARK FROM TBRESINDEX ORDER BY ID"));
    // the mark the server handed out with the table's rows
    const int handed = site->node().exchangeMark(QStringLiteral("TBRESINDEX"));
    ASSERT_GT(handed, 7) << "a batch mark after every mark the server's rows had";
    const QString mark = QString::number(handed);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("OLD|旧分类|") + mark, QStringLiteral("R1|钢材|") + mark,
                                 QStringLiteral("R2|水泥|") + mark}));
    EXPECT_EQ(Rows(localOp, QStringLiteral("SELECT ID, COMPANYNAME FROM TBSUPPLIERS")),
              QStringList{QStringLiteral("S1|本地供应商")});
    EXPECT_TRUE(localOp.TableColumns(QStringLiteral("TBSUPPLIERS")).contains(QStringLiteral("MARK")));
    EXPECT_EQ(report.rows, 2);
}

// Since the mark: only the server's rows marked after the table's smallest mark come; afterwards every row
// here that took part in an exchange carries the new batch mark, and a row never sent still goes up next.
TEST_P(DataExchangeTest, AnIncrementalDownloadTakesTheRowsMarkedSince)
{
    remote->ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX VALUES ('R1','已有',3),('R2','新增',9)"));
    localOp.ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX VALUES ('R1','本地改过',5),('L1','本地',5)"));
    localOp.ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX (ID, NODENAME) VALUES ('N1','未发送')"));
    const TExchangeReport report = Run([](TDataExchange &x) { return x.DownloadBasicData(false); });
    EXPECT_TRUE(report.failed.isEmpty()) << report.Text().toStdString();
    const QStringList rows = Rows(localOp, QStringLiteral("SELECT ID, NODENAME FROM TBRESINDEX ORDER BY ID"));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("L1|本地"), QStringLiteral("N1|未发送"), QStringLiteral("R1|本地改过"),
                                 QStringLiteral("R2|新增")}));
    EXPECT_EQ(Rows(localOp, QStringLiteral("SELECT DISTINCT MARK FROM TBRESINDEX WHERE MARK IS NOT NULL")).size(), 1);
    const TExchangeReport up = Run([](TDataExchange &x) { return x.UploadBasicData(); });
    EXPECT_EQ(up.done, QStringList{QStringLiteral("TBRESINDEX: 1")}) << up.Text().toStdString();
    EXPECT_EQ(Rows(*remote, QStringLiteral("SELECT NODENAME FROM TBRESINDEX WHERE ID='N1'")),
              QStringList{QStringLiteral("未发送")});
}

// Two rounds: a download, a change on the server (a row renamed, one added, each marked after the first round as the
// server marks its changes), a download again. Afterwards the rows here are what the server holds, and the second
// round brought only what changed.
TEST_P(DataExchangeTest, ASecondDownloadTakesWhatChangedOnTheServer)
{
    const QString both = QStringLiteral("SELECT ID, NODENAME FROM TBRESINDEX ORDER BY ID");
    remote->ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX VALUES ('R1','钢材',5),('R2','水泥',7)"));
    TExchangeReport report = Run([](TDataExchange &x) { return x.DownloadBasicData(false); });
    EXPECT_TRUE(report.failed.isEmpty()) << report.Text().toStdString();
    EXPECT_EQ(Rows(localOp, both), (QStringList{QStringLiteral("R1|钢材"), QStringLiteral("R2|水泥")}));
    const int first = site->node().exchangeMark(QStringLiteral("TBRESINDEX"));
    ASSERT_GT(first, 7);

    remote->ExecSQL(QStringLiteral("UPDATE TBRESINDEX SET NODENAME='袋装水泥', MARK=%1 WHERE ID='R2'").arg(first + 1));
    remote->ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX VALUES ('R3','砂石',%1)").arg(first + 1));
    report = Run([](TDataExchange &x) { return x.DownloadBasicData(false); });
    EXPECT_TRUE(report.failed.isEmpty()) << report.Text().toStdString();
    const QStringList held = Rows(*remote, both);
    EXPECT_EQ(held, (QStringList{QStringLiteral("R1|钢材"), QStringLiteral("R2|袋装水泥"), QStringLiteral("R3|砂石")}));
    EXPECT_EQ(Rows(localOp, both), held);
    EXPECT_EQ(report.rows, 2) << report.Text().toStdString();
    // every row here carries the second round's mark
    EXPECT_EQ(Rows(localOp, QStringLiteral("SELECT DISTINCT MARK FROM TBRESINDEX")),
              QStringList{QString::number(site->node().exchangeMark(QStringLiteral("TBRESINDEX")))});
}

// Rows never sent go up once: afterwards they carry the table's mark and the next upload sends nothing.
TEST_P(DataExchangeTest, AnUploadSendsTheRowsNotYetSentAndMarksThem)
{
    localOp.ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX VALUES ('A','已发送',4)"));
    localOp.ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX (ID, NODENAME) VALUES ('B','新建')"));
    TExchangeReport report = Run([](TDataExchange &x) { return x.UploadBasicData(); });
    EXPECT_EQ(report.done, QStringList{QStringLiteral("TBRESINDEX: 1")}) << report.Text().toStdString();
    EXPECT_EQ(Rows(*remote, QStringLiteral("SELECT ID, NODENAME FROM TBRESINDEX")),
              QStringList{QStringLiteral("B|新建")});
    EXPECT_EQ(Rows(localOp, QStringLiteral("SELECT MARK FROM TBRESINDEX WHERE ID='B'")),
              QStringList{QStringLiteral("4")});
    report = Run([](TDataExchange &x) { return x.UploadBasicData(); });
    EXPECT_TRUE(report.done.isEmpty());

    // the server refuses a table: its rows stay unsent and go next time
    localOp.ExecSQL(QStringLiteral("INSERT INTO TBSUPPLIERS (ID, COMPANYNAME) VALUES ('S9','新供应商')"));
    remote->ExecSQL(QStringLiteral("DROP TABLE TBSUPPLIERS"), true);
    report = Run([](TDataExchange &x) { return x.UploadBasicData(); });
    EXPECT_EQ(report.failed.size(), 1) << report.Text().toStdString();
    EXPECT_EQ(Rows(localOp, QStringLiteral("SELECT COALESCE(MARK, -1) FROM TBSUPPLIERS")),
              QStringList{QStringLiteral("-1")});
}

// The documents in one batch: a header saved under another ID is the same document by its number; a line is only
// ever its own ID, so a line new to this machine is added beside the others.
TEST_P(DataExchangeTest, DocumentsComeAsOneBatchHeadersByNumberLinesByID)
{
    remote->ExecSQL(QStringLiteral("INSERT INTO tbInLib VALUES ('SRV-H','RK001','新名称',2)"));
    remote->ExecSQL(QStringLiteral("INSERT INTO tbInLibDetail VALUES ('SRV-L1','RK001',9,2),('L2','RK001',3,2)"));
    localOp.ExecSQL(QStringLiteral("INSERT INTO tbInLib VALUES ('LOC-H','RK001','旧名称',1)"));
    localOp.ExecSQL(QStringLiteral("INSERT INTO tbInLibDetail VALUES ('L1','RK001',1,1),('L2','RK001',2,1)"));
    const TExchangeReport report = Run([](TDataExchange &x) { return x.DownloadDocData(false); });
    EXPECT_TRUE(report.failed.isEmpty()) << report.Text().toStdString();
    EXPECT_EQ(Rows(localOp, QStringLiteral("SELECT ID, INLIBNO, SUPPLIERSNAME FROM tbInLib")),
              QStringList{QStringLiteral("SRV-H|RK001|新名称")});
    EXPECT_EQ(Rows(localOp, QStringLiteral("SELECT ID, QUANTITY FROM tbInLibDetail ORDER BY ID")),
              (QStringList{QStringLiteral("L1|1"), QStringLiteral("L2|3"), QStringLiteral("SRV-L1|9")}));
    // one request for all the document tables
    int batches = 0;
    for (const testpeer::PeerParcel &p : site->peer().received(testpeer::MiddlewarePeer::Channel::Task))
        batches += p.i32("TaskId") == 53;
    EXPECT_EQ(batches, 1);

    // only tables with rows to send are part of the upload batch
    localOp.ExecSQL(QStringLiteral("INSERT INTO tbInLibDetail (ID, INLIBNO, QUANTITY) VALUES ('L3','RK001',4)"));
    const TExchangeReport up = Run([](TDataExchange &x) { return x.UploadDocData(); });
    EXPECT_EQ(up.done, QStringList{QStringLiteral("tbInLibDetail: 1")}) << up.Text().toStdString();
    EXPECT_EQ(Rows(*remote, QStringLiteral("SELECT QUANTITY FROM tbInLibDetail WHERE ID='L3'")),
              QStringList{QStringLiteral("4")});
}

// A table whose rows cannot be taken here stays as it was, its rows here not deleted; the others are exchanged.
TEST_P(DataExchangeTest, ATableThatFailsStaysAsItWas)
{
    localOp.ExecSQL(QStringLiteral("DROP TABLE TBRESINDEX"), true);
    localOp.ExecSQL(QStringLiteral("CREATE TABLE TBRESINDEX (ID VARCHAR(16) PRIMARY KEY, NODENAME VARCHAR(50), "
                                   "NODEID VARCHAR(20) NOT NULL, MARK INTEGER)"),
                    true);
    localOp.ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX VALUES ('KEEP','保留','01',1)"));
    remote->ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX VALUES ('R1','钢材',5)"));
    remote->ExecSQL(QStringLiteral("INSERT INTO TBSUPPLIERS VALUES ('S1','服务器供应商',5)"));
    const TExchangeReport report = Run([](TDataExchange &x) { return x.DownloadBasicData(true); });
    ASSERT_EQ(report.failed.size(), 1) << report.Text().toStdString();
    EXPECT_TRUE(report.failed[0].startsWith(QStringLiteral("TBRESINDEX: ")));
    EXPECT_EQ(Rows(localOp, QStringLiteral("SELECT ID FROM TBRESINDEX")), QStringList{QStringLiteral("KEEP")});
    EXPECT_EQ(Rows(localOp, QStringLiteral("SELECT ID, COMPANYNAME FROM TBSUPPLIERS")),
              QStringList{QStringLiteral("S1|服务器供应商")});
    EXPECT_FALSE(presenter->HasText(QStringLiteral("保存数据失败")));
}

// A full download of basic data deletes nothing here: a row the server no longer has (documents may name it), a
// row never sent and the log stay; the server's rows come by ID.
TEST_P(DataExchangeTest, AFullDownloadKeepsRowsHereAndTheLog)
{
    for (TIntfDbOp *db : {static_cast<TIntfDbOp *>(&localOp), static_cast<TIntfDbOp *>(remote.get())})
        db->ExecSQL(QStringLiteral("CREATE TABLE TBSYSLOG (ID VARCHAR(16) PRIMARY KEY, LOGTEXT VARCHAR(50), "
                                   "MARK INTEGER)"),
                    true);
    remote->ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX VALUES ('R1','钢材',5)"));
    remote->ExecSQL(QStringLiteral("INSERT INTO TBSYSLOG VALUES ('G1','服务器日志',5)"));
    localOp.ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX VALUES ('R1','旧名',1),('USED','单据用到',1)"));
    localOp.ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX (ID, NODENAME) VALUES ('NEW','未发送')"));
    localOp.ExecSQL(QStringLiteral("INSERT INTO TBSYSLOG VALUES ('L1','本机日志',1)"));
    const TExchangeReport report = Run([](TDataExchange &x) { return x.DownloadBasicData(true); });
    EXPECT_TRUE(report.failed.isEmpty()) << report.Text().toStdString();
    EXPECT_EQ(Rows(localOp, QStringLiteral("SELECT ID, NODENAME FROM TBRESINDEX ORDER BY ID")),
              (QStringList{QStringLiteral("NEW|未发送"), QStringLiteral("R1|钢材"), QStringLiteral("USED|单据用到")}));
    EXPECT_EQ(Rows(localOp, QStringLiteral("SELECT ID FROM TBRESINDEX WHERE MARK IS NULL")),
              QStringList{QStringLiteral("NEW")});
    EXPECT_EQ(Rows(localOp, QStringLiteral("SELECT ID FROM TBSYSLOG ORDER BY ID")),
              (QStringList{QStringLiteral("G1"), QStringLiteral("L1")}));
}

// Anything but a database error raised while a table is merged leaves no transaction open here.
TEST_P(DataExchangeTest, AnyFailureInsideAMergeRollsItBack)
{
    remote->ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX VALUES ('R1','钢材',5)"));
    localOp.ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX VALUES ('R1','旧名',1)"));
    localOp.breakOn = QStringLiteral("UPDATE TBRESINDEX SET MARK=");
    EXPECT_THROW(Run([](TDataExchange &x) { return x.DownloadBasicData(false); }), std::runtime_error);
    localOp.breakOn.clear();
    EXPECT_FALSE(localOp.InTransaction());
    EXPECT_EQ(Rows(localOp, QStringLiteral("SELECT NODENAME FROM TBRESINDEX")), QStringList{QStringLiteral("旧名")});
}

// Documents that arrive take their numbers here and the stock ledger is derived again from the documents in the
// same transaction; a document here that is approved or that payment lines name is left as it is, and the report
// says so. A full download leaves such documents and those never sent.
TEST_P(DataExchangeTest, DownloadedDocumentsPostTakeTheirNumbersAndSpareFrozenOnes)
{
    const QString kind = QStringLiteral("交换入库");
    senvara::ledger::TMovementKind k;
    k.Name = kind;
    k.Order = senvara::ledger::kind_order::StockIn;
    k.Tables = {QStringLiteral("tbInLib"), QStringLiteral("tbInLibDetail")};
    k.Reader = [](const TSqlDialect &) {
        return QStringLiteral("SELECT H.PRONO,H.LIBNO,D.RESID,D.BATCHNO,D.QUANTITY,D.PRICE,H.DOCDATE AS OPDATE,"
                              "H.INLIBNO AS RECNO,'' AS RECKIND,'' AS OPUSER,'' AS REMARK FROM tbInLib H JOIN "
                              "tbInLibDetail D ON D.INLIBNO=H.INLIBNO");
    };
    senvara::ledger::RegisterMovementKind(k);
    struct TUnregister {
        QString name;
        ~TUnregister() { senvara::ledger::UnregisterMovementKind(name); }
    } unregister{kind};
    for (TIntfDbOp *db : {static_cast<TIntfDbOp *>(&localOp), static_cast<TIntfDbOp *>(remote.get())}) {
        db->ExecSQL(QStringLiteral("DROP TABLE tbInLib"), true);
        db->ExecSQL(QStringLiteral("DROP TABLE tbInLibDetail"), true);
        db->ExecSQL(
            QStringLiteral("CREATE TABLE tbInLib (ID VARCHAR(16) PRIMARY KEY, INLIBNO VARCHAR(30), PRONO "
                           "VARCHAR(20), LIBNO VARCHAR(20), DOCDATE TIMESTAMP, AUDITSTATUS INTEGER, MARK INTEGER)"),
            true);
        db->ExecSQL(QStringLiteral("CREATE TABLE tbInLibDetail (ID VARCHAR(16) PRIMARY KEY, INLIBNO VARCHAR(30), RESID "
                                   "VARCHAR(20), BATCHNO VARCHAR(30), QUANTITY REAL, PRICE REAL, MARK INTEGER)"),
                    true);
        db->ExecSQL(QStringLiteral("CREATE TABLE tbPayRecDetail (ID VARCHAR(16) PRIMARY KEY, PAYRECNO VARCHAR(30), "
                                   "RELATIONNO VARCHAR(30), MARK INTEGER)"),
                    true);
    }
    const QString day = QStringLiteral("'2026-05-06 00:00:00'");
    // here: RK1 approved, RK2 paid, RK4 exchanged before, RK5 never sent
    localOp.ExecSQL(
        QStringLiteral("INSERT INTO tbInLib VALUES ('H1','RK1','P1','L1',%1,2,1),('H2','RK2','P1','L1',%1,0,1),"
                       "('H4','RK4','P1','L1',%1,0,1),('H5','RK5','P1','L1',%1,0,NULL)")
            .arg(day));
    localOp.ExecSQL(
        QStringLiteral("INSERT INTO tbInLibDetail VALUES ('D1','RK1','M1','',1,1,1),('D2','RK2','M1','',2,1,1),"
                       "('D4','RK4','M1','',4,1,1),('D5','RK5','M1','',8,1,NULL)"));
    localOp.ExecSQL(QStringLiteral("INSERT INTO tbPayRecDetail VALUES ('P1','FK1','RK2',1)"));
    // the server: other quantities of RK1 and RK2, and a new RK3
    remote->ExecSQL(
        QStringLiteral("INSERT INTO tbInLib VALUES ('H1','RK1','P1','L1',%1,0,3),('S2','RK2','P1','L1',%1,0,3),"
                       "('H3','RK3','P1','L1',%1,0,3)")
            .arg(day));
    remote->ExecSQL(
        QStringLiteral("INSERT INTO tbInLibDetail VALUES ('D1','RK1','M1','',10,1,3),('S2','RK2','M1','',20,1,3),"
                       "('D3','RK3','M1','',16,1,3)"));

    const TExchangeReport report = Run([](TDataExchange &x) { return x.DownloadDocData(true); });
    EXPECT_TRUE(report.failed.isEmpty()) << report.Text().toStdString();
    EXPECT_EQ(Rows(localOp, QStringLiteral("SELECT INLIBNO, COALESCE(AUDITSTATUS,0) FROM tbInLib ORDER BY INLIBNO")),
              (QStringList{QStringLiteral("RK1|2"), QStringLiteral("RK2|0"), QStringLiteral("RK3|0"),
                           QStringLiteral("RK5|0")}));
    EXPECT_EQ(Rows(localOp, QStringLiteral("SELECT INLIBNO, QUANTITY FROM tbInLibDetail ORDER BY INLIBNO")),
              (QStringList{QStringLiteral("RK1|1"), QStringLiteral("RK2|2"), QStringLiteral("RK3|16"),
                           QStringLiteral("RK5|8")}));
    EXPECT_TRUE(report.kept.contains(QStringLiteral("tbInLib: RK1")));
    EXPECT_TRUE(report.kept.contains(QStringLiteral("tbInLib: RK2")));
    EXPECT_TRUE(report.kept.contains(QStringLiteral("tbInLibDetail: RK2")));
    EXPECT_TRUE(report.Text().contains(QStringLiteral("已审核或已付款"))) << report.Text().toStdString();
    // the ledger is what the documents here say: 1 + 2 + 16 + 8
    EXPECT_EQ(Rows(localOp, QStringLiteral("SELECT SUM(QUANTITY) FROM tbProStock WHERE RESID='M1'")),
              QStringList{QStringLiteral("27")});
    EXPECT_TRUE(IsRecNoReserved(localOp, QStringLiteral("RK3")));
    EXPECT_FALSE(localOp.InTransaction());
}

INSTANTIATE_TEST_SUITE_P(Backends, DataExchangeTest, testenv::AllBackends(), testenv::BackendName);
