/*
 * Seeds, restores and edits a tree of report entries held in two tables of one layout, a shipped
 * one and the one users see. A static list is turned into value rows whose order follows one
 * column list, and both the inserts and the in-place updates depend on that order. Load must come
 * first, since it creates and fills the tables. Interactive deletes and saves pass the permission
 * check and then run inside one transaction, where their checks read the same state that the write
 * changes. Database exceptions in those writes end as false with a reason.
 */
#include "reports/summary/SumRptTables.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"

#include <QSet>
#include <functional>

namespace senvara::rptsum {

namespace {

// The WHERE on A.PRONO drops any detail line without a matching tbinlib row, although that table
// is only left joined. Suppliers, projects and resources may still be absent and then give empty
// columns.
const char *const kPurchaseHistorySql =
    "SELECT D.RESNO,D.NAME,D.SPEC,D.UNT,D.RESTYPE,A1.PRICE,A1.QUANTITY,C.CompanyName,B.NAME FROM TBINLIBDETAIL A1 "
    "LEFT JOIN tbinlib A ON(A.INLIBNO=A1.INLIBNO) left join tbprojectinfo B on(A.PRONO=B.PRONO)"
    " LEFT JOIN TBSUPPLIERS C ON(A.SUPPLIERSID=C.ID) LEFT JOIN TBRESOURCE D ON(A1.RESID=D.ID)"
    " WHERE A.PRONO IN ('!PRONO') ORDER BY B.NAME,C.CompanyName";

// The eleven columns in the order EntryValues fills them. InsertEntry's question marks and the
// value indexes in RestoreBuiltIns rely on this order, so a new column has to be added in all of
// these places together.
const QString kColumns =
    QStringLiteral("ID,PARENTID,SEQ,NAME,KIND,RPTCLASS,MASTERSQL,DETAILSQL,RIGHTS,TEMPLATENAME,ISSYS");

// Gives the entry's values by position: 0 is ID, 1 PARENTID, 2 SEQ, 3 NAME, 4 KIND, 5 RPTCLASS, 6
// MASTERSQL, 7 DETAILSQL, 8 RIGHTS, 9 TEMPLATENAME and 10 ISSYS. The three empty strings are the
// detail statement, the rights and the template name, so a fresh built-in entry is visible to
// everybody.
QVariantList EntryValues(const TBuiltInEntry &e)
{
    // A null pointer becomes an empty text, and the literals are read as UTF-8 because the names
    // are Chinese.
    const auto text = [](const char *s) { return QString::fromUtf8(s ? s : ""); };
    return {text(e.id),        text(e.parentId), e.seq,     text(e.name), e.kind, text(e.rptClass),
            text(e.masterSql), QString(),        QString(), QString(),    1};
}

db::TSqlStatement InsertEntry(const QString &table, const TBuiltInEntry &e)
{
    // Only the table and column names are put into the SQL text; the entry's values are bound.
    return {QStringLiteral("INSERT INTO %1 (%2) VALUES (?,?,?,?,?,?,?,?,?,?,?)").arg(table, kColumns), EntryValues(e)};
}

// Turns both ways a batch can fail, a false result and a database exception, into false with a
// reason. The caller may pass a null error when it needs no text.
bool RunAll(db::TIntfDbOp *db, const QList<db::TSqlStatement> &statements, QString *error)
{
    try {
        if (db->ExecBatchSQL(statements))
            return true;
        if (error)
            *error = QStringLiteral("写入报表目录失败！");
    } catch (const db::EDatabaseError &e) {
        if (error)
            *error = e.message();
    }
    return false;
}

// Runs before any statement touches the tables, so Load and RestoreBuiltIns also work on a
// database that has neither of them yet.
void EnsureTables(db::TIntfDbOp *db)
{
    db::TIoTable::Create<TSumRptInfoTable>(db)->EnsureSchema();
    db::TIoTable::Create<TSysSumRptInfoTable>(db)->EnsureSchema();
}

} // namespace

// The list is built on the first call and shared afterwards. A parent stands before its children,
// and SEQ orders siblings only: SYSRPT001 has -1 and so comes before SYSRPT002 with 0 under
// heading 000. Changing an identifier would make RestoreBuiltIns treat the entry as a new one and
// leave the old row in the users' table.
const QList<TBuiltInEntry> &BuiltInCatalogue()
{
    // The headings have the identifiers users' entries may hang under; the reports have fixed identifiers of their
    // own so that restoring the catalogue finds them again.
    static const QList<TBuiltInEntry> entries = {
        {"00", "-1", 0, "系统报表", 0, "", ""},
        {"000", "00", 0, "入出库", 0, "", ""},
        {"SYSRPT001", "000", -1, "项目材料金额", 1, "TRptProjectSum", ""},
        {"SYSRPT002", "000", 0, "收发存表", 1, "TRptSFCReceipt", ""},
        {"SYSRPT003", "000", 1, "收发存表(简表)", 1, "TRptSFCReceiptEx", ""},
        {"SYSRPT004", "000", 2, "月结报表", 1, "TRptSFCReceiptEx", ""},
        {"SYSRPT005", "000", 3, "材料入库汇总明细", 1, "TRptInLibDetailReceipt", ""},
        {"SYSRPT006", "000", 4, "材料入库明细表", 1, "TRptInLibDetailReceipt", ""},
        {"SYSRPT007", "000", 5, "材料入库汇总表", 1, "TRptInLibDetailReceipt", ""},
        {"SYSRPT008", "000", 6, "材料退货汇总表", 1, "TRptTHDetailReceipt", ""},
        {"SYSRPT009", "000", 7, "材料退货明细表", 1, "TRptTHDetailReceipt", ""},
        {"SYSRPT010", "000", 8, "材料出库汇总表", 1, "TRptOutLibDetailReceipt", ""},
        {"SYSRPT011", "000", 9, "材料出库明细表", 1, "TRptOutLibDetailReceipt", ""},
        {"SYSRPT012", "000", 10, "班组领料金额汇总", 1, "TRptOutLibDepartReceipt", ""},
        {"SYSRPT013", "000", 12, "材料返库汇总表", 1, "TRptFLDetailReceipt", ""},
        {"SYSRPT014", "000", 13, "材料返库明细表", 1, "TRptFLDetailReceipt", ""},
        {"SYSRPT015", "000", 22, "材料调拨流水统计", 1, "TRptAllocationDetailReceipt", ""},
        {"SYSRPT016", "000", 25, "库存情况表", 1, "TRptStockSumReceipt", ""},
        {"SYSRPT017", "000", 26, "保管账", 1, "TRptBGZReceipt", ""},
        {"SYSRPT018", "000", 27, "材料库存汇总明细", 1, "TRptStockSumReceipt", ""},
        {"SYSRPT019", "000", 28, "材料库报表", 2, "", "SELECT * FROM TBRESOURCE ORDER BY RESTYPE "},
        {"001", "00", 1, "供应对账", 0, "", ""},
        {"SYSRPT020", "001", 1, "供应商往来帐(一)", 1, "TRptGYSWLDZ1Receipt", ""},
        {"SYSRPT021", "001", 2, "供应商往来帐(二)", 1, "TRptGYSWLDZ2Receipt", ""},
        {"SYSRPT022", "001", 3, "供应商往来帐(二)编制时间", 1, "TRptGYSWLDZ21Receipt", ""},
        {"SYSRPT023", "001", 4, "按供应商查询入库汇总表", 2, "", ""},
        {"SYSRPT024", "001", 5, "供应商供货汇总表", 2, "", ""},
        {"SYSRPT025", "001", 6, "供应商供货明细表", 2, "", ""},
        {"SYSRPT026", "001", 7, "供应商欠款报表", 2, "", ""},
        {"SYSRPT027", "001", 8, "供应商所供材料", 2, "", ""},
        {"SYSRPT028", "001", 9, "对账材料明细表", 1, "TRptInLibDetailReceipt", ""},
        {"SYSRPT029", "001", 10, "材料付款统计月报表", 1, "TRptPayTotal", ""},
        {"SYSRPT030", "001", 11, "付款统计表", 1, "TRptPayTotal", ""},
        {"SYSRPT031", "001", 12, "材料资金计划付款申报表", 1, "TRptPayTotal1Ex", ""},
        {"SYSRPT032", "001", 13, "工程付款统计表", 1, "TRptPayTotal1", ""},
        {"SYSRPT033", "001", 14, "材料账单表", 2, "", ""},
        {"SYSRPT034", "001", 15, "财务报表", 2, "", ""},
        {"SYSRPT035", "001", 16, "历史购买记录报表", 2, "", kPurchaseHistorySql},
        {"002", "00", 2, "其它", 0, "", ""},
        {"SYSRPT036", "002", 1, "预算汇总表", 2, "", ""},
        {"SYSRPT037", "002", 2, "预算明细表", 2, "", ""},
        {"SYSRPT038", "002", 3, "预算实况分析表", 2, "", ""},
    };
    return entries;
}

bool RightsAllow(const QString &rights, const QString &userName)
{
    return organisation::BrowseListAdmits(rights, userName);
}

bool TSumRptCatalogue::Load(QString *error)
{
    EnsureTables(m_db);
    // The shipped table is filled before the users' table because the second step copies from it.
    // If only the copy fails, the next Load finds the first table filled and repeats just the
    // copy. No right is asked for here, so any user's first start can seed the catalogue.
    if (m_db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kSysSumRptTable)).toInt() == 0) {
        QList<db::TSqlStatement> statements;
        for (const TBuiltInEntry &e : BuiltInCatalogue())
            statements << InsertEntry(kSysSumRptTable, e);
        if (!RunAll(m_db, statements, error))
            return false;
    }
    // the users' catalogue is copied once, when the table itself is empty (not when a user sees no entry of it)
    if (m_db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kSumRptTable)).toInt() == 0) {
        // The same column list is used on both sides of the copy, so identifiers, rights and the
        // ISSYS mark arrive unchanged.
        const QString copy =
            QStringLiteral("INSERT INTO %1 (%3) SELECT %3 FROM %2").arg(kSumRptTable, kSysSumRptTable, kColumns);
        if (!RunAll(m_db, {{copy, {}}}, error))
            return false;
    }
    return true;
}

