/*
 * Tests build a MatEnv, which points the program folder at a temporary directory and opens op on
 * the test database, then check it with MAT_REQUIRE before touching any data. StoreMaterials fills
 * the resource table from plain Mat values inside one transaction, and Exec and Value reach the
 * same database with raw SQL.
 */
#pragma once
// Shared set-up of the materials tests: a fresh database on one backend, a temporary program folder, scripted
// message boxes, and materials stored directly.
#include "DB/Engine/InstAdoOp.h"
#include "basedata/materials/ResourceTable.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "support/DialogAnswers.h"
#include "support/TestEnv.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace mattest {

struct MatEnv {
    explicit MatEnv(testenv::Backend backend) : db(backend)
    {
        // The program folder is process-wide state, so it is set before connecting and cleared
        // again in the destructor, whose body runs while app still exists.
        senvara::platform::SetAppDir(app.path());
        if (db.ok())
            connected = op.ConnectTo(db.connectionString(), &error);
    }
    ~MatEnv() { senvara::platform::SetAppDir(QString()); }
    bool ready() const { return db.ok() && connected; }

    void Exec(const QString &sql, const QVariantList &params = {}) { op.ExecSQL(sql, params); }
    QVariant Value(const QString &sql, const QVariantList &params = {}) { return op.QueryValue(sql, params); }
    senvara::platform::TScriptedPresenter &Messages() { return messages.presenter(); }

    testenv::TestDatabase db;
    testenv::TempAppDir app;
    // Declared after db so that it is destroyed first, while the database it connects to still
    // exists.
    senvara::db::TInstAdoOp op;
    bool connected = false;
    QString error;
    senvara::platform::TScriptedPresenterScope messages;
};

// One material as the tests store it.
struct Mat {
    QString resNo;
    QString name;
    QString spec;
    QString unit;
    double price = 0;
    // Fields with usual defaults come last, so a braced list can stop at the price, as in {"A1",
    // "Plate", "10mm", "t", 2.5}.
    QString id = {}; // generated when empty
    QString type = QStringLiteral("钢材");
    int disable = 0;
};

// Stores materials directly (through the table, in one run); returns their identifiers in order.
inline QStringList StoreMaterials(senvara::db::TIntfDbOp &db, const QList<Mat> &mats)
{
    // The condition 1=0 holds for no row, so the table opens without existing materials.
    auto table = senvara::db::TIoTable::Create<senvara::materials::TResourceTable>(&db, QStringLiteral("1=0"));
    table->Open();
    QStringList ids;
    db.BeginTrans();
    for (const Mat &m : mats) {
        auto *r = table->NewRecordAs<senvara::materials::TResource>(m.id.isEmpty() ? senvara::db::NewObjectID() : m.id);
        r->SetObjState(senvara::db::osNew);
        r->ResNo = m.resNo;
        r->Name = m.name;
        r->Spec = m.spec;
        r->Unt = m.unit;
        r->Price = m.price;
        r->ResType = m.type;
        r->Disable = m.disable;
        // EXPECT_TRUE records a failure without leaving the loop, so the result keeps one
        // identifier per material and the transaction is still ended.
        EXPECT_TRUE(r->Save());
        ids << r->ID;
    }
    db.CommitTrans();
    return ids;
}

using testenv::AnswerDialogs;

} // namespace mattest

// ASSERT_TRUE returns from the enclosing function, so use this directly in a test body or another
// void function.
#define MAT_REQUIRE(env)                                                                                               \
    do {                                                                                                               \
        SENVARA_REQUIRE_DB((env).db);                                                                                  \
        ASSERT_TRUE((env).connected) << (env).error.toStdString();                                                     \
    } while (0)
