// The per-material term reader on both backends, over documents stored by hand: every term with its three windows
// (a worked settlement: opening 80 / 170, net 32 / 159, closing 112 / 329), the window edges, a period whose begin
// lies after its end, the depot of the line and of the count header, the project subtree (a disabled sub-project,
// one whose DISABLE is NULL, a tree that loops), the batch stock with its rows of quantity 0, counts without a
// difference, transfers as the ledger books them.
#include "settlement/StockTerms.h"

#include "DB/Engine/BackgroundRead.h"
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "platform/data/SqlDialect.h"
#include "settlement/SettlementTestTables.h"
#include "support/TestEnv.h"

using namespace senvara;
using namespace senvara::settlement;
using testenv::Backend;
using W = TTermWindow;
using T = TStockTerm;

namespace stocktermstest {

const QString kM1 = QStringLiteral("M1");
const QString kM2 = QStringLiteral("M2");
const QString kDepot1 = QStringLiteral("K1");
const QString kDepot2 = QStringLiteral("K2");

// A document's date and time.
QDateTime At(int month, int day, int h = 9, int m = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(h, m, s, ms));
}

// One line: material, quantity, price, depot.
struct TLine {
    QString resId;
    double qty = 0;
    double price = 0;
    QString libNo = kDepot1;
};

// One count line: material, book quantity, counted quantity, average price.
struct TCountLine {
    QString resId;
    double book = 0;
    double counted = 0;
    double avgPrice = 0;
};

class StockTermsTest : public settlementtest::TTablesTest {
protected:
    StockTermsTest()
        : TTablesTest(settlementtest::tgProjects | settlementtest::tgMaterials | settlementtest::tgStockDocuments)
    {}
    void Populate() override { Project(QStringLiteral("ID0"), QStringLiteral("P0"), QString(), 0); }

