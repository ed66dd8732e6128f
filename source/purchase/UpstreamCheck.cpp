/*
 * Holds the lines of a purchase document against what its project has already budgeted,
 * requisitioned, planned or contracted, and decides whether the save passes, asks or is refused. A
 * caller table names the runs and their rights; the check walks them in order, reads one run's
 * figures from the database, turns them into marks and stops at the first refusal or unanswered
 * question. The same-kind sums are read once and shared by the runs, under a lock that only makes
 * sense inside the save's transaction. The grid overload wraps this for line grids, and the
 * registered rules call that overload.
 */
#include "purchase/UpstreamCheck.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowLock.h"
#include "document/DocKindRules.h"
#include "document/DocLineEntry.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"

#include <QSet>

using namespace senvara::db;
using namespace senvara::document;
using namespace senvara::platform;

namespace senvara::purchase {

namespace {

// Float sums carry rounding noise (0.1 + 0.2 is not 0.3): an excess up to this much is none.
constexpr double kTolerance = 1e-7;

// Table and column names that are pasted into the SQL, so they must stay constants. number is the
// column that joins lines to header; priced false makes the upstream price a constant 0 instead of
// reading a PRICE column.
struct TDocTables {
    const char *header;
    const char *lines;
    const char *number;
    bool priced;
};

TDocTables UpstreamTables(TUpstreamKind kind)
{
    switch (kind) {
    case TUpstreamKind::Budget: return {"tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", true};
    case TUpstreamKind::Requisition: return {"tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", false};
    case TUpstreamKind::Plan: return {"tbPurChasePlan", "tbPurchasePlanDetail", "PLANNO", true};
    // Contract leaves the switch and is answered by the return below, so the function returns a
    // value on every path. With no default label, a compiler can warn when a new kind is added
    // without a case.
    case TUpstreamKind::Contract: break;
    }
    return {"tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO", true};
}

// Three of the kinds reuse the upstream tables, so a document type is summed from the same tables
// whether it stands upstream or beside the saved document. Stock-in is never an upstream kind and
// has its tables only here.
TDocTables SameKindTables(TSameKind kind)
{
    switch (kind) {
    case TSameKind::Requisition: return UpstreamTables(TUpstreamKind::Requisition);
    case TSameKind::Plan: return UpstreamTables(TUpstreamKind::Plan);
    case TSameKind::Contract: return UpstreamTables(TUpstreamKind::Contract);
    case TSameKind::StockIn: break;
    }
    return {"tbInLib", "tbInLibDetail", "INLIBNO", true};
}

// What the texts call the upstream kind.
QString KindWord(TUpstreamKind kind, bool quantityVerb)
{
    // quantityVerb true gives the phrase for a quantity beyond the kind, false the plain noun; the
    // quantity text needs both, the price texts only the noun.
    switch (kind) {
    case TUpstreamKind::Budget: return quantityVerb ? QStringLiteral("超出预算") : QStringLiteral("预算");
    case TUpstreamKind::Requisition: return quantityVerb ? QStringLiteral("超申请采购") : QStringLiteral("申请采购");
    case TUpstreamKind::Plan: return quantityVerb ? QStringLiteral("超出采购计划") : QStringLiteral("采购计划");
    case TUpstreamKind::Contract: break;
    }
    return quantityVerb ? QStringLiteral("超出采购合同") : QStringLiteral("采购合同");
}

// For Budget this gives "红色的材料没做预算,蓝色的材料数量超出预算"; refusal and question differ only in the ending
// they append. The colours named must agree with PaintUpstreamMark.
QString QuantityText(TUpstreamKind kind)
{
    return QStringLiteral("红色的材料没做") + KindWord(kind, false) + QStringLiteral(",蓝色的材料数量") +
           KindWord(kind, true);
}

// Ends the answer keys, so it must differ per kind: a Yes given for the budget must not count as
// the answer about the plan.
QString KindKey(TUpstreamKind kind)
{
    switch (kind) {
    case TUpstreamKind::Budget: return QStringLiteral("budget");
    case TUpstreamKind::Requisition: return QStringLiteral("requisition");
    case TUpstreamKind::Plan: return QStringLiteral("plan");
    case TUpstreamKind::Contract: break;
    }
    return QStringLiteral("contract");
}

// A database that cannot describe its schema counts as having the table, so the query is run
// instead of the table being silently taken as empty.
bool TableThere(TIntfDbOp &db, const char *table)
{
    return !db.CanDescribeSchema() || db.TableExists(QString::fromLatin1(table));
}

// Whether the project keeps any document of the kind: a project that keeps none has no upstream of that kind to
// exceed (a site that buys without budgets or plans), and a check that only asks is not put to it.
bool ProjectKeepsUpstream(TIntfDbOp &db, TUpstreamKind kind, const QString &proNo)
{
    // Looks at headers of any AUDITSTATUS. A project with only unapproved plans therefore still
    // gets the plan run, and under the approved-only right its materials then count as having no
    // upstream.
    const TDocTables up = UpstreamTables(kind);
    if (!TableThere(db, up.header))
        return false;
    // the table name is a constant of this unit; the project is bound
    std::unique_ptr<TDataSet> ds = db.OpenQuery(
        QStringLiteral("SELECT 1 FROM %1 WHERE PRONO=? LIMIT 1").arg(QString::fromLatin1(up.header)), {proNo});
    // No data set is an error, not "no documents": returning false here would skip the run and let
    // the save through unchecked.
    if (!ds)
        throw EDatabaseError(QStringLiteral("数据库未连接"));
    return !ds->IsEmpty();
}

} // namespace

// ---- the callers -------------------------------------------------------------------------------------------------

const TUpstreamCaller &RequisitionUpstreamCaller()
{
    // Built on the first call and kept until the program ends, so references to it may be stored.
    // The strings are, in order, the quantity, price, refuse and approved-only rights; the empty
    // one means no price test.
    static const TUpstreamCaller caller{TSameKind::Requisition,
                                        {{TUpstreamKind::Budget, "227-1", "", "227-2", "227-3"}}};
    return caller;
}

const TUpstreamCaller &PurchasePlanUpstreamCaller()
{
    // The requisition run has no price right because requisitions are read without prices. Both
    // runs share the refuse right 237-4 and the approved-only right 237-5.
    static const TUpstreamCaller caller{TSameKind::Plan,
                                        {{TUpstreamKind::Budget, "237-1", "237-2", "237-4", "237-5"},
                                         {TUpstreamKind::Requisition, "237-3", "", "237-4", "237-5"}}};
    return caller;
}

const TUpstreamCaller &PurchaseContractUpstreamCaller()
{
    static const TUpstreamCaller caller{TSameKind::Contract,
                                        {{TUpstreamKind::Budget, "247-1", "247-2", "247-4", "247-5"},
                                         {TUpstreamKind::Requisition, "247-3", "", "247-4", "247-5"}}};
    return caller;
}

const TUpstreamCaller &StockInUpstreamCaller()
{
    // The order of the runs decides which finding the user meets first: a budget refusal ends the
    // check before the contract is looked at.
    static const TUpstreamCaller caller{TSameKind::StockIn,
                                        {{TUpstreamKind::Budget, "258-1", "258-2", "258-6", "258-9"},
                                         {TUpstreamKind::Requisition, "258-3", "", "258-6", "258-9"},
                                         {TUpstreamKind::Plan, "258-4", "258-5", "258-6", "258-9"},
                                         {TUpstreamKind::Contract, "258-7", "258-8", "258-6", "258-9"}}};
    return caller;
}

const TUpstreamCaller &DirectInOutUpstreamCaller()
{
    // Uses the StockIn kind, so a direct in-out is summed with the project's stock-ins and must be
    // left out by its stock-in number.
    static const TUpstreamCaller caller{TSameKind::StockIn,
                                        {{TUpstreamKind::Budget, "318-3", "318-4", "318-2", "318-1"},
                                         {TUpstreamKind::Requisition, "318-5", "", "318-2", "318-1"},
                                         {TUpstreamKind::Plan, "318-6", "318-7", "318-2", "318-1"},
                                         {TUpstreamKind::Contract, "318-8", "318-9", "318-2", "318-1"}}};
    return caller;
}

// ---- the texts ---------------------------------------------------------------------------------------------------

QString UpstreamQuantityRefusal(TUpstreamKind kind)
{
    return QuantityText(kind) + QStringLiteral("，不允许保存！");
}

QString UpstreamQuantityQuestion(TUpstreamKind kind)
{
    return QuantityText(kind) + QStringLiteral("，是否继续保存?");
}

QString UpstreamPriceRefusal(TUpstreamKind kind)
{
    return QStringLiteral("红色行的材料单价超出") + KindWord(kind, false) + QStringLiteral("单价，不允许保存！");
}

QString UpstreamPriceQuestion(TUpstreamKind kind)
{
    return QStringLiteral("红色行的材料单价超出") + KindWord(kind, false) + QStringLiteral("单价，是否继续保存?");
}

// Powers of two, so one BSKKIND can exempt a material from several kinds: 5 (1 + 4) exempts it
// from the budget and plan runs but not from requisition and contract.
int UpstreamExemptionBit(TUpstreamKind kind)
{
    switch (kind) {
    case TUpstreamKind::Budget: return 1;
    case TUpstreamKind::Requisition: return 2;
    case TUpstreamKind::Plan: return 4;
    case TUpstreamKind::Contract: break;
    }
    return 8;
}

// ---- one run -----------------------------------------------------------------------------------------------------

TUpstreamFigures ReadUpstreamFigures(TIntfDbOp &db, TUpstreamKind upstream, TSameKind sameKind, const QString &proNo,
                                     const QString &ownNo, bool approvedOnly, const QStringList &materials,
                                     bool withSameKind)
{
    TUpstreamFigures figures;
    QStringList list;
    QSet<QString> seen;
    // Blank ids are dropped and repeated ones kept once, so that M holds one row per material and
    // the joins return one row for each.
    for (const QString &id : materials)
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            list << id;
        }
    if (list.isEmpty())
        return figures;
    // table and column names are constants of this unit; the materials, project and number are bound. The sums
    // are the project's per material (its lines read in index order and grouped: faster than probing every
    // material in every document), joined to the document's materials.
    const TDocTables up = UpstreamTables(upstream);
    const TDocTables same = SameKindTables(sameKind);
    // the document's materials as one bound value read back as a table (no list of placeholders, so no bound on the
    // number of materials and never an empty IN ())
    QString sql = QStringLiteral("WITH M(RESID) AS (") + db.Dialect().TextListTable() +
                  QStringLiteral(") SELECT M.RESID, R.BSKKIND, A.QUANTITY AS UPQTY, A.PRICE AS UPPRICE, "
                                 "B.QUANTITY AS CURQTY, A.RESID AS UPRESID FROM M "
                                 "LEFT JOIN TBRESOURCE R ON R.ID=M.RESID");
    // The parameters are bound by position, so they must be appended in the order of the question
    // marks in the text: the material list, the upstream project, then the same-kind project and
    // own number.
    QVariantList params{platform::TSqlDialect::TextListParam(list)};
    if (TableThere(db, up.header) && TableThere(db, up.lines)) {
        // Grouping before the join gives at most one row per material. Joining M straight to the
        // detail lines of both kinds would multiply the rows and inflate the sums: 2 upstream
        // lines and 3 same-kind lines would make 6 rows.
        sql += QStringLiteral(" LEFT JOIN (SELECT D.RESID, SUM(D.QUANTITY) AS QUANTITY, %1 AS PRICE FROM %2 D "
                              "JOIN %3 H ON H.%4=D.%4 WHERE H.PRONO=?%5 GROUP BY D.RESID) A ON A.RESID=M.RESID")
                   .arg(up.priced ? QStringLiteral("MAX(D.PRICE)") : QStringLiteral("0"), QString::fromLatin1(up.lines),
                        QString::fromLatin1(up.header), QString::fromLatin1(up.number),
                        approvedOnly ? QStringLiteral(" AND H.AUDITSTATUS=2") : QString());
        params << proNo;
    } else {
        sql += QStringLiteral(" LEFT JOIN (SELECT RESID, 0 AS QUANTITY, 0 AS PRICE FROM M WHERE 1=0) A "
                              "ON A.RESID=M.RESID");
    }
    if (withSameKind && TableThere(db, same.header) && TableThere(db, same.lines)) {
        // The own number is excluded because the document's current lines are added later in
        // MarkUpstreamLines; its stored lines would otherwise count twice when it is saved again.
        // For stock-ins only headers with KIND=1 are summed.
        sql += QStringLiteral(" LEFT JOIN (SELECT D.RESID, SUM(D.QUANTITY) AS QUANTITY FROM %1 D JOIN %2 H ON "
                              "H.%3=D.%3 WHERE H.PRONO=? AND H.%3<>?%4 GROUP BY D.RESID) B ON B.RESID=M.RESID")
                   .arg(QString::fromLatin1(same.lines), QString::fromLatin1(same.header),
                        QString::fromLatin1(same.number),
                        sameKind == TSameKind::StockIn ? QStringLiteral(" AND H.KIND=1") : QString());
        params << proNo << ownNo;
    } else {
        sql += QStringLiteral(" LEFT JOIN (SELECT RESID, 0 AS QUANTITY FROM M WHERE 1=0) B ON B.RESID=M.RESID");
    }
    std::unique_ptr<TDataSet> ds = db.OpenQuery(sql, params);
    if (!ds)
        throw EDatabaseError(QStringLiteral("数据库未连接"));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TUpstreamFigure f;
        // Tested on the joined id and not on the quantity: upstream lines that sum to 0 still
        // carry the material, which must lead to an over-quantity mark and not to "no upstream".
        f.upstream = !ds->Value(QStringLiteral("UPRESID")).isNull();
        // Columns without a match come back null and convert to 0, so a material missing from
        // TBRESOURCE also has no exemption bits.
        f.upstreamQty = ds->Value(QStringLiteral("UPQTY")).toDouble();
        f.upstreamPrice = ds->Value(QStringLiteral("UPPRICE")).toDouble();
        f.sameKindQty = ds->Value(QStringLiteral("CURQTY")).toDouble();
        f.exemptBits = ds->Value(QStringLiteral("BSKKIND")).toInt();
        figures.insert(ds->Value(QStringLiteral("RESID")).toString(), f);
    }
    return figures;
}