bool TSumRptCatalogue::MayMaintain() const
{
    return organisation::IsRightHeld(m_permission, kCatalogueRight);
}

bool TSumRptCatalogue::MayWriteStatements() const
{
    return !organisation::HidesAnyFigure(m_permission);
}

// Compares the given statements with the stored ones, field by field. With "SELECT 1" stored as
// the master, " SELECT 1 " and a blank text pass, while "SELECT 2" is refused. Moving the stored
// master into the detail field is refused too, unless the detail already held that text. The table
// name goes into the SQL as text, so it must be one of the catalogue's own names.
QString TSumRptCatalogue::StatementRefusal(const QString &table, const QString &id, const QString &master,
                                           const QString &detail)
{
    // A permission free to write statements, or an entry with both statements blank, needs no read
    // of the stored row.
    if (MayWriteStatements() || (master.trimmed().isEmpty() && detail.trimmed().isEmpty()))
        return QString();
    // These stay empty for a new entry or an unknown identifier, so any statement that is not
    // blank then counts as a changed one.
    QString storedMaster, storedDetail;
    if (!id.trimmed().isEmpty()) {
        const QString sql = QStringLiteral("SELECT MASTERSQL,DETAILSQL FROM %1 WHERE ID=?").arg(table);
        std::unique_ptr<platform::TDataSet> stored = m_db->OpenQuery(sql, {id.trimmed()});
        if (!stored)
            throw db::EDatabaseError(QStringLiteral("读取报表目录失败！"), sql);
        stored->First();
        if (!stored->Eof()) {
            storedMaster = stored->Fields(0).AsString();
            storedDetail = stored->Fields(1).AsString();
        }
    }
    // a statement taken away runs nothing; one kept is the site's own
    const auto taken = [](const QString &given, const QString &was) {
        return given.trimmed().isEmpty() || given.trimmed() == was.trimmed();
    };
    if (taken(master, storedMaster) && taken(detail, storedDetail))
        return QString();
    return QStringLiteral("您的角色隐藏了部分单价或金额，不能修改报表的SQL！");
}

