// The database operation over a node, where it differs from the engines' (the record layer's own tests run on
// it as a third backend): its settings, a result too large for one piece, the retry question, the log of a
// failure, a transaction the node refuses, one page through the node's procedure, the node's modules, and a
// connection that drops and comes back.
#include "DB/Engine/InstAdoOp.h"
#include "NodeSite.h"
#include "middleware/Plugins.h"
#include "middleware/Reconnector.h"
#include "platform/core/IniFile.h"
#include "platform/data/DataSet.h"
#include "util/SqlErrorLog.h"

#include <QFile>
#include <sys/stat.h>

using namespace senvara::middleware;
using namespace senvara::platform;
using namespace senvara::db;
using namespace middlewaretest;

namespace {

class MiddlewareOpTest : public NodeTest {
protected:
    void SetUp() override
    {
        NodeTest::SetUp();
        Sql(QStringLiteral("CREATE TABLE ITEMS (ID VARCHAR(16) PRIMARY KEY, NAME VARCHAR(50), QTY REAL)"));
    }
    std::unique_ptr<TInstMiddlewareOp> Connect(TMiddlewareOpTimings timings = {})
    {
        QString err;
        auto op = site->connect(&err, timings);
        EXPECT_TRUE(op) << err.toStdString();
        return op;
    }
    void AddItems(int n)
    {
        Sql(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM k WHERE i<?) "
                           "INSERT INTO ITEMS (ID, NAME, QTY) SELECT 'I'||i, 'item '||i, i FROM k"),
            {n});
    }
    static QString ErrorOf(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const EDatabaseError &e) {
            return e.message();
        }
        return {};
    }
    QString Log() const
    {
        QFile f(senvara::util::SqlErrorLogFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

} // namespace

// The site's settings: nothing connects without them; a password written in plain text is stored enciphered.
TEST_F(MiddlewareOpTest, SettingsComeFromTheNodeFileAndThePasswordIsStoredEnciphered)
{
    const QString file = appDir.file(QStringLiteral("Conf/NodeInfo.ini"));
    auto op = Connect();
    ASSERT_TRUE(op);
    EXPECT_TRUE(op->IsConnected());
    EXPECT_TRUE(op->Dialect().IsSQLite());
    const QString stored = TIniFile(file).ReadString(QStringLiteral("NodeInfo"), QStringLiteral("UserPassword"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("DES:"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(peer().options().password));
    op.reset();
    EXPECT_TRUE(Connect()); // the enciphered password serves as well

    QFile::remove(file);
    TInstMiddlewareOp none;
    EXPECT_FALSE(none.Connect());
    EXPECT_EQ(none.Connection(), nullptr);
    EXPECT_FALSE(none.IsConnected());
    EXPECT_FALSE(none.ExecSQL(QStringLiteral("SELECT 1")));
}

// "Conf/NodeInfo.ini" holds the transfer key and the enciphered passwords: what the program writes into it leaves
// it readable and writable by its owner only, a file the site left readable by others as well as a new one.
TEST_F(MiddlewareOpTest, TheNodeFileIsLeftToItsOwnerOnly)
{
    const QString file = appDir.file(QStringLiteral("Conf/NodeInfo.ini"));
    const QByteArray path = QFile::encodeName(file);
    const auto mode = [&path] {
        struct stat st {};
        return ::stat(path.constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    struct Umask {
        mode_t was = ::umask(022);
        ~Umask() { ::umask(was); }
    } umask022;

    // the site wrote the file (its password in plain text) readable by everyone; the first connection enciphers
    // the password
    ASSERT_EQ(::chmod(path.constData(), 0644), 0);
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(TIniFile(file)
                    .ReadString(QStringLiteral("NodeInfo"), QStringLiteral("UserPassword"))
                    .startsWith(QStringLiteral("DES:")));
    EXPECT_EQ(mode(), 0600);

    // a new installation stores its database connection: the file is made its owner's
    ASSERT_TRUE(QFile::remove(file));
    TInstAdoOp().SaveConnectionString(QStringLiteral("Provider=SQLite;Data Source=$APPDIR\\Data\\ResourceDB.db"));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(mode(), 0600);
}

// The node refuses a result too large for one piece: it comes page by page, complete, also inside a
// transaction that wrote to it.
TEST_F(MiddlewareOpTest, AQueryTooLargeForOnePieceComesCompleteInPages)
{
    AddItems(10001);
    node().setLargeRowLimit(5000);
    auto op = Connect();
    ASSERT_TRUE(op);
    auto ds = op->OpenQuery(QStringLiteral("SELECT ID, QTY FROM ITEMS WHERE QTY > ? ORDER BY QTY"), {0});
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->RecordCount(), 10001);
    EXPECT_EQ(ds->Value(QStringLiteral("ID")).toString(), QStringLiteral("I1"));
    QList<int> pages;
    for (const PeerParcel &p : Tasks(71)) {
        pages << p.i32("PageNumber");
        EXPECT_EQ(p.i32("PageSize"), 4000);
    }
    EXPECT_EQ(pages, (QList<int>{0, 1, 2}));

    op->BeginTrans();
    op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID, QTY) VALUES (?, ?)"), {QStringLiteral("NEW"), 0.5});
    ds = op->OpenQuery(QStringLiteral("SELECT ID FROM ITEMS WHERE QTY > ?"), {0});
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->RecordCount(), 10002); // the transaction's own row is there
    op->RollbackTrans();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM ITEMS")).toInt(), 10001);
}

// A query the node does not answer: without AskRetry no question; the next one asks again, and "是" reads again.
TEST_F(MiddlewareOpTest, AnUnansweredQueryAsksToReadAgainUnlessTheCallerSaysNot)
{
    AddItems(3);
    auto op = Connect();
    ASSERT_TRUE(op);
    op->MainAccessor()->SetTaskTimeout(1);
    peer().setTaskFault(MiddlewarePeer::TaskFault::NoAnswer);
    op->AskRetry = false;
    const QString error = ErrorOf([&] { op->OpenQuery(QStringLiteral("SELECT * FROM ITEMS")); });
    EXPECT_TRUE(error.contains(QStringLiteral("Communication error on commit task."))) << error.toStdString();
    EXPECT_TRUE(presenter->OfKind(TMessageKind::Ask).isEmpty());
    EXPECT_TRUE(op->AskRetry);

    // "是": the node answers again by the time the user answers, and the same query is read again (no event is
    // handled between the question and the next read)
    int asked = 0;
    presenter->AnswerWhenText(QStringLiteral("是否重新读取"), mrYes);
    op->OnStateNotify = nullptr;
    struct NodeBackWhenAsked : TMessagePresenter {
        TMessagePresenter *next = nullptr;
        std::function<void()> back;
        int Message(const TMessageRequest &request) override
        {
            if (request.text.contains(QStringLiteral("是否重新读取")))
                back();
            return next->Message(request);
        }
        std::optional<QString> Input(const TMessageRequest &r) override { return next->Input(r); }
        std::optional<QString> SelectFile(const TMessageRequest &r) override { return next->SelectFile(r); }
    } hook;
    hook.back = [&] {
        ++asked;
        peer().setTaskFault(MiddlewarePeer::TaskFault::None);
    };
    hook.next = SetMessagePresenter(&hook);
    auto ds = op->OpenQuery(QStringLiteral("SELECT * FROM ITEMS"));
    SetMessagePresenter(hook.next);
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_GE(presenter->OfKind(TMessageKind::Ask).size(), 1);
    EXPECT_EQ(presenter->OfKind(TMessageKind::Ask).first().text(), QStringLiteral("数据读取失败,是否重新读取？"));
    EXPECT_EQ(asked, 1);
}

// A statement the node refuses: logged with the node's code, no box without the maintenance marker, the
// caller's transaction can no longer commit.
TEST_F(MiddlewareOpTest, ARefusedStatementIsLoggedWithTheNodesCodeAndFailsTheTransaction)
{
    auto op = Connect();
    ASSERT_TRUE(op);
    op->BeginTrans();
    op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID) VALUES (?)"), {QStringLiteral("K1")});
    EXPECT_THROW(op->ExecSQL(QStringLiteral("INSERT INTO NO_SUCH (A) VALUES (?)"), {1}), EDatabaseError);
    EXPECT_TRUE(op->TransactionFailed());
    EXPECT_THROW(op->CommitTrans(), EDatabaseError);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM ITEMS")).toInt(), 0);
    EXPECT_TRUE(presenter->Messages().isEmpty());
    EXPECT_TRUE(Log().contains(QStringLiteral("ExecSQL\n0209901:"))) << Log().toStdString();
    EXPECT_TRUE(Log().contains(QStringLiteral("INSERT INTO NO_SUCH (A) VALUES (?)")));
    EXPECT_TRUE(op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID) VALUES (?)"), {QStringLiteral("K2")}));
}

// A transaction the node refuses is not reported as begun.
TEST_F(MiddlewareOpTest, ARefusedTransactionIsNotReportedAsBegun)
{
    auto op = Connect();
    ASSERT_TRUE(op);
    node().setRefuseTransactions(true);
    EXPECT_THROW(op->BeginTrans(), EDatabaseError);
    EXPECT_EQ(op->TransLevel(), 0);
    EXPECT_FALSE(op->MainAccessor()->InTransaction());
    node().setRefuseTransactions(false);
    EXPECT_EQ(op->BeginTrans(), 1);
    op->CommitTrans();
}

// A save that keeps its transaction open longer than the node lets an idle one live stays alive through the
// heartbeats of the operation's main accessor; its reads inside see its writes, and the commit keeps them.
TEST_F(MiddlewareOpTest, ALongTransactionStaysAliveThroughItsHeartbeats)
{
    node().setTransactionIdleLimitMs(700);
    TMiddlewareOpTimings quick;
    quick.accessor.tickMs = 50;
    quick.accessor.transactionHeartbeatMs = 200;
    auto op = Connect(quick);
    ASSERT_TRUE(op);
    op->BeginTrans();
    op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID, QTY) VALUES (?, ?)"), {QStringLiteral("L1"), 2.5});
    WaitWithMessages(1600);
    EXPECT_EQ(op->QueryValue(QStringLiteral("SELECT QTY FROM ITEMS WHERE ID=?"), {QStringLiteral("L1")}).toDouble(),
              2.5);
    EXPECT_NO_THROW(op->CommitTrans());
    EXPECT_GE(node().heartbeats(), 4);
    EXPECT_EQ(node().rolledBackIdle(), 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM ITEMS WHERE ID='L1'")).toInt(), 1);
}

// One page through the node's "PagingQuery": 4001 rows in pages of 2000 are 3 pages; a page size below 1 is
// refused before anything is sent.
TEST_F(MiddlewareOpTest, OnePageComesThroughTheNodesProcedure)
{
    AddItems(4001);
    auto op = Connect();
    ASSERT_TRUE(op);
    std::unique_ptr<TDataSet> page;
    int pages = 0;
    ASSERT_TRUE(
        op->PagedQuery(QStringLiteral("SELECT ID FROM ITEMS WHERE QTY >= ? ORDER BY QTY"), 3, page, pages, 2000, {1}));
    EXPECT_EQ(pages, 3);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->RecordCount(), 1);
    EXPECT_EQ(page->Value(QStringLiteral("ID")).toString(), QStringLiteral("I4001"));
    const int before = Tasks(56).size();
    EXPECT_FALSE(op->PagedQuery(QStringLiteral("SELECT ID FROM ITEMS"), 1, page, pages, 0));
    EXPECT_FALSE(page);
    EXPECT_EQ(Tasks(56).size(), before);
}

