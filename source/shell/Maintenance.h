#pragma once
// The maintenance commands of the main window: clearing business data, basic data or the material library,
// backup and restore of the database, and the backup on exit. A backup changes nothing and the program goes
// on; a clearing or a restore first goes through the normal close path (each module's close question, the
// tool windows' own questions) and ends the program once the data was replaced.
#include <QObject>
#include <QStringList>
#include <functional>

namespace senvara::shell {

class TAppBuilder;

class TMaintenanceCommands : public QObject {
    Q_OBJECT
public:
    explicit TMaintenanceCommands(TAppBuilder &builder, QObject *parent = nullptr);

    // "初始化业务": every document, stock and number table emptied (after two questions), then the end.
    Q_INVOKABLE void ClearBusinessData();
    // "初始化基础": every master-data table but the material library emptied.
    Q_INVOKABLE void ClearBasicData();
    // "清空材料库": the material library and its cache file.
    Q_INVOKABLE void ClearMaterialLibrary();

    // "数据库备份": backs up into "$APPDIR\BackUp\" and says where the file was written; logged when written.
    // Open tabs and their edits stay; the program goes on.
    Q_INVOKABLE void BackupDatabase();
    // "数据库还原": after the question, restores from a backup file the user picks (the close path runs before
    // the database is replaced), logs and ends the program. Cancelled or failed: nothing changes.
    Q_INVOKABLE void RestoreDatabase();
    // The exit question's "备份数据退出": the backup into the exit folder (the window then closes).
    Q_INVOKABLE void BackupOnExit();

    // "供应商数据处理" (right 1693) and "财务数据处理" (right 1694): the repair tools on the program's database.
    Q_INVOKABLE void ShowSuppDataTool();
    Q_INVOKABLE void ShowFinanceDataTool();

    // The tables each clearing command empties, in order.
    static const QStringList &BusinessTables();
    static const QStringList &BasicTables();
    static const QStringList &MaterialTables();

private:
    // The backup of the menu command; true when the file was written.
    bool Backup();
    // False, with the hint, for a user whose rights hide a price or an amount (organisation::HidesAnyFigure).
    bool MayCopyTheDatabase();
    // Every tab and tool window closed through its own question; false when one of them stayed.
    bool CloseForReplacement();
    // The questions (a backup first on "是"), the close path and the deletion in one transaction; false when
    // the user stopped or nothing changed.
    bool ClearTables(const QString &question, const QStringList &tables, const QString &logText,
                     const std::function<void()> &afterClearing = {});

    TAppBuilder &m_builder;
};

} // namespace senvara::shell