    void Project(const QString &id, const QString &proNo, const QString &parent, const QVariant &disable)
    {
        ASSERT_TRUE(
            op.ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,DISABLE) VALUES (?,?,?,?,?)"),
                       {id, proNo, proNo, parent, disable}));
    }

    // A document of a line-carrying module: header with its number, project, date and more columns; its lines.
    void Doc(const QString &header, const QString &lines, const QString &numberColumn, const QString &dateColumn,
             const QString &proNo, const QDateTime &date, const QList<std::pair<QString, QVariant>> &columns,
             const QList<TLine> &rows, const QString &number = {})
    {
        const QString no = number.isEmpty() ? QStringLiteral("D%1").arg(++m_doc) : number;
        QString names = QStringLiteral("ID,PRONO,%1,%2").arg(numberColumn, dateColumn);
        QString marks = QStringLiteral("?,?,?,?");
        QVariantList params{db::NewObjectID(), proNo, no, platform::TSqlDialect::DateTimeParam(date)};
        for (const auto &[name, value] : columns) {
            names += QLatin1Char(',') + name;
            marks += QStringLiteral(",?");
            params << value;
        }
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(header, names, marks), params));
        for (const TLine &l : rows)
            ASSERT_TRUE(
                op.ExecSQL(QStringLiteral("INSERT INTO %1 (ID,%2,RESID,QUANTITY,PRICE,LIBNO) VALUES (?,?,?,?,?,?)")
                               .arg(lines, numberColumn),
                           {db::NewObjectID(), no, l.resId, l.qty, l.price, l.libNo}));
    }

    void InLib(int kind, const QDateTime &date, const QList<TLine> &rows, const QString &proNo = QStringLiteral("P0"),
               const QVariant &partyA = 0)
    {
        Doc(QStringLiteral("tbInLib"), QStringLiteral("tbInLibDetail"), QStringLiteral("INLIBNO"),
            QStringLiteral("INLIBDATE"), proNo, date,
            {{QStringLiteral("KIND"), kind}, {QStringLiteral("PARTYAMAT"), partyA}}, rows);
    }
    void OutLib(int kind, const QDateTime &date, const QList<TLine> &rows, const QString &proNo = QStringLiteral("P0"))
    {
        Doc(QStringLiteral("tbOutLib"), QStringLiteral("tbOutLibDetail"), QStringLiteral("OUTLIBNO"),
            QStringLiteral("OUTLIBDATE"), proNo, date, {{QStringLiteral("KIND"), kind}}, rows);
    }
    // A transfer: RECKIND 1 out, 2 in; the receiver's confirmation; the paired document's number.
    void Transfer(int reckind, int confirm, const QDateTime &date, const QList<TLine> &rows,
                  const QString &proNo = QStringLiteral("P0"), const QString &number = {}, const QString &relation = {})
    {
        Doc(QStringLiteral("tbAllocation"), QStringLiteral("tbAllocationDetail"), QStringLiteral("ALLOCATIONNO"),
            QStringLiteral("ALLOCATIONDATE"), proNo, date,
            {{QStringLiteral("RECKIND"), reckind},
             {QStringLiteral("RECEIVECONFIRM"), confirm},
             {QStringLiteral("RELATIONNO"), relation}},
            rows, number);
    }
    void Loss(const QDateTime &date, const QList<TLine> &rows, const QString &proNo = QStringLiteral("P0"))
    {
        Doc(QStringLiteral("tbLoss"), QStringLiteral("tbLossDetail"), QStringLiteral("RECNO"),
            QStringLiteral("LOSSDATE"), proNo, date, {}, rows);
    }
    void Registration(bool entry, const QDateTime &date, const QList<TLine> &rows,
                      const QString &proNo = QStringLiteral("P0"))
    {
        Doc(entry ? QStringLiteral("tbInitStock") : QStringLiteral("tbMatReg"),
            entry ? QStringLiteral("tbInitStockDetail") : QStringLiteral("tbMatRegDetail"), QStringLiteral("RECNO"),
            QStringLiteral("REGDATE"), proNo, date, {}, rows);
    }
    void Count(const QDateTime &date, const QString &libNo, const QList<TCountLine> &rows,
               const QString &proNo = QStringLiteral("P0"))
    {
        const QString no = QStringLiteral("PD%1").arg(++m_doc);
        ASSERT_TRUE(
            op.ExecSQL(QStringLiteral("INSERT INTO tbCheck (ID,CHECKNO,PRONO,LIBNO,BEGINDATE) VALUES (?,?,?,?,?)"),
                       {db::NewObjectID(), no, proNo, libNo, platform::TSqlDialect::DateTimeParam(date)}));
        for (const TCountLine &l : rows)
            ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbCheckDetail (ID,CHECKNO,RESID,STOCKNUM,INVENTORYNUM,"
                                                  "AVGPRICE) VALUES (?,?,?,?,?,?)"),
                                   {db::NewObjectID(), no, l.resId, l.book, l.counted, l.avgPrice}));
    }
    void Batch(const QString &resId, double qty, double price, const QString &libNo = kDepot1,
               const QString &proNo = QStringLiteral("P0"))
    {
        ASSERT_TRUE(
            op.ExecSQL(QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,LIBNO,RESID,BATCHNO,QUANTITY,PRICE) "
                                      "VALUES (?,?,?,?,?,?,?)"),
                       {db::NewObjectID(), proNo, libNo, resId, QStringLiteral("B%1").arg(++m_doc), qty, price}));
    }

    // Every term and the batch stock of the period.
    TTermSums Read(const QDate &begin, const QDate &end, const QString &proNo = QStringLiteral("P0"), bool sub = true,
                   const QString &libNo = {})
    {
        return ReadTermSums(&op, SettlementTermQuery(proNo, sub, libNo, begin, end));
    }

    int m_doc = 0;
};

const QDate kBegin(2026, 3, 1);
const QDate kEnd(2026, 3, 31);

// A statement's rows from a worker's read, as plain cells.
class TPlainCellStream : public db::TRowStream {
public:
    TPlainCellStream(db::TInstAdoOp &op, const QString &sql, const QVariantList &params, int &plainBatches)
        : m_read(op, db::TReadPlan{sql, params, {}, {}, 0, true, true}), m_plainBatches(plainBatches)
    {}
    bool Next(db::TRowBatch &batch) override
    {
        for (;;) {
            if (m_read.Take(batch)) {
                m_plainBatches += batch.Plain() ? 1 : 0;
                return true;
            }
            if (m_read.Done()) {
                if (!m_read.Error().isEmpty())
                    throw db::EDatabaseError(m_read.Error());
                return false;
            }
            m_read.WaitForBatch(50);
        }
    }

private:
    db::TBackgroundRead m_read;
    int &m_plainBatches;
};

