// The cloud door: an installation without cloud settings is never taken to the cloud (no word, no connection, no
// window); with them each entry connects to the cloud's node with the cloud's own account and key, works on the
// cloud's database, and lets the connection go when its window closes; the update check never reaches anything.
#include "CloudFixture.h"
#include "cloud/CloudSettings.h"
#include "cloud/YunMatMan.h"
#include "cloud/YunMatManForm.h"
#include "platform/core/AppDir.h"
#include "platform/core/IniFile.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The cloud works under its own transfer key only. A cloud key the connection refuses (longer than the cipher takes)
// is refused in the connection's words; a blank one or none at all is no key. Either way the connection is left
// without a key, never with the site's, though the site's key would open the cloud's node here: nothing reaches the
// node. The password written in plain text is not enciphered under a refused key either.
TEST_P(CloudTest, ACloudKeyRefusedLeavesNoKeyNeverTheSites)
{
    platform::TIniFile ini(CloudSettingsFile());
    ini.WriteString(QStringLiteral("Security"), QStringLiteral("TransferKey"),
                    QString::fromLatin1(testpeer::CloudPeer::transferKey()));
    struct Case {
        const char *what;
        std::optional<QString> key;
        bool refused; // said in the connection's words
    };
    const Case cases[] = {
        {"a blank key", QStringLiteral("   "), false},
        // 29 characters, 58 bytes in GBK: the cipher takes 56
        {"a key longer than the cipher takes", QString(29, QChar(0x94A5)), true},
        {"no key", std::nullopt, false},
    };
    for (const Case &c : cases) {
        ini.WriteString(CloudSettingsSection(), QStringLiteral("UserPassword"), testpeer::CloudPeer::password());
        if (c.key)
            ini.WriteString(CloudSettingsSection(), QStringLiteral("TransferKey"), *c.key);
        else
            ini.DeleteKey(CloudSettingsSection(), QStringLiteral("TransferKey"));
        Messages().Clear();
        const int seen = cloud.contacts();
        EXPECT_FALSE(door->ConnectCloud()) << c.what;
        EXPECT_EQ(door->CloudDbOp(), nullptr) << c.what;
        EXPECT_EQ(cloud.contacts(), seen) << c.what << ": nothing reaches the cloud's node";
        EXPECT_EQ(Messages().HasText(QStringLiteral("Invalid transfer key! ")), c.refused) << c.what;
        EXPECT_EQ(ini.ReadString(CloudSettingsSection(), QStringLiteral("UserPassword")),
                  testpeer::CloudPeer::password())
            << c.what;
    }
}

// The password written in plain text goes back enciphered under the cloud's key; a settings file that cannot be made
// its owner's only (another account's, in a folder the reader may not write in) keeps the plain text, and the
// settings say why, for the door to tell before it connects. The reader is an account of no rights ("nobody"), in a
// process of its own.
TEST(CloudSettingsStore, APasswordThatCannotBeStoredEncipheredIsSaid)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another account's file needs a test run as root";
    struct Restore {
        ~Restore() { platform::SetAppDir(QString()); }
    } restore;
    testenv::TempAppDir dir;
    platform::SetAppDir(dir.path());
    {
        platform::TIniFile ini(CloudSettingsFile());
        ini.WriteString(CloudSettingsSection(), QStringLiteral("RootNodeAddress"), QStringLiteral("127.0.0.1"));
        ini.WriteString(CloudSettingsSection(), QStringLiteral("UserId"), QStringLiteral("site"));
        ini.WriteString(CloudSettingsSection(), QStringLiteral("TransferKey"), QStringLiteral("cloud#key"));
        ini.WriteString(CloudSettingsSection(), QStringLiteral("UserPassword"), QStringLiteral("pw123"));
    }
    const QString file = CloudSettingsFile();
    for (const QString &path : {dir.path(), QFileInfo(file).absolutePath()})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    constexpr uid_t kNobody = 65534;
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        // 0: the plain password used and the reason given; 1: no reason; 2: no other account; 3: no password
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        const TCloudSettings s = TCloudSettings::Read();
        ::_exit(s.UserPassword != QStringLiteral("pw123") ? 3 : s.FileProblem.isEmpty() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("UserPassword=pw123")) << "the file is as it was";

    // the owner reads it: enciphered, nothing to say
    const TCloudSettings own = TCloudSettings::Read();
    EXPECT_EQ(own.UserPassword, QStringLiteral("pw123"));
    EXPECT_TRUE(own.FileProblem.isEmpty());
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