TUpstreamMarks MarkUpstreamLines(const QList<TUpstreamLine> &lines, const TUpstreamFigures &figures,
                                 TUpstreamKind upstream, bool quantity, bool price)
{
    const int bit = UpstreamExemptionBit(upstream);
    // the document's own quantity of each material: all its lines together
    QHash<QString, double> documentQty;
    // Summing first catches a material split over lines. With lines of 6 and 5, other documents at
    // 2 and an upstream of 12, the total 13 is over by 1 and both lines are marked, though neither
    // line alone exceeds 12.
    for (const TUpstreamLine &line : lines)
        documentQty[line.resId] += line.quantity;
    TUpstreamMarks result;
    result.marks.reserve(lines.size());
    for (const TUpstreamLine &line : lines) {
        QString mark;
        const auto it = figures.constFind(line.resId);
        // A material without an entry gets the default figure: no upstream and no exemption, so a
        // quantity run marks it "2".
        const TUpstreamFigure f = it != figures.cend() ? *it : TUpstreamFigure{};
        if (!line.resId.isEmpty() && !(f.exemptBits & bit)) {
            if (quantity && !f.upstream)
                mark = upstreammark::kNoUpstream;
            else if (quantity && documentQty.value(line.resId) + f.sameKindQty - f.upstreamQty > kTolerance)
                mark = upstreammark::kOverQuantity;
            // Must stand before the price test: here a non-empty mark can only come from the
            // quantity test, while afterwards it could be a price mark.
            result.quantityFinding = result.quantityFinding || !mark.isEmpty();
            // a price finding overwrites a quantity mark; a material without upstream has no price to exceed
            if (price && f.upstream && line.price - f.upstreamPrice > kTolerance) {
                mark = upstreammark::kOverPrice;
                result.priceFinding = true;
            }
        }
        // Appended for blank and exempt lines too, because marks are matched to lines, and later
        // to grid rows, by index.
        result.marks << mark;
    }
    return result;
}

