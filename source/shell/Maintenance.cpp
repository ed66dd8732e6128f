#include "shell/Maintenance.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"
#include "shell/AppBuilder.h"
#include "shell/BackupRestore.h"
#include "shell/RepairToolForms.h"
#include "util/PathUtils.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMainWindow>
#include <QWidget>

using namespace senvara::platform;
using namespace senvara::util;
using namespace senvara::db;

namespace senvara::shell {

TMaintenanceCommands::TMaintenanceCommands(TAppBuilder &builder, QObject *parent) : QObject(parent), m_builder(builder)
{
    setObjectName(QStringLiteral("Maintenance"));
}

const QStringList &TMaintenanceCommands::BusinessTables()
{
    static const QStringList tables = {
        QStringLiteral("TBBUDGETPLAN"),
        QStringLiteral("TBBUDGETPLANDETAIL"),
        QStringLiteral("TBPURCHASEREQUISITION"),
        QStringLiteral("TBPURCHASEREQUISITIONDETAIL"),
        QStringLiteral("tbPurchasePlan"),
        QStringLiteral("tbPurchasePlanDetail"),
        QStringLiteral("tbPurchaseContract"),
        QStringLiteral("tbPurchaseContractDetail"),
        QStringLiteral("tbInLib"),
        QStringLiteral("tbInLibDetail"),
        QStringLiteral("tbInLibFee"),
        QStringLiteral("tbOutLib"),
        QStringLiteral("tbOutLibDetail"),
        QStringLiteral("tbAllocation"),
        QStringLiteral("tbAllocationDetail"),
        QStringLiteral("tbDirectInOut"),
        QStringLiteral("tbDirectInOutDetail"),
        QStringLiteral("tbLoss"),
        QStringLiteral("tbLossDetail"),
        QStringLiteral("tbPayRec"),
        QStringLiteral("tbPayRecDetail"),
        QStringLiteral("tbPayAdvances"),
        QStringLiteral("tbCheck"),
        QStringLiteral("tbCheckDetail"),
        QStringLiteral("tbProjectInfo"),
        QStringLiteral("tbStock"),
        QStringLiteral("tbBatchStock"),
        QStringLiteral("tbProStock"),
        QStringLiteral("tbProStockRunAccount"),
        QStringLiteral("tbStockRunAccount"),
        QStringLiteral("tbMatSupplyDetail"),
        QStringLiteral("TBMATBALANCE"),
        QStringLiteral("TBMATBALANCEDETAIL"),
        QStringLiteral("TBMESSAGEHINT"),
        QStringLiteral("TBRECEIPTAUDITINFO"),
        QStringLiteral("TBMATREG"),
        QStringLiteral("TBMATREGDETAIL"),
        QStringLiteral("TBLEASE"),
        QStringLiteral("TBLEASEDETAIL"),
        QStringLiteral("TBMATBORROW"),
        QStringLiteral("TBMATBORROWDETAIL"),
        QStringLiteral("TBDEPRECIATION"),
        QStringLiteral("TBDEPRECIATIONDETAIL"),
        QStringLiteral("TBRECNO"),
    };
    return tables;
}

const QStringList &TMaintenanceCommands::BasicTables()
{
    static const QStringList tables = {
        QStringLiteral("TBDEPARTINDEX"),    QStringLiteral("TBLIBINFO"),          QStringLiteral("TBSTAFFINDEX"),
        QStringLiteral("TBSUPPLIERSINDEX"), QStringLiteral("TBSUPPLIERS"),        QStringLiteral("TBSYSLOG"),
        QStringLiteral("TBMESSAGERULE"),    QStringLiteral("TBRECEIPTAUDITRULE"),
    };
    return tables;
}

const QStringList &TMaintenanceCommands::MaterialTables()
{
    static const QStringList tables = {QStringLiteral("TBRESINDEX"), QStringLiteral("TBRESOURCE")};
    return tables;
}

bool TMaintenanceCommands::CloseForReplacement()
{
    // Every module is asked before its tab goes; one that keeps its document stops the command.
    if (m_builder.HasTabHost() && !m_builder.CloseTabHost())
        return false;
    // The other windows of the program (the hubs' tool windows) close as the user would close them, each with
    // its own question; the main window stays.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || qobject_cast<QMainWindow *>(w) || (qobject_cast<QDialog *>(w) && w->isModal()))
            continue;
        if (!w->close())
            return false;
    }
    return true;
}

