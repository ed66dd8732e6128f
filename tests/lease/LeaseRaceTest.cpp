// Clients giving back the last unit a lease-in still has out, at the same moment; clients borrowing the last tools of
// a batch at the same moment. Every client is a program of its
// own: this test program started again once per client (its own process and connection, logged in and on the
// project like a clerk), each with a lease-in return of 1 ready, all saving at one signal. The return's check reads
// what the lease-in leased and what its returns gave back inside the save's transaction with the lease-in locked, so
// whatever the timing one return is stored and every other client is refused. A borrow's batch is held by the
// document core inside the save's transaction (a batch taken below 0 refuses): one borrow is stored.
#include "DB/Engine/IntfDbOp.h"
#include "LeaseFixture.h"
#include "lease/LeaseGroupMan.h"
#include "lease/LeaseModule.h"
#include "lease/LeaseTables.h"
#include "ledger/LedgerModule.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "shell/GroupManagerSlots.h"
#include "support/LockWait.h"
#include "support/ProgramFixtureExtras.h"

#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace senvara;
using namespace senvara::lease;
using namespace leasetest;
using Seed = testenv::TestProgram::Seed;

namespace {

const char kConn[] = "SENVARA_RACE_CONNECTION";
const char kSource[] = "SENVARA_RACE_SOURCE";
const char kBatch[] = "SENVARA_RACE_BATCH";
const char kMaterial[] = "SENVARA_RACE_MATERIAL";
const QString kRacer = QStringLiteral("racer");

// A race client's tool manager of the module, its tables open and bound to grids of the form's layout.
TLeaseGroupMan *BoundToolManager(shell::TDocumentMan &ws, document::TDocModule module, platform::TdxTreeList &list,
                                 platform::TdxTreeList &lines)
{
    auto *man = qobject_cast<TLeaseGroupMan *>(ws.Manager(document::DocModuleRow(module).managerSlot));
    if (!man)
        return nullptr;
    for (const char *caption : {"状态", "单号", "名称", "时间"})
        list.addColumn(QString::fromUtf8(caption));
    TLeaseGroupMan::DefineLineColumns(&lines, module);
    man->OpenDocumentTable();
    man->OpenDetailTable();
    man->BindDocumentGrid(&list);
    man->BindDetailGrid(&lines);
    return man;
}

// One client: started by the race below (nothing to do otherwise). It logs in on the shared database as the clerk,
// opens the project, fills a return of 1 of the lease-in's material, says it is ready and saves at the signal; its
// outcome goes to its result file: "saved", or the refusal's message, or "asked".
TEST(LeaseRaceClient, DISABLED_SaveAReturnAtTheSignal)
{
    ledger::RegisterModule();
    lease::RegisterModule();
    testenv::RaceClientProgram client(kRacer, testenv::TestProgram::UserPassword(), Seed::ProNo);
    shell::TDocumentMan *ws = client.Workspace();
    ASSERT_TRUE(ws);
    auto *man = qobject_cast<TLeaseMan *>(ws->Manager(shell::TManagerId::LeaseInBack));
    ASSERT_TRUE(man);
    platform::TdxTreeList list, lines;
    for (const char *caption : {"状态", "单号", "单据名称", "日期"})
        list.addColumn(QString::fromUtf8(caption));
    TLeaseMan::DefineLineColumns(&lines, document::TDocModule::LeaseInReturn);
    man->OpenDocumentTable();
    man->OpenDetailTable();
    man->BindDocumentGrid(&list);
    man->BindDetailGrid(&lines);
    QString number;
    ASSERT_TRUE(man->NewDocumentNumber(number));
    // the lessor as the form's picker fills it: the lease-in's
    const QString lessorId = man->DbOp()
                                 ->QueryValue(QStringLiteral("SELECT SUPPLIERSID FROM tbLease WHERE RECNO=?"),
                                              {qEnvironmentVariable(kSource)})
                                 .toString();
    man->OnExchange = [&](int direction, db::TIoObject *record) {
        auto *h = qobject_cast<TLease *>(record);
        if (direction == 0 && h) {
            h->RecNo = number;
            h->Handled = Seed::Employee;
            h->SuppliersID = lessorId;
            h->SuppliersName = Seed::Supplier;
            h->LeaseDate = QDate(2026, 12, 1).startOfDay();
            h->BackDate = QDate(2026, 12, 9).startOfDay();
        }
        return true;
    };
    man->SetEditStatus(shell::esAdd);
    const TLeaseLineColumns &c = LeaseLineColumns();
    platform::TdxTreeListNode *line = man->AddLine();
    line->setValue(c.ResID, qEnvironmentVariable(kMaterial));
    line->setValue(c.LibNo, Seed::Depot);
    line->setValue(c.BatchNo, qEnvironmentVariable(kBatch));
    line->setValue(c.SourceNo, qEnvironmentVariable(kSource));
    line->setValue(c.Qty, 1);
    line->setValue(c.DailyRent, 2);
    line->setValue(c.Days, 9);

    ASSERT_TRUE(client.Ready());
    const TDocResult r = man->Save(shell::esAdd);
    client.Report(r);
    man->BindDocumentGrid(nullptr);
    man->BindDetailGrid(nullptr);
    lease::UnregisterModule();
}

// One client borrowing the last tool of the batch: as above, with a tool borrow of 1.
TEST(LeaseRaceClient, DISABLED_BorrowTheLastToolAtTheSignal)
{
    ledger::RegisterModule();
    lease::RegisterModule();
    doccoretest::RegisterReceiptKind();
    testenv::RaceClientProgram client(kRacer, testenv::TestProgram::UserPassword(), Seed::ProNo);
    shell::TDocumentMan *ws = client.Workspace();
    ASSERT_TRUE(ws);
    platform::TdxTreeList list, lines;
    TLeaseGroupMan *man = BoundToolManager(*ws, document::kToolBorrow, list, lines);
    ASSERT_TRUE(man);
    QString number;
    ASSERT_TRUE(man->NewDocumentNumber(number));
    man->OnExchange = [&](int direction, db::TIoObject *record) {
        if (direction == 0 && record) {
            record->SetValue(QStringLiteral("RECNO"), number);
            record->SetValue(QStringLiteral("HANDLED"), Seed::Employee);
        }
        return true;
    };
    man->SetEditStatus(shell::esAdd);
    const TLeaseGroupColumns &c = LeaseGroupColumns();
    platform::TdxTreeListNode *line = man->AddLine();
    line->setValue(c.ResID, qEnvironmentVariable(kMaterial));
    line->setValue(c.LibNo, Seed::Depot);
    line->setValue(c.BatchNo, qEnvironmentVariable(kBatch));
    line->setValue(c.Qty, 1);

    ASSERT_TRUE(client.Ready());
    const TDocResult r = man->Save(shell::esAdd);
    client.Report(r);
    man->BindDocumentGrid(nullptr);
    man->BindDetailGrid(nullptr);
    lease::UnregisterModule();
}

// One client altering a stored tool document at the signal: the first client the borrow (its line 3 -> 4), the
// second the return (1 -> 2). Its outcome as above.
TEST(LeaseRaceClient, DISABLED_AlterAToolDocumentAtTheSignal)
{
    ledger::RegisterModule();
    lease::RegisterModule();
    doccoretest::RegisterReceiptKind();
    testenv::RaceClientProgram client(kRacer, testenv::TestProgram::UserPassword(), Seed::ProNo);
    shell::TDocumentMan *ws = client.Workspace();
    ASSERT_TRUE(ws);
    const bool borrow = qEnvironmentVariableIntValue("SENVARA_RACE_CLIENT") == 0;
    platform::TdxTreeList list, lines;
    TLeaseGroupMan *man = BoundToolManager(*ws, borrow ? document::kToolBorrow : document::kToolReturn, list, lines);
    ASSERT_TRUE(man);
    const QString number = qEnvironmentVariable(borrow ? kSource : kBatch);
    man->LoadDocuments();
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->text(1) == number) {
            list.setFocusedNode(list.item(i));
            man->DocumentNodeChanged(nullptr, list.item(i));
        }
    man->LoadLines(number);                                      // what the form does when it shows the document
    man->OnExchange = [](int, db::TIoObject *) { return true; }; // the header as stored
    ASSERT_EQ(man->FocusedDocNo(), number);
    ASSERT_EQ(lines.count(), 1);
    man->SetEditStatus(shell::esAlter);
    lines.item(0)->setValue(LeaseGroupColumns().Qty, borrow ? 4 : 2);

