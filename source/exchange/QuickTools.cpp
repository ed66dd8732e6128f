// The worksheet's maintenance tools (QuickDataMan.h): the date shift of a sheet's rows, and the documents bulk entry
// generated for a project that no row names any more, listed and deleted.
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
    const bool directThere = TableThere(*db, QStringLiteral("tbDirectInOut"));
    const QString direct = QString::fromLatin1(DocModuleRow(TDocModule::DirectInOut).key);
    // no row of any sheet names the number (in the column the row keeps it in)
    const auto unnamed = [](const QString &number, const QString &rowColumn) -> QString {
        return QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM tbQuickDataDetail Q WHERE Q.") + rowColumn +
               QStringLiteral("=") + number + QStringLiteral(")");
    };
    QStringList parts;
    const auto add = [&](const QString &select, const QVariantList &params) {
        parts << select;
        q.Params << params;
    };
    // a direct in-out document, by the header it was generated as
    if (directThere)
        add(QStringLiteral("SELECT D.INOUTNO AS RECNO, '直进直出单' AS DJLX, M.DOCKIND AS DOCKIND, '' AS PAIRNO FROM "
                           "tbQuickDataDoc M, tbDirectInOut D WHERE M.DOCKIND=? AND D.ID=M.DOCID AND D.PRONO=?") +
                unnamed(QStringLiteral("D.INOUTNO"), QStringLiteral("INOUTRECNO")),
            {direct, proNo.trimmed()});
    struct Table {
        QString table, column, caption, rowColumn;
        QList<TDocModule> modules;
    };
    const QList<Table> stock = {{QStringLiteral("tbInLib"),
                                 QStringLiteral("INLIBNO"),
                                 QStringLiteral("入库单"),
                                 QStringLiteral("INRECNO"),
                                 {TDocModule::StockIn, TDocModule::ReturnToSupplier}},
                                {QStringLiteral("tbOutLib"),
                                 QStringLiteral("OUTLIBNO"),
                                 QStringLiteral("出库单"),
                                 QStringLiteral("OUTRECNO"),
                                 {TDocModule::Issue, TDocModule::ReturnToStore}}};
    for (const Table &t : stock) {
        if (!TableThere(*db, t.table))
            continue;
        const QString head = QStringLiteral("SELECT H.") + t.column + QStringLiteral(" AS RECNO, '") + t.caption +
                             QStringLiteral("' AS DJLX, M.DOCKIND AS DOCKIND, ");
        // the stock-in and issue of a generated direct in-out document that is gone
        if (directThere)
            add(head + QStringLiteral("M.DOCNO AS PAIRNO FROM tbQuickDataDoc M, ") + t.table +
                    QStringLiteral(" H WHERE M.DOCKIND=? AND H.DIRECTINOUTNO=M.DOCNO AND H.PRONO=? AND NOT EXISTS "
                                   "(SELECT 1 FROM tbDirectInOut D WHERE D.INOUTNO=M.DOCNO)") +
                    unnamed(QStringLiteral("M.DOCNO"), QStringLiteral("INOUTRECNO")),
                {direct, proNo.trimmed()});
        // a stock-in, return, issue or return to store of its own
        QStringList marks;
        QVariantList params;
        for (TDocModule module : t.modules) {
            marks << QStringLiteral("?");
            params << QString::fromLatin1(DocModuleRow(module).key);
        }
        params << proNo.trimmed();
        add(head + QStringLiteral("'' AS PAIRNO FROM tbQuickDataDoc M, ") + t.table +
                QStringLiteral(" H WHERE M.DOCKIND IN (") + marks.join(QLatin1Char(',')) +
                QStringLiteral(") AND H.ID=M.DOCID AND H.PRONO=?") +
                unnamed(QStringLiteral("H.") + t.column, t.rowColumn),
            params);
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

QList<TQuickDocumentRef> TQuickDataMan::ErrorDocuments(const QString &proNo, const QStringList &listed, int *notFound)
{
    db::TIntfDbOp *db = DbOp();
    const toolkit::TSqlFilter q = ErrorQuery(proNo);
    std::unique_ptr<TDataSet> ds = db && !q.Sql.isEmpty() ? db->OpenQuery(q.Sql, q.Params) : nullptr;
    if (!ds)
        RaiseError(QStringLiteral("查询失败！"));
    QSet<QString> wanted;
    for (const QString &number : listed)
        wanted.insert(number.trimmed().toUpper());
    QList<TQuickDocumentRef> refs;
    QHash<QString, int> pairs; // a pair's base number -> its ref
    QSet<QString> found;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString number = ds->Value(QStringLiteral("RECNO")).toString().trimmed();
        if (!wanted.contains(number.toUpper()))
            continue;
        found.insert(number.toUpper());
        const QString pair = ds->Value(QStringLiteral("PAIRNO")).toString().trimmed();
        if (!pair.isEmpty()) {
            // the pair's stock-in and issue go together, counted as the two rows they are listed as
            if (const auto it = pairs.constFind(pair.toUpper()); it != pairs.constEnd()) {
                ++refs[*it].Listed;
            } else {
                pairs.insert(pair.toUpper(), int(refs.size()));
                refs << TQuickDocumentRef{TDocModule::DirectInOut, pair, true, 1};
            }
            continue;
        }
        const TDocModuleRow *module = FindDocModule(ds->Value(QStringLiteral("DOCKIND")).toString().trimmed());
        if (module)
            refs << TQuickDocumentRef{module->module, number};
    }
    if (notFound)
        *notFound = int(wanted.size() - found.size());
    return refs;
}

TQuickRunResult TQuickDataMan::DeleteErrors(const QString &proNo, const QStringList &listed,
                                            const TQuickRunHooks &hooks, int *notFound)
{
    TQuickRunResult result;
    db::TIntfDbOp *db = DbOp();
    if (!db || !m_workspace || proNo.trimmed().isEmpty()) {
        result.Error = QStringLiteral("请选择一个工程进行查询！");
        return result;
    }
    if (listed.isEmpty()) {
        result.Error = QStringLiteral("没有查询出的单据，请先查询！");
        return result;
    }
    EnsureQuickTables(*db);
    // of what the list shows, what is still left behind when the deletion runs, inside its transaction; a project
    // disabled since keeps its leftovers listed, and they are deleted as listed
    TQuickGenerator generator(*m_workspace, proNo, true);
    return generator.DeleteDocuments([&] { return ErrorDocuments(proNo, listed, notFound); }, hooks);
}

} // namespace senvara::exchange
