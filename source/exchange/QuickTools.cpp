// The worksheet's maintenance tools (QuickDataMan.h): the date shift of a sheet's rows, and the documents of a
// project that neither the operation log nor any row names, listed and deleted.
#include "DB/Engine/IntfDbOp.h"
#include "exchange/QuickDataMan.h"
#include "exchange/QuickDataTable.h"
#include "exchange/QuickRows.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"

#include <QSet>

using namespace senvara::platform;
using namespace senvara::document;

namespace senvara::exchange {

namespace {

bool TableThere(db::TIntfDbOp &db, const QString &table)
{
    return !db.CanDescribeSchema() || db.TableExists(table);
}

// Neither the operation log nor any row names the number: "NOT EXISTS" keeps a log or row without a number from
// hiding every document.
QString Unnamed(const QString &number, const QString &rowColumn)
{
    return QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM TBSYSLOG L WHERE L.DOCNO=") + number +
           QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM tbQuickDataDetail Q WHERE Q.") + rowColumn +
           QStringLiteral("=") + number + QStringLiteral(")");
}

// The module of a stock-in or issue header by its kind and owner-supplied flag.
TDocModule InModule(int kind, bool partyA)
{
    if (partyA)
        return kind == 2 ? TDocModule::PartyAReturn : TDocModule::PartyAStockIn;
    return kind == 2 ? TDocModule::ReturnToSupplier : TDocModule::StockIn;
}

TDocModule OutModule(int kind, bool partyA)
{
    if (partyA)
        return kind == 2 ? TDocModule::PartyAReturnToStore : TDocModule::PartyAIssue;
    return kind == 2 ? TDocModule::ReturnToStore : TDocModule::Issue;
}

} // namespace

TDocResult TQuickDataMan::ShiftDates(const QString &days)
{
    db::TIntfDbOp *db = DbOp();
    TQuickData *sheet = FocusedSheet();
    if (!db || !sheet)
        return TDocResult::Refuse();
    // the rows are moved where they are stored: an edit under way would write its own dates back
    if (Editing())
        return TDocResult::Refuse(QStringLiteral("编辑状态不允许操作！"));
    const QString text = days.trimmed();
    if (text.isEmpty())
        return TDocResult::Refuse(QStringLiteral("请输入调整天数！"));
    bool ok = false;
    const int shift = text.toInt(&ok);
    if (!ok || shift < -3650 || shift > 3650)
        return TDocResult::Refuse(QStringLiteral("调整天数必须是-3650至3650之间的整数，如+3或-2！"));
    const QString sheetId = sheet->ID;
    QString error;
    const TDocResult r = RunDocTransaction(
        *db,
        [&] {
            // the rows as stored now, held until the dates are written
            const TQuickStoredRows stored(*db, sheetId);
            // a generated row keeps the date of its documents (rows are named by their 序号 as shown)
            const QList<const TQuickDataDetail *> rows = stored.Rows();
            for (int i = 0; i < rows.size(); ++i)
                if (QuickRowGenerated(*rows.at(i)))
                    StopCommand(TDocResult::Refuse(
                        QStringLiteral("第%1行已生成业务单据，不能修改日期，请先执行\"删除对应业务单据\"！")
                            .arg(i + 1)));
            for (int i = 0; i < rows.size(); ++i) {
                const QDate moved = rows.at(i)->InDate.date().addDays(shift);
                if (rows.at(i)->InDate.isValid() && (moved < EarliestQuickDate() || moved > QDate::currentDate()))
                    StopCommand(
                        TDocResult::Refuse(QStringLiteral("第%1行修改后的日期%2超出范围（%3至今天）！")
                                               .arg(i + 1)
                                               .arg(moved.toString(QStringLiteral("yyyy-MM-dd")),
                                                    EarliestQuickDate().toString(QStringLiteral("yyyy-MM-dd")))));
            }
            for (const TQuickDataDetail *row : stored.Rows()) {
                if (!row->InDate.isValid())
                    continue;
                if (!db->ExecSQL(QStringLiteral("UPDATE tbQuickDataDetail SET INDATE=? WHERE ID=?"),
                                 {row->InDate.addDays(shift), row->ID}))
                    RaiseError(QStringLiteral("修改日期失败！"));
            }
        },
        &error);
    if (r.kind == TDocResult::Kind::Failed)
        return TDocResult::Fail(error);
    if (!r.IsDone())
        return r;
    if (m_shownSheetId == sheetId)
        LoadSheetRows(sheetId);
    return r;
}

toolkit::TSqlFilter TQuickDataMan::ErrorQuery(const QString &proNo) const
{
    toolkit::TSqlFilter q;
    db::TIntfDbOp *db = DbOp();
    if (!db)
        return q;
    const bool log = TableThere(*db, QStringLiteral("TBSYSLOG"));
    const auto unnamed = [log](const QString &number, const QString &rowColumn) {
        return log ? Unnamed(number, rowColumn)
                   : QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM tbQuickDataDetail Q WHERE Q.") + rowColumn +
                         QStringLiteral("=") + number + QStringLiteral(")");
    };
    QStringList parts;
    const auto add = [&](const QString &select) {
        parts << select;
        q.Params << proNo.trimmed();
    };
    if (TableThere(*db, QStringLiteral("tbDirectInOut")))
        add(QStringLiteral(
                "SELECT D.INOUTNO AS RECNO, '直进直出单' AS DJLX, 'ZJ' AS SRC, 0 AS KIND, 0 AS PARTYAMAT, '' AS "
                "DIRECTINOUTNO FROM tbDirectInOut D WHERE D.PRONO=?") +
            unnamed(QStringLiteral("D.INOUTNO"), QStringLiteral("INOUTRECNO")));
    const QList<std::tuple<QString, QString, QString, QString>> stock = {
        {QStringLiteral("tbInLib"), QStringLiteral("INLIBNO"), QStringLiteral("入库单"), QStringLiteral("INRECNO")},
        {QStringLiteral("tbOutLib"), QStringLiteral("OUTLIBNO"), QStringLiteral("出库单"), QStringLiteral("OUTRECNO")}};
    for (const auto &[table, column, caption, rowColumn] : stock) {
        if (!TableThere(*db, table))
            continue;
        const QString head = QStringLiteral("SELECT H.") + column + QStringLiteral(" AS RECNO, '") + caption +
                             QStringLiteral("' AS DJLX, '") + (column == QLatin1String("INLIBNO") ? "IN" : "OUT") +
                             QStringLiteral("' AS SRC, COALESCE(H.KIND,1) AS KIND, COALESCE(H.PARTYAMAT,0) AS "
                                            "PARTYAMAT, COALESCE(H.DIRECTINOUTNO,'') AS DIRECTINOUTNO FROM ") +
                             table + QStringLiteral(" H WHERE H.PRONO=?");
        // what a direct in-out document made goes by that document's number, the rest by its own
        add(head + QStringLiteral(" AND COALESCE(H.DIRECTINOUTNO,'')<>''") +
            unnamed(QStringLiteral("H.DIRECTINOUTNO"), QStringLiteral("INOUTRECNO")));
        add(head + QStringLiteral(" AND COALESCE(H.DIRECTINOUTNO,'')=''") +
            unnamed(QStringLiteral("H.") + column, rowColumn));
    }
    q.Sql = parts.join(QStringLiteral(" UNION "));
    if (!q.Sql.isEmpty())
        q.Sql += QStringLiteral(" ORDER BY 2, 1");
    return q;
}

std::unique_ptr<TDataSet> TQuickDataMan::QueryErrors(const QString &proNo)
{
    db::TIntfDbOp *db = DbOp();
    if (!db || proNo.trimmed().isEmpty())
        return nullptr;
    EnsureQuickTables(*db);
    const toolkit::TSqlFilter q = ErrorQuery(proNo);
    if (q.Sql.isEmpty())
        return nullptr;
    return db->OpenQuery(q.Sql, q.Params);
}

QList<TQuickDocumentRef> TQuickDataMan::ErrorDocuments(const QString &proNo)
{
    db::TIntfDbOp *db = DbOp();
    const toolkit::TSqlFilter q = ErrorQuery(proNo);
    std::unique_ptr<TDataSet> ds = db && !q.Sql.isEmpty() ? db->OpenQuery(q.Sql, q.Params) : nullptr;
    if (!ds)
        RaiseError(QStringLiteral("查询失败！"));
    QList<TQuickDocumentRef> refs;
    QSet<QString> directs, pairs;
    for (ds->First(); !ds->Eof(); ds->Next())
        if (ds->Value(QStringLiteral("SRC")).toString() == QLatin1String("ZJ"))
            directs.insert(ds->Value(QStringLiteral("RECNO")).toString().trimmed().toUpper());
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString src = ds->Value(QStringLiteral("SRC")).toString();
        const QString number = ds->Value(QStringLiteral("RECNO")).toString().trimmed();
        const QString direct = ds->Value(QStringLiteral("DIRECTINOUTNO")).toString().trimmed();
        const int kind = ds->Value(QStringLiteral("KIND")).toInt();
        const bool partyA = ds->Value(QStringLiteral("PARTYAMAT")).toInt() == 1;
        if (src == QLatin1String("ZJ")) {
            refs << TQuickDocumentRef{TDocModule::DirectInOut, number};
        } else if (!direct.isEmpty()) {
            // a pair goes with its direct in-out document; the pair of one that is gone goes as a pair
            if (!directs.contains(direct.toUpper()) && !pairs.contains(direct.toUpper())) {
                pairs.insert(direct.toUpper());
                refs << TQuickDocumentRef{TDocModule::DirectInOut, direct, true};
            }
        } else {
            refs << TQuickDocumentRef{src == QLatin1String("IN") ? InModule(kind, partyA) : OutModule(kind, partyA),
                                      number};
        }
    }
    return refs;
}

TQuickRunResult TQuickDataMan::DeleteErrors(const QString &proNo, const TQuickRunHooks &hooks)
{
    TQuickRunResult result;
    db::TIntfDbOp *db = DbOp();
    if (!db || !m_workspace || proNo.trimmed().isEmpty()) {
        result.Error = QStringLiteral("请选择一个工程进行查询！");
        return result;
    }
    EnsureQuickTables(*db);
    // what the query lists when the deletion runs, inside its transaction
    TQuickGenerator generator(*m_workspace, proNo);
    return generator.DeleteDocuments([&] { return ErrorDocuments(proNo); }, hooks);
}

} // namespace senvara::exchange