// ---- the whole check ---------------------------------------------------------------------------------------------

TDocResult CheckUpstreamLines(TIntfDbOp &db, const TUpstreamCaller &caller, const TUpstreamDocument &document,
                              const std::function<bool(const QString &)> &holds, const TDocAnswers &answers,
                              QStringList &marks)
{
    // Marks of the right size are kept, so a check whose runs are all skipped leaves the earlier
    // marks standing.
    if (marks.size() != document.lines.size()) {
        marks.clear();
        for (qsizetype i = 0; i < document.lines.size(); ++i)
            marks << QString();
    }
    QStringList materials;
    for (const TUpstreamLine &line : document.lines)
        materials << line.resId;
    // what the project's other documents of the caller's kind hold: the same for every run
    QHash<QString, double> sameKind;
    bool sameKindRead = false;
    for (const TUpstreamRun &run : caller.runs) {
        const bool quantity = holds(run.quantityRight);
        // The empty right is tested first, so holds is never asked about a right that does not
        // exist.
        const bool price = !run.priceRight.isEmpty() && holds(run.priceRight);
        if (!quantity && !price)
            continue;
        // Read before the project is asked for upstream documents, since a refusing run goes ahead
        // even when there are none; its non-exempt materials are then marked "2".
        const bool refuses = holds(run.refuseRight);
        if (!refuses && !ProjectKeepsUpstream(db, run.upstream, document.proNo))
            continue;
        // Two clients saving in one project at once would each read what the project's documents held before
        // either saved and both pass: the check holds the project until its save's transaction ends, so the
        // second one reads what the first one stored.
        if (!sameKindRead)
            LockForTransaction(db, TTransactionLock::UpstreamQuantities, document.proNo);
        // The last argument is true only for the first run that gets this far. The lock was taken
        // just before, as sums read ahead of it could already be outdated; it lasts for the
        // transaction, so later runs need not take it again.
        TUpstreamFigures figures =
            ReadUpstreamFigures(db, run.upstream, caller.sameKind, document.proNo, document.ownNo,
                                holds(run.approvedOnlyRight), materials, !sameKindRead);
        if (!sameKindRead) {
            for (auto it = figures.cbegin(); it != figures.cend(); ++it)
                sameKind.insert(it.key(), it->sameKindQty);
            sameKindRead = true;
        }
        // Later runs read 0 as the same-kind quantity, so the kept sums are put back before
        // marking. With 7 in other documents, 5 in this one and 10 upstream, a run without them
        // would compare 5 with 10 and miss the excess of 2.
        for (auto it = figures.begin(); it != figures.end(); ++it)
            it->sameKindQty = sameKind.value(it.key());
        const TUpstreamMarks found = MarkUpstreamLines(document.lines, figures, run.upstream, quantity, price);
        // Replaces the marks of the run before, so a run without findings also clears marks whose
        // question was answered with Yes.
        marks = found.marks;
        const QString kind = KindKey(run.upstream);
        if (found.quantityFinding) {
            if (refuses)
                return TDocResult::Refuse(UpstreamQuantityRefusal(run.upstream));
            // A result that is not done goes straight back to the caller with this run's marks in
            // place; the remaining runs and this run's price finding wait until the check is run
            // again.
            const TDocResult r =
                AskOnce(answers, QStringLiteral("upstream-quantity-") + kind, UpstreamQuantityQuestion(run.upstream));
            if (!r.IsDone())
                return r;
            // the price question that may follow shows only the lines it is about
            if (!run.priceRight.isEmpty())
                for (QString &mark : marks)
                    if (mark != upstreammark::kOverPrice)
                        mark.clear();
        }
        // Uses the finding from before any marks were cleared, so a Yes to the quantity question
        // does not also accept the price.
        if (found.priceFinding) {
            if (refuses)
                return TDocResult::Refuse(UpstreamPriceRefusal(run.upstream));
            const TDocResult r =
                AskOnce(answers, QStringLiteral("upstream-price-") + kind, UpstreamPriceQuestion(run.upstream));
            if (!r.IsDone())
                return r;
        }
    }
    return TDocResult::Ok();
}