// A module of the node: the call carries the database's name; a failure says which module; the long
// recalculation reports its states, ends on "OK" and unloads; "OK" with an error is a failure, and a module that
// never finishes is given up.
TEST_F(MiddlewareOpTest, NodeModulesAnswerAndTheRecalculationReportsItsStates)
{
    node().addPlugin(QStringLiteral("Echo"), [](const PeerParcel &in, PeerParcel &out, QString &) {
        out.addText("Got", in.text("DbName") + QLatin1Char('/') + in.text("Word"));
        return true;
    });
    node().addPlugin(QStringLiteral("Broken"), [](const PeerParcel &, PeerParcel &, QString &error) {
        error = QStringLiteral("模块内部错误");
        return false;
    });
    TMiddlewareOpTimings quick;
    quick.modulePollMs = 20;
    quick.modulePollLimit = 5;
    auto op = Connect(quick);
    ASSERT_TRUE(op);
    TParcel in, out;
    in.PutString("Word", QStringLiteral("钢"));
    QString error;
    ASSERT_TRUE(op->CallRemoteModule(QStringLiteral("Echo"), &in, error, &out)) << error.toStdString();
    EXPECT_EQ(out.GetString("Got"), testpeer::PeerSite::databaseId() + QStringLiteral("/钢"));
    EXPECT_FALSE(op->CallRemoteModule(QStringLiteral("Broken"), &in, error, &out));
    EXPECT_EQ(error, QStringLiteral("远调用Broken模块失败！Error=0205392模块内部错误"));

    struct Case {
        QStringList states;
        QString moduleError;
        bool ok;
        QString error;
    };
    const Case cases[] = {
        {{QStringLiteral("读取单据"), QStringLiteral("重算库存")}, {}, true, {}},
        {{QStringLiteral("读取单据"), QStringLiteral("重算库存")},
         QStringLiteral("库存表锁定"),
         false,
         QStringLiteral("库存表锁定")},
        {{}, {}, false, QStringLiteral("StockReCalc模块长时间没有完成，已停止等待。")},
    };
    for (const Case &c : cases) {
        node().scriptRecalc(c.states, c.moduleError);
        QStringList seen;
        op->OnModuleState = [&](const QString &state) { seen << state; };
        TParcel rin, rout;
        EXPECT_EQ(op->CallRemoteModule(QStringLiteral("StockReCalc"), &rin, error, &rout), c.ok);
        EXPECT_EQ(error, c.error);
        if (!c.states.isEmpty()) {
            EXPECT_EQ(seen, c.states);
        }
        EXPECT_FALSE(op->OnModuleState);
        EXPECT_TRUE(node().loadedPlugins().isEmpty()); // unloaded whatever happened
    }
}

