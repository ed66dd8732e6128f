#pragma once
// Another clerk's program on the same database (a connection of its own) adds a material while the test's program
// runs: "工字钢" GJ-009 in the rebar's category, saved through the material table as the library does.
#include "DB/Engine/InstAdoOp.h"
#include "basedata/materials/ResourceTable.h"
#include "support/ProgramFixture.h"

#include <gtest/gtest.h>

namespace programtest {

// The material's identifier (empty, with a failure, when it was not stored).
inline QString AnotherClerkAddsSteel(testenv::TestProgram &p, senvara::db::TInstAdoOp &other)
{
    using namespace senvara;
    if (!other.ConnectTo(p.Database().connectionString())) {
        ADD_FAILURE() << "no second connection";
        return {};
    }
    const QString id = db::NewObjectID();
    auto materials = db::TIoTable::Create<materials::TResourceTable>(&other, QStringLiteral("1=0"));
    materials->Open();
    auto *m = materials->NewRecordAs<materials::TResource>(id);
    m->ResNo = QStringLiteral("GJ-009");
    m->Name = QStringLiteral("工字钢");
    m->Spec = QStringLiteral("I20a");
    m->Unt = QStringLiteral("吨");
    m->Price = 4200;
    m->ResIndexID = p.Value(QStringLiteral("SELECT RESINDEXID FROM tbResource WHERE RESNO=?"),
                            {testenv::TestProgram::Seed::Rebar})
                        .toString();
    if (!m->Save()) {
        ADD_FAILURE() << "the other clerk's material was not stored";
        return {};
    }
    return id;
}

} // namespace programtest
