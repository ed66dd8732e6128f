// The upstream quantity and price check on both backends, every run of every caller (requisition against
// budgets; plan and contract against budgets and requisitions; stock-in and direct in-out against all four kinds)
// through one table of situations: within the upstream, over its quantity (asked, refused, answered Yes or No), a
// material without upstream, over the highest upstream price, an exempt material, a user without the run's
// rights, approved-only upstream, two lines of one material summed, float noise, and the document's own stored
// lines left out of the same-kind sum. Each situation stands in a project of its own on one database.
#include "purchase/UpstreamCheck.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "basedata/materials/ResourceTable.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/PurchaseContractTables.h"
#include "purchase/PurchasePlanTables.h"
#include "purchase/PurchaseRequisitionTables.h"
#include "stock/in/InLibTable.h"
#include "support/MasterData.h"
#include "support/TestEnv.h"

#include <QSet>
#include <functional>
#include <ostream>
#include <tuple>

using namespace senvara;
using namespace senvara::purchase;
using document::TDocAnswers;
using document::TDocResult;
using testenv::Backend;

namespace {

// Store and the situation loop both append "-" and the project, so the document checked in project
// P3 is OWN-1-P3 and meets its own stored lines. The tests that pass the bare value match no
// stored number, so nothing is left out of their sums.
const QString kOwnNo = QStringLiteral("OWN-1");

// A caller's run under test.
struct RunCase {
    const char *name;
    // A function pointer, so the table below can be built without calling it; the caller's data is
    // fetched when a test asks for it.
    const TUpstreamCaller &(*caller)();
    // A position in the caller's list of runs, so it is tied to the order in which that caller
    // lists them.
    int run;
    const TUpstreamRun &Run() const { return caller().runs.at(run); }
    // A run that names no price right cannot be made to test prices. The situation loop uses this
    // to pass over rows whose outcome depends on the price test.
    bool Priced() const { return !Run().priceRight.isEmpty(); }
};

// GoogleTest finds this overload through the argument's namespace and prints the parameter with
// it; otherwise a failure would show the struct as raw bytes.
void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

// The rows are also picked by position at the end of the file: 5 to 12 are the stock-in and direct
// in-out runs, and 5 and 9 stand for their callers. A row added or moved above those shifts the
// picks.
const RunCase kRuns[] = {
    {"RequisitionBudget", &RequisitionUpstreamCaller, 0},
    {"PlanBudget", &PurchasePlanUpstreamCaller, 0},
    {"PlanRequisition", &PurchasePlanUpstreamCaller, 1},
    {"ContractBudget", &PurchaseContractUpstreamCaller, 0},
    {"ContractRequisition", &PurchaseContractUpstreamCaller, 1},
    {"StockInBudget", &StockInUpstreamCaller, 0},
    {"StockInRequisition", &StockInUpstreamCaller, 1},
    {"StockInPlan", &StockInUpstreamCaller, 2},
    {"StockInContract", &StockInUpstreamCaller, 3},
    {"DirectBudget", &DirectInOutUpstreamCaller, 0},
    {"DirectRequisition", &DirectInOutUpstreamCaller, 1},
    {"DirectPlan", &DirectInOutUpstreamCaller, 2},
    {"DirectContract", &DirectInOutUpstreamCaller, 3},
};

struct DocTables {
    // The number column has the same name in the header and the line table, and Store relies on
    // that when it writes both with one value.
    QString header, lines, number;
};

// Contract leaves the switch by break, so the function ends in a return on all paths. With no
// default label, a compiler that checks switches can point out a kind added later without its
// tables.
DocTables UpstreamTablesOf(TUpstreamKind kind)
{
    switch (kind) {
    case TUpstreamKind::Budget: return {"tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO"};
    case TUpstreamKind::Requisition: return {"tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO"};
    case TUpstreamKind::Plan: return {"tbPurChasePlan", "tbPurchasePlanDetail", "PLANNO"};
    case TUpstreamKind::Contract: break;
    }
    return {"tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO"};
}

// A requisition, plan or contract is the upstream of one run and the document's own kind in
// another, so its tables are named once above. Stock-ins are never an upstream here and have their
// own entry.
DocTables SameKindTablesOf(TSameKind kind)
{
    switch (kind) {
    case TSameKind::Requisition: return UpstreamTablesOf(TUpstreamKind::Requisition);
    case TSameKind::Plan: return UpstreamTablesOf(TUpstreamKind::Plan);
    case TSameKind::Contract: return UpstreamTablesOf(TUpstreamKind::Contract);
    case TSameKind::StockIn: break;
    }
    return {"tbInLib", "tbInLibDetail", "INLIBNO"};
}

// What a situation stores and runs. Rights are letters: q quantity, p price, r refuse, a approved-only.
struct StoredLine {
    // Lines with the same name here make one document. Store writes its header at the first of
    // them, so that line's status and kind hold for the whole document.
    const char *doc;
    const char *resId;
    double qty;
    double price;
    // A situation writes 1 for an upstream still in approval, which must not count once the
    // approved-only right is held and must count without it.
    int auditStatus = 2;
    int kind = 1; // stock-in documents: 1 stock-in, 2 return
};
// The rows below fill this by position, so a field put in the middle means adapting every row that
// reaches it. A row that stops early takes the defaults: no flag, result Done, no text.
struct Situation {
    const char *name;
    QList<StoredLine> upstream;
    // With 50 on OWN-1 and 40 on S1, an edited line of 50 gives 50 + 40 = 90 of 100 and passes,
    // while 60.001 gives 100.001 and does not. Counting the own 50 as well would make the first
    // case 140.
    QList<StoredLine> sameKind; // the document "OWN-1" is the saved document's own stored lines
    // Lines of one material are added up before the comparison: 60 + 60 = 120 against 100 marks
    // both, though each alone would fit, and the M2 line between them keeps its own mark. In
    // binary 0.1 + 0.2 comes out slightly above 0.3, so a bare greater-than would wrongly mark
    // that pair.
    QList<TUpstreamLine> lines;
    const char *rights;
    int exemptBits = 0; // BSKKIND of M1
    // Puts the user's reply in place before the check runs. Null leaves the question unanswered,
    // so a question that the check raises comes back as its result.
    std::function<void(TDocAnswers &, const QString &kind)> answer = nullptr;
    // expected
    QStringList marks;
    TDocResult::Kind result = TDocResult::Kind::Done;
    // Chooses which text of the run's upstream kind the result must carry. None is compared as
    // well and means an empty text: an answered No, for example, refuses without any message.
    enum Text { None, QuantityRefusal, QuantityQuestion, PriceRefusal, PriceQuestion } text = None;
    bool pricedOnly = false;   // only for runs that test prices
    bool unpricedOnly = false; // only for runs that do not
};

// The argument is the exemption bit of the run's upstream kind, so the same rows serve all the
// runs. One row sets just that bit on M1; another sets the low four bits without it, for example
// 15 & ~4 = 11, and M1 must then still be marked as lacking an upstream.
QList<Situation> Situations(int exemptBit)
{
    using K = TDocResult::Kind;
    // Despite its name this also gives No: y is the reply. The key it sets, such as
    // upstream-quantity-budget, must equal the id the check puts on its question, or the reply
    // goes unnoticed.
    const auto yes = [](bool y, const char *which) {
        return [y, which](TDocAnswers &a, const QString &kind) {
            a.Set(QStringLiteral("upstream-%1-").arg(QString::fromLatin1(which)) + kind, y);
        };
    };
    // Two documents give 60 + 40 = 100 in quantity, and the highest of their prices, 10, is the
    // price limit. A price of 10 therefore passes and 10.01 does not, although U2 has only 8.
    const QList<StoredLine> budget100{{"U1", "M1", 60, 10}, {"U2", "M1", 40, 8}};
    // Leaves 10 of the 100 free: a line of 10 just fits, and 10.5 brings the sum to 100.5. The
    // price of 0 shows that same-kind prices play no part in these rows.
    const QList<StoredLine> others90{{"S1", "M1", 90, 0}};
    // In the expected marks an empty string is a line that passed, "1" is over the quantity, "2"
    // has no upstream, "3" is over the price, and "kept" is the test's filler in a list the check
    // must not touch. When both limits are broken the line shows "3" while the quantity is asked
    // about first. After a Yes to the quantity, a run that tests prices leaves only price marks,
    // so its "1" and "2" vanish; a run without a price test keeps them.
    return {
        {"within", budget100, others90, {{"M1", 10, 10}}, "qpr", 0, nullptr, {""}},
        {"over quantity asks",
         budget100,
         others90,
         {{"M1", 10.5, 10}},
         "qp",
         0,
         nullptr,
         {"1"},
         K::Question,
         Situation::QuantityQuestion},
        {"over quantity refused",
         budget100,
         others90,
         {{"M1", 10.5, 10}},
         "qpr",
         0,
         nullptr,
         {"1"},
         K::Refused,
         Situation::QuantityRefusal},
        {"over quantity, No",
         budget100,
         others90,
         {{"M1", 10.5, 10}},
         "qp",
         0,
         yes(false, "quantity"),
         {"1"},
         K::Refused},
        {"over quantity, Yes: a priced run keeps only price marks",
         budget100,
         others90,
         {{"M1", 10.5, 10}, {"M2", 1, 1}},
         "qp",
         0,
         yes(true, "quantity"),
         {"", ""},
         K::Done,
         Situation::None,
         true},
        {"over quantity, Yes: an unpriced run keeps its marks",
         budget100,
         others90,
         {{"M1", 10.5, 10}, {"M2", 1, 1}},
         "q",
         0,
         yes(true, "quantity"),
         {"1", "2"},
         K::Done,
         Situation::None,
         false,
         true},
        {"no upstream",
         budget100,
         {},
         {{"M2", 5, 1}},
         "qp",
         0,
         nullptr,
         {"2"},
         K::Question,
         Situation::QuantityQuestion},
        {"no upstream gets no price mark",
         {},
         {},
         {{"M1", 5, 99}},
         "qpr",
         0,
         nullptr,
         {"2"},
         K::Refused,
         Situation::QuantityRefusal},
        {"price equal to the highest passes", budget100, {}, {{"M1", 1, 10}}, "qpr", 0, nullptr, {""}},
        {"over price refused",
         budget100,
         {},
         {{"M1", 1, 10.01}},
         "qpr",
         0,
         nullptr,
         {"3"},
         K::Refused,
         Situation::PriceRefusal,
         true},
        {"over price asks",
         budget100,
         {},
         {{"M1", 1, 10.01}},
         "p",
         0,
         nullptr,
         {"3"},
         K::Question,
         Situation::PriceQuestion,
         true},
        {"over price untested",
         budget100,
         {},
         {{"M1", 1, 10.01}},
         "qpr",
         0,
         nullptr,
         {""},
         K::Done,
         Situation::None,
         false,
         true},
        {"over both: the price mark shows, the quantity is asked first",
         budget100,
         others90,
         {{"M1", 11, 12}},
         "qp",
         0,
         nullptr,
         {"3"},
         K::Question,
         Situation::QuantityQuestion,
         true},
        {"over both, Yes to the quantity: the price is asked",
         budget100,
         others90,
         {{"M1", 11, 12}},
         "qp",
         0,
         yes(true, "quantity"),
         {"3"},
         K::Question,
         Situation::PriceQuestion,
         true},
        {"exempt material",
         {},
         {},
         {{"M1", 10.5, 99}, {"M3", 1, 1}},
         "qpr",
         exemptBit,
         nullptr,
         {"", "2"},
         K::Refused,
         Situation::QuantityRefusal},
        {"another kind's exemption",
         {},
         {},
         {{"M1", 10.5, 99}},
         "qpr",
         15 & ~exemptBit,
         nullptr,
         {"2"},
         K::Refused,
         Situation::QuantityRefusal},
        {"rights not held: no marks cleared", {}, {}, {{"M1", 10.5, 99}}, "r", 0, nullptr, {"kept"}},
        {"approved-only: an upstream in approval does not count",
         {{"U1", "M1", 100, 10, 1}},
         {},
         {{"M1", 5, 10}},
         "qa",
         0,
         nullptr,
         {"2"},
         K::Question,
         Situation::QuantityQuestion},
        {"without approved-only: it counts", {{"U1", "M1", 100, 10, 1}}, {}, {{"M1", 5, 10}}, "q", 0, nullptr, {""}},
        {"two lines of one material summed",
         budget100,
         {},
         {{"M1", 60, 10}, {"M2", 1, 1}, {"M1", 60, 10}},
         "qr",
         0,
         nullptr,
         {"1", "2", "1"},
         K::Refused,
         Situation::QuantityRefusal},
        {"0.1 + 0.2 against 0.3",
         {{"U1", "M1", 0.3, 10}},
         {},
         {{"M1", 0.1, 10}, {"M1", 0.2, 10}},
         "qr",
         0,
         nullptr,
         {"", ""}},
        {"0.3 against 0.1 + 0.2 upstream",
         {{"U1", "M1", 0.1, 10}, {"U2", "M1", 0.2, 10}},
         {},
         {{"M1", 0.3, 10}},
         "qr",
         0,
         nullptr,
         {""}},
        {"the own stored lines are left out",
         budget100,
         {{"OWN-1", "M1", 50, 0}, {"S1", "M1", 40, 0}},
         {{"M1", 50, 10}},
         "qr",
         0,
         nullptr,
         {""}},
        {"one more is over",
         budget100,
         {{"OWN-1", "M1", 50, 0}, {"S1", "M1", 40, 0}},
         {{"M1", 60.001, 10}},
         "qr",
         0,
         nullptr,
         {"1"},
         K::Refused,
         Situation::QuantityRefusal},
    };
}

// Each test owns a database and a connection; GoogleTest builds a new fixture for each parameter
// pair, so no stored rows carry over from one run to the next.
class UpstreamCheckTest : public ::testing::TestWithParam<std::tuple<Backend, RunCase>> {
protected:
    // The order matters: connect first, then the materials, then the document tables. A fatal
    // failure here keeps the test body from running against a half-prepared database.
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        testenv::StoreMaterials(op, {QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")});
        // The condition 1=0 matches no row, so nothing is loaded; the point is to have gone
        // through each of the ten tables before Store writes to them with plain SQL. The chain
        // stops at the first one that fails to open.
        const bool opened = db::TIoTable::Create<TBudgetPlanTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<TBudgetPlanDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<TPurchaseRequisitionTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<TPurchaseRequisitionDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<TPurChasePlanTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<TPurchasePlanDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<TPurchaseContractTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<TPurchaseContractDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<stockin::TInLibTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<stockin::TInLibDetailTable>(&op)->Open(QStringLiteral("1=0"));
        ASSERT_TRUE(opened);
    }

    // Stores the lines as documents of the project (the number made unique per project).
    void Store(const DocTables &t, const QString &proNo, const QList<StoredLine> &lines, bool stockIn)
    {
        // Remembers the headers written in this call only, so a document with several lines gets
        // one header. Calling Store twice with the same document and project would write a second
        // one.
        QSet<QString> headers;
        for (const StoredLine &l : lines) {
            // In project P3, U1 becomes U1P3 and OWN-1 becomes OWN-1-P3. The line rows carry no
            // project, only this number, so without the suffix lines of different situations would
            // join each other's documents. Wrapping both branches in QString gives the conditional
            // a single type even where + yields a string-builder expression.
            const QString number = QString::fromLatin1(l.doc) == kOwnNo ? QString(kOwnNo + QLatin1Char('-') + proNo)
                                                                        : QString(QString::fromLatin1(l.doc) + proNo);
            if (!headers.contains(number)) {
                headers.insert(number);
                const QString extra = stockIn ? QStringLiteral(",KIND") : QString();
                // The values follow the column list of the statement below: id, project, number,
                // status, and last the kind where the table has one. Column, placeholder and value
                // for the kind are added under the same condition and must stay together.
                QVariantList params{db::NewObjectID(), proNo, number, l.auditStatus};
                if (stockIn)
                    params << l.kind;
                ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO %1 (ID,PRONO,%2,AUDITSTATUS%3) VALUES (?,?,?,?%4)")
                                           .arg(t.header, t.number, extra, stockIn ? QStringLiteral(",?") : QString()),
                                       params));
            }
            // Requisition lines are written without a price, so prices given in a situation are
            // dropped when the run's upstream is a requisition and only the quantities matter.
            const bool priced = t.lines != QLatin1String("tbPurchaseRequisitionDetail");
            QVariantList params{db::NewObjectID(), number, QString::fromLatin1(l.resId), l.qty};
            if (priced)
                params << l.price;
            ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO %1 (ID,%2,RESID,QUANTITY%3) VALUES (?,?,?,?%4)")
                                       .arg(t.lines, t.number, priced ? QStringLiteral(",PRICE") : QString(),
                                            priced ? QStringLiteral(",?") : QString()),
                                   params));
        }
    }

    // Declared before the connection, so that it is destroyed after it.
    testenv::TestDatabase database{std::get<0>(GetParam())};
    db::TInstAdoOp op;
};