bool TMaintenanceCommands::ClearTables(const QString &question, const QStringList &tables, const QString &logText,
                                       const std::function<void()> &afterClearing)
{
    TIntfDbOp *db = m_builder.DbOp();
    if (!db)
        return false;
    // A backup first: "是" backs the database up; the clearing goes on only when the backup was written.
    if (AskBox(QStringLiteral("请先备份数据库，“是” 开始备份!")) != mrNo && !Backup())
        return false;
    if (AskDestructive(question) == mrNo)
        return false;
    if (!CloseForReplacement())
        return false;
    // All or nothing: a clearing that stops half-way would leave documents without their stock or numbers.
    QList<TSqlStatement> statements;
    for (const QString &table : tables) {
        if (!db->CanDescribeSchema() || db->TableExists(table))
            statements << TSqlStatement{QStringLiteral("DELETE FROM ") + table, {}};
    }
    bool ok = false;
    try {
        db->BeginTrans();
        ok = db->ExecBatchSQL(statements);
        if (ok)
            ok = db->CommitTrans();
        else
            db->RollbackTrans();
    } catch (const EDatabaseError &) {
        db->RollbackTrans();
        ok = false;
    }
    if (!ok)
        return false;
    if (afterClearing)
        afterClearing();
    m_builder.WriteLog(QString(), logText, logText);
    // The windows and caches of this run hold what was deleted: the program starts afresh.
    HintBox(QStringLiteral("请重新启动软件!"));
    m_builder.TerminateApplication();
    return true;
}

void TMaintenanceCommands::ClearBusinessData()
{
    ClearTables(QStringLiteral("初始化业务数据将清除所有业务数据，是否初始化!"), BusinessTables(),
                QStringLiteral("初始化业务数据"));
}

void TMaintenanceCommands::ClearBasicData()
{
    ClearTables(QStringLiteral("初始化基础数据将删除材料库以外的所有基础数据，是否初始化!"), BasicTables(),
                QStringLiteral("初始化基础数据"));
}

void TMaintenanceCommands::ClearMaterialLibrary()
{
    // The cache file goes with the library, so the next start shows no material that no longer exists.
    const QString cache = ExpandPath(QStringLiteral("$APPDIR\\CacheData\\Res.Data"));
    ClearTables(QStringLiteral("是否清空材料数据!"), MaterialTables(), QStringLiteral("清空材料数据"), [&cache] {
        if (QFile::exists(cache))
            QFile::remove(cache);
    });
}

bool TMaintenanceCommands::MayCopyTheDatabase()
{
    // a copy of the database holds every price and amount: a role that withholds some of them gets no copy
    if (!organisation::HidesAnyFigure(m_builder.Permission()))
        return true;
    HintBox(QStringLiteral("您的角色隐藏了部分单价或金额，不能备份数据库！"));
    return false;
}

bool TMaintenanceCommands::Backup()
{
    if (!MayCopyTheDatabase())
        return false;
    // A backup copies the committed state; it changes nothing, so the tabs and their unsaved edits stay and
    // the program goes on. Only a backup that was written is logged.
    if (!BackupOrRestore(m_builder.DbOp(), false))
        return false;
    m_builder.WriteLog(QString(), QStringLiteral("备份数据库"), QStringLiteral("备份数据库"));
    return true;
}

void TMaintenanceCommands::BackupDatabase()
{
    Backup();
}

void TMaintenanceCommands::RestoreDatabase()
{
    // Overwriting the whole database needs the backup right, whoever asks.
    if (!m_builder.HoldsRight(QStringLiteral("160")))
        return;
    if (AskDestructive(QStringLiteral("还原数据库之后将会关闭本软件，是否继续？")) == mrNo)
        return;
    // The close path runs once the backup file is chosen and confirmed, before the database is replaced. A
    // restore that did not happen (cancelled, refused, failed) changes nothing, is not logged and keeps the
    // program running.
    if (!BackupOrRestore(m_builder.DbOp(), true, [this] { return CloseForReplacement(); }))
        return;
    m_builder.WriteLog(QString(), QStringLiteral("还原数据库"), QStringLiteral("还原数据库"));
    m_builder.TerminateApplication();
}

void TMaintenanceCommands::BackupOnExit()
{
    if (!MayCopyTheDatabase())
        return;
    shell::BackupOnExit(m_builder.DbOp());
}

void TMaintenanceCommands::ShowSuppDataTool()
{
    if (m_builder.DbOp() && m_builder.HoldsRight(QStringLiteral("1693")))
        shell::ShowSuppDataTool(*m_builder.DbOp(), m_builder.OperatorName());
}

void TMaintenanceCommands::ShowFinanceDataTool()
{
    if (m_builder.DbOp() && m_builder.HoldsRight(QStringLiteral("1694")))
        shell::ShowFinanceDataTool(*m_builder.DbOp(), m_builder.OperatorName());
}

} // namespace senvara::shell
