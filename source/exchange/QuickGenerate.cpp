/*
 * Generates stock documents from worksheet rows and takes them back again. Generate gathers rows
 * into groups, plans one document per module for a group, saves them through the module drivers
 * and writes their numbers into the rows. Remove looks up the documents the rows name, joins rows
 * that share one into sets, deletes the documents and clears the rows; DeleteDocuments does the
 * deletion for a list without rows. The three run their work through RunAnswering, which wraps it
 * in a transaction and repeats it after a question is answered Yes. Drivers and answers are kept
 * in the generator, so a Yes given for one group also holds for later ones.
 */
#include "exchange/QuickGenerate.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocModuleMan.h"
#include "exchange/QuickDataTable.h"
#include "exchange/QuickDocuments.h"
#include "exchange/QuickNumbers.h"
#include "exchange/QuickRows.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "shell/DocumentMan.h"
#include "stock/direct/DirectPair.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

using namespace senvara::db;
using namespace senvara::document;
using senvara::platform::EAbort;
using senvara::platform::RaiseError;

namespace senvara::exchange {

namespace {

// The order a group's documents are written in: what brings stock in first, what takes it out after.
const QList<TDocModule> &WriteOrder()
{
    // PlanGroup walks this list to build its plans, so a module that QuickRowModules can return
    // must be listed here, or its rows would get no document.
    static const QList<TDocModule> order = {TDocModule::StockIn, TDocModule::DirectInOut, TDocModule::Issue,
                                            TDocModule::ReturnToStore, TDocModule::ReturnToSupplier};
    return order;
}

// And the order they are deleted in.
const QList<TDocModule> &DeleteOrder()
{
    // RemoveDocuments walks this list and passes over a document whose module is not in it. It
    // therefore has to hold what QuickInModule and QuickOutModule can return, the owner-supplied
    // kinds included.
    static const QList<TDocModule> order = {
        TDocModule::ReturnToSupplier,    TDocModule::PartyAReturn, TDocModule::ReturnToStore,
        TDocModule::PartyAReturnToStore, TDocModule::Issue,        TDocModule::PartyAIssue,
        TDocModule::DirectInOut,         TDocModule::StockIn,      TDocModule::PartyAStockIn};
    return order;
}

TQuickDocKind KindOf(TDocModule module)
{
    switch (module) {
    case TDocModule::Issue: return TQuickDocKind::Issue;
    case TDocModule::DirectInOut: return TQuickDocKind::DirectInOut;
    case TDocModule::ReturnToSupplier: return TQuickDocKind::ReturnToSupplier;
    case TDocModule::ReturnToStore: return TQuickDocKind::ReturnToStore;
    // Among the modules in WriteOrder, only StockIn reaches the default.
    default: return TQuickDocKind::StockIn;
    }
}

// The splits of lines that name no batch are what a sheet's rows need: agreed to before the run.
TDocAnswers RunAnswers()
{
    TDocAnswers answers;
    answers.Set(question::kSplitBatches, true);
    answers.Set(question::kSplitReturns, true);
    return answers;
}

// The header of a number in a table: its KIND and owner-supplied mark, or nothing when no header has the number.
struct THeaderFound {
    bool found = false;
    int kind = 1;
    bool partyA = false;
};

// Table and column become part of the SQL text and have to be names fixed in the code; the number
// is bound as a parameter. A query that gives no data set raises an error, so "not found" means
// that the query ran and no header matched. A NULL KIND reads as 1 and a NULL mark as not
// owner-supplied.
THeaderFound FindHeader(TIntfDbOp &db, const QString &table, const QString &column, const QString &number)
{
    THeaderFound h;
    const std::unique_ptr<platform::TDataSet> ds =
        db.OpenQuery(QStringLiteral("SELECT COALESCE(KIND,1), COALESCE(PARTYAMAT,0) FROM ") + table +
                         QStringLiteral(" WHERE ") + column + QStringLiteral("=?"),
                     {number});
    if (!ds)
        RaiseError(QStringLiteral("查询%1失败！").arg(table));
    if (ds->IsEmpty())
        return h;
    ds->First();
    h.found = true;
    h.kind = ds->Value(0).toInt();
    h.partyA = ds->Value(1).toInt() == 1;
    return h;
}

QString GroupKey(const TQuickDataDetail *row, bool dateGroup)
{
    return QuickGroupKey(row->InDate.date(), row->ProNo, row->SupplierID, row->OrgRecNo, dateGroup);
}

QString RowList(const QList<int> &seqs)
{
    QStringList parts;
    for (int seq : seqs)
        parts << QString::number(seq);
    return parts.join(QStringLiteral("、"));
}

// Builds the reason shown in the run's report. Rows 3 and 5 give "第3、5行（what）：text", no rows give
// "what：text", and a blank text is replaced by 未能保存 so that a failure has some reason to show.
QString Failure(const QList<int> &seqs, const QString &what, const QString &text)
{
    const QString reason = text.trimmed().isEmpty() ? QStringLiteral("未能保存") : text.trimmed();
    return seqs.isEmpty() ? QStringLiteral("%1：%2").arg(what, reason)
                          : QStringLiteral("第%1行（%2）：%3").arg(RowList(seqs), what, reason);
}

QString DateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

bool TableThere(TIntfDbOp &db, const QString &table)
{
    // A database that cannot describe its schema is taken to have the table; a query on it then
    // shows whether that holds.
    return !db.CanDescribeSchema() || db.TableExists(table);
}

} // namespace

QString QuickGroupKey(const QDate &date, const QString &proNo, const QString &supplierId, const QString &orgRecNo,
                      bool dateGroup)
{
    // The separator keeps neighbouring fields apart: project "A" with supplier "BC" must not give
    // the same key as "AB" with "C". Trimming and upper case make "s1 " and "S1" one supplier.
    QString key = date.toString(Qt::ISODate) + QLatin1Char('\x1f') + proNo.trimmed().toUpper() + QLatin1Char('\x1f') +
                  supplierId.trimmed().toUpper();
    // Grouping by date leaves the paper number out, so rows of one day, project and supplier share
    // a group even when their paper documents differ.
    if (!dateGroup)
        key += QLatin1Char('\x1f') + orgRecNo.trimmed().toUpper();
    return key;
}

// The direct flag wins over the other two. Otherwise the sign picks the direction: both flags with
// 5 give a stock-in and an issue, both with -5 a return to supplier and a return to store. A
// quantity of 0 counts as positive, and a row without flags gives an empty list.
QList<TDocModule> QuickRowModules(bool direct, bool in, bool out, double quantity)
{
    if (direct)
        return {TDocModule::DirectInOut};
    QList<TDocModule> modules;
    if (in)
        modules << (quantity < 0 ? TDocModule::ReturnToSupplier : TDocModule::StockIn);
    if (out)
        modules << (quantity < 0 ? TDocModule::ReturnToStore : TDocModule::Issue);
    return modules;
}

// Pairs the row's text fields with the columns they end up in, so that their lengths can be
// checked before saving. WriteGroup fills the same columns by name: a text added there needs an
// entry here, or it goes unchecked.
const QList<TQuickDocText> &QuickDocTexts(TDocModule module)
{
    // clang-format off
    static const QList<TQuickDocText> lines = {
        {qcBrand, "BRAND", true, "BRAND"}, {qcResRemark, "RESREMARK", true, "REMARK"},
        {qcSite, "SITE", true, "LOCATION"}};
    // The shared line texts are copied in as they stand at this point, so lines has to be
    // initialised first.
    static const QList<TQuickDocText> in = QList<TQuickDocText>{
        {qcRecName, "RECNAME", false, "INLIBNAME"},    {qcOrgRecNo, "ORGRECNO", false, "ORIGINALNO"},
        {qcSupplier, "SUPPLIER", false, "SUPPLIERSNAME"}, {qcHandled, "HANDLED", false, "HANDLED"},
        {qcLibNo, "LIBNO", false, "LIBNO"},            {qcInLibRemark, "INLIBREMARK", false, "REMARK"},
        {qcEditUser, "EDITUSER", false, "OPUSER"}} + lines;
    static const QList<TQuickDocText> direct = QList<TQuickDocText>{
        {qcRecName, "RECNAME", false, "RECNAME"},      {qcOrgRecNo, "ORGRECNO", false, "ORGRECNO"},
        {qcSupplier, "SUPPLIER", false, "SUPPLIERNAME"}, {qcHandled, "HANDLED", false, "HANDLED"},
        {qcLLR, "LLR", false, "MATSTAFF"},             {qcDepart, "DEPART", false, "DEPARTMENT"},
        {qcSite, "SITE", false, "SITE"},               {qcInLibRemark, "INLIBREMARK", false, "REMARK"},
        {qcEditUser, "EDITUSER", false, "OPUSER"}} + lines;
    static const QList<TQuickDocText> out = QList<TQuickDocText>{
        {qcRecName, "RECNAME", false, "RECNAME"},      {qcOrgRecNo, "ORGRECNO", false, "ORGOUTLIBNO"},
        {qcHandled, "HANDLED", false, "HANDLED"},      {qcLLR, "LLR", false, "MATSTAFF"},
        {qcDepart, "DEPART", false, "DEPARTMENT"},     {qcSite, "SITE", false, "SITE"},
        {qcLibNo, "LIBNO", false, "LIBNO"},            {qcInLibRemark, "INLIBREMARK", false, "REMARK"},
        {qcEditUser, "EDITUSER", false, "OPUSER"}} + lines;
    // clang-format on
    switch (module) {
    case TDocModule::StockIn:
    case TDocModule::ReturnToSupplier: return in;
    case TDocModule::DirectInOut: return direct;
    default: return out;
    }
}

// One document of a group: its module and rows.
struct TQuickGenerator::Plan {
    TDocModule module;
    // Not empty in a plan made by PlanGroup; CheckWidths and WriteGroup rely on that when they
    // take the first and last row.
    QList<TQuickDataDetail *> rows;
};

// KIND 2 is a return and other values are a stock-in; the mark decides between the owner-supplied
// modules and the ordinary ones.
TDocModule QuickInModule(int kind, bool partyA)
{
    if (partyA)
        return kind == 2 ? TDocModule::PartyAReturn : TDocModule::PartyAStockIn;
    return kind == 2 ? TDocModule::ReturnToSupplier : TDocModule::StockIn;
}

TDocModule QuickOutModule(int kind, bool partyA)
{
    if (partyA)
        return kind == 2 ? TDocModule::PartyAReturnToStore : TDocModule::PartyAIssue;
    return kind == 2 ? TDocModule::ReturnToStore : TDocModule::Issue;
}

// Groups stand in the order their first row appears, and rows keep their order inside a group.
// Keys A, B, A give two groups: rows 1 and 3, then row 2. The hash only finds a group's position,
// as its own order is arbitrary. Null rows, rows already generated and, on request, negative rows
// are left out.
QList<QList<TQuickDataDetail *>> GroupQuickRows(const QList<TQuickDataDetail *> &rows,
                                                const TQuickGenerateOptions &options)
{
    QList<QList<TQuickDataDetail *>> groups;
    QHash<QString, int> index;
    for (TQuickDataDetail *row : rows) {
        if (!row || row->IsSCDJ() || (options.SkipNegative && row->Quantity < 0))
            continue;
        const QString key = GroupKey(row, options.DateGroup);
        const auto it = index.constFind(key);
        if (it == index.constEnd()) {
            index.insert(key, int(groups.size()));
            groups.append({row});
        } else {
            groups[*it].append(row);
        }
    }
    return groups;
}

// Problems are left in m_error instead of being thrown; the runs return that text when the
// generator is not ready. With anyProject a disabled project is accepted too.
TQuickGenerator::TQuickGenerator(shell::TDocumentMan &workspace, const QString &proNo, bool anyProject)
    : m_workspace(workspace), m_answers(RunAnswers())
{
    TIntfDbOp *db = workspace.DbOp();
    if (!db || proNo.trimmed().isEmpty()) {
        m_error = QStringLiteral("请选择项目!");
        return;
    }
    auto projects = TIoTable::Create<organisation::TProjectInfoTable>(db);
    TIoObject *found = nullptr;
    if (projects->Open(anyProject ? QStringLiteral("PRONO=?")
                                  : QStringLiteral("PRONO=? AND (DISABLE IS NULL OR DISABLE<>1)"),
                       {proNo.trimmed()}))
        found = projects->FirstRecord();
    if (!found) {
        m_error = anyProject ? QStringLiteral("项目编号%1不存在！").arg(proNo.trimmed())
                             : QStringLiteral("项目编号%1不存在或已停用，不能生成业务单据！").arg(proNo.trimmed());
        return;
    }
    // The project table is gone when the constructor returns, so the record is copied into an
    // object of the generator's own, which the drivers are given by pointer.
    m_project = std::make_unique<organisation::TProjectInfo>();
    m_project->Assign(*found);
    m_project->ID = found->ID;
}

TQuickGenerator::~TQuickGenerator()
{
    // the managers go before the project they hold
    m_drivers.clear();
}

// Makes a module's driver on first use and returns the same one afterwards, an unavailable one
// included. Drivers sit behind pointers, so a reference handed out stays valid when m_drivers
// grows.
TQuickDocDriver &TQuickGenerator::Driver(TDocModule module)
{
    for (auto &[m, driver] : m_drivers)
        if (m == module)
            return *driver;
    m_drivers.emplace_back(module, std::make_unique<TQuickDocDriver>(m_workspace, module, m_project.get()));
    return *m_drivers.back().second;
}

// A row can stand in two plans: with both the stock-in and the issue flag it becomes a line of
// each document.
QList<TQuickGenerator::Plan> TQuickGenerator::PlanGroup(const QList<TQuickDataDetail *> &group) const
{
    QHash<int, QList<TQuickDataDetail *>> byModule;
    for (TQuickDataDetail *row : group)
        for (TDocModule module : QuickRowModules(row->IsZJZCD(), row->IsRKD(), row->IsCKD(), row->Quantity))
            byModule[int(module)] << row;
    // The hash has no useful order, so the plans are collected by walking WriteOrder.
    QList<Plan> plans;
    for (TDocModule module : WriteOrder())
        if (byModule.contains(int(module)))
            plans << Plan{module, byModule.value(int(module))};
    return plans;
}

// Runs work in a transaction until it succeeds, is refused, or asks something the user declines. A
// Yes starts it again from the beginning after the rollback, so work has to be repeatable and must
// reset its own counters.
TDocResult TQuickGenerator::RunAnswering(const std::function<TDocResult()> &work, const TQuickRunHooks &hooks,
                                         QString *failure)
{
    TIntfDbOp &db = *m_workspace.DbOp();
    // every round answers one more question
    for (int round = 0; round < 64; ++round) {
        TDocResult inner;
        const TDocResult r = RunDocTransaction(db, [&] {
            try {
                inner = work();
            } catch (const EDocStop &) {
                // Stops and aborts belong to RunDocTransaction and go on to it unchanged instead
                // of becoming a failure text.
                throw;
            } catch (const EAbort &) {
                throw;
            } catch (const std::exception &e) {
                // a number that could not be reserved, a row that could not be marked: the group fails quietly here
                // and says why in the run's report (the transaction is rolled back as a refusal's is)
                inner = TDocResult::Fail(QString::fromUtf8(e.what()));
                // A more exact reason that work has already set is kept.
                if (failure && failure->isEmpty())
                    *failure = inner.text;
            }
            // Stopping by exception is what makes the transaction roll back. Questions go out as
            // they are, so that they come back with their id; other results go out as a refusal,
            // while inner keeps the original kind.
            if (!inner.IsDone())
                StopCommand(inner.kind == TDocResult::Kind::Question ? inner : TDocResult::Refuse(inner.text));
        });
        // Normally inner carries the fuller result. If work succeeded but the transaction did not,
        // inner says done, and r has to be returned instead.
        if (r.kind != TDocResult::Kind::Question)
            return r.IsDone() ? r : (inner.IsDone() ? r : inner);
        // a question the user said No to refuses this group and every later one it comes up in, each with the
        // question as its reason in the run's report (the document core's No is a silent refusal)
        const QString reason = failure && !failure->isEmpty() ? *failure : r.text;
        // A question that returns although its answer is already recorded would repeat without
        // end, so it refuses as well.
        if (m_declined.contains(r.id) || m_answers.Answered(r.id))
            return TDocResult::Refuse(reason);
        // Without an Ask hook the answer counts as No.
        if (!(hooks.Ask && hooks.Ask(r.text))) {
            m_declined.insert(r.id);
            return TDocResult::Refuse(reason);
        }
        m_answers.Set(r.id, true);
        // The text was prepared for a No. Left in place, it would hide the reason of a later
        // round, since a reason already set takes precedence.
        if (failure)
            failure->clear();
    }
    // Reached when 64 rounds brought 64 questions; the refusal carries no text.
    return TDocResult::Refuse();
}

int TQuickGenerator::TextWidth(TDocModule module, const TQuickDocText &text)
{
    TQuickDocDriver &driver = Driver(module);
    if (!driver.Available())
        return 0;
    const QString field = QString::fromLatin1(text.docField);
    return std::max(0, text.line ? driver.LineFieldSize(field) : driver.HeaderFieldSize(field));
}

// True as well when the module is not installed or names no right for repeated materials;
// otherwise the user must hold that right.
bool TQuickGenerator::AllowsRepeatedMaterial(TDocModule module)
{
    TQuickDocDriver &driver = Driver(module);
    const char *right = driver.Module().duplicateRight;
    return !driver.Man() || !right[0] || driver.Man()->HoldsRight(QString::fromLatin1(right));
}

// Returns the first text that is too long as a finished failure message, or an empty string when
// the texts fit. Lengths are taken after trimming, as WriteGroup stores them: with a width of 50,
// 50 characters pass and 51 fail. A width of 0 is not checked.
QString TQuickGenerator::CheckWidths(const Plan &plan)
{
    const QString doc = Driver(plan.module).Module().Caption();
    for (const TQuickDocText &text : QuickDocTexts(plan.module)) {
        const int size = TextWidth(plan.module, text);
        // a header field takes the group's last row, a line field every row
        for (const TQuickDataDetail *row : text.line ? plan.rows : QList<TQuickDataDetail *>{plan.rows.last()})
            if (size > 0 && row->Value(QString::fromLatin1(text.rowField)).toString().trimmed().size() > size)
                return Failure({row->Seq}, doc,
                               QStringLiteral("“%1”不能超过%2个字符！").arg(QuickColumnCaption(text.column)).arg(size));
    }
    return {};
}

// Refuses when a stored row has changed or is gone since the worksheet read it. It must run inside
// the transaction, because the stored rows are held against other writers until that ends. The
// rows have to belong to one sheet, as the first row's MasterID selects it, and failure must not
// be null.
TDocResult TQuickGenerator::CheckStored(const QList<TQuickDataDetail *> &rows, QString *failure)
{
    if (rows.isEmpty())
        return TDocResult::Ok();
    QStringList ids;
    for (const TQuickDataDetail *row : rows)
        ids << row->ID;
    const TQuickStoredRows stored(*m_workspace.DbOp(), rows.first()->MasterID, ids);
    QList<int> seqs;
    for (const TQuickDataDetail *row : rows)
        if (const TQuickDataDetail *s = stored.Find(row->ID); !s || !SameQuickRow(*s, *row))
            seqs << row->Seq;
    if (seqs.isEmpty())
        return TDocResult::Ok();
    // Lets Generate report just the stale rows and not the whole group.
    m_blamed = seqs;
    *failure = Failure(seqs, QStringLiteral("快速录入数据"), QStringLiteral("单据已被他人修改，请刷新后查看！"));
    return TDocResult::Refuse(*failure);
}

void TQuickGenerator::MarkGenerated(const TDocModuleRow &module, const QString &number, const QString &sheetId)
{
    TIntfDbOp &db = *m_workspace.DbOp();
    // The header was saved a moment ago in the same transaction, so its ID can be read back by
    // number.
    const QVariant id = db.QueryValue(QStringLiteral("SELECT ID FROM ") + module.HeaderTable() +
                                          QStringLiteral(" WHERE ") + module.DocNoColumn() + QStringLiteral("=?"),
                                      {number});
    // A missing header, a failed insert or a failed transaction raises an error, which rolls the
    // document back too: no generated document stays without its mark.
    if (!id.isValid() ||
        !db.ExecSQL(QStringLiteral("INSERT INTO tbQuickDataDoc (ID, DOCID, DOCNO, DOCKIND, PRONO, MASTERID) VALUES "
                                   "(?,?,?,?,?,?)"),
                    {NewObjectID(), id.toString().trimmed(), number, QString::fromLatin1(module.key), m_project->ProNo,
                     sheetId.trimmed()}) ||
        db.TransactionFailed())
        RaiseError(QStringLiteral("快速录入数据登记生成的单据%1失败！").arg(number));
}

// Saves the planned documents one after another and touches the rows only when the last one is
// stored. It relies on the caller's transaction: a result other than Ok, or an exception, takes
// back the documents saved before it.
TDocResult TQuickGenerator::WriteGroup(const QList<Plan> &plans, QString *failure)
{
    TIntfDbOp &db = *m_workspace.DbOp();
    struct Marks {
        QString in, out, inOut, batch;
    };
    // The numbers are gathered per row across the plans, because a row with a stock-in and an
    // issue gets one from each and is then saved once. The list beside the hash keeps the order in
    // which rows were first met.
    QHash<TQuickDataDetail *, Marks> marks;
    QList<TQuickDataDetail *> order;
    for (const Plan &plan : plans) {
        TQuickDocDriver &driver = Driver(plan.module);
        const QString doc = driver.Module().Caption();
        QList<int> seqs;
        for (const TQuickDataDetail *row : plan.rows)
            seqs << row->Seq;
        if (!driver.Available()) {
            *failure = Failure(seqs, doc, QStringLiteral("本系统未安装此模块，不能生成！"));
            return TDocResult::Refuse(*failure);
        }
        if (const QString wide = CheckWidths(plan); !wide.isEmpty()) {
            *failure = wide;
            return TDocResult::Refuse(wide);
        }
        // Header texts come from the last row, the one CheckWidths measured. The date may come
        // from the first, since the date is part of the group key and is the same throughout.
        const TQuickDataDetail *last = plan.rows.last();
        const QDate date = plan.rows.first()->InDate.date();
        const QDateTime when(date, QTime(0, 0));
        // Numbers are reserved after the checks above, and again in each round, because a question
        // rolls the earlier round back.
        const QString number = ReserveDocumentNumber(db, m_project->RecNo, KindOf(plan.module), date);
        QString batch;
        QList<TQuickHeaderField> header;
        const auto add = [&header](const char *field, const QVariant &value) {
            header << TQuickHeaderField{QString::fromLatin1(field), value};
        };
        switch (plan.module) {
        case TDocModule::StockIn:
        case TDocModule::ReturnToSupplier:
            add("INLIBNAME", last->RecName.trimmed());
            add("ORIGINALNO", last->OrgRecNo.trimmed());
            add("INLIBDATE", when);
            add("SUPPLIERSID", last->SupplierID.trimmed());
            add("SUPPLIERSNAME", last->Supplier.trimmed());
            add("HANDLED", last->Handled.trimmed());
            add("LIBNO", last->LibNo.trimmed());
            add("REMARK", last->InLibRemark.trimmed());
            // A return to supplier reserves no batch, so batch stays empty and its rows end up
            // without a batch number.
            if (plan.module == TDocModule::StockIn) {
                batch = ReserveBatchNumber(db, date);
                add("BATCHNO", batch);
            }
            break;
        case TDocModule::DirectInOut:
            add("RECNAME", last->RecName.trimmed());
            add("ORGRECNO", last->OrgRecNo.trimmed());
            add("INLIBDATE", when);
            add("OUTLIBDATE", when);
            add("SUPPLIERID", last->SupplierID.trimmed());
            add("SUPPLIERNAME", last->Supplier.trimmed());
            add("MATSTAFF", last->LLR.trimmed());
            add("DEPARTMENT", last->Depart.trimmed());
            add("SITE", last->Site.trimmed());
            add("HANDLED", last->Handled.trimmed());
            add("REMARK", last->InLibRemark.trimmed());
            break;
        default:
            add("RECNAME", last->RecName.trimmed());
            add("ORGOUTLIBNO", last->OrgRecNo.trimmed());
            add("OUTLIBDATE", when);
            add("MATSTAFF", last->LLR.trimmed());
            add("DEPARTMENT", last->Depart.trimmed());
            add("SITE", last->Site.trimmed());
            add("HANDLED", last->Handled.trimmed());
            add("REMARK", last->InLibRemark.trimmed());
            // a return to store keeps its depots on its lines
            if (plan.module == TDocModule::Issue)
                add("LIBNO", last->LibNo.trimmed());
            break;
        }
        // Left out when blank: the driver writes the fields it is given, so an empty entry would
        // overwrite the column.
        if (!last->EditUser.trimmed().isEmpty())
            add("OPUSER", last->EditUser.trimmed());
        QList<TQuickDocLine> lines;
        // The tag is the row's place in the plan, not its Seq; blamed tags are translated back
        // below. The quantity loses its sign because the module already states the direction: -3
        // becomes a return of 3.
        for (int i = 0; i < plan.rows.size(); ++i) {
            const TQuickDataDetail *row = plan.rows.at(i);
            lines << TQuickDocLine{i,          row->ResID.trimmed(), row->LibNo.trimmed(),     std::abs(row->Quantity),
                                   row->Price, row->Brand.trimmed(), row->ResRemark.trimmed(), row->Site.trimmed()};
        }
        // the stock-in a direct in-out document makes takes a batch of the movement's date, as a stock-in does
        if (plan.module == TDocModule::DirectInOut) {
            batch = ReserveBatchNumber(db, date);
            if (driver.Man())
                driver.Man()->GiveNextBatchNumber(batch);
        }
        QList<int> blamed;
        const TDocResult r = driver.Save(number, header, lines, m_answers, &blamed);
        // Emptied after the save so that the batch does not carry over to a later document of this
        // manager.
        if (driver.Man())
            driver.Man()->GiveNextBatchNumber(QString());
        if (!r.IsDone()) {
            // Turns tags into row numbers: tags 0 and 2 of a plan with rows 4, 5 and 9 name rows 4
            // and 9. Tags outside the plan are dropped, and if nothing remains, the whole plan is
            // named.
            QList<int> rows;
            for (int i : blamed)
                if (i >= 0 && i < plan.rows.size())
                    rows << plan.rows.at(i)->Seq;
            if (rows.isEmpty())
                rows = seqs;
            m_blamed = rows;
            // Two texts are prepared: failure is the report's reason in case the user says No, and
            // the returned text is the question itself with the document, date and paper number in
            // front. The id must stay unchanged, as answers are recorded under it.
            if (r.kind == TDocResult::Kind::Question) {
                *failure = Failure(rows, doc, r.text + QStringLiteral("（本次操作已回答“否”，未生成）"));
                return TDocResult{r.kind, r.id,
                                  QStringLiteral("生成%1（日期%2，原始单号%3）：\r\n")
                                          .arg(doc, DateText(date), last->OrgRecNo.trimmed()) +
                                      r.text,
                                  r.destructive};
            }
            *failure = Failure(rows, doc, r.text);
            return TDocResult{r.kind, r.id, *failure, r.destructive};
        }
        // The batch is read back from the stock-in that belongs to the document, so the row names
        // the one actually stored.
        if (plan.module == TDocModule::DirectInOut)
            batch =
                db.QueryValue(QStringLiteral("SELECT BATCHNO FROM tbInLib WHERE DIRECTINOUTNO=?"), {number}).toString();
        MarkGenerated(driver.Module(), number, last->MasterID);
        for (TQuickDataDetail *row : plan.rows) {
            if (!marks.contains(row))
                order << row;
            Marks &m = marks[row];
            switch (plan.module) {
            case TDocModule::StockIn:
            case TDocModule::ReturnToSupplier:
                m.in = number;
                if (!batch.isEmpty())
                    m.batch = batch;
                break;
            case TDocModule::DirectInOut:
                // Number N is recorded as N with its pair N_IN and N_OUT. Remove recognises the
                // pair by these same suffixes and does not delete it separately, so both places
                // have to change together.
                m.inOut = number;
                m.in = number + QStringLiteral("_IN");
                m.out = number + QStringLiteral("_OUT");
                m.batch = batch;
                break;
            default: m.out = number; break;
            }
        }
    }
    // the rows are generated with their documents
    if (!order.isEmpty())
        order.first()->SetTableBatchFlag(true);
    for (TQuickDataDetail *row : order) {
        // The four numbers are overwritten, blanks included, so nothing from an earlier run
        // survives in the row.
        const Marks &m = marks.value(row);
        row->InRecNo = m.in;
        row->OutRecNo = m.out;
        row->InOutRecNo = m.inOut;
        row->BatchNo = m.batch;
        row->SetSCDJ(true);
        row->SetObjState(osModified);
        if (!row->Save() || db.TransactionFailed()) {
            // The batch flag set on the first row has to be cleared on this way out too, before
            // the error leaves the method.
            order.first()->SetTableBatchFlag(false);
            RaiseError(QStringLiteral("快速录入数据标记失败！"));
        }
    }
    if (!order.isEmpty())
        order.first()->SetTableBatchFlag(false);
    return TDocResult::Ok();
}

// Each group has a transaction of its own: a group that fails is reported and the run goes on,
// while groups already done stay. Cancelling takes effect between groups and likewise keeps what
// is done.
TQuickRunResult TQuickGenerator::Generate(const QList<TQuickDataDetail *> &rows, const TQuickGenerateOptions &options,
                                          const TQuickRunHooks &hooks)
{
    TQuickRunResult result;
    if (!Ready()) {
        result.Error = m_error;
        return result;
    }
    const QList<QList<TQuickDataDetail *>> groups = GroupQuickRows(rows, options);
    if (groups.isEmpty()) {
        result.Error = options.SkipNegative ? QStringLiteral("没有可生成业务单据的行（数量为负数的行不处理）！")
                                            : QStringLiteral("没有可生成业务单据的行！");
        return result;
    }
    result.Steps = int(groups.size());
    for (int g = 0; g < groups.size(); ++g) {
        if (hooks.Progress && !hooks.Progress(g, int(groups.size()))) {
            result.Cancelled = true;
            break;
        }
        const QList<Plan> plans = PlanGroup(groups.at(g));
        // the rows' marks as they were, for a group that is rolled back
        struct Kept {
            TQuickDataDetail *row;
            QString in, out, inOut, batch;
            int scdj, state;
        };
        QList<Kept> kept;
        for (TQuickDataDetail *row : groups.at(g))
            kept << Kept{row, row->InRecNo, row->OutRecNo, row->InOutRecNo, row->BatchNo, row->SCDJ, row->ObjState()};
        QString failure;
        // Otherwise a group that fails without naming rows would be reported with those of an
        // earlier group.
        m_blamed.clear();
        const TDocResult r = RunAnswering(
            [&] {
                // Checked first in each round, since the rollback before it also released the
                // stored rows.
                if (const TDocResult stale = CheckStored(groups.at(g), &failure); !stale.IsDone())
                    return stale;
                return WriteGroup(plans, &failure);
            },
            hooks, &failure);
        if (r.IsDone()) {
            ++result.Done;
            result.Documents += int(plans.size());
            continue;
        }
        // A row save or the commit can fail after rows already carry their new numbers. Left so,
        // they would name documents that were rolled back and would no longer match their stored
        // copies in CheckStored.
        for (const Kept &k : kept) {
            k.row->InRecNo = k.in;
            k.row->OutRecNo = k.out;
            k.row->InOutRecNo = k.inOut;
            k.row->BatchNo = k.batch;
            k.row->SCDJ = k.scdj;
            k.row->SetObjState(0);
            k.row->SetObjState(k.state);
        }
        QList<int> seqs = m_blamed;
        if (seqs.isEmpty())
            for (const TQuickDataDetail *row : groups.at(g))
                seqs << row->Seq;
        result.Failures << TQuickFailure{seqs, failure.isEmpty() ? Failure(seqs, QStringLiteral("业务单据"), r.text)
                                                                 : failure};
    }
    if (hooks.Progress && !result.Cancelled)
        hooks.Progress(int(groups.size()), int(groups.size()));
    return result;
}

// Deletes by module in DeleteOrder, whatever order the list has: a stock-in listed before an issue
// still goes after it. It runs in the caller's transaction, so a refusal undoes the deletions
// before it. Both failure and deleted must not be null.
TDocResult TQuickGenerator::RemoveDocuments(const QList<TQuickDocumentRef> &documents, QString *failure, int *deleted,
                                            const std::function<bool(int, int)> &progress)
{
    TIntfDbOp &db = *m_workspace.DbOp();
    const auto forget = [&db](const QString &number) {
        if (!db.ExecSQL(QStringLiteral("DELETE FROM tbQuickDataDoc WHERE DOCNO=?"), {number}) || db.TransactionFailed())
            RaiseError(QStringLiteral("快速录入数据登记删除失败！"));
    };
    int position = 0;
    for (TDocModule module : DeleteOrder()) {
        for (const TQuickDocumentRef &ref : documents) {
            if (ref.Module != module)
                continue;
            // The position counts on across modules. Stopping by exception rolls back what this
            // call has deleted so far.
            if (progress && !progress(position++, int(documents.size())))
                StopCommand(TDocResult::Refuse());
            // Such an entry bypasses the module's manager; the pair is removed directly under its
            // number.
            if (ref.PairOnly) {
                direct::RemovePair(db, ref.Number,
                                   m_workspace.LoggedInUser() ? m_workspace.LoggedInUser()->SysUserName : QString());
                forget(ref.Number);
                *deleted += ref.Listed;
                continue;
            }
            TQuickDocDriver &driver = Driver(module);
            const QString doc = driver.Module().Caption() + ref.Number;
            bool missing = false;
            const TDocResult r = driver.Delete(ref.Number, m_answers, &missing);
            if (r.IsDone()) {
                if (missing) {
                    // the module does not hold it here: a header that is still there is not removed
                    const TDocModuleRow &row = driver.Module();
                    // The driver looks inside its own project, so a missing document may still
                    // exist elsewhere. Only when the table is there and holds no header of that
                    // number is the mark dropped and the run continued; such a document does not
                    // count as deleted.
                    if (!TableThere(db, row.HeaderTable()) ||
                        FindHeader(db, row.HeaderTable(), row.DocNoColumn(), ref.Number).found) {
                        *failure = Failure(
                            {}, doc,
                            QStringLiteral("本项目的%1中找不到此单据，未删除！").arg(driver.Module().ModuleCaption()));
                        return TDocResult::Refuse(*failure);
                    }
                } else {
                    *deleted += ref.Listed;
                }
                forget(ref.Number);
                continue;
            }
            if (r.kind == TDocResult::Kind::Question)
                return TDocResult{r.kind, r.id, QStringLiteral("删除%1：\r\n").arg(doc) + r.text, r.destructive};
            *failure = Failure({}, doc, r.text);
            return TDocResult{r.kind, r.id, *failure, r.destructive};
        }
    }
    return TDocResult::Ok();
}

// Works in three steps: find the stored documents each row names, join rows that share a document,
// then delete set by set with one transaction per set. Rows of a set are cleared together, so no
// row of the run keeps naming a document that another row's removal took away.
TQuickRunResult TQuickGenerator::Remove(const QList<TQuickDataDetail *> &rows, const TQuickRunHooks &hooks)
{
    TQuickRunResult result;
    if (!Ready()) {
        result.Error = m_error;
        return result;
    }
    TIntfDbOp &db = *m_workspace.DbOp();
    const bool inLib = TableThere(db, QStringLiteral("tbInLib"));
    const bool outLib = TableThere(db, QStringLiteral("tbOutLib"));
    const bool direct = TableThere(db, QStringLiteral("tbDirectInOut"));
    // the documents each row names, by the module the stored header belongs to
    QList<TQuickDataDetail *> named;
    QList<QList<TQuickDocumentRef>> refsOf;
    for (TQuickDataDetail *row : rows) {
        const QString in = row->InRecNo.trimmed(), out = row->OutRecNo.trimmed(), inOut = row->InOutRecNo.trimmed();
        // A row flagged as generated but without numbers is still taken, so that its flag gets
        // cleared.
        if (in.isEmpty() && out.isEmpty() && inOut.isEmpty() && !row->IsSCDJ())
            continue;
        // a number whose document is gone names nothing to remove; a document that is there goes through the
        // module its header belongs to
        QList<TQuickDocumentRef> refs;
        if (!inOut.isEmpty() && direct &&
            db.QueryValue(QStringLiteral("SELECT 1 FROM tbDirectInOut WHERE INOUTNO=?"), {inOut}).isValid())
            refs << TQuickDocumentRef{TDocModule::DirectInOut, inOut};
        // the stock-in and issue a direct in-out document pairs go with it
        if (!in.isEmpty() && (inOut.isEmpty() || in != inOut + QStringLiteral("_IN")) && inLib)
            if (const THeaderFound h = FindHeader(db, QStringLiteral("tbInLib"), QStringLiteral("INLIBNO"), in);
                h.found)
                refs << TQuickDocumentRef{QuickInModule(h.kind, h.partyA), in};
        if (!out.isEmpty() && (inOut.isEmpty() || out != inOut + QStringLiteral("_OUT")) && outLib)
            if (const THeaderFound h = FindHeader(db, QStringLiteral("tbOutLib"), QStringLiteral("OUTLIBNO"), out);
                h.found)
                refs << TQuickDocumentRef{QuickOutModule(h.kind, h.partyA), out};
        named << row;
        refsOf << refs;
    }
    // rows that share a document go together
    QList<int> setOf(named.size());
    // Each row starts as a set of its own, with setOf pointing to itself; joining two sets points
    // the root of one at the other.
    for (int i = 0; i < named.size(); ++i)
        setOf[i] = i;
    // Follows the links to the set's root. The bound limits the walk to the number of rows.
    const std::function<int(int)> root = [&](int i) {
        for (int bound = 0; setOf[i] != i && bound < named.size(); ++bound)
            i = setOf[i];
        return i;
    };
    // Remembers the first row naming each number. If row 0 names A, row 1 names B and row 2 names
    // both, A links row 2 to row 0, then B links that set to row 1: the three share root 1 and go
    // together.
    QHash<QString, int> byNumber;
    for (int i = 0; i < named.size(); ++i)
        for (const TQuickDocumentRef &ref : refsOf.at(i)) {
            const QString key = ref.Number.toUpper();
            if (byNumber.contains(key))
                setOf[root(i)] = root(byNumber.value(key));
            else
                byNumber.insert(key, i);
        }
    QList<int> roots;
    QHash<int, QList<int>> members;
    for (int i = 0; i < named.size(); ++i) {
        const int r = root(i);
        // Roots are listed by the first row of their set, not by their index, so that reversing
        // them below really reverses the sheet's order.
        if (!members.contains(r))
            roots << r;
        members[r] << i;
    }
    // the sets go last first, the reverse of the order the sheet's groups were generated in: a document that took
    // stock from an earlier group's stock-in goes before that stock-in (a deletion never leaves a batch below 0)
    std::reverse(roots.begin(), roots.end());
    result.Steps = int(roots.size());
    for (int s = 0; s < roots.size(); ++s) {
        if (hooks.Progress && !hooks.Progress(s, int(roots.size()))) {
            result.Cancelled = true;
            break;
        }
        QList<TQuickDocumentRef> documents;
        // A document named by several rows of the set is deleted once; case is ignored, as it was
        // when joining.
        QSet<QString> seen;
        QList<TQuickDataDetail *> set;
        QList<int> seqs;
        for (int i : members.value(roots.at(s))) {
            set << named.at(i);
            seqs << named.at(i)->Seq;
            for (const TQuickDocumentRef &ref : refsOf.at(i))
                if (!seen.contains(ref.Number.toUpper())) {
                    seen.insert(ref.Number.toUpper());
                    documents << ref;
                }
        }
        QString failure;
        int deleted = 0;
        const TDocResult r = RunAnswering(
            [&] {
                // A repeated round starts after a rollback, so the count of the round before must
                // not be added.
                deleted = 0;
                if (const TDocResult stale = CheckStored(set, &failure); !stale.IsDone())
                    return stale;
                const TDocResult removed = RemoveDocuments(documents, &failure, &deleted);
                if (!removed.IsDone())
                    return removed;
                // The rows are cleared in the transaction that deletes their documents, so the two
                // stand or fall together.
                for (TQuickDataDetail *row : set) {
                    row->SetSCDJ(false);
                    row->InRecNo.clear();
                    row->OutRecNo.clear();
                    row->InOutRecNo.clear();
                    row->BatchNo.clear();
                    row->SetObjState(osModified);
                    if (!row->Save() || db.TransactionFailed())
                        RaiseError(QStringLiteral("快速录入数据标记失败！"));
                }
                return TDocResult::Ok();
            },
            hooks, &failure);
        if (r.IsDone()) {
            ++result.Done;
            result.Documents += deleted;
            continue;
        }
        const QString text = failure.isEmpty() ? r.text : failure;
        // The reason names the whole set, since none of its rows was released.
        result.Failures << TQuickFailure{seqs, QStringLiteral("第%1行：%2").arg(RowList(seqs), text)};
    }
    if (hooks.Progress && !result.Cancelled)
        hooks.Progress(int(roots.size()), int(roots.size()));
    return result;
}

// Deletes the listed documents in a single transaction: one refusal or a cancel leaves them all in
// place.
TQuickRunResult TQuickGenerator::DeleteDocuments(const std::function<QList<TQuickDocumentRef>()> &documents,
                                                 const TQuickRunHooks &hooks)
{
    TQuickRunResult result;
    if (!Ready()) {
        result.Error = m_error;
        return result;
    }
    result.Steps = 1;
    QString failure;
    int deleted = 0;
    bool cancelled = false;
    // Remembers a cancel. It comes back from RunAnswering as a plain refusal, and this flag is
    // what tells it apart from a failure below; once set, it stays set.
    const auto progress = [&](int position, int maximum) {
        if (hooks.Progress && !hooks.Progress(position, maximum))
            cancelled = true;
        return !cancelled;
    };
    const TDocResult r = RunAnswering(
        [&] {
            deleted = 0;
            // The list is asked for anew in each round, inside the transaction, so it reflects the
            // database after a rollback.
            return RemoveDocuments(documents(), &failure, &deleted, progress);
        },
        hooks, &failure);
    if (r.IsDone()) {
        result.Done = 1;
        result.Documents = deleted;
        if (hooks.Progress)
            hooks.Progress(1, 1);
    } else if (cancelled) {
        result.Cancelled = true;
    } else {
        result.Failures << TQuickFailure{{}, failure.isEmpty() ? r.text : failure};
    }
    return result;
}

} // namespace senvara::exchange