TDocResult CheckUpstreamLines(TIntfDbOp &db, const TUpstreamCaller &caller, TdxTreeList *grid,
                              const TUpstreamColumns &columns, const QString &proNo, const QString &ownNo,
                              const std::function<bool(const QString &)> &holds, const TDocAnswers &answers)
{
    // Without a grid, a material column or a mark column there is nothing to read or show, and the
    // save passes unchecked.
    if (!grid || columns.resId < 0 || columns.mark < 0)
        return TDocResult::Ok();
    TUpstreamDocument document{proNo, ownNo, {}};
    QStringList marks;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *node = grid->item(i);
        document.lines << TUpstreamLine{LineCellText(node, columns.resId).trimmed(),
                                        LineCellNumber(node, columns.quantity), LineCellNumber(node, columns.price)};
        // Collects the marks now displayed, one per row, so that the check can leave them alone
        // when no run applies.
        marks << LineCellText(node, columns.mark);
    }
    // the marks are shown whatever the outcome: a refused or asked save shows the lines it is about
    struct TShowMarks {
        TdxTreeList *grid;
        int column;
        // A reference, so the destructor writes the marks as the check left them. marks is
        // declared before show and thus outlives it.
        QStringList &marks;
        // Runs after the return value has been computed, and also when a database error unwinds
        // the function, so no exit needs its own call to show the marks.
        ~TShowMarks()
        {
            for (int i = 0; i < grid->count() && i < marks.size(); ++i)
                SetLineCell(grid->item(i), column, marks.at(i));
            grid->refresh();
        }
    } show{grid, columns.mark, marks};
    return CheckUpstreamLines(db, caller, document, holds, answers, marks);
}