// For each situation that suits the run, the loop stores the documents, sets the exemption, grants
// the rights, calls the check once and compares marks, result and text. All of them share one
// database and are kept apart by project number.
TEST_P(UpstreamCheckTest, EverySituationOfTheRun)
{
    const RunCase &c = std::get<1>(GetParam());
    const TUpstreamCaller &caller = c.caller();
    const TUpstreamRun &run = c.Run();
    // The word that ends the question ids of this run. Situations use it to file their replies, so
    // it has to agree with the check's own naming.
    const QString kind = [&] {
        switch (run.upstream) {
        case TUpstreamKind::Budget: return QStringLiteral("budget");
        case TUpstreamKind::Requisition: return QStringLiteral("requisition");
        case TUpstreamKind::Plan: return QStringLiteral("plan");
        case TUpstreamKind::Contract: break;
        }
        return QStringLiteral("contract");
    }();
    int project = 0;
    for (const Situation &s : Situations(UpstreamExemptionBit(run.upstream))) {
        // Skipped before the project number is raised; nothing is stored for such a row.
        if ((s.pricedOnly && !c.Priced()) || (s.unpricedOnly && c.Priced()))
            continue;
        // Names the situation in failures, which would otherwise all point at the same lines of
        // the loop.
        SCOPED_TRACE(s.name);
        const QString proNo = QStringLiteral("P%1").arg(++project);
        // True for the direct in-out as well, which is held against the stock-ins' sum; it makes
        // Store write the kind column.
        const bool stockIn = caller.sameKind == TSameKind::StockIn;
        Store(UpstreamTablesOf(run.upstream), proNo, s.upstream, false);
        Store(SameKindTablesOf(caller.sameKind), proNo, s.sameKind, stockIn);
        // Written in every round, zero included, because M1 is shared by all projects. Otherwise
        // the exemption set by one situation would still apply in the next.
        ASSERT_TRUE(
            op.ExecSQL(QStringLiteral("UPDATE TBRESOURCE SET BSKKIND=? WHERE ID='M1'"), QVariantList{s.exemptBits}));
        // the run's rights only: the caller's other runs do not run
        QSet<QString> held;
        // Turns the letters into the right codes of this run, so one row works for runs with
        // different codes. A letter other than q, p or r counts as approved-only.
        for (const char *r = s.rights; *r; ++r) {
            const QString code = *r == 'q'   ? run.quantityRight
                                 : *r == 'p' ? run.priceRight
                                 : *r == 'r' ? run.refuseRight
                                             : run.approvedOnlyRight;
            // A run may lack one of the rights, and its code is then empty. Putting the empty code
            // in the set would make the user appear to hold a right that does not exist.
            if (!code.isEmpty())
                held.insert(code);
        }
        TDocAnswers answers;
        if (s.answer)
            s.answer(answers, kind);
        // Filled beforehand with a value the check does not produce, so that marks left alone can
        // be told from marks cleared to an empty string.
        QStringList marks;
        for (qsizetype i = 0; i < s.lines.size(); ++i)
            marks << QStringLiteral("kept");
        // The number is built exactly as Store builds it for OWN-1; any difference would make the
        // document's own lines count as another's.
        const TUpstreamDocument doc{proNo, kOwnNo + QLatin1Char('-') + proNo, s.lines};
        const TDocResult r = CheckUpstreamLines(
            op, caller, doc, [&held](const QString &code) { return held.contains(code); }, answers, marks);
        // The comparisons do not abort, so one failing situation still lets the later ones run.
        EXPECT_EQ(marks, s.marks);
        // Compared as numbers so that a failure prints readable values.
        EXPECT_EQ(int(r.kind), int(s.result));
        QString text;
        switch (s.text) {
        case Situation::None: break;
        case Situation::QuantityRefusal: text = UpstreamQuantityRefusal(run.upstream); break;
        case Situation::QuantityQuestion: text = UpstreamQuantityQuestion(run.upstream); break;
        case Situation::PriceRefusal: text = UpstreamPriceRefusal(run.upstream); break;
        case Situation::PriceQuestion: text = UpstreamPriceQuestion(run.upstream); break;
        }
        EXPECT_EQ(r.text, text);
    }
}