// A line as read, its texts copied (the reader's own stay its own, to be written over by the next line).
struct TSeenLine {
    int term;
    QString resId, recNo, recName, supplier;
    QDateTime date;
    bool owner;
    double qty, price, amount;
    bool operator==(const TSeenLine &) const = default;
};
std::vector<TSeenLine> SeenLines(db::TIntfDbOp &op, const TTermQuery &q)
{
    std::vector<TSeenLine> seen;
    const auto copy = [](const QString &s) { return QStringView(s).toString(); };
    ReadTermLines(&op, q, [&](const TTermLine &l) {
        seen.push_back({int(l.Term), copy(l.ResID), copy(l.RecNo), copy(l.RecName), copy(l.Supplier), l.Date,
                        l.OwnerSupplied, l.Qty, l.Price, l.Amount});
    });
    return seen;
}

TEST_P(StockTermsTest, EveryTermSumsItsWindowsAndTheirNetGivesOpeningMovementAndClosing)
{
    // before the period
    InLib(1, At(1, 5), {{kM1, 100, 2}});
    Registration(false, At(1, 2), {{kM1, 6, 3}}); // a registration and an opening entry
    Registration(true, At(1, 3), {{kM1, 4, 3}});
    OutLib(1, At(2, 1), {{kM1, 30, 2}});
    // in the period
    InLib(1, At(3, 2), {{kM1, 50, 4}});
    InLib(2, At(3, 3), {{kM1, 5, 4}});
    OutLib(1, At(3, 4), {{kM1, 20, 2}});
    OutLib(2, At(3, 5), {{kM1, 2, 2}});
    Transfer(2, 1, At(3, 6), {{kM1, 8, 3}});
    Transfer(1, 0, At(3, 7), {{kM1, 3, 3}});
    Loss(At(3, 8), {{kM1, 1, 2}});
    Count(At(3, 9), kDepot1, {{kM1, 7, 6, 2}, {kM1, 5, 7, 2}});
    // after it: read, in its own window
    InLib(1, At(4, 1), {{kM1, 9, 1}});

    const TTermSums sums = Read(kBegin, kEnd);
    struct TCase {
        T term;
        W window;
        double qty, amount;
    };
    const TCase cases[] = {
        {T::StockIn, W::Before, 100, 200},   {T::Registration, W::Before, 10, 30},
        {T::Issue, W::Before, 30, 60},       {T::StockIn, W::In, 50, 200},
        {T::ReturnToSupplier, W::In, 5, 20}, {T::Issue, W::In, 20, 40},
        {T::ReturnToStore, W::In, 2, 4},     {T::TransferIn, W::In, 8, 24},
        {T::TransferOut, W::In, 3, 9},       {T::Loss, W::In, 1, 2},
        {T::Shortage, W::In, 1, 2},          {T::Overage, W::In, 2, 4},
        {T::Registration, W::In, 0, 0},      {T::StockIn, W::After, 9, 9},
        {T::Issue, W::After, 0, 0},
    };
    for (const TCase &c : cases) {
        const TTermSum s = sums.Get(kM1, c.term, c.window);
        EXPECT_DOUBLE_EQ(s.Qty, c.qty) << int(c.term) << "/" << int(c.window);
        EXPECT_DOUBLE_EQ(s.Amount, c.amount) << int(c.term) << "/" << int(c.window);
        EXPECT_EQ(s.Any, c.qty != 0) << int(c.term) << "/" << int(c.window);
    }
    const TTermSum opening = sums.Net(kM1, W::Before);
    const TTermSum net = sums.Net(kM1, W::In);
    EXPECT_DOUBLE_EQ(opening.Qty, 80);
    EXPECT_DOUBLE_EQ(opening.Amount, 170);
    EXPECT_DOUBLE_EQ(opening.Price(), 2.125);
    EXPECT_DOUBLE_EQ(net.Qty, 32);
    EXPECT_DOUBLE_EQ(net.Amount, 159);
    EXPECT_DOUBLE_EQ(opening.Qty + net.Qty, 112);
    EXPECT_DOUBLE_EQ(opening.Amount + net.Amount, 329);
    EXPECT_TRUE(sums.Moved(kM1, W::Before));
    EXPECT_TRUE(sums.Moved(QStringLiteral(" m1 "), W::After)); // the key is trimmed and upper-cased
    EXPECT_EQ(sums.Materials(), QStringList{kM1});

    // only the terms asked are read
    TTermQuery only;
    only.ProNo = QStringLiteral("P0");
    only.Begin = kBegin;
    only.End = kEnd;
    only.Terms = {T::Loss};
    const TTermSums loss = ReadTermSums(&op, only);
    EXPECT_DOUBLE_EQ(loss.Get(kM1, T::Loss, W::In).Qty, 1);
    EXPECT_FALSE(loss.Get(kM1, T::StockIn, W::In).Any);
    EXPECT_FALSE(loss.Stock(kM1).Any);
    // nothing without terms, or without valid dates
    only.Terms.clear();
    EXPECT_EQ(ReadTermSums(&op, only).Count(), 0);
    only.Terms = {T::Loss};
    only.End = QDate();
    EXPECT_EQ(ReadTermSums(&op, only).Count(), 0);

    // a table not made yet holds nothing: the other terms are read all the same
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("DROP TABLE tbLossDetail")));
    const TTermSums without = Read(kBegin, kEnd);
    EXPECT_FALSE(without.Get(kM1, T::Loss, W::In).Any);
    EXPECT_DOUBLE_EQ(without.Get(kM1, T::StockIn, W::In).Qty, 50);
}

