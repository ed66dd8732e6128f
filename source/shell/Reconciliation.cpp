/*
 * Maps document captions to their header tables, builds the statements for tables that lack the
 * reconciliation flag, and keeps the reconciliation day as text in an ini file. The list of kinds
 * is fixed; the column statements are only returned, so the caller has to run them. Checking a day
 * and writing it are separate steps: the writer stores the trimmed text as it comes, so check it
 * first.
 */
#include "shell/Reconciliation.h"

#include "DB/Engine/InstAdoOp.h"
#include "platform/core/IniFile.h"

#include <QFileInfo>
#include <QSet>

namespace senvara::shell {

namespace {

const QString kSection = QStringLiteral("NodeInfo");
const QString kKey = QStringLiteral("DZ");

} // namespace

const QList<TReconcileKind> &ReconcileKinds()
{
    // Static, so the pointers FindReconcileKind hands out into this list stay valid after it
    // returns.
    static const QList<TReconcileKind> kinds = {
        {"材料预算计划", "TBBUDGETPLAN", 0, "OPERATORDATE"},
        {"材料申请采购", "TBPURCHASEREQUISITION", 0, "EDITDATE"},
        {"材料采购计划", "TBPURCHASEPLAN", 0, "OPERATORDATE"},
        {"材料采购合同", "TBPURCHASECONTRACT", 0, "EDITDATE"},
        {"材料入库单", "TBINLIB", 1, "INLIBDATE"},
        {"材料退货单", "TBINLIB", 2, "INLIBDATE"},
        {"领料出库单", "TBOUTLIB", 1, "OUTLIBDATE"},
        {"返料归库单", "TBOUTLIB", 2, "OUTLIBDATE"},
        {"材料调拨单", "TBALLOCATION", 0, "ALLOCATIONDATE"},
        {"直进直出单", "TBDIRECTINOUT", 0, "INLIBDATE"},
        {"盘点单", "TBCHECK", 0, "BEGINDATE"},
        {"损耗单", "TBLOSS", 0, "LOSSDATE"},
    };
    return kinds;
}

const TReconcileKind *FindReconcileKind(const QString &caption)
{
    const QString c = caption.trimmed();
    for (const TReconcileKind &k : ReconcileKinds())
        if (c == QString::fromUtf8(k.caption))
            return &k;
    return nullptr;
}

QList<db::TSqlStatement> MissingReconcileColumns(db::TIntfDbOp &db, const QStringList &tables)
{
    QList<db::TSqlStatement> alters;
    QSet<QString> seen;
    for (const QString &table : tables) {
        // TBINLIB and TBOUTLIB each serve two kinds, so a caller may pass them twice; a second ADD
        // of the same column would fail.
        if (seen.contains(table.toUpper()))
            continue;
        seen.insert(table.toUpper());
        if (db.CanDescribeSchema() && !db.TableExists(table))
            continue;
        const QStringList columns = db.TableColumns(table);
        // An empty column list is no proof that the flag is absent, so it yields no statement.
        if (!columns.isEmpty() && !columns.contains(QStringLiteral("DZFLAG"), Qt::CaseInsensitive))
            alters << db::TSqlStatement{
                db.Dialect().AddColumnSql(table, QStringLiteral("DZFLAG"), db.Dialect().ColumnType(1, 0)), {}};
    }
    return alters;
}

QString ReadReconcileDayText(bool *exists)
{
    const QString file = db::NodeInfoFile();
    const bool there = QFileInfo::exists(file);
    if (exists)
        *exists = there;
    return platform::TIniFile(file).ReadString(kSection, kKey, QStringLiteral("20"));
}

bool IsValidReconcileDay(const QString &text)
{
    bool ok = false;
    // Blank or non-numeric text leaves ok false; "31" passes, "0" and "32" do not.
    const int day = text.trimmed().toInt(&ok);
    return ok && day >= 1 && day <= 31;
}

bool WriteReconcileDayText(const QString &text)
{
    if (!QFileInfo::exists(db::NodeInfoFile()))
        return false;
    try {
        db::NodeInfoIni().WriteString(kSection, kKey, text.trimmed());
    } catch (const platform::EIniFileError &) {
        return false;
    }
    return true;
}

} // namespace senvara::shell