// The connection drops: every operation says the node is unreachable, a save made meanwhile fails and says so;
// the reconnector asks, connects and logs in again, and the next save goes through.
TEST_F(MiddlewareOpTest, TheReconnectorBringsADroppedConnectionBackAndASaveMeanwhileSaysSo)
{
    TMiddlewareOpTimings quick;
    quick.reconnectIntervalMs = 300;
    auto op = Connect(quick);
    ASSERT_TRUE(op);
    QStringList states;
    op->OnStateNotify = [&](const QString &text, bool) { states << text; };
    // no answer to the question yet: the reconnection waits for the test
    presenter->AnswerWhenText(QStringLiteral("服务器连接断开，是否重连？"), mrNo);
    op->Reconnector()->Tag = 0;

    peer().dropMessageConnections();
    ASSERT_TRUE(WaitFor([&] { return !op->IsConnected(); }));
    const QString lost = QStringLiteral("服务器连接断开,请检查网络,确定之后等待重新连接！");
    EXPECT_EQ(ErrorOf([&] { op->OpenQuery(QStringLiteral("SELECT * FROM ITEMS")); }), lost);
    EXPECT_EQ(op->ConnectionProblem(), lost);
    EXPECT_TRUE(WaitFor([&] { return states.contains(QStringLiteral("服务器连接断开")); }));
    // a save as the managers run it: one transaction, its error shown with what the operation knows
    const auto save = [&](const QString &id) {
        return ErrorOf([&] {
            op->BeginTrans();
            op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID) VALUES (?)"), {id});
            op->CommitTrans();
        });
    };
    EXPECT_EQ(save(QStringLiteral("S1")), lost);
    EXPECT_EQ(op->TransLevel(), 0);

    // "否" the first time: nothing happens, and the reconnector stops asking
    ASSERT_TRUE(WaitFor([&] { return presenter->HasText(QStringLiteral("服务器连接断开，是否重连？")); }));
    WaitWithMessages(700);
    EXPECT_FALSE(op->IsConnected());
    EXPECT_EQ(op->Reconnector()->Tag, -1);
    // the user changes his mind (the operation's memory of the answer: always)
    op->Reconnector()->Tag = 1;
    op->Reconnector()->Start();
    ASSERT_TRUE(WaitFor([&] { return op->IsConnected() && op->Connection()->LoggedIn(); }));
    EXPECT_TRUE(presenter->HasText(QStringLiteral("重连成功!")));
    EXPECT_TRUE(states.contains(QStringLiteral("重新登录成功")));
    EXPECT_EQ(save(QStringLiteral("S2")), QString());
    EXPECT_TRUE(op->ConnectionProblem().isEmpty());
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM ITEMS")).toInt(), 1);
}