TEST_P(StockTermsTest, TheWindowsAreWholeDaysAndABeginAfterTheEndLeavesThePeriodEmpty)
{
    // one stock-in of 1, 2, 4, 8 ... per moment, so each window's sum names the moments in it
    const QDateTime moments[] = {
        At(2, 28, 23, 59, 59, 500), // the last moment before the period
        At(3, 1, 0, 0, 0, 0),       // the period's first moment
        At(3, 31, 23, 59, 59, 500), // late on the end day
        At(4, 1, 0, 0, 0, 0),       // the day after the end
    };
    double qty = 1;
    for (const QDateTime &at : moments) {
        InLib(1, at, {{kM1, qty, 1}});
        qty *= 2;
    }
    struct TCase {
        QDate begin, end;
        double before, in, after;
    };
    const TCase cases[] = {
        {kBegin, kEnd, 1, 2 + 4, 8},
        {kBegin, kBegin, 1, 2, 4 + 8},
        {QDate(2026, 4, 1), QDate(2026, 4, 1), 1 + 2 + 4, 8, 0},
        // begin after end: nothing in the period, Before still everything before the begin
        {QDate(2026, 3, 31), QDate(2026, 3, 1), 1 + 2, 0, 4 + 8},
    };
    for (const TCase &c : cases) {
        const TTermSums sums = Read(c.begin, c.end);
        EXPECT_DOUBLE_EQ(sums.Get(kM1, T::StockIn, W::Before).Qty, c.before) << c.begin.toString().toStdString();
        EXPECT_DOUBLE_EQ(sums.Get(kM1, T::StockIn, W::In).Qty, c.in) << c.begin.toString().toStdString();
        EXPECT_EQ(sums.Get(kM1, T::StockIn, W::In).Any, c.in != 0) << c.begin.toString().toStdString();
        EXPECT_DOUBLE_EQ(sums.Get(kM1, T::StockIn, W::After).Qty, c.after) << c.begin.toString().toStdString();
    }
}