// The stock-in's same-kind sum: the project's other stock-ins, not its returns to supplier.
class StockInSameKind : public UpstreamCheckTest {};

TEST_P(StockInSameKind, StockInsCountReturnsDoNot)
{
    const RunCase &c = std::get<1>(GetParam());
    const TUpstreamRun &run = c.Run();
    // One upstream of 100, which both checks below are held against.
    Store(UpstreamTablesOf(run.upstream), QStringLiteral("P1"), {{"U1", "M1", 100, 10}}, false);
    // The figures tell the possible mistakes apart. Counting the return would give 50 + 60 = 110,
    // already too much before the new line; subtracting it would give -10 and let 51 through.
    Store(SameKindTablesOf(TSameKind::StockIn), QStringLiteral("P1"),
          {{"R1", "M1", 60, 10, 2, 2}, {"S1", "M1", 50, 10, 0, 1}}, true);
    // Only the quantity right is held. Without the refuse right an overrun comes back as a
    // question instead of a refusal.
    const auto holds = [&run](const QString &code) { return code == run.quantityRight; };
    // Passed in empty: the check itself must give it one entry per line, and the second call must
    // replace what the first left.
    QStringList marks;
    // 50 taken by another stock-in (in any approval state), 60 returned: 50 more fit, 51 do not
    EXPECT_TRUE(CheckUpstreamLines(op, c.caller(), {QStringLiteral("P1"), kOwnNo, {{"M1", 50, 10}}}, holds, {}, marks)
                    .IsDone());
    EXPECT_EQ(marks, QStringList{QString()});
    EXPECT_EQ(
        CheckUpstreamLines(op, c.caller(), {QStringLiteral("P1"), kOwnNo, {{"M1", 51, 10}}}, holds, {}, marks).kind,
        TDocResult::Kind::Question);
    EXPECT_EQ(marks, QStringList{QStringLiteral("1")});
}

