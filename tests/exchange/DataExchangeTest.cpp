// The data exchange between this installation's database (both engines) and the server's (the test node
// serving a database of its own): full and incremental downloads, uploads and their marks, the document batch
// with headers found by their number and lines by their ID only, and a table that fails staying as it was.
#include "exchange/DataExchange.h"

#include "DB/Engine/InstAdoOp.h"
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
    TInstAdoOp localOp;
    std::unique_ptr<testpeer::PeerSite> site;
    std::unique_ptr<TInstMiddlewareOp> remote;
};

} // namespace

// A full download replaces a table's rows with the server's, all stamped with the batch mark; a table the server
// has no rows of keeps its own; a table here without its mark column gets one.
TEST_P(DataExchangeTest, AFullDownloadReplacesTablesThatReceiveRows)
{
    remote->ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX VALUES ('R1','钢材',5),('R2','水泥',7)"));
    localOp.ExecSQL(QStringLiteral("INSERT INTO TBRESINDEX VALUES ('OLD','旧分类',1)"));
    localOp.ExecSQL(QStringLiteral("INSERT INTO TBSUPPLIERS VALUES ('S1','本地供应商')"));
    const TExchangeReport report = Run([](TDataExchange &x) { return x.DownloadBasicData(true); });
    EXPECT_TRUE(report.failed.isEmpty()) << report.Text().toStdString();
    const QStringList rows = Rows(localOp, QStringLiteral("SELECT ID, NODENAME, MARK FROM TBRESINDEX ORDER BY ID"));
    ASSERT_EQ(rows.size(), 2);
    const QString mark = rows[0].section(QLatin1Char('|'), 2);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("R1|钢材|") + mark, QStringLiteral("R2|水泥|") + mark}));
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

INSTANTIATE_TEST_SUITE_P(Backends, DataExchangeTest, testenv::AllBackends(), testenv::BackendName);