// True means the caller must stop. The reason is written only in that case, so callers can return
// false straight away.
bool TSumRptCatalogue::Refused(QString *error) const
{
    if (MayMaintain())
        return false;
    if (error)
        *error = QStringLiteral("没有维护汇总报表的权限！");
    return true;
}

// Collects everything into one batch: the shipped table is emptied of its built-in rows and
// refilled, and each users' row is updated or inserted. With all 42 entries present that is 1 + 42
// * 2 = 85 statements; each entry a user deleted adds one insert.
bool TSumRptCatalogue::RestoreBuiltIns(QString *error)
{
    if (Refused(error))
        return false;
    EnsureTables(m_db);
    // The identifiers already in the users' table decide below which entries need an insert;
    // inserting one that is there would duplicate it.
    QSet<QString> there;
    if (std::unique_ptr<platform::TDataSet> ids =
            m_db->OpenQuery(QStringLiteral("SELECT ID FROM %1").arg(kSumRptTable)))
        for (ids->First(); !ids->Eof(); ids->Next())
            there.insert(ids->Fields(0).AsString().trimmed());
    QList<db::TSqlStatement> statements;
    statements << db::TSqlStatement{QStringLiteral("DELETE FROM %1 WHERE ISSYS=1").arg(kSysSumRptTable), {}};
    for (const TBuiltInEntry &e : BuiltInCatalogue()) {
        statements << InsertEntry(kSysSumRptTable, e);
        // The update skips v[8], the rights, which is how a user's setting survives. The other
        // columns go back to their shipped values, including a changed name, parent or statement.
        const QVariantList v = EntryValues(e);
        // an entry that is there is written again in place and keeps who may see it
        statements << db::TSqlStatement{
            QStringLiteral("UPDATE %1 SET PARENTID=?,SEQ=?,NAME=?,KIND=?,RPTCLASS=?,MASTERSQL=?,DETAILSQL=?,"
                           "TEMPLATENAME=?,ISSYS=? WHERE ID=?")
                .arg(kSumRptTable),
            {v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[9], v[10], v[0]}};
        // For a missing entry the update above matches no row, and this insert brings it back.
        if (!there.contains(QString::fromUtf8(e.id)))
            statements << InsertEntry(kSumRptTable, e);
    }
    return RunAll(m_db, statements, error);
}