// Every run of a stock-in's check in order (budget, requisition, plan, contract), each holding the line with the
// other stock-ins' sum: Yes to three questions brings the fourth.
class RunsInOrder : public UpstreamCheckTest {};

TEST_P(RunsInOrder, EachRunHoldsTheOtherStockIns)
{
    const TUpstreamCaller &caller = std::get<1>(GetParam()).caller();
    // Must follow the order of the caller's runs, since the loop compares the question of round i
    // with entry i.
    const char *kinds[] = {"budget", "requisition", "plan", "contract"};
    for (TUpstreamKind kind :
         {TUpstreamKind::Budget, TUpstreamKind::Requisition, TUpstreamKind::Plan, TUpstreamKind::Contract})
        Store(UpstreamTablesOf(kind), QStringLiteral("P1"), {{"U1", "M1", 100, 10}}, false);
    // No kind is given, so it is stored as a stock-in and takes 90 of the 100 in all four runs.
    Store(SameKindTablesOf(TSameKind::StockIn), QStringLiteral("P1"), {{"S1", "M1", 90, 10}}, true);
    QSet<QString> held;
    // Quantity rights alone, so that each run asks and none refuses or looks at prices.
    for (const TUpstreamRun &run : caller.runs)
        held.insert(run.quantityRight);
    const auto holds = [&held](const QString &code) { return held.contains(code); };
    // 11 + 90 = 101 is over 100 in every run, so each one has a reason to ask.
    const TUpstreamDocument doc{QStringLiteral("P1"), kOwnNo, {{"M1", 11, 10}}};
    // Kept across the rounds: round i enters with i replies already given, which carry the check
    // past the first i runs.
    TDocAnswers answers;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kinds[i]);
        QStringList marks;
        const TDocResult r = CheckUpstreamLines(op, caller, doc, holds, answers, marks);
        // Must stop the test on failure, because the next round depends on replying to this
        // question.
        ASSERT_EQ(r.kind, TDocResult::Kind::Question);
        EXPECT_EQ(r.id, QStringLiteral("upstream-quantity-") + QLatin1String(kinds[i]));
        EXPECT_EQ(marks, QStringList{QStringLiteral("1")});
        // The id that came back is the key for the reply, the same way a form would answer and
        // call again.
        answers.Set(r.id, true);
    }
    QStringList marks;
    EXPECT_TRUE(CheckUpstreamLines(op, caller, doc, holds, answers, marks).IsDone());
}

