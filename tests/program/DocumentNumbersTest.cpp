// Document numbers of a run that ended without saving are given again; numbers of saved documents never.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/RecNo.h"
#include "platform/core/MessagePresenter.h"
#include "stock/in/MatStorageFrm.h"
#include "support/DatabaseDay.h"
#include "support/ProgramFixture.h"
#include "toolkit/DocRoutines.h"

#include <QToolButton>

using namespace senvara;
using testenv::ProgramFixture;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

class DocumentNumbers : public ProgramFixture {};

TEST_P(DocumentNumbers, ANumberOfACrashedRunIsGivenAgainASavedOneNever)
{
    TestProgram &p = app();
    const QString stem = Seed::ProPrefix + QStringLiteral("RK") + testenv::DatabaseDayStamp(&p.Db());
    {
        // another clerk's program takes the day's first stock-in number for a new document and crashes
        db::TInstAdoOp crashedRun;
        ASSERT_TRUE(crashedRun.ConnectTo(p.Database().connectionString()));
        ASSERT_EQ(db::ReservePendingRecNo(crashedRun, stem), stem + QStringLiteral("001"));
    }
    auto *form = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    EXPECT_EQ(form->DocNo(), stem + QStringLiteral("001"));
    ASSERT_TRUE(p.Pick(form, Seed::Cement));
    ASSERT_TRUE(p.TypeCell(form->LineGrid(), 0, QStringLiteral("数量"), QStringLiteral("3")));
    p.AnswerPicker(Seed::Supplier);
    TestProgram::Press(form->btnSupplier);
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();

    // The saved document's number belongs to it; a running clerk's new document holds its number too.
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    EXPECT_EQ(form->DocNo(), stem + QStringLiteral("002"));
    db::TInstAdoOp other;
    ASSERT_TRUE(other.ConnectTo(p.Database().connectionString()));
    EXPECT_EQ(db::ReservePendingRecNo(other, stem), stem + QStringLiteral("003"));
}

INSTANTIATE_TEST_SUITE_P(Backends, DocumentNumbers, testenv::AllBackends(), testenv::BackendName);

} // namespace