TEST_P(StockTermsTest, TheDepotIsTheLinesDepotAndTheCountHeadersDepot)
{
    InLib(1, At(3, 2), {{kM1, 10, 1, kDepot1}, {kM1, 20, 1, kDepot2}});
    Transfer(1, 0, At(3, 3), {{kM1, 4, 1, kDepot2}});
    Count(At(3, 4), kDepot1, {{kM1, 10, 7, 1}});
    Count(At(3, 4), kDepot2, {{kM1, 20, 25, 1}});
    Batch(kM1, 3, 1, kDepot1);
    Batch(kM1, 41, 1, kDepot2);
    struct TCase {
        QString libNo;
        double in, out, shortage, overage, stock;
    };
    const TCase cases[] = {
        {QString(), 30, 4, 3, 5, 44},
        {kDepot1, 10, 0, 3, 0, 3},
        {QStringLiteral(" K2 "), 20, 4, 0, 5, 41},
        {QStringLiteral("K9"), 0, 0, 0, 0, 0},
    };
    for (const TCase &c : cases) {
        const TTermSums sums = Read(kBegin, kEnd, QStringLiteral("P0"), true, c.libNo);
        const std::string at = c.libNo.toStdString();
        EXPECT_DOUBLE_EQ(sums.Get(kM1, T::StockIn, W::In).Qty, c.in) << at;
        EXPECT_DOUBLE_EQ(sums.Get(kM1, T::TransferOut, W::In).Qty, c.out) << at;
        EXPECT_DOUBLE_EQ(sums.Get(kM1, T::Shortage, W::In).Qty, c.shortage) << at;
        EXPECT_DOUBLE_EQ(sums.Get(kM1, T::Overage, W::In).Qty, c.overage) << at;
        EXPECT_DOUBLE_EQ(sums.Stock(kM1).Qty, c.stock) << at;
        EXPECT_EQ(sums.Count(), c.in == 0 ? 0 : 1) << at;
    }
}

TEST_P(StockTermsTest, TheScopeIsTheProjectWithItsEnabledSubtreeAndALoopingTreeEnds)
{
    // P0 above P1 (enabled), P2 (disabled, with P21 below it) and P3 (DISABLE NULL, with P31 below it);
    // P4 and P5 name each other as parent; Q stands apart
    Project(QStringLiteral("ID1"), QStringLiteral("P1"), QStringLiteral("ID0"), 0);
    Project(QStringLiteral("ID2"), QStringLiteral("P2"), QStringLiteral("ID0"), 1);
    Project(QStringLiteral("ID21"), QStringLiteral("P21"), QStringLiteral("ID2"), 0);
    Project(QStringLiteral("ID3"), QStringLiteral("P3"), QStringLiteral("ID0"), QVariant());
    Project(QStringLiteral("ID31"), QStringLiteral("P31"), QStringLiteral("ID3"), 0);
    Project(QStringLiteral("ID4"), QStringLiteral("P4"), QStringLiteral("ID5"), 0);
    Project(QStringLiteral("ID5"), QStringLiteral("P5"), QStringLiteral("ID4"), 0);
    Project(QStringLiteral("IDQ"), QStringLiteral("Q"), QString(), 0);
    // one stock-in per project, each its own power of two; one batch row per project too
    const QStringList projects = {QStringLiteral("P0"),  QStringLiteral("P1"), QStringLiteral("P2"),
                                  QStringLiteral("P21"), QStringLiteral("P3"), QStringLiteral("P31"),
                                  QStringLiteral("P4"),  QStringLiteral("P5"), QStringLiteral("Q")};
    double qty = 1;
    QHash<QString, double> bit;
    for (const QString &p : projects) {
        InLib(1, At(3, 2), {{kM1, qty, 1}}, p);
        Batch(kM1, qty, 1, kDepot1, p);
        bit[p] = qty;
        qty *= 2;
    }
    const auto sumOf = [&](const QStringList &names) {
        double s = 0;
        for (const QString &p : names)
            s += bit[p];
        return s;
    };
    struct TCase {
        QString proNo;
        bool sub;
        QStringList expected;
    };
    const TCase cases[] = {
        {QStringLiteral("P0"),
         true,
         {QStringLiteral("P0"), QStringLiteral("P1"), QStringLiteral("P3"), QStringLiteral("P31")}},
        {QStringLiteral("P0"), false, {QStringLiteral("P0")}},
        // the disabled project itself, opened, counts with what lies below it
        {QStringLiteral("P2"), true, {QStringLiteral("P2"), QStringLiteral("P21")}},
        {QStringLiteral("P4"), true, {QStringLiteral("P4"), QStringLiteral("P5")}},
        {QString(), false, projects},
    };
    for (const TCase &c : cases) {
        const TTermSums sums = Read(kBegin, kEnd, c.proNo, c.sub);
        EXPECT_DOUBLE_EQ(sums.Get(kM1, T::StockIn, W::In).Qty, sumOf(c.expected)) << c.proNo.toStdString();
        EXPECT_DOUBLE_EQ(sums.Stock(kM1).Qty, sumOf(c.expected)) << c.proNo.toStdString();
    }
}

