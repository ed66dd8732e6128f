#include "ledger/StockRebuild.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RecNo.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "shell/DocumentMan.h"
#include "ledger/LedgerTables.h"
#include "ledger/MovementKinds.h"

#include <QDate>
#include <QStringList>

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::ledger {

namespace {

QString NewId(const TSqlDialect &d)
{
    if (d.IsPostgreSQL())
        return QStringLiteral("upper(substr(replace(gen_random_uuid()::text,'-',''),1,16))");
    return QStringLiteral("upper(hex(randomblob(8)))");
}

// A bound date-time in a select list (the server types it only from a cast).
QString DateParam(const TSqlDialect &d)
{
    return d.IsPostgreSQL() ? QStringLiteral("CAST(? AS TIMESTAMP)") : QStringLiteral("?");
}

QVariant ServerDay(TIntfDbOp &db)
{
    return TIntfDbOp::DateTimeParam(QDate::fromString(db.GetServerDateText(), Qt::ISODate).startOfDay());
}

void Show(const TProgressCallback &progress, const QString &text, bool visible = true)
{
    if (progress)
        progress(text, visible);
}

// Depot stock rows of the depots the condition selects, from every batch in them.
void DeriveDepotStock(TIntfDbOp &db, const QString &where, const QVariantList &params)
{
    db.ExecSQL(QStringLiteral("DELETE FROM tbStock WHERE 1=1") + where, params);
    QVariantList insertParams{ServerDay(db)};
    insertParams += params;
    db.ExecSQL(QStringLiteral("INSERT INTO tbStock (ID,RESID,QUANTITY,LIBNO,LASTDATE) SELECT ") + NewId(db.Dialect()) +
                   QStringLiteral(",RESID,SUM(QUANTITY),LIBNO,") + DateParam(db.Dialect()) +
                   QStringLiteral(" FROM tbBatchStock WHERE LIBNO<>''") + where +
                   QStringLiteral(" GROUP BY LIBNO,RESID"),
               insertParams);
}

// Project stock rows of the projects the condition selects, from their batches.
void DeriveProjectStock(TIntfDbOp &db, const QString &where, const QVariantList &params)
{
    db.ExecSQL(QStringLiteral("DELETE FROM tbProStock WHERE 1=1") + where, params);
    QVariantList insertParams{ServerDay(db)};
    insertParams += params;
    db.ExecSQL(QStringLiteral("INSERT INTO tbProStock (ID,RESID,QUANTITY,LIBNO,PRONO,WARNQTY,LIMITQTY,PREPAREADDQTY,"
                              "LASTDATE) SELECT ") +
                   NewId(db.Dialect()) + QStringLiteral(",RESID,SUM(QUANTITY),LIBNO,PRONO,0,0,0,") +
                   DateParam(db.Dialect()) + QStringLiteral(" FROM tbBatchStock WHERE PRONO<>''") + where +
                   QStringLiteral(" GROUP BY PRONO,LIBNO,RESID"),
               insertParams);
}

const char kDepotFailure[] = "重算库存失败：";
const char kProjectFailure[] = "重算工程库存失败：";

} // namespace

bool RebuildDepotStock(TIntfDbOp &db, const TProgressCallback &progress, QString *error)
{
    Show(progress, QStringLiteral("开始重算库存，请停止操作电脑。。。"));
    return RunInMaintenance(db, QString::fromUtf8(kDepotFailure), error, [&] { DeriveDepotStock(db, QString(), {}); });
}

bool RebuildProjectStock(TIntfDbOp &db, const QString &, const TProgressCallback &progress, QString *error)
{
    Show(progress, QStringLiteral("开始重算工程库存，请停止操作电脑。。。"));
    return RunInMaintenance(db, QString::fromUtf8(kProjectFailure), error,
                            [&] { DeriveProjectStock(db, QString(), {}); });
}

bool RebuildDepotStockForProject(TIntfDbOp &db, const QString &libNo, const QString &,
                                 const TProgressCallback &progress, QString *error)
{
    Show(progress, QStringLiteral("开始重算库存，请停止操作电脑。。。"));
    return RunInMaintenance(db, QString::fromUtf8(kDepotFailure), error,
                            [&] { DeriveDepotStock(db, QStringLiteral(" AND LIBNO=?"), {libNo.trimmed()}); });
}

bool RebuildProjectStockForProject(TIntfDbOp &db, const QString &proNo, const TProgressCallback &progress,
                                   QString *error)
{
    Show(progress, QStringLiteral("开始重算工程库存，请停止操作电脑。。。"));
    return RunInMaintenance(db, QString::fromUtf8(kProjectFailure), error,
                            [&] { DeriveProjectStock(db, QStringLiteral(" AND PRONO=?"), {proNo.trimmed()}); });
}

// ---- conversion of stock-in lines into batches ----------------------------------------------------------------

namespace {

// Lines that carry no batch of their own.
QString Unbatched(const QString &column)
{
    return QStringLiteral("(") + column + QStringLiteral(" IS NULL OR TRIM(") + column + QStringLiteral(")='' OR ") +
           column + QStringLiteral("=?)");
}

// Whether the recalculation replays stock-in documents (a registered kind reads tbInLib).
bool StockInsReplayed()
{
    for (const TMovementKind &kind : MovementKinds())
        for (const QString &table : kind.Tables)
            if (table.compare(QStringLiteral("tbInLib"), Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// The stock-in documents with lines to convert.
QStringList UnbatchedStockIns(TIntfDbOp &db)
{
    QStringList docs;
    if (!db.TableExists(QStringLiteral("tbInLib")) || !db.TableExists(QStringLiteral("tbInLibDetail")))
        return docs;
    auto ds = db.OpenQuery(QStringLiteral("SELECT DISTINCT H.INLIBNO FROM tbInLib H, tbInLibDetail D WHERE H.KIND=1 "
                                          "AND D.INLIBNO=H.INLIBNO AND ") +
                               Unbatched(QStringLiteral("D.BATCHNO")) + QStringLiteral(" ORDER BY H.INLIBNO"),
                           {DefaultBatchNo()});
    if (ds)
        for (ds->First(); !ds->Eof(); ds->Next())
            docs << ds->Value(QStringLiteral("INLIBNO")).toString();
    return docs;
}

} // namespace

int ConvertUnbatchedStockIns(TIntfDbOp &db, const TProgressCallback &progress, QString *error)
{
    if (!db.IsConnected()) {
        if (error)
            *error = QStringLiteral("数据库未连接。");
        return -1;
    }
    if (UnbatchedStockIns(db).isEmpty())
        return 0;
    if (!StockInsReplayed()) {
        if (error)
            *error = QStringLiteral("入库单模块未加载，不能转化入库批次。");
        return -1;
    }
    int converted = 0;
    const bool ok = RunInMaintenance(db, QStringLiteral("入库转化到批次库存失败："), error, [&] {
        // Read again under the lock: another client may have given a document its batch meanwhile.
        const QStringList docs = UnbatchedStockIns(db);
        const QString stem =
            QDate::fromString(db.GetServerDateText(), Qt::ISODate).toString(QStringLiteral("yyyyMMdd"));
        for (const QString &doc : docs) {
            Show(progress, QStringLiteral("转化入库单 ") + doc + QStringLiteral("。。。"));
            const QString batchNo = ReserveNextRecNo(db, stem);
            db.ExecSQL(QStringLiteral("UPDATE tbInLibDetail SET BATCHNO=? WHERE INLIBNO=? AND ") +
                           Unbatched(QStringLiteral("BATCHNO")),
                       {batchNo, doc, DefaultBatchNo()});
            ++converted;
        }
        // Every batch, journal and stock row follows the documents again.
        ReplayLedger(db, QString(), progress);
    });
    return ok ? converted : -1;
}

bool ConvertInLibToBatchStock(shell::TDocumentMan &workspace, const TProgressCallback &progress)
{
    TIntfDbOp *db = workspace.DbOp();
    const organisation::TSysUser *user = workspace.LoggedInUser();
    if (!db || !user)
        return false;
    if (!organisation::IsRightHeld(user->Permission, ConvertInLibRight())) {
        HintBox(QStringLiteral("您没有入库转化到批次库存的权限！"));
        return false;
    }
    const int docs = UnbatchedStockIns(*db).size();
    if (docs == 0) {
        HintBox(QStringLiteral("没有需要转化的入库明细！"));
        return false;
    }
    if (AskDestructive(QStringLiteral("将为%1张入库单中没有批次的明细生成新的批次号，并按单据重算全部库存。\n"
                                      "是否继续？")
                           .arg(docs)) != mrYes)
        return false;
    QString error;
    const int converted = ConvertUnbatchedStockIns(*db, progress, &error);
    Show(progress, QString(), false);
    if (converted < 0) {
        ErrorBox(error);
        return false;
    }
    workspace.WriteLog(QStringLiteral("入库转化到批次库存"), QStringLiteral("入库转化到批次库存"),
                       QStringLiteral("转化入库单%1张").arg(converted));
    HintBox(QStringLiteral("成功!"));
    return true;
}

} // namespace senvara::ledger
