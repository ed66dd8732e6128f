#include "SqlDialect.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTimeZone>

namespace {

QStringList QueryNames(const QSqlDatabase &db, const QString &sql, const QString &table)
{
    QStringList out;
    QSqlDatabase conn = db;
    QSqlQuery q(conn);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return out;
    q.addBindValue(table);
    if (!q.exec())
        return out;
    while (q.next())
        out << q.value(0).toString().toUpper();
    return out;
}

class TSQLiteDialect final : public TSqlDialect {
public:
    TSqlBackend Backend() const override { return TSqlBackend::SQLite; }
    QString NowExpr() const override { return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f','now','localtime')"); }
    QString CurrentDateTextExpr() const override { return QStringLiteral("date('now','localtime')"); }
    QString DateToTextExpr(const QString &expr) const override
    {
        return QStringLiteral("strftime('%Y-%m-%d',") + expr + QLatin1Char(')');
    }
    QString DateTimeToTextExpr(const QString &expr) const override
    {
        return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S',") + expr + QLatin1Char(')');
    }
    QString RoundExpr(const QString &expr, int places) const override
    {
        return QStringLiteral("ROUND(") + expr + QLatin1Char(',') + QString::number(places) + QLatin1Char(')');
    }
    QString IsZeroQtyExpr(const QString &expr) const override
    {
        return QStringLiteral("(ROUND(COALESCE(") + expr + QStringLiteral(",0),5)=0)");
    }
    QString ILikeExpr(const QString &expr) const override
    {
        // SQLite's LIKE ignores the case of ASCII letters already.
        return expr + QStringLiteral(" LIKE ? ESCAPE '\\'");
    }
    QString ColumnType(int kind, int size) const override
    {
        switch (kind) {
        case ckInteger: return QStringLiteral("INTEGER");
        case ckFloat: return QStringLiteral("REAL");
        case ckString: return size > 0 ? QStringLiteral("VARCHAR(%1)").arg(size) : QStringLiteral("TEXT");
        case ckMemo: return QStringLiteral("TEXT");
        case ckDateTime:
        case ckDate: return QStringLiteral("TIMESTAMP");
        case ckBlob: return QStringLiteral("BLOB");
        default: return QStringLiteral("TEXT");
        }
    }
    bool TableExists(const QSqlDatabase &db, const QString &table) const override
    {
        return !QueryNames(db,
                           QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND lower(name)=lower(?)"),
                           table)
                    .isEmpty();
    }
    QStringList ColumnNames(const QSqlDatabase &db, const QString &table) const override
    {
        const QStringList tables = QueryNames(
            db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND lower(name)=lower(?)"), table);
        if (tables.isEmpty())
            return {};
        return QueryNames(db, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), tables.first());
    }
    QStringList IndexNames(const QSqlDatabase &db, const QString &table) const override
    {
        return QueryNames(db,
                          QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND lower(tbl_name)=lower(?)"),
                          table);
    }
};

class TPgDialect final : public TSqlDialect {
public:
    TSqlBackend Backend() const override { return TSqlBackend::PostgreSQL; }
    QString NowExpr() const override { return QStringLiteral("LOCALTIMESTAMP"); }
    QString CurrentDateTextExpr() const override { return QStringLiteral("to_char(CURRENT_DATE,'YYYY-MM-DD')"); }
    QString DateToTextExpr(const QString &expr) const override
    {
        return QStringLiteral("to_char(") + expr + QStringLiteral(",'YYYY-MM-DD')");
    }
    QString DateTimeToTextExpr(const QString &expr) const override
    {
        return QStringLiteral("to_char(") + expr + QStringLiteral(",'YYYY-MM-DD HH24:MI:SS')");
    }
    QString RoundExpr(const QString &expr, int places) const override
    {
        return QStringLiteral("CAST(ROUND(CAST(") + expr + QStringLiteral(" AS NUMERIC),") + QString::number(places) +
               QStringLiteral(") AS DOUBLE PRECISION)");
    }
    QString IsZeroQtyExpr(const QString &expr) const override
    {
        return QStringLiteral("(ROUND(CAST(COALESCE(") + expr + QStringLiteral(",0) AS NUMERIC),5)=0)");
    }
    QString ILikeExpr(const QString &expr) const override { return expr + QStringLiteral(" ILIKE ? ESCAPE '\\'"); }
    QString ColumnType(int kind, int size) const override
    {
        switch (kind) {
        case ckInteger: return QStringLiteral("INTEGER");
        case ckFloat: return QStringLiteral("DOUBLE PRECISION");
        case ckString: return size > 0 ? QStringLiteral("VARCHAR(%1)").arg(size) : QStringLiteral("TEXT");
        case ckMemo: return QStringLiteral("TEXT");
        case ckDateTime:
        case ckDate: return QStringLiteral("TIMESTAMP");
        case ckBlob: return QStringLiteral("BYTEA");
        default: return QStringLiteral("TEXT");
        }
    }
    bool TableExists(const QSqlDatabase &db, const QString &table) const override
    {
        return !QueryNames(db,
                           QStringLiteral("SELECT table_name FROM information_schema.tables "
                                          "WHERE table_schema=current_schema() AND table_name=lower(?)"),
                           table)
                    .isEmpty();
    }
    QStringList ColumnNames(const QSqlDatabase &db, const QString &table) const override
    {
        return QueryNames(db,
                          QStringLiteral("SELECT column_name FROM information_schema.columns "
                                         "WHERE table_schema=current_schema() AND table_name=lower(?) "
                                         "ORDER BY ordinal_position"),
                          table);
    }
    QStringList IndexNames(const QSqlDatabase &db, const QString &table) const override
    {
        return QueryNames(db,
                          QStringLiteral("SELECT indexname FROM pg_indexes "
                                         "WHERE schemaname=current_schema() AND tablename=lower(?)"),
                          table);
    }
};

struct THandlers {
    QMutex mutex;
    TSqlDialect::TBackupHandler backup[2];
    TSqlDialect::TBackupHandler restore[2];
};
THandlers &Handlers()
{
    static THandlers h;
    return h;
}
int Slot(TSqlBackend b) { return b == TSqlBackend::SQLite ? 0 : 1; }

} // namespace