TEST_P(StockTermsTest, TheBatchStockAndCountsMarkMaterialsThatMovedNothing)
{
    // M1: only a batch row of quantity 0 and one of 5 elsewhere; M2: counted without difference; M3: owner-supplied
    Batch(kM1, 0, 7);
    Batch(kM1, 5, 2, kDepot1, QStringLiteral("Q"));
    Count(At(3, 9), kDepot1, {{kM2, 4, 4, 3}});
    InLib(1, At(3, 2), {{QStringLiteral("M3"), 6, 2}}, QStringLiteral("P0"), 1);
    const TTermSums sums = Read(kBegin, kEnd);
    QStringList materials = sums.Materials();
    materials.sort();
    EXPECT_EQ(materials, (QStringList{kM1, kM2, QStringLiteral("M3")}));
    EXPECT_TRUE(sums.Stock(kM1).Any);
    EXPECT_DOUBLE_EQ(sums.Stock(kM1).Qty, 0);
    EXPECT_DOUBLE_EQ(sums.Stock(kM1).Amount, 0);
    EXPECT_FALSE(sums.Moved(kM1, W::In));
    EXPECT_FALSE(sums.Stock(kM2).Any);
    for (const T term : {T::Shortage, T::Overage}) {
        EXPECT_TRUE(sums.Get(kM2, term, W::In).Any);
        EXPECT_DOUBLE_EQ(sums.Get(kM2, term, W::In).Qty, 0);
    }
    EXPECT_TRUE(sums.Moved(kM2, W::In));
    EXPECT_DOUBLE_EQ(sums.Get(QStringLiteral("M3"), T::StockIn, W::In).Amount, 12);
}

TEST_P(StockTermsTest, TransfersCountOnceTheLedgerBooksThem)
{
    Project(QStringLiteral("IDQ"), QStringLiteral("Q"), QString(), 0);
    // out of P0 to Q: 10 confirmed, 4 waiting, 3 refused (back to P0 on the refusal's date); 2 in without a pair
    Transfer(1, 0, At(3, 2), {{kM1, 10, 1}}, QStringLiteral("P0"), QStringLiteral("O1"));
    Transfer(2, 1, At(3, 3), {{kM1, 10, 1}}, QStringLiteral("Q"), QStringLiteral("I1"), QStringLiteral("O1"));
    Transfer(1, 0, At(3, 2), {{kM1, 4, 1}}, QStringLiteral("P0"), QStringLiteral("O2"));
    Transfer(2, 0, At(3, 3), {{kM1, 4, 1}}, QStringLiteral("Q"), QStringLiteral("I2"), QStringLiteral("O2"));
    Transfer(1, 0, At(3, 2), {{kM1, 3, 5}}, QStringLiteral("P0"), QStringLiteral("O3"));
    Transfer(2, 2, At(4, 3), {{kM1, 3, 5}}, QStringLiteral("Q"), QStringLiteral("I3"), QStringLiteral("O3"));
    Transfer(2, 0, At(3, 4), {{kM1, 2, 1}}, QStringLiteral("Q"), QStringLiteral("I4"));
    const TTermSums p0 = Read(kBegin, kEnd);
    EXPECT_DOUBLE_EQ(p0.Get(kM1, T::TransferOut, W::In).Qty, 17);
    EXPECT_FALSE(p0.Get(kM1, T::TransferIn, W::In).Any);
    EXPECT_DOUBLE_EQ(p0.Get(kM1, T::TransferIn, W::After).Qty, 3);
    EXPECT_DOUBLE_EQ(p0.Get(kM1, T::TransferIn, W::After).Amount, 15);
    const TTermSums q = Read(kBegin, kEnd, QStringLiteral("Q"));
    EXPECT_DOUBLE_EQ(q.Get(kM1, T::TransferIn, W::In).Qty, 12);
    EXPECT_FALSE(q.Get(kM1, T::TransferIn, W::After).Any);
    EXPECT_FALSE(q.Get(kM1, T::TransferOut, W::In).Any);
}