    ASSERT_TRUE(client.Ready());
    const TDocResult r = man->Save(shell::esAlter);
    client.Report(r);
    man->BindDocumentGrid(nullptr);
    man->BindDetailGrid(nullptr);
    lease::UnregisterModule();
}

class LeaseRace : public LeaseFixture {};

// Of one tool left in its batch, one borrow is stored and every other client is refused (the batch short before the
// save, or taken below 0 inside it).
TEST_P(LeaseRace, ClientsBorrowingTheLastToolAtOnce)
{
    app().AddUser(kRacer, QStringLiteral("租赁员"), app().EveryRight());
    Receive({Seed::Rebar, Seed::Depot, QStringLiteral("T1"), 1, 100});
    const int clients = 3;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(kConn), app().Database().connectionString());
    e.insert(QString::fromLatin1(kBatch), QStringLiteral("T1"));
    e.insert(QString::fromLatin1(kMaterial), MaterialId(Seed::Rebar));
    // on the server every client is made to wait on the project's tools and the batch at once
    const bool server = GetParam() == testenv::Backend::PostgreSQL;
    const QString material = MaterialId(Seed::Rebar);
    testenv::ClientRaceMeeting meeting{app().Database().connectionString(), [&](db::TIntfDbOp &op) {
                                           return op.OpenQuery(QStringLiteral("SELECT pg_advisory_xact_lock(?, "
                                                                              "hashtext(?))"),
                                                               {0x544F4F4C, QString(Seed::ProNo)}) != nullptr &&
                                                  op.ExecSQLRows(QStringLiteral("UPDATE tbBatchStock SET "
                                                                                "QUANTITY=QUANTITY WHERE BATCHNO='T1' "
                                                                                "AND RESID=?"),
                                                                 {material}) == 1;
                                       }};
    const QStringList outcomes =
        testenv::RunClientRace(QStringLiteral("LeaseRaceClient.DISABLED_BorrowTheLastToolAtTheSignal"), clients, e,
                               server ? &meeting : nullptr);
    if (server) {
        EXPECT_TRUE(meeting.met) << "the clients never waited at the project's tools at once";
    }
    ASSERT_EQ(outcomes.size(), clients);
    EXPECT_EQ(outcomes.count(QStringLiteral("saved")), 1) << outcomes.join('|').toStdString();
    // refused before the save or inside it, in the same words
    EXPECT_EQ(outcomes.count(QStringLiteral("选中的材料对应批次库存不足")), clients - 1)
        << outcomes.join('|').toStdString();
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("T1")), 0);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbMatBorrow WHERE KIND=1")).toInt(), 1);
    EXPECT_TRUE(app().LedgerConsistent());
}

