#pragma once
// Databases of the benchmarks: a throwaway PostgreSQL database on the server the tests use (SENVARA_TEST_PG_HOST,
// _PORT, _USER), dropped again at the end, and the raw yardstick's forward-only query over a connection.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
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
            *error = QStringLiteral("SENVARA_TEST_PG_HOST not set");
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

} // namespace benchsupport
