#pragma once
// Databases of the benchmarks: a throwaway PostgreSQL database on the server the tests use (SENVARA_TEST_PG_HOST,
// _PORT, _USER), dropped again at the end, the filling of its tables in batches, and the raw yardstick's
// forward-only query and project tree over a connection.
#include "support/BenchRun.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>

namespace benchsupport {

class TPgScratchDatabase {
public:
    TPgScratchDatabase() = default;
    TPgScratchDatabase(const TPgScratchDatabase &) = delete;
    TPgScratchDatabase &operator=(const TPgScratchDatabase &) = delete;
    ~TPgScratchDatabase()
    {
        if (!m_name.isEmpty())
            Admin(QStringLiteral("DROP DATABASE IF EXISTS ") + m_name + QStringLiteral(" WITH (FORCE)"));
    }

    // Creates a database named prefix + 8 hex digits; false with the reason in error.
    bool Create(const QString &prefix, QString *error)
    {
        m_host = qEnvironmentVariable("SENVARA_TEST_PG_HOST");
        if (m_host.isEmpty()) {
            *error = QString::fromLatin1(kNoPgServer);
            return false;
        }
        m_port = qEnvironmentVariableIntValue("SENVARA_TEST_PG_PORT");
        if (m_port == 0)
            m_port = 5432;
        m_user = qEnvironmentVariable("SENVARA_TEST_PG_USER", QStringLiteral("postgres"));
        const QString name = prefix + QUuid::createUuid().toString(QUuid::Id128).left(8);
        if (!Admin(QStringLiteral("CREATE DATABASE ") + name, error))
            return false;
        m_name = name;
        return true;
    }
    // The program's connection text of the database.
    QString ConnectionString() const
    {
        return QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=")
            .arg(m_host)
            .arg(m_port)
            .arg(m_name, m_user);
    }

private:
    bool Admin(const QString &sql, QString *error = nullptr)
    {
        const QString connection = QStringLiteral("bench_pg_admin");
        bool ok = false;
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            admin.setHostName(m_host);
            admin.setPort(m_port);
            admin.setUserName(m_user);
            admin.setDatabaseName(QStringLiteral("postgres"));
            ok = admin.open() && QSqlQuery(admin).exec(sql);
            if (!ok && error)
                *error = admin.lastError().text();
        }
        QSqlDatabase::removeDatabase(connection);
        return ok;
    }
    QString m_host, m_user, m_name;
    int m_port = 5432;
};

// The yardstick's read: the statement forward-only on the connection, row(query) for every row; the row count.
template <class Row>
int RawRows(QSqlDatabase &db, const QString &sql, const QVariantList &params, Row &&row)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec())
        qFatal("raw statement failed: %s", qPrintable(q.lastError().text()));
    int n = 0;
    while (q.next()) {
        ++n;
        row(q);
    }
    return n;
}

// Writes the rows waiting for a table, 100 to a statement: nothing while fewer wait, unless all is set; the rows
// written leave the list. False, with the driver's error in error, when the statement failed.
inline bool InsertRows(QSqlDatabase &db, const QString &table, const QStringList &columns, QList<QVariantList> &rows,
                       bool all = false, QString *error = nullptr)
{
    if (rows.isEmpty() || (!all && rows.size() < 100))
        return true;
    const QString one =
        QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(',') + QLatin1Char(')');
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                  .arg(table, columns.join(','), QStringList(rows.size(), one).join(',')));
    for (const QVariantList &r : rows)
        for (const QVariant &v : r)
            q.addBindValue(v);
    rows.clear();
    if (q.exec())
        return true;
    if (error)
        *error = QStringLiteral("insert into %1 failed: %2").arg(table, q.lastError().text());
    return false;
}

// The project and the enabled projects below it, the tree walked in the client as a plain reader would.
inline QStringList RawProjectTree(QSqlDatabase &db, const QString &proNo)
{
    QHash<QString, QStringList> children;
    QHash<QString, QString> idOf;
    RawRows(db, QStringLiteral("SELECT ID,PRONO,PARENTID,DISABLE FROM tbProjectInfo"), {}, [&](QSqlQuery &q) {
        idOf.insert(q.value(1).toString(), q.value(0).toString());
        if (q.value(3).toInt() != 1)
            children[q.value(2).toString()] << q.value(1).toString();
    });
    QStringList scope{proNo};
    for (int i = 0; i < scope.size(); ++i)
        scope += children.value(idOf.value(scope[i]));
    return scope;
}

} // namespace benchsupport