TEST_P(LeaseRace, ClientsGivingBackTheLastUnitAtOnce)
{
    app().AddUser(kRacer, QStringLiteral("租赁员"), app().EveryRight());
    const QString in = New(TDocModule::LeaseIn, {{Seed::Rebar, Seed::Depot, "", 10, 2, 4000}});
    ASSERT_FALSE(in.isEmpty()) << app().MessageTexts().join('|').toStdString();
    const QString batch = BatchOf(in);
    // of 10 leased, 9 went back already: one unit is left to give back
    ASSERT_FALSE(New(TDocModule::LeaseInReturn, {{Seed::Rebar, Seed::Depot, batch, 7, 2, 4000, 2, in}}).isEmpty());
    const int clients = 3;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(kConn), app().Database().connectionString());
    e.insert(QString::fromLatin1(kSource), in);
    e.insert(QString::fromLatin1(kBatch), batch);
    e.insert(QString::fromLatin1(kMaterial), MaterialId(Seed::Rebar));
    // on the server every client is made to wait on the lease-in's row and the batch at once
    const bool server = GetParam() == testenv::Backend::PostgreSQL;
    const QString material = MaterialId(Seed::Rebar);
    testenv::ClientRaceMeeting meeting{
        app().Database().connectionString(), [&](db::TIntfDbOp &op) {
            const auto row = op.OpenQuery(QStringLiteral("SELECT ID FROM tbLease WHERE RECNO=? FOR UPDATE"), {in});
            return row && !row->Eof() &&
                   op.ExecSQLRows(QStringLiteral("UPDATE tbBatchStock SET QUANTITY=QUANTITY WHERE BATCHNO=? AND "
                                                 "RESID=?"),
                                  {batch, material}) == 1;
        }};
    const QStringList outcomes = testenv::RunClientRace(
        QStringLiteral("LeaseRaceClient.DISABLED_SaveAReturnAtTheSignal"), clients, e, server ? &meeting : nullptr);
    if (server) {
        EXPECT_TRUE(meeting.met) << "the clients never waited at the lease-in at once";
    }
    ASSERT_EQ(outcomes.size(), clients);
    EXPECT_EQ(outcomes.count(QStringLiteral("saved")), 1) << outcomes.join('|').toStdString();
    // The others are refused by whichever check meets the first client's return: a client that waited for the
    // lease-in's row finds the lease given back whole, one that starts its save after the commit finds the batch
    // empty first. Both are the refusal a clerk must see; nothing else is.
    EXPECT_EQ(outcomes.count(QStringLiteral("归还数量+赔偿数量 超出租入数量！")) +
                  outcomes.count(QStringLiteral("选中的材料对应批次库存不足")),
              clients - 1)
        << outcomes.join('|').toStdString();
    EXPECT_DOUBLE_EQ(app()
                         .Value(QStringLiteral("SELECT SUM(D.QUANTITY+D.COMPENSATIONQTY) FROM tbLeaseDetail D JOIN "
                                               "tbLease H ON H.RECNO=D.RECNO WHERE H.RECKIND=3"))
                         .toDouble(),
                     10);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, batch), 0);
    EXPECT_TRUE(app().LedgerConsistent());
}