const TSqlDialect &TSqlDialect::For(TSqlBackend backend)
{
    static const TSQLiteDialect sqlite;
    static const TPgDialect pg;
    if (backend == TSqlBackend::PostgreSQL)
        return pg;
    return sqlite;
}

const TSqlDialect &TSqlDialect::For(const QSqlDatabase &db)
{
    return For(db.driverName() == QLatin1String("QPSQL") ? TSqlBackend::PostgreSQL : TSqlBackend::SQLite);
}

QString TSqlDialect::LikePattern(const QString &text, bool contains)
{
    QString esc;
    esc.reserve(text.size() + 2);
    for (QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            esc += QLatin1Char('\\');
        esc += c;
    }
    return contains ? QString(QLatin1Char('%') + esc + QLatin1Char('%')) : QString(esc + QLatin1Char('%'));
}

QVariant TSqlDialect::DateTimeParam(const QDateTime &value)
{
    if (!value.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QVariant TSqlDialect::DateParam(const QDate &value)
{
    if (!value.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return QString(value.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00.000"));
}

QDateTime TSqlDialect::DateTimeFromValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime();
    case QMetaType::QDate: return value.toDate().startOfDay();
    default: break;
    }
    const QString s = value.toString().trimmed();
    if (s.isEmpty())
        return {};
    static const char *const formats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                                          "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"};
    for (const char *f : formats) {
        QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    // Fractions with other than three digits ("...:07.5", "...:07.123456").
    const int dot = s.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        QDateTime dt = QDateTime::fromString(s.left(dot), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (dt.isValid()) {
            const QString frac = QString(s.mid(dot + 1) + QStringLiteral("000")).left(3);
            return dt.addMSecs(frac.toInt());
        }
    }
    return QDateTime::fromString(s, Qt::ISODateWithMs);
}

QString TSqlDialect::AddColumnSql(const QString &table, const QString &column, const QString &type) const
{
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column + QLatin1Char(' ') + type;
}

QString TSqlDialect::CreateIndexSql(const QString &name, const QString &table, const QStringList &columns,
                                    bool unique) const
{
    return QStringLiteral("CREATE ") + (unique ? QStringLiteral("UNIQUE ") : QString()) +
           QStringLiteral("INDEX IF NOT EXISTS ") + name + QStringLiteral(" ON ") + table + QStringLiteral(" (") +
           columns.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString TSqlDialect::UpsertSql(const QString &table, const QStringList &columns, const QStringList &keyColumns,
                               const QStringList &addColumns) const
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QStringList sets;
    for (const QString &c : columns) {
        if (keyColumns.contains(c, Qt::CaseInsensitive))
            continue;
        if (addColumns.contains(c, Qt::CaseInsensitive))
            sets << c + QStringLiteral("=COALESCE(") + table + QLatin1Char('.') + c + QStringLiteral(",0)+COALESCE(excluded.") +
                        c + QStringLiteral(",0)");
        else
            sets << c + QStringLiteral("=excluded.") + c;
    }
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(',')) +
                  QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QStringLiteral(") ON CONFLICT (") +
                  keyColumns.join(QLatin1Char(',')) + QStringLiteral(") ");
    if (sets.isEmpty())
        return sql + QStringLiteral("DO NOTHING");
    return sql + QStringLiteral("DO UPDATE SET ") + sets.join(QLatin1Char(','));
}

QString TSqlDialect::InsertIgnoreSql(const QString &table, const QStringList &columns,
                                     const QStringList &keyColumns) const
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(',')) +
           QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QStringLiteral(") ON CONFLICT (") +
           keyColumns.join(QLatin1Char(',')) + QStringLiteral(") DO NOTHING");
}

void TSqlDialect::SetBackupHandler(TSqlBackend backend, TBackupHandler backup, TBackupHandler restore)
{
    THandlers &h = Handlers();
    QMutexLocker lock(&h.mutex);
    h.backup[Slot(backend)] = std::move(backup);
    h.restore[Slot(backend)] = std::move(restore);
}

bool TSqlDialect::Backup(const QSqlDatabase &db, const QString &file, QString *error) const
{
    TBackupHandler fn;
    {
        THandlers &h = Handlers();
        QMutexLocker lock(&h.mutex);
        fn = h.backup[Slot(Backend())];
    }
    if (!fn) {
        if (error)
            *error = QStringLiteral("没有可用的数据库备份功能。");
        return false;
    }
    return fn(db, file, error);
}

bool TSqlDialect::Restore(const QSqlDatabase &db, const QString &file, QString *error) const
{
    TBackupHandler fn;
    {
        THandlers &h = Handlers();
        QMutexLocker lock(&h.mutex);
        fn = h.restore[Slot(Backend())];
    }
    if (!fn) {
        if (error)
            *error = QStringLiteral("没有可用的数据库恢复功能。");
        return false;
    }
    return fn(db, file, error);
}