// The owner-supplied part of each sum (a NULL PARTYAMAT is bought), one material by its exact number, and the lines
// of the period one by one: a line at midnight of the first day is the period's, one a moment before is not, and a
// day's receipts come before its issues, then the document numbers.
TEST_P(StockTermsTest, OwnerSuppliedPartsOneMaterialAndThePeriodsLinesInOrder)
{
    for (const auto &[id, no] : {std::pair{kM1, "R-1"}, std::pair{kM2, "R-2"}})
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbResource (ID,RESNO,NAME) VALUES (?,?,?)"),
                               QVariantList{id, QString::fromUtf8(no), QString(QStringLiteral("名") + id)}));
    InLib(1, At(3, 1), {{kM1, 10, 5}});
    InLib(1, At(3, 1), {{kM1, 4, 6}}, QStringLiteral("P0"), 1);
    InLib(1, At(3, 1), {{kM1, 1, 1}}, QStringLiteral("P0"), QVariant());
    InLib(2, At(3, 2), {{kM1, 2, 5}}, QStringLiteral("P0"), 1);
    OutLib(1, At(3, 1), {{kM1, 3, 5}});
    OutLib(1, At(3, 1, 0), {{kM2, 1, 2}});
    OutLib(1, At(2, 28, 23, 59, 59, 999), {{kM2, 1, 2}});
    InLib(1, At(3, 3, 0), {{kM2, 7, 1}});
    Count(At(3, 2, 10), kDepot1, {{kM2, 5, 7, 2}, {kM1, 4, 4, 3}});
    Batch(kM1, 5, 1);
    Batch(kM2, 5, 1);

    TTermQuery q = SettlementTermQuery(QStringLiteral("P0"), true, {}, QDate(2026, 3, 1), QDate(2026, 3, 2));
    q.OwnerSupplied = true;
    const TTermSums sums = ReadTermSums(&op, q);
    const struct {
        QString resId;
        T term;
        W window;
        double whole, wholeAmount, owner, ownerAmount;
    } parts[] = {
        {kM1, T::StockIn, W::In, 15, 75, 4, 24}, {kM1, T::ReturnToSupplier, W::In, 2, 10, 2, 10},
        {kM1, T::Issue, W::In, 3, 15, 0, 0},     {kM2, T::Issue, W::In, 1, 2, 0, 0},
        {kM2, T::Issue, W::Before, 1, 2, 0, 0},  {kM2, T::StockIn, W::After, 7, 7, 0, 0},
        {kM2, T::Overage, W::In, 2, 4, 0, 0},
    };
    for (const auto &c : parts) {
        EXPECT_EQ(sums.Get(c.resId, c.term, c.window).Qty, c.whole) << int(c.term);
        EXPECT_EQ(sums.Get(c.resId, c.term, c.window).Amount, c.wholeAmount) << int(c.term);
        EXPECT_EQ(sums.Owner(c.resId, c.term, c.window).Qty, c.owner) << int(c.term);
        EXPECT_EQ(sums.Owner(c.resId, c.term, c.window).Amount, c.ownerAmount) << int(c.term);
        EXPECT_EQ(sums.Owner(c.resId, c.term, c.window).Any, c.owner != 0) << int(c.term);
    }

    QStringList lines;
    ReadTermLines(&op, q, [&](const TTermLine &l) {
        lines << QStringLiteral("%1 %2 %3 %4%5 %6")
                     .arg(l.Date.toString(QStringLiteral("MM-dd HH:mm")), l.ResID)
                     .arg(int(l.Term))
                     .arg(l.Qty)
                     .arg(l.OwnerSupplied ? QStringLiteral("*") : QString())
                     .arg(l.Amount);
    });
    const QString issue = QString::number(int(T::Issue)), in = QString::number(int(T::StockIn));
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("03-01 00:00 M2 %1 1 2").arg(issue),
                         QStringLiteral("03-01 09:00 M1 %1 10 50").arg(in),
                         QStringLiteral("03-01 09:00 M1 %1 4* 24").arg(in),
                         QStringLiteral("03-01 09:00 M1 %1 1 1").arg(in),
                         QStringLiteral("03-01 09:00 M1 %1 3 15").arg(issue),
                         QStringLiteral("03-02 09:00 M1 %1 2* 10").arg(int(T::ReturnToSupplier)),
                         QStringLiteral("03-02 10:00 M2 %1 2 4").arg(int(T::Overage)),
                     }));

    // one material by its number: its sums, its batch stock and its lines only
    q.ResNo = QStringLiteral("R-2");
    const TTermSums one = ReadTermSums(&op, q);
    EXPECT_EQ(one.Materials(), QStringList{kM2});
    EXPECT_EQ(one.Stock(kM2).Qty, 5);
    int count = 0;
    ReadTermLines(&op, q, [&](const TTermLine &l) {
        EXPECT_EQ(l.ResID, kM2);
        ++count;
    });
    EXPECT_EQ(count, 2);
    q.ResName = QStringLiteral("名M1"); // number and name both: no material has them
    EXPECT_EQ(ReadTermSums(&op, q).Count(), 0);
}

