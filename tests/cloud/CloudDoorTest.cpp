// The cloud door: an installation without cloud settings is never taken to the cloud (no word, no connection, no
// window); with them each entry connects to the cloud's node with the cloud's own account and key, works on the
// cloud's database, and lets the connection go when its window closes; the update check never reaches anything.
#include "CloudFixture.h"
#include "cloud/CloudSettings.h"
#include "cloud/YunMatMan.h"
#include "cloud/YunMatManForm.h"
#include "platform/core/IniFile.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>

using namespace senvara;
using namespace senvara::cloud;
using cloudtest::CloudTest;

namespace {

void ForgetCloudSettings()
{
    platform::TIniFile ini(CloudSettingsFile());
    ini.EraseSection(CloudSettingsSection());
}

TEST_P(CloudTest, WithoutCloudSettingsEveryEntryEndsAtTheGate)
{
    ForgetCloudSettings();
    EXPECT_THROW(door->CheckCloudOnline(), platform::EAbort);
    const int seen = cloud.contacts();
    // the two windows' entries end in the silent abort; the update check ends by itself
    EXPECT_FALSE(platform::GuardUi([&] { door->ShowCloudMaterials(); }));
    EXPECT_FALSE(platform::GuardUi([&] { door->ShowCloudSuppliers(); }));
    EXPECT_TRUE(platform::GuardUi([&] { door->CheckAutoUpdate(); }));
    EXPECT_EQ(Messages().Texts(), QStringList());
    EXPECT_EQ(cloud.contacts(), seen);
    EXPECT_EQ(door->MaterialForm(), nullptr);
    EXPECT_EQ(door->SupplierForm(), nullptr);
    EXPECT_EQ(door->CloudDbOp(), nullptr);
}

TEST_P(CloudTest, TheUpdateCheckReachesNothing)
{
    const int seen = cloud.contacts();
    door->CheckAutoUpdate();
    EXPECT_EQ(cloud.contacts(), seen);
    EXPECT_EQ(Messages().Texts(), QStringList());
    EXPECT_FALSE(QFile::exists(app.file(QStringLiteral("1111"))));
    EXPECT_FALSE(QFile::exists(app.file(QStringLiteral("_deleteme.bat"))));
}

TEST_P(CloudTest, ConnectsWithTheCloudsAccountToTheCloudsDatabase)
{
    const QString steel = cloud.addMaterialCategory(QStringLiteral("0001"), QStringLiteral("钢材"));
    cloud.addMaterial(steel, QStringLiteral("0001-001"), QStringLiteral("螺纹钢"), QStringLiteral("Φ12"),
                      QStringLiteral("吨"), 4000);
    ASSERT_TRUE(door->ConnectCloud());
    EXPECT_EQ(door->CloudDbOp()->QueryValue(QStringLiteral("SELECT NAME FROM TBRESOURCE")).toString(),
              QStringLiteral("螺纹钢"));
    EXPECT_EQ(cloud.foreignDatabaseTasks(), 0);
    // The password of the settings is kept enciphered from the first read on.
    const QString stored =
        platform::TIniFile(CloudSettingsFile()).ReadString(CloudSettingsSection(), QStringLiteral("UserPassword"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("DES:"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(testpeer::CloudPeer::password()));
    EXPECT_EQ(TCloudSettings::Read().UserPassword, testpeer::CloudPeer::password());
    door->DisconnectCloud();
    EXPECT_EQ(door->CloudDbOp(), nullptr);
}

TEST_P(CloudTest, ARefusedLoginSaysTheServerCannotBeReached)
{
    platform::TIniFile(CloudSettingsFile())
        .WriteString(CloudSettingsSection(), QStringLiteral("UserPassword"), QStringLiteral("wrong"));
    EXPECT_FALSE(door->ConnectCloud());
    EXPECT_EQ(door->CloudDbOp(), nullptr);
    EXPECT_TRUE(platform::GuardUi([&] { door->ShowCloudMaterials(); }));
    EXPECT_EQ(Messages().Texts(), QStringList{QStringLiteral("连接服务器失败!")});
    EXPECT_EQ(door->MaterialForm(), nullptr);
}

TEST_P(CloudTest, EachShowingUsesTheSameWindowOverANewConnection)
{
    const QString steel = cloud.addMaterialCategory(QStringLiteral("0001"), QStringLiteral("钢材"));
    cloud.inTransaction([&] {
        for (int i = 1; i <= 2500; ++i)
            cloud.addMaterial(steel, QStringLiteral("0001-%1").arg(i, 4, 10, QLatin1Char('0')),
                              QStringLiteral("钢材%1").arg(i), QString(), QStringLiteral("吨"), i);
    });
    TYunMatManForm *first = nullptr;
    TYunMatMan *man = nullptr;
    for (int showing = 0; showing < 2; ++showing) {
        auto answer = testenv::AnswerDialogs<TYunMatManForm>([&](TYunMatManForm &form) {
            if (!first) {
                first = &form;
                man = form.Manager();
            }
            EXPECT_EQ(&form, first);
            EXPECT_EQ(form.Manager(), man);
            EXPECT_EQ(form.windowTitle(), QStringLiteral("云材料库"));
            EXPECT_EQ(form.tlResIndex->count(), 1);
            // the first page of the category's materials, then the others
            EXPECT_EQ(form.tlResource->count(), 1000);
            EXPECT_EQ(form.lblPageCount->text(), QStringLiteral("总页数：3"));
            EXPECT_EQ(form.edtCurNo->text(), QStringLiteral("1"));
            form.btnNext->trigger();
            EXPECT_EQ(form.edtCurNo->text(), QStringLiteral("2"));
            EXPECT_EQ(form.tlResource->item(0)->text(0), QStringLiteral("0001-1001"));
            form.btnLast->trigger();
            EXPECT_EQ(form.tlResource->count(), 500);
            form.edtCurNo->setText(QStringLiteral("x"));
            Q_EMIT form.edtCurNo->returnPressed(); // no number: the first page
            EXPECT_EQ(form.edtCurNo->text(), QStringLiteral("1"));
            form.reject();
        });
        door->ShowCloudMaterials();
        EXPECT_EQ(door->CloudDbOp(), nullptr) << "the connection goes with the window";
    }
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(Messages().Texts(), QStringList());
    EXPECT_EQ(cloud.foreignDatabaseTasks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, CloudTest, cloudtest::AllBackends(), cloudtest::BackendsName);

} // namespace