void PaintUpstreamMark(const QString &mark, TdxCellStyle &style)
{
    // Any other mark, the empty one included, leaves the style as it came.
    if (mark == upstreammark::kOverQuantity)
        style.textColor = QColor(41, 50, 225);
    else if (mark == upstreammark::kNoUpstream || mark == upstreammark::kOverPrice)
        style.textColor = FlaggedRowColor();
}

void RegisterUpstreamRules()
{
    // caller is captured by reference, which holds because the caller functions return static
    // objects; a temporary passed here would leave the stored rule with a dangling reference.
    const auto rule = [](const TUpstreamCaller &caller) {
        return document::TDocKindRule{QStringLiteral("upstream"),
                                      [&caller](const document::TDocRuleData &d) {
                                          return CheckUpstreamLines(d.db, caller, d.grid,
                                                                    {d.resId, d.quantity, d.price, d.mark}, d.proNo,
                                                                    d.ownNo, d.holds, d.answers);
                                      },
                                      PaintUpstreamMark};
    };
    // Only these two kinds are checked through the document core; registering one of the managers
    // that call the check themselves would run it twice in a save.
    document::RegisterDocKindRule(document::TDocModule::StockIn, rule(StockInUpstreamCaller()));
    document::RegisterDocKindRule(document::TDocModule::DirectInOut, rule(DirectInOutUpstreamCaller()));
}

} // namespace senvara::purchase