// The texts, as the system shows them.
TEST(UpstreamCheckTexts, EveryKind)
{
    // The comparison is exact, down to punctuation: a half-width comma after the first clause, a
    // full-width one later, and a full-width exclamation mark on refusals.
    EXPECT_EQ(UpstreamQuantityRefusal(TUpstreamKind::Budget),
              QStringLiteral("红色的材料没做预算,蓝色的材料数量超出预算，不允许保存！"));
    // Differs from the other quantity texts in leaving out 出 before the name of the upstream;
    // questions also end in a half-width question mark.
    EXPECT_EQ(UpstreamQuantityQuestion(TUpstreamKind::Requisition),
              QStringLiteral("红色的材料没做申请采购,蓝色的材料数量超申请采购，是否继续保存?"));
    EXPECT_EQ(UpstreamQuantityRefusal(TUpstreamKind::Plan),
              QStringLiteral("红色的材料没做采购计划,蓝色的材料数量超出采购计划，不允许保存！"));
    EXPECT_EQ(UpstreamQuantityQuestion(TUpstreamKind::Contract),
              QStringLiteral("红色的材料没做采购合同,蓝色的材料数量超出采购合同，是否继续保存?"));
    // The price texts speak of red rows only, while the quantity texts use red for a missing
    // upstream and blue for an overrun.
    EXPECT_EQ(UpstreamPriceRefusal(TUpstreamKind::Budget),
              QStringLiteral("红色行的材料单价超出预算单价，不允许保存！"));
    EXPECT_EQ(UpstreamPriceQuestion(TUpstreamKind::Plan),
              QStringLiteral("红色行的材料单价超出采购计划单价，是否继续保存?"));
    EXPECT_EQ(UpstreamPriceRefusal(TUpstreamKind::Contract),
              QStringLiteral("红色行的材料单价超出采购合同单价，不允许保存！"));
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which backend plus run name gives, as in SQLite_PlanBudget.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<Backend, RunCase>> &info)
{
    return std::string(std::get<0>(info.param) == Backend::SQLite ? "SQLite_" : "PostgreSQL_") +
           std::get<1>(info.param).name;
}

// the runs of the stock-in and the direct in-out
const RunCase kStockInRuns[] = {kRuns[5], kRuns[6], kRuns[7], kRuns[8], kRuns[9], kRuns[10], kRuns[11], kRuns[12]};

// Crosses every backend with all thirteen runs.
INSTANTIATE_TEST_SUITE_P(Runs, UpstreamCheckTest,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kRuns)), CaseName);

INSTANTIATE_TEST_SUITE_P(Runs, StockInSameKind,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kStockInRuns)), CaseName);

// One row per caller is enough, because RunsInOrder reads only the caller and walks through all
// its runs itself.
INSTANTIATE_TEST_SUITE_P(Callers, RunsInOrder,
                         ::testing::Combine(testenv::AllBackends(), ::testing::Values(kRuns[5], kRuns[9])), CaseName);

} // namespace