// A connection that is up again but not logged in is as lost as a dropped one: the operation says it is not
// connected and a statement fails with the lost connection's words.
TEST_F(MiddlewareOpTest, AConnectionWithoutItsLoginIsLost)
{
    auto op = Connect();
    ASSERT_TRUE(op);
    presenter->AnswerWhenText(QStringLiteral("服务器连接断开，是否重连？"), mrNo);
    op->Reconnector()->Tag = 0;
    peer().dropMessageConnections();
    ASSERT_TRUE(WaitFor([&] { return presenter->HasText(QStringLiteral("服务器连接断开，是否重连？")); }));
    ASSERT_TRUE(op->Connection()->Connect());
    EXPECT_FALSE(op->Connection()->LoggedIn());
    EXPECT_FALSE(op->IsConnected());
    EXPECT_EQ(ErrorOf([&] { op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID) VALUES ('X')")); }),
              QStringLiteral("服务器连接断开,请检查网络,确定之后等待重新连接！"));
}

// Records written as datasets: appended by key, one record updated over its condition, a dataset written into a
// table; a refused write answers false and is logged.
TEST_F(MiddlewareOpTest, RecordsWrittenAsDatasetsReachTheTable)
{
    auto op = Connect();
    ASSERT_TRUE(op);
    TDataSet rows;
    rows.AddField(QStringLiteral("ID"), TFieldType::String, 16);
    rows.AddField(QStringLiteral("NAME"), TFieldType::String, 50);
    rows.AddField(QStringLiteral("QTY"), TFieldType::Float);
    rows.CreateDataSet();
    rows.AppendRecord({QStringLiteral("A"), QStringLiteral("钢筋"), 1.5});
    ASSERT_TRUE(op->AppendRecord(QStringLiteral("ITEMS"), rows));
    rows.First();
    rows.Edit();
    rows.SetValue(QStringLiteral("QTY"), 4.25);
    rows.Post();
    ASSERT_TRUE(op->AppendRecord(QStringLiteral("ITEMS"), rows)); // the same key again: updated
    rows.Edit();
    rows.SetValue(QStringLiteral("NAME"), QStringLiteral("盘螺"));
    rows.Post();
    ASSERT_TRUE(op->UpdateRecord(QStringLiteral("ITEMS"), QStringLiteral("ID='A'"), rows));
    EXPECT_EQ(Value(QStringLiteral("SELECT NAME || '/' || QTY FROM ITEMS WHERE ID='A'")).toString(),
              QStringLiteral("盘螺/4.25"));
    rows.EmptyDataSet();
    rows.AppendRecord({QStringLiteral("B"), QStringLiteral("水泥"), 2.0});
    rows.AppendRecord({QStringLiteral("C"), QStringLiteral("砂"), 3.0});
    ASSERT_TRUE(op->WriteData(QStringLiteral("ITEMS"), rows));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM ITEMS")).toInt(), 3);

    EXPECT_FALSE(op->UpdateRecord(QStringLiteral("ITEMS"), QStringLiteral("ID='none'"), rows)); // two records
    rows.Delete();
    EXPECT_FALSE(op->UpdateRecord(QStringLiteral("ITEMS"), QStringLiteral("ID='none'"), rows)); // no such row
    EXPECT_TRUE(Log().contains(QStringLiteral("ZvUpdateRecord\n0209901:")));
}
