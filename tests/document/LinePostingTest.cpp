// What each save of a stored document posts, for every module that posts its lines when it is saved: a save
// without change posts nothing (and dates the document's journal rows anew), a price alone posts nothing, a raised
// or lowered quantity posts the difference, another batch or depot takes the line back where it was and posts it
// where it is, an added line posts, a removed line goes back whole; approval moves nothing and a deletion gives
// everything back once. The expected stock is worked out here from the lines and each module's direction as the
// test states it; the ledger check follows every step.
#include "DB/Engine/IntfDbOp.h"
#include "DocCoreFixture.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "toolkit/DocRoutines.h"

#include <QMap>

using namespace senvara;
using namespace senvara::document;
using namespace doccoretest;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

// A line by its place: depot 0 or 1, batch 0 or 1 (the module's batches), quantity, price.
struct Placed {
    int depot;
    int batch;
    double qty;
    double price;
};

struct Case {
    TDocModule module;
    int sign;          // by hand: +1 the module brings stock in, -1 it takes stock out
    TDocModule source; // the documents whose batches it takes from or back (returns, sales); itself otherwise
    bool priceAlone;   // the price may change alone (a return to store takes back at the issued price)
};

class LinePosting : public DocCoreFixture {
protected:
    QString Depot(int d) const { return d == 0 ? Seed::Depot : Seed::OtherDepot; }

    // The stock the module's documents take from or give back to, and the batches of the places: batch 0 in both
    // depots, batch 1 in the first depot.
    void Prepare(const Case &c)
    {
        m_batches = QStringList(2, QString());
        if (c.sign > 0 && c.source == c.module)
            return; // batches come with the document
        if (c.source == TDocModule::StockIn || c.source == TDocModule::PartyAStockIn) {
            // the supplier's stock-ins: the first in both depots, the second in the first depot
            const QString a =
                NewDocument(c.source, {{Seed::Rebar, Depot(0), {}, 20, 4}, {Seed::Rebar, Depot(1), {}, 10, 4}});
            const QString b = NewDocument(c.source, {{Seed::Rebar, Depot(0), {}, 10, 4}});
            m_batches = {BatchOf(c.source, a), BatchOf(c.source, b)};
            return;
        }
        m_batches = {QStringLiteral("B1"), QStringLiteral("B2")};
        const QList<Line> stock = {{Seed::Rebar, Depot(0), m_batches[0], 20, 4},
                                   {Seed::Rebar, Depot(0), m_batches[1], 10, 4},
                                   {Seed::Rebar, Depot(1), m_batches[0], 10, 4}};
        for (const Line &l : stock)
            Receive(l);
        if (c.source != c.module) { // the issues (sales) that returns to store (of the buyer) take back from
            QList<Line> issued = stock;
            for (Line &l : issued)
                l.qty = 10;
            ASSERT_FALSE(NewDocument(c.source, issued).isEmpty());
        }
    }
    QString BatchOf(TDocModule module, const QString &docNo)
    {
        const TDocModuleRow &row = DocModuleRow(module);
        return app()
            .Value(QStringLiteral("SELECT MAX(BATCHNO) FROM ") + row.LineTable() + QStringLiteral(" WHERE ") +
                       row.DocNoColumn() + QStringLiteral("=?"),
                   {docNo})
            .toString();
    }
    Line At(const Placed &p) const { return {Seed::Rebar, Depot(p.depot), m_batches.value(p.batch), p.qty, p.price}; }
    // The stock now of every depot and batch the places name (one batch may stand for several places).
    QMap<QPair<int, QString>, double> Stock()
    {
        QMap<QPair<int, QString>, double> out;
        for (int d = 0; d < 2; ++d)
            for (const QString &b : m_batches)
                out[{d, b}] = Batch(Depot(d), Seed::Rebar, b);
        return out;
    }
    int JournalRows(const QString &docNo)
    {
        return app().Value(QStringLiteral("SELECT COUNT(*) FROM tbProStockRunAccount WHERE RECNO=?"), {docNo}).toInt();
    }
    void ExpectJournalDated(const QString &docNo, const QDate &date)
    {
        for (const char *journal : {"tbStockRunAccount", "tbProStockRunAccount"}) {
            const QList<QVariantList> rows = app().Rows(
                QStringLiteral("SELECT OPDATE FROM ") + QString::fromLatin1(journal) + QStringLiteral(" WHERE RECNO=?"),
                {docNo});
            EXPECT_FALSE(rows.isEmpty()) << journal;
            for (const QVariantList &r : rows)
                EXPECT_EQ(toolkit::TextToDateTime(r[0].toString()).date(), date) << journal;
        }
    }