// Returns the entries below the given one without the entry itself. For "00" in the shipped tree
// the result starts with "000", goes on with that heading's reports in SEQ order, and only then
// reaches "001".
QStringList TSumRptCatalogue::Descendants(const QString &id)
{
    // depth first; a visited set ends any cycle of parent links
    QStringList out;
    // The starting entry counts as seen, so a parent link leading back to it neither lists it nor
    // walks it again.
    QSet<QString> seen{id.trimmed()};
    // The walk is held in a std::function because a lambda cannot call itself by name otherwise.
    const std::function<void(const QString &)> walk = [&](const QString &parent) {
        const QString sql = QStringLiteral("SELECT ID FROM %1 WHERE PARENTID=? ORDER BY SEQ").arg(kSumRptTable);
        std::unique_ptr<platform::TDataSet> rows = m_db->OpenQuery(sql, {parent});
        // a list cut short would let a heading go without what stands below it
        if (!rows)
            throw db::EDatabaseError(QStringLiteral("读取报表目录失败！"), sql);
        // One level is read completely and marked as seen before the walk goes deeper.
        QStringList children;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString child = rows->Fields(0).AsString().trimmed();
            if (!seen.contains(child)) {
                seen.insert(child);
                children << child;
            }
        }
        for (const QString &child : children) {
            out << child;
            walk(child);
        }
    };
    walk(id.trimmed());
    return out;
}

