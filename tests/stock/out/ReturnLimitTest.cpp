// The return-to-store limit: the check and the split over plain lines, and the issued quantities read from the
// issue tables on both backends.
#include "stock/out/ReturnLimit.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "platform/core/AppDir.h"
#include "stock/out/OutLibTable.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <tuple>

using namespace senvara::db;
using namespace senvara::out;
using testenv::Backend;

namespace {

// Runs the return limit first over lines built in memory, then over quantities read back from a
// database. In the in-memory tests one vector of lines carries the state: origins are set, the
// check writes flags into the lines, and the split acts on those flags and rewrites the same
// vector. The database tests store issue and return documents through the record classes, then
// compare the rows and totals that the readers give back, on each backend.
TIssuedBatch Issued(const QString &res, const QString &batch, double price, double out, double back = 0)
{
    return TIssuedBatch{res, batch, price, out, back};
}

TSplitLine Line(const QString &res, const QString &batch, double price, double qty)
{
    TSplitLine l;
    l.ResID = res;
    l.BatchNo = batch;
    l.Price = price;
    l.Quantity = qty;
    return l;
}

// The line with fields of its own (a place of use, a remark).
TSplitLine Placed(TSplitLine line, const QString &fields)
{
    line.Fields = fields;
    return line;
}

QStringList Describe(const QVector<TSplitLine> &lines)
{
    QStringList out;
    for (const TSplitLine &l : lines)
        out << QStringLiteral("%1/%2@%3=%4%5%6")
                   .arg(l.ResID, l.BatchNo)
                   .arg(l.Price)
                   .arg(l.Quantity)
                   .arg(l.Flag.isEmpty() ? QString() : QStringLiteral(" !") + l.Flag)
                   .arg(l.Copy ? QStringLiteral(" (new from %1)").arg(l.Origin) : QString());
    return out;
}

// The check pass: which lines are marked, with lines of one batch drawing on one remainder.
TEST(ReturnLimit, CheckMarksLinesBeyondWhatIsLeft)
{
    struct Case {
        const char *name;
        QVector<TIssuedBatch> issued;
        QVector<TSplitLine> lines;
        bool byPrice;
        QStringList flags;
    };
    // What is left is issued less returned, used up from the top line down: of 3 issued, the first
    // line of 2 leaves 1, so the second line of 2 is marked. Differences past the fifth decimal
    // are tolerated, so 2 passes against 1.999996 while 2.001 fails against 10 - 8 = 2. With
    // byPrice false, a line at 6 may draw on an issue at 5.
    const QVector<Case> cases = {
        {"fits", {Issued("M", "B1", 5, 10, 8)}, {Line("M", "B1", 5, 2)}, true, {""}},
        {"beyond the remainder", {Issued("M", "B1", 5, 10, 8)}, {Line("M", "B1", 5, 2.001)}, true, {"1"}},
        {"two lines of one batch share it",
         {Issued("M", "B1", 5, 3)},
         {Line("M", "B1", 5, 2), Line("M", "B1", 5, 2)},
         true,
         {"", "1"}},
        {"batch never issued", {Issued("M", "B1", 5, 3)}, {Line("M", "B9", 5, 1)}, true, {"1"}},
        {"another price, bought", {Issued("M", "B1", 5, 3)}, {Line("M", "B1", 6, 1)}, true, {"1"}},
        {"another price, owner-supplied", {Issued("M", "B1", 5, 3)}, {Line("M", "B1", 6, 1)}, false, {""}},
        {"material never issued", {Issued("M", "B1", 5, 3)}, {Line("N", "B1", 5, 1)}, true, {"2"}},
        {"returned more than issued", {Issued("M", "B1", 5, 3, 4)}, {Line("M", "B1", 5, 0.5)}, true, {"1"}},
        {"five decimals", {Issued("M", "B1", 5, 1.999996)}, {Line("M", "B1", 5, 2)}, true, {""}},
    };
    for (const Case &c : cases) {
        QVector<TSplitLine> lines = c.lines;
        SetLineOrigins(lines);
        const TReturnCheck r = CheckReturnLines(lines, c.issued, c.byPrice);
        QStringList flags;
        for (const TSplitLine &l : lines)
            flags << l.Flag;
        EXPECT_EQ(flags, c.flags) << c.name;
        // The two results are separate: a material never issued sets NeverIssued and leaves Marked
        // false.
        EXPECT_EQ(r.Marked, c.flags.contains("1")) << c.name;
        EXPECT_EQ(r.NeverIssued, c.flags.contains("2")) << c.name;
    }
}

// The split: marked lines keep what their batch has left and spread the rest over the other issued batches;
// the lines always add up to what was entered.
TEST(ReturnLimit, SplitSpreadsMarkedLinesOverIssuedBatches)
{
    // placed is the result expected of the split, false when some quantity found no batch.
    // expected is in final line order, where new lines stand directly above the entered line they
    // were taken from.
    struct Case {
        const char *name;
        QVector<TIssuedBatch> issued;
        QVector<TSplitLine> lines;
        bool byPrice;
        bool placed;
        QStringList expected;
    };
    // In the first case B1 has 10 - 8 = 2 left for a line of 5, so the line keeps 2 and a new line
    // takes 3 from B2. When 6 is entered against 3 on B1 and 1 on B2, the other 2 go to a line
    // without a batch that stays flagged. Where B2 was issued at 5 and 6 but its line is at 6, the
    // excess 7 - 5 = 2 skips the row at 5 and joins that line: 2 + 2 = 4.
    const QVector<Case> cases = {
        // M issued from B1 (10 at 5) and B2 (6 at 5); another return took 8 of B1 back.
        {"worked example",
         {Issued("M", "B1", 5, 10, 8), Issued("M", "B2", 5, 6)},
         {Line("M", "B1", 5, 5)},
         true,
         true,
         {"M/B2@5=3 (new from 0)", "M/B1@5=2"}},
        {"own batch at another price with enough left keeps its price",
         {Issued("M", "B1", 5, 10)},
         {Line("M", "B1", 6, 4)},
         true,
         true,
         {"M/B1@6=4"}},
        {"the part split takes the issue price",
         {Issued("M", "B1", 5, 2), Issued("M", "B2", 7, 9)},
         {Line("M", "B1", 6, 4)},
         true,
         true,
         {"M/B2@7=2 (new from 0)", "M/B1@5=2"}},
        {"a covered line's share is not given twice",
         {Issued("M", "B1", 5, 3), Issued("M", "B2", 5, 1)},
         {Line("M", "B1", 5, 2), Line("M", "B1", 5, 2)},
         true,
         true,
         {"M/B1@5=2", "M/B2@5=1 (new from 1)", "M/B1@5=1"}},
        {"not enough anywhere: the rest stays marked",
         {Issued("M", "B1", 5, 3), Issued("M", "B2", 5, 1)},
         {Line("M", "B1", 5, 6)},
         true,
         false,
         {"M/@5=2 !1 (new from 0)", "M/B2@5=1 (new from 0)", "M/B1@5=3"}},
        {"own batch empty: the line itself takes the first batch",
         {Issued("M", "B1", 5, 3, 3), Issued("M", "B2", 4, 5)},
         {Line("M", "B1", 5, 2)},
         true,
         true,
         {"M/B2@4=2"}},
        {"nothing issued left at all",
         {Issued("M", "B1", 5, 3, 3)},
         {Line("M", "B1", 5, 2)},
         true,
         false,
         {"M/@5=2 !1"}},
        // a batch stands on one line: a share joins the line on its batch when the two agree, else the batch is
        // passed over
        {"a share joins the line that takes its batch",
         {Issued("M", "B1", 5, 5), Issued("M", "B2", 5, 6)},
         {Line("M", "B2", 5, 2), Line("M", "B1", 5, 7)},
         true,
         true,
         {"M/B2@5=4", "M/B1@5=5"}},
        {"a share joins a line below it",
         {Issued("M", "B1", 5, 5), Issued("M", "B2", 5, 6)},
         {Line("M", "B1", 5, 7), Line("M", "B2", 5, 2)},
         true,
         true,
         {"M/B1@5=5", "M/B2@5=4"}},
        {"a batch whose line differs is passed over",
         {Issued("M", "B1", 5, 5), Issued("M", "B2", 5, 6), Issued("M", "B3", 5, 9)},
         {Placed(Line("M", "B2", 5, 2), QStringLiteral("二层")), Line("M", "B1", 5, 7)},
         true,
         true,
         {"M/B2@5=2", "M/B3@5=2 (new from 1)", "M/B1@5=5"}},
        {"a batch's issue price its line is not at is passed over",
         {Issued("M", "B1", 5, 5), Issued("M", "B2", 5, 6), Issued("M", "B2", 6, 6)},
         {Line("M", "B2", 6, 2), Line("M", "B1", 5, 7)},
         true,
         true,
         {"M/B2@6=4", "M/B1@5=5"}},
        {"owner-supplied batches without prices",
         {Issued("M", "B1", 5, 2), Issued("M", "B2", 6, 4)},
         {Line("M", "B1", 9, 3)},
         false,
         true,
         {"M/B2@6=1 (new from 0)", "M/B1@5=2"}},
    };
    for (const Case &c : cases) {
        QVector<TSplitLine> lines = c.lines;
        SetLineOrigins(lines);
        // Has to run before the split, which works from these flags. A line can be flagged for its
        // price alone, as with 4 at 6 on a batch issued 10 at 5; the split then clears the flag
        // and moves nothing.
        CheckReturnLines(lines, c.issued, c.byPrice);
        double entered = 0;
        for (const TSplitLine &l : lines)
            entered += l.Quantity;
        EXPECT_EQ(SplitReturnLines(lines, c.issued, c.byPrice), c.placed) << c.name;
        EXPECT_EQ(Describe(lines), c.expected) << c.name;
        // The total holds even when placed is false, because the unplaced rest stays on a line of
        // its own: 2 + 1 + 3 is still the 6 entered.
        double after = 0;
        for (const TSplitLine &l : lines)
            after += l.Quantity;
        EXPECT_DOUBLE_EQ(after, entered) << c.name;
    }
}

TEST(ReturnLimit, PricePassMarksPricesNeverIssuedOnTheBatch)
{
    QVector<TSplitLine> lines = {Line("M", "B1", 5, 1), Line("M", "B1", 6, 1), Line("M", "B2", 6, 1)};
    const QVector<TIssuedBatch> issued = {Issued("M", "B1", 5, 3), Issued("M", "B1", 7, 3)};
    // B1 was issued at 5 and 7, so the line at 6 matches neither price, and one such line is
    // enough to make the pass return false.
    EXPECT_FALSE(CheckReturnPrices(lines, issued));
    EXPECT_EQ(lines[0].Flag, "");
    EXPECT_EQ(lines[1].Flag, "1");
    EXPECT_EQ(lines[2].Flag, ""); // no issue of that batch: the check pass deals with it
}

// The prices a clerk who may not see them never typed: a line takes its batch's issue price (the first issue with
// quantity left to take back), keeps one of its batch's issue prices, and a line of no issued batch keeps its own.
TEST(ReturnLimit, LinesTakeTheirBatchsIssuePrice)
{
    QVector<TSplitLine> lines = {Line("M", "B1", 0, 1), Line("M", "B1", 7, 1), Line("M", "B2", 450, 1),
                                 Line("M", "B3", 450, 1), Line("N", "B1", 0, 1)};
    const QVector<TIssuedBatch> issued = {Issued("M", "B1", 5, 3, 3), Issued("M", "B1", 7, 3),
                                          Issued("M", "B2", 6.25, 2, 2), Issued("N", "B1", 9.5, 1)};
    TakeIssuePrices(lines, issued);
    const double expected[] = {7, 7, 6.25, 450, 9.5};
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_DOUBLE_EQ(lines[i].Price, expected[i]) << i;
    EXPECT_TRUE(CheckReturnPrices(lines, issued));
}

// Gives a test a connected operator and two tables through which Document writes issues and
// returns. If the connection fails, the tables stay null, so a test must check connected before it
// calls Document.
class IssuedQuantities : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        senvara::platform::SetAppDir(app.path());
        if (db.ok())
            connected = op.ConnectTo(db.connectionString(), &error);
        if (!connected)
            return;
        // The condition 1=0 matches no row: these tables are opened to add records, not to read
        // stored ones.
        headers = TIoTable::Create<TOutLibTable>(&op, QStringLiteral("1=0"));
        lines = TIoTable::Create<TOutLibDetailTable>(&op, QStringLiteral("1=0"));
        headers->Open();
        lines->Open();
    }
    void TearDown() override { senvara::platform::SetAppDir(QString()); }

    // Saves the header, then its lines, numbered from 1 in the order given. A failing ASSERT
    // returns from this helper alone, so the calling test is marked failed but carries on.
    void Document(const QString &no, const QString &proNo, int kind, bool partyA,
                  const QList<std::tuple<QString, QString, double, double>> &rows)
    {
        auto *h = headers->NewRecordAs<TOutLib>();
        h->OutLibNo = no;
        h->ProNo = proNo;
        h->Kind = kind;
        h->SetPartyAMat(partyA);
        ASSERT_TRUE(h->Save());
        int seq = 0;
        for (const auto &[res, batch, price, qty] : rows) {
            auto *d = lines->NewRecordAs<TOutLibDetail>();
            d->OutLibNo = no;
            d->ResID = res;
            d->BatchNo = batch;
            d->Price = price;
            d->Quantity = qty;
            d->SEQ = ++seq;
            ASSERT_TRUE(d->Save());
        }
    }

    // Members are destroyed in reverse order, so the tables go before the operator they were
    // created with, and the operator before the database.
    testenv::TestDatabase db{GetParam()};
    testenv::TempAppDir app;
    TInstAdoOp op;
    bool connected = false;
    QString error;
    std::unique_ptr<TOutLibTable> headers;
    std::unique_ptr<TOutLibDetailTable> lines;
};