// A borrow deleted while another clerk saves a return of its tools: the other clerk holds the borrow's row, the
// deletion waits for it, and the return is stored meanwhile. The deletion decides on what the project's returns
// hold once it has the row, so it is refused and the return keeps its borrow.
TEST_P(LeaseRace, BorrowDeletedWhileAReturnOfItIsStored)
{
    if (app().Database().backend() != testenv::Backend::PostgreSQL)
        GTEST_SKIP() << "a row held by another connection: the server's locks";
    Receive({Seed::Rebar, Seed::Depot, QStringLiteral("T1"), 5, 100});
    TDocResult r;
    const QString borrow =
        NewGroupLine(document::kToolBorrow, Seed::Rebar, Seed::Depot, 3, QStringLiteral("T1"), 0, 0, &r);
    ASSERT_FALSE(borrow.isEmpty()) << r.text.toStdString();
    const QString resId = MaterialId(Seed::Rebar);
    // the other clerk: the borrow's row held; once the deletion waits for it, a return of 2 stored and the row let go
    testenv::OtherClerk other;
    const bool locked = other.Start(
        app().Database().connectionString(),
        [&](db::TIntfDbOp &c) {
            return c.ExecSQLRows(QStringLiteral("UPDATE tbMatBorrow SET ID=ID WHERE RECNO=?"), {borrow}) == 1;
        },
        [&](db::TIntfDbOp &c) {
            const QString back = QStringLiteral("GH-RACE");
            return c.ExecSQL(
                       QStringLiteral("INSERT INTO tbMatBorrow (ID, RECNO, PRONO, KIND) VALUES (?, ?, ?, 2)"),
                       {QUuid::createUuid().toString(QUuid::WithoutBraces).left(16), back, QString(Seed::ProNo)}) &&
                   c.ExecSQL(QStringLiteral("INSERT INTO tbMatBorrowDetail (ID, RECNO, RESID, LIBNO, BATCHNO, "
                                            "QUANTITY, PRICE) VALUES (?, ?, ?, ?, 'T1', 2, 0)"),
                             {QUuid::createUuid().toString(QUuid::WithoutBraces).left(16), back, resId,
                              QString(Seed::Depot)});
        });
    const TDocResult deleted = locked ? DeleteIn(Group(document::kToolBorrow), borrow, {}) : TDocResult::Refuse();
    other.Join();
    ASSERT_TRUE(locked);
    EXPECT_TRUE(other.Waited()) << "the deletion never waited for the other clerk";
    ASSERT_TRUE(other.Committed());
    EXPECT_EQ(deleted.text, QStringLiteral("借用数量不能少于已归还数量！"));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbMatBorrow WHERE RECNO=?"), {borrow}).toInt(), 1);
}