// Runs the work between begin and commit and maps its outcome: Written is true only if the commit
// succeeds too, Refused ends the transaction and returns false with the work's reason, and Failed
// rolls back. The work must not commit or roll back itself. The error text is left untouched on
// success.
bool TSumRptCatalogue::InWrite(const std::function<TWriteStep(QString &)> &work, QString *error)
{
    // the catalogue's writers take their turn: what a check reads stays so until the write is committed
    m_db->BeginTrans();
    QString reason;
    TWriteStep step = TWriteStep::Failed;
    try {
        // SQLite's write lock is taken when the transaction begins; on the server a lock of the transaction that
        // every writer of the catalogue takes
        if (m_db->Dialect().IsPostgreSQL() &&
            !m_db->OpenQuery(QStringLiteral("SELECT 1 FROM (SELECT pg_advisory_xact_lock(hashtext(?))) L"),
                             {kSumRptTable}))
            throw db::EDatabaseError(QStringLiteral("写入报表目录失败！"));
        // The work runs only after the lock is held. PostgreSQL releases this kind of lock when
        // the transaction ends, so no path below has to unlock it.
        step = work(reason);
    } catch (const db::EDatabaseError &e) {
        // A read that throws inside the work, as Descendants and StatementRefusal can, arrives
        // here and is reported with the database's own message.
        reason = e.message();
        step = TWriteStep::Failed;
    } catch (...) {
        // Other exceptions are not translated: the transaction is ended first, then the exception
        // goes on to the caller.
        if (m_db->InTransaction())
            m_db->RollbackTrans();
        throw;
    }
    bool done = false;
    if (step == TWriteStep::Failed) {
        if (m_db->InTransaction())
            m_db->RollbackTrans();
    } else {
        // a refusal wrote nothing: its transaction ends without a word of its own
        try {
            // A refusal is committed as well, but the second condition keeps the result false.
            done = m_db->CommitTrans() && step == TWriteStep::Written;
        } catch (const db::EDatabaseError &e) {
            reason = e.message();
        }
    }
    if (!done && error)
        *error = reason.isEmpty() ? QStringLiteral("写入报表目录失败！") : reason;
    return done;
}

bool TSumRptCatalogue::DeleteWithDescendants(const QString &id, QString *error)
{
    if (Refused(error))
        return false;
    // the entries below it as stored when it goes, in the same transaction
    return InWrite(
        [this, &id](QString &) {
            // Descendants leaves out the entry itself, so it is added last and goes after
            // everything below it.
            QStringList ids = Descendants(id);
            ids << id.trimmed();
            for (const QString &each : ids)
                if (!m_db->ExecSQL(QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(kSumRptTable), {each}))
                    return TWriteStep::Failed;
            return TWriteStep::Written;
        },
        error);
}

// A null record gives false without a reason. The two checks run in order, name first, so an entry
// failing both is reported for its name.
bool TSumRptCatalogue::SaveEntry(TSumRptInfoTable &table, TSumRptInfo *record, QString *error)
{
    if (Refused(error) || !record)
        return false;
    // the name checked again in the write's own transaction: another client may have taken it since the editor
    // asked
    return InWrite(
        [this, &table, record](QString &reason) {
            const QString name = record->Name.trimmed();
            if (NameTaken(name, record->ID)) {
                reason = name + QStringLiteral(",名字已存在！");
                return TWriteStep::Refused;
            }
            // An empty reason means the statements may be stored, and the save follows in the same
            // transaction.
            reason = StatementRefusal(table.GetTableName(), record->ID, record->MasterSQL, record->DetailSQL);
            if (!reason.isEmpty())
                return TWriteStep::Refused;
            return table.SaveRecord(record) ? TWriteStep::Written : TWriteStep::Failed;
        },
        error);
}

// Selecting the constant 1 makes a valid value mean that a row was found. Without an identifier,
// as for a new entry, every row counts; otherwise the entry's own row is left out, so saving it
// under its unchanged name passes.
bool TSumRptCatalogue::NameTaken(const QString &name, const QString &exceptId)
{
    if (exceptId.trimmed().isEmpty())
        return m_db->QueryValue(QStringLiteral("SELECT 1 FROM %1 WHERE NAME=?").arg(kSumRptTable), {name.trimmed()})
            .isValid();
    return m_db
        ->QueryValue(QStringLiteral("SELECT 1 FROM %1 WHERE NAME=? AND ID<>?").arg(kSumRptTable),
                     {name.trimmed(), exceptId.trimmed()})
        .isValid();
}

} // namespace senvara::rptsum