// The lines as a report pulls them, batch by batch from a worker's read in plain cells, are the lines read whole:
// every field of every line over several batches, by material and in date order, with numbers, names, suppliers
// and materials of every length one after the other (longer, shorter, the same, empty, NULL, padded, in Chinese).
TEST_P(StockTermsTest, LinesStreamedAsPlainCellsAreTheLinesReadWhole)
{
    op.BeginTrans();
    for (int d = 0; d < 600; ++d) {
        const QVariant name = d % 5 == 0   ? QVariant()
                              : d % 5 == 1 ? QVariant(QLatin1String(""))
                                           : QVariant(QStringLiteral(" 入库%1 ").arg(QString(d % 7, QLatin1Char('x'))));
        const QVariant supplier =
            d % 3 == 0 ? QVariant(QStringLiteral("供应商甲")) : QVariant(QStringLiteral("S%1").arg(d % 4));
        Doc(QStringLiteral("tbInLib"), QStringLiteral("tbInLibDetail"), QStringLiteral("INLIBNO"),
            QStringLiteral("INLIBDATE"), QStringLiteral("P0"), At(1 + d % 12, 1 + d % 28, 9 + d % 3),
            {{QStringLiteral("KIND"), 1 + d % 2},
             {QStringLiteral("PARTYAMAT"), d % 4 == 0 ? 1 : 0},
             {QStringLiteral("INLIBNAME"), name},
             {QStringLiteral("SUPPLIERSNAME"), supplier}},
            {{kM1, 1.0 + d, 2.5}, {kM2, double(d), 0.5}, {QStringLiteral(" M%1 ").arg(3 + d % 9), 3, d / 4.0}},
            QString(1 + d % 11, QLatin1Char('N')) + QString::number(d));
        if (d % 4 == 0)
            OutLib(1, At(1 + d % 12, 1 + d % 28), {{kM1, 1, 1}});
    }
    ASSERT_TRUE(op.CommitTrans());
    db::TInstAdoOp *second = db::SecondConnectionOf(op);
    ASSERT_NE(second, nullptr);

    for (const bool byMaterial : {true, false}) {
        SCOPED_TRACE(byMaterial ? "by material" : "by date");
        TTermQuery q;
        q.ProNo = QStringLiteral("P0");
        q.AllDates = true;
        q.ByMaterial = byMaterial;
        for (int t = 0; t < kStockTermCount; ++t)
            q.Terms << TStockTerm(t);
        const std::vector<TSeenLine> whole = SeenLines(op, q);
        int plainBatches = 0;
        q.Stream = [&](const QString &sql, const QVariantList &params) {
            return std::make_unique<TPlainCellStream>(*second, sql, params, plainBatches);
        };
        const std::vector<TSeenLine> streamed = SeenLines(op, q);
        EXPECT_GE(plainBatches, 3);
        ASSERT_EQ(whole.size(), 600u * 3 + 150);
        ASSERT_EQ(streamed.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i) {
            const TSeenLine &a = streamed[i], &b = whole[i];
            ASSERT_TRUE(a == b) << "line " << i << ": " << a.recNo.toStdString() << " " << a.resId.toStdString()
                                << " against " << b.recNo.toStdString() << " " << b.resId.toStdString();
            ASSERT_EQ(a.recName.isNull(), b.recName.isNull()) << "line " << i;
        }
        // the texts trimmed, the material's as stored
        EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [](const TSeenLine &l) {
            return l.recName == QStringLiteral("入库xxxxxx") && l.resId == QStringLiteral("M11");
        }));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StockTermsTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