// A borrow and a return of the project's tools altered at one moment by two clients: each holds its own document's
// row and then the project's tools, in that order, so neither waits for the other for ever; both are stored.
TEST_P(LeaseRace, ABorrowAndAReturnAlteredAtOnceBothFinish)
{
    app().AddUser(kRacer, QStringLiteral("租赁员"), app().EveryRight());
    Receive({Seed::Rebar, Seed::Depot, QStringLiteral("T1"), 5, 100});
    TDocResult r;
    const QString borrow =
        NewGroupLine(document::kToolBorrow, Seed::Rebar, Seed::Depot, 3, QStringLiteral("T1"), 0, 0, &r);
    ASSERT_FALSE(borrow.isEmpty()) << r.text.toStdString();
    const QString back =
        NewGroupLine(document::kToolReturn, Seed::Rebar, Seed::Depot, 1, QStringLiteral("T1"), 0, 0, &r);
    ASSERT_FALSE(back.isEmpty()) << r.text.toStdString();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(kConn), app().Database().connectionString());
    e.insert(QString::fromLatin1(kSource), borrow);
    e.insert(QString::fromLatin1(kBatch), back);
    // on the server both clients are made to hold their own document's row at once: the project's tools are held
    // until both wait for them
    const bool server = GetParam() == testenv::Backend::PostgreSQL;
    testenv::ClientRaceMeeting meeting{app().Database().connectionString(), [](db::TIntfDbOp &op) {
                                           return op.OpenQuery(QStringLiteral("SELECT pg_advisory_xact_lock(?, "
                                                                              "hashtext(?))"),
                                                               {0x544F4F4C, QString(Seed::ProNo)}) != nullptr;
                                       }};
    const QStringList outcomes = testenv::RunClientRace(
        QStringLiteral("LeaseRaceClient.DISABLED_AlterAToolDocumentAtTheSignal"), 2, e, server ? &meeting : nullptr);
    if (server) {
        EXPECT_TRUE(meeting.met) << "the two saves never stood at the project's tools at once";
    }
    EXPECT_EQ(outcomes, (QStringList{QStringLiteral("saved"), QStringLiteral("saved")}));
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("T1")), 3);
    EXPECT_TRUE(app().LedgerConsistent());
}

INSTANTIATE_TEST_SUITE_P(Backends, LeaseRace, testenv::AllBackends(), testenv::BackendName);

} // namespace
