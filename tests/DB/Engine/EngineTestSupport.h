#pragma once
// Fixtures of the data-core tests: a temporary $APPDIR, the scripted presenter and a connected operation on a
// fresh database of the backend under test (over the middleware: an operation over the test node serving it).
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "support/PeerSite.h"
#include "support/TestEnv.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

// A record class with one property of every kind the layer handles.
class TTestRec : public senvara::db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, Name, ckString, 50)
    SENVARA_COLUMN(double, Qty, ckFloat)
    SENVARA_COLUMN(int, Cnt, ckInteger)
    SENVARA_COLUMN(bool, Flag, ckInteger)
    SENVARA_COLUMN(QDateTime, OpDate, ckDateTime)
    SENVARA_COLUMN(QString, Memo, ckMemo)
    SENVARA_COLUMN(QByteArray, Pic, ckBlob)
public:
    Q_INVOKABLE explicit TTestRec(senvara::db::TIoTable *owner = nullptr) : senvara::db::TIoObject(owner) {}
};

class TOtherRec : public senvara::db::TIoObject {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER Name)
public:
    Q_INVOKABLE explicit TOtherRec(senvara::db::TIoTable *owner = nullptr) : senvara::db::TIoObject(owner) {}
    QString Name;
};

class TTestTable : public senvara::db::TAdoDataTable {
public:
    using senvara::db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("TBTESTREC"); }
    const QMetaObject *RecordClass() const override { return &TTestRec::staticMetaObject; }
    void DefineIndexes(senvara::db::TIoIndexInfoArray &ix) const override
    {
        ix << senvara::db::TIoIndexInfo{QStringLiteral("UQ_TBTESTREC_NAME"), {QStringLiteral("NAME")}, true};
    }
};

class TAppDirScope {
public:
    TAppDirScope() { senvara::platform::SetAppDir(m_dir.path()); }
    ~TAppDirScope() { senvara::platform::SetAppDir(QString()); }
    QString path() const { return m_dir.path(); }
    QString file(const QString &rel) const { return m_dir.file(rel); }

private:
    testenv::TempAppDir m_dir;
};

class EngineTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override
    {
        db = std::make_unique<testenv::TestDatabase>(GetParam());
        SENVARA_REQUIRE_DB(*db);
        if (GetParam() == testenv::Backend::Middleware) {
            site = std::make_unique<testpeer::PeerSite>(db->connectionString());
            ASSERT_TRUE(site->start()) << site->error().toStdString();
            site->peer().setRecording(false);
        }
        QString err;
        op = NewClient(&err);
        ASSERT_TRUE(op) << err.toStdString();
    }
    void TearDown() override { op.reset(); }

    // Another connected operation on the database under test (another clerk's program); safe from any thread
    // that runs an event loop.
    std::unique_ptr<senvara::db::TIntfDbOp> NewClient(QString *error = nullptr) const
    {
        if (site)
            return site->connect(error);
        auto client = std::make_unique<senvara::db::TInstAdoOp>();
        if (!client->ConnectTo(db->connectionString(), error))
            return nullptr;
        return client;
    }

    // A value read on a connection of its own (sees only committed data).
    QVariant RawValue(const QString &sql, const QVariantList &params = {}) { return db->rawValue(sql, params); }

    TAppDirScope appDir;
    senvara::platform::TScriptedPresenterScope presenter;
    std::unique_ptr<testenv::TestDatabase> db;
    std::unique_ptr<testpeer::PeerSite> site;
    std::unique_ptr<senvara::db::TIntfDbOp> op;
};