TEST_P(IssuedQuantities, ReadPerBatchLeavingTheOwnDocumentOut)
{
    SENVARA_REQUIRE_DB(db);
    ASSERT_TRUE(connected) << error.toStdString();
    Document("CK1", "P1", okIssue, false, {{"M", "B1", 5, 10}, {"M", "B1", 7, 4}, {"N", "B1", 2, 3}});
    Document("CK2", "P1", okIssue, true, {{"M", "B2", 5, 6}});
    Document("CK9", "P2", okIssue, false, {{"M", "B1", 5, 100}}); // another project
    Document("FK1", "P1", okReturn, false, {{"M", "B1", 5, 3}, {"M", "B1", 7, 1}});
    Document("FK2", "P1", okReturn, true, {{"M", "B1", 5, 2}}); // the document being saved

    QVector<TIssuedBatch> rows;
    // FK2 is excluded by its number, so B1 at 5 shows 3 returned and not 3 + 2 = 5. The repeated M
    // and the empty entry add no rows, and the owner-supplied CK2 counts like the other issues of
    // P1.
    ASSERT_TRUE(ReadIssuedBatches(op, "P1", "FK2", {"M", "M", ""}, true, rows));
    QStringList got;
    for (const TIssuedBatch &r : rows)
        got << QStringLiteral("%1/%2@%3 %4-%5").arg(r.ResID, r.BatchNo).arg(r.Price).arg(r.OutQty).arg(r.BackQty);
    EXPECT_EQ(got, (QStringList{"M/B1@5 10-3", "M/B1@7 4-1", "M/B2@5 6-0"}));

    // Without prices both sides are summed per batch first; the price is the issued quantities' mean.
    ASSERT_TRUE(ReadIssuedBatches(op, "P1", "", {"M"}, false, rows));
    // rows still held the first result when it was passed in again; the two entries expected below
    // show that a read replaces the old content.
    got.clear();
    for (const TIssuedBatch &r : rows)
        got << QStringLiteral("%1/%2@%3 %4-%5")
                   .arg(r.ResID, r.BatchNo)
                   .arg(r.Price, 0, 'f', 4)
                   .arg(r.OutQty)
                   .arg(r.BackQty);
    // The mean is weighted by quantity: (10 x 5 + 4 x 7) / 14 = 5.5714. No document is excluded
    // this time, so B1 has 3 + 1 + 2 = 6 returned.
    EXPECT_EQ(got, (QStringList{"M/B1@5.5714 14-6", "M/B2@5.0000 6-0"}));

    EXPECT_DOUBLE_EQ(ReturnableQuantity(op, "P1", "M"), 20 - 6);
    EXPECT_DOUBLE_EQ(ReturnableQuantity(op, "P1", "X"), 0);
    EXPECT_DOUBLE_EQ(ReturnableQuantity(op, "", "M"), 0);
    // N had 3 issued, so returning 5 gives -2: the result is not cut off at zero, and callers must
    // expect negative values.
    Document("FK3", "P1", okReturn, false, {{"N", "B1", 2, 5}});
    EXPECT_DOUBLE_EQ(ReturnableQuantity(op, "P1", "N"), -2);
}

TEST_P(IssuedQuantities, PartyAMatReadsTrueOnlyForOne)
{
    SENVARA_REQUIRE_DB(db);
    ASSERT_TRUE(connected) << error.toStdString();
    // Plain SQL puts 2 and NULL into the column next to a 1; both have to read as false.
    op.ExecSQL(QStringLiteral("INSERT INTO tbOutLib (ID, OUTLIBNO, PARTYAMAT) VALUES ('A','N1',2),('B','N2',NULL),"
                              "('C','N3',1)"));
    auto t = TIoTable::Create<TOutLibTable>(&op, QStringLiteral("1=1 ORDER BY OUTLIBNO"));
    ASSERT_TRUE(t->Open());
    QList<bool> flags;
    for (TIoObject *r = t->FirstRecord(true); r; r = t->NextRecord(true))
        flags << qobject_cast<TOutLib *>(r)->IsPartyAMat();
    EXPECT_EQ(flags, (QList<bool>{false, false, true}));
}

INSTANTIATE_TEST_SUITE_P(Backends, IssuedQuantities, testenv::AllBackends(), testenv::BackendName);

} // namespace