    QStringList m_batches;
};

TEST_P(LinePosting, EverySaveOfEveryModulePostsWhatChanged)
{
    // By hand: the direction of each module, and where its batches come from.
    const QList<Case> cases = {
        {TDocModule::StockIn, +1, TDocModule::StockIn, true},
        {TDocModule::PartyAStockIn, +1, TDocModule::PartyAStockIn, true},
        {TDocModule::OpeningRegistration, +1, TDocModule::OpeningRegistration, true},
        {TDocModule::ReturnToSupplier, -1, TDocModule::StockIn, true},
        {TDocModule::PartyAReturn, -1, TDocModule::PartyAStockIn, true},
        {TDocModule::Issue, -1, TDocModule::Issue, true},
        {TDocModule::PartyAIssue, -1, TDocModule::PartyAIssue, true},
        {TDocModule::ReturnToStore, +1, TDocModule::Issue, false},
        {TDocModule::PartyAReturnToStore, +1, TDocModule::PartyAIssue, true},
        {TDocModule::TransferOut, -1, TDocModule::TransferOut, true},
        {TDocModule::Loss, -1, TDocModule::Loss, true},
        // a sale takes the supplier's stock-ins out; its buyer brings back what it bought
        {TDocModule::Sale, -1, TDocModule::StockIn, true},
        {TDocModule::SalesReturn, +1, TDocModule::Sale, true},
    };
    // Modules that post otherwise, with the tests that follow them: the transfer in posts when it is received
    // (tests/stock/transfer), direct in-out posts its pair's journal rows only (tests/stock/direct), counts spread
    // their differences over batches and the opening entry posts on the default batch (tests/stock/count); a budget
    // plan, a requisition, a purchase plan and a purchase contract post nothing (tests/program/BudgetPlanTest,
    // PurchaseRequisitionTest, PurchasePlanTest, PurchaseContractTest); the lease documents' lines carry rents and
    // their returns name the lease document they give back to (tests/lease).
    const QList<TDocModule> elsewhere = {
        TDocModule::TransferIn, TDocModule::DirectInOut,         TDocModule::StockCount,   TDocModule::OpeningEntry,
        TDocModule::BudgetPlan, TDocModule::PurchaseRequisition, TDocModule::PurchasePlan, TDocModule::PurchaseContract,
        TDocModule::LeaseIn,    TDocModule::LeaseInReturn,       TDocModule::LeaseOut,     TDocModule::LeaseOutReturn};
    for (const TDocModuleRow &row : DocumentModules()) {
        const bool listed =
            std::any_of(cases.begin(), cases.end(), [&](const Case &c) { return c.module == row.module; });
        EXPECT_NE(listed, elsewhere.contains(row.module)) << row.key;
    }

    for (const Case &c : cases) {
        const TDocModuleRow &row = DocModuleRow(c.module);
        SCOPED_TRACE(row.key);
        const bool perLine = row.batchRule == TDocBatchRule::PerLine;
        Prepare(c);
        if (HasFatalFailure())
            return;
        const QMap<QPair<int, QString>, double> before = Stock();

        QList<Placed> lines = {{0, 0, 5, 4}};
        const QString docNo = NewDocument(c.module, {At(lines[0])});
        ASSERT_FALSE(docNo.isEmpty());
        if (!perLine) // the document's own batch, given at its first save: every place is in it
            m_batches = QStringList(2, BatchOf(c.module, docNo));
        const auto check = [&](const char *step) {
            const QMap<QPair<int, QString>, double> stock = Stock();
            for (auto it = stock.begin(); it != stock.end(); ++it) {
                double want = before.value(it.key()); // 0 for the document's own new batch
                for (const Placed &l : lines)
                    if (l.depot == it.key().first && m_batches[l.batch] == it.key().second)
                        want += c.sign * l.qty;
                EXPECT_DOUBLE_EQ(it.value(), want)
                    << step << ": depot " << it.key().first << " batch " << it.key().second.toStdString();
            }
            EXPECT_TRUE(app().LedgerConsistent()) << step;
        };
        check("new");

        struct Step {
            const char *name;
            int postings; // by hand: the journal rows the save adds
            std::function<void(platform::TdxTreeList &, const TDocLineColumns &)> edit;
            QDate date;
        };
        // Sets the first line's place and quantity (the batch only where lines name it).
        const auto place = [&](int depot, int batch, double qty) {
            return [&, depot, batch, qty](platform::TdxTreeList &g, const TDocLineColumns &k) {
                g.item(0)->setValue(k.LibNo, Depot(depot));
                if (perLine)
                    g.item(0)->setValue(k.BatchNo, m_batches[batch]);
                g.item(0)->setValue(k.Qty, qty);
                lines[0] = {depot, batch, qty, lines[0].price};
            };
        };
        QList<Step> steps;
        steps.append({"unchanged, with a new date", 0, [](platform::TdxTreeList &, const TDocLineColumns &) {},
                      QDate(2026, 12, 20)});
        if (c.priceAlone)
            steps.append({"price only",
                          0,
                          [&](platform::TdxTreeList &g, const TDocLineColumns &k) {
                              g.item(0)->setValue(k.Price, 9.0);
                              lines[0].price = 9;
                          },
                          {}});
        steps.append({"raised 5 -> 8", 1, place(0, 0, 8), {}});
        steps.append({"lowered 8 -> 2", 1, place(0, 0, 2), {}});
        steps.append({"another depot", 2, place(1, 0, 2), {}});
        steps.append({perLine ? "another depot and batch, 4" : "another depot, 4", 2, place(0, 1, 4), {}});
        steps.append({"a second line",
                      1,
                      [&](platform::TdxTreeList &, const TDocLineColumns &) {
                          lines.append({1, 0, 3, 4});
                          AddRow(c.module, At(lines.last()));
                      },
                      {}});
        steps.append({"the first line removed",
                      1,
                      [&](platform::TdxTreeList &g, const TDocLineColumns &) {
                          g.clearSelection();
                          g.setFocusedNode(g.item(0));
                          g.item(0)->setSelected(true);
                          Man(c.module)->DeleteLines();
                          lines.removeFirst();
                      },
                      {}});
        for (const Step &s : steps) {
            const int journal = JournalRows(docNo);
            ASSERT_TRUE(Alter(c.module, docNo, s.edit, s.date)) << s.name;
            EXPECT_EQ(JournalRows(docNo) - journal, s.postings) << s.name;
            check(s.name);
        }
        // approval and un-audit move no stock (the registration has no approval)
        if (app().FormCommand(Form(c.module), QStringLiteral("审核")) != testenv::CommandState::Missing) {
            ASSERT_TRUE(Show(c.module, docNo));
            const QMap<QPair<int, QString>, double> approved = Stock();
            ASSERT_TRUE(app().Click(Form(c.module), QStringLiteral("审核")));
            EXPECT_EQ(app()
                          .Value(QStringLiteral("SELECT AUDITSTATUS FROM ") + row.HeaderTable() +
                                     QStringLiteral(" WHERE ") + row.DocNoColumn() + QStringLiteral("=?"),
                                 {docNo})
                          .toInt(),
                      2)
                << app().DialogsSeen().join('|').toStdString();
            EXPECT_EQ(Stock(), approved);
            app().Messages().QueueButton(platform::mrYes);
            ASSERT_TRUE(app().Click(Form(c.module), QStringLiteral("反审核")));
            EXPECT_EQ(Stock(), approved);
        }
        check("approved and un-audited");

        // every journal row of the document carries its date, the one given at the first step
        ExpectJournalDated(docNo, QDate(2026, 12, 20));
        if (!perLine) {
            EXPECT_EQ(app()
                          .Value(QStringLiteral("SELECT COUNT(*) FROM ") + row.LineTable() + QStringLiteral(" WHERE ") +
                                     row.DocNoColumn() + QStringLiteral("=? AND BATCHNO<>?"),
                                 {docNo, m_batches[0]})
                          .toInt(),
                      0)
                << "every line carries the document's batch";
        }

        // deletion gives every stored line back once and frees the number
        ASSERT_TRUE(Show(c.module, docNo));
        app().Messages().Clear();
        app().Messages().QueueButton(platform::mrYes);
        EXPECT_TRUE(Man(c.module)->DeleteDocument()) << app().MessageTexts().join('|').toStdString();
        app().Messages().Clear();
        lines.clear();
        check("deleted");
        EXPECT_EQ(app()
                      .Value(QStringLiteral("SELECT COUNT(*) FROM ") + row.LineTable() + QStringLiteral(" WHERE ") +
                                 row.DocNoColumn() + QStringLiteral("=?"),
                             {docNo})
                      .toInt(),
                  0);
        EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {docNo}).toInt(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, LinePosting, testenv::AllBackends(), testenv::BackendName);

} // namespace
