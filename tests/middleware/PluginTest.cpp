// Plug-ins of the node: the general call with its errors and events, loading and unloading, the remote ini
// file and the remote files, against the test node.
#include "NodeSite.h"
#include "middleware/Plugins.h"
#include "platform/data/DataSet.h"

using namespace senvara::middleware;
using namespace senvara::platform;
using namespace middlewaretest;

namespace {

// Fixture for three clients of one node: the plug-in caller, the remote files and the remote ini
// file. All three share the connection and target the root node, so a test can compare what a
// client returned with what the node received or now holds.
class PluginTest : public NodeTest {
protected:
    void SetUp() override
    {
        // The base goes first because the lines below use its node, peer and connection.
        NodeTest::SetUp();
        // Succeeds without writing to its output parcel, so the reply carries no output; "Double"
        // below is its counterpart that does answer with one.
        node().addPlugin(QStringLiteral("Silent"), [](const PeerParcel &, PeerParcel &, QString &) { return true; });
        node().addPlugin(QStringLiteral("Double"), [](const PeerParcel &in, PeerParcel &out, QString &) {
            out.addI32("Twice", 2 * in.i32("N"));
            return true;
        });
        plugin.SetUserConnection(&connection);
        plugin.SetTargetNodeId(peer().options().rootNodeId);
        // The two counters let a test check that a call raised its event exactly once, and that
        // loading raises none.
        plugin.OnBinaryRPCSuccess = [this] { ++succeeded; };
        plugin.OnBinaryRPCFail = [this] { ++failed; };
        files.SetUserConn(&connection);
        files.SetTargetNodeId(peer().options().rootNodeId);
        ini.SetUserConn(&connection);
        ini.SetTargetNodeId(peer().options().rootNodeId);
    }
    // Reading also clears the error, so a second call in a row gives two empty strings. Call it
    // once per failure and keep the pair.
    std::pair<QString, QString> LastError()
    {
        QString code, text;
        plugin.GetLastError(code, text);
        return {code, text};
    }

    TDllPlugin plugin;
    TRemoteFiles files;
    TRemoteIniFile ini;
    int succeeded = 0, failed = 0;
};

} // namespace

TEST_F(PluginTest, CallsAnswerOrKeepTheOutputAndTellTheirErrors)
{
    TParcel in, out;
    in.PutInteger("N", 21);
    // A marker set before the first call: it survives "Silent" but is gone after "Double", which
    // shows that an output replaces the parcel's content instead of being merged into it.
    out.PutString("Kept", QStringLiteral("不动"));
    // an answer without an output leaves the output parcel as it was; no database field while none is set
    ASSERT_TRUE(plugin.CallPlugin(QStringLiteral("Silent"), QStringLiteral("pw"), in, out));
    EXPECT_EQ(out.GetString("Kept"), QStringLiteral("不动"));
    EXPECT_FALSE(Tasks(53).back().has("DatabaseId"));
    EXPECT_EQ(Tasks(53).back().enc("PluginPassword", peer().options().transferKey), QStringLiteral("pw"));
    ASSERT_TRUE(plugin.CallPlugin(QStringLiteral("Double"), QString(), in, out));
    // 2 * 21, from the N put into the input parcel above.
    EXPECT_EQ(out.GetInteger("Twice"), 42);
    EXPECT_FALSE(out.FieldExists("Kept"));
    plugin.SetTargetDatabaseId(QStringLiteral("ResourceDB"));
    ASSERT_TRUE(plugin.CallPlugin(QStringLiteral("Double"), QString(), in, out));
    EXPECT_EQ(Tasks(53).back().enc("DatabaseId", peer().options().transferKey), QStringLiteral("ResourceDB"));
    // One event for each successful call so far: "Silent" once and "Double" twice.
    EXPECT_EQ(succeeded, 3);

    struct Case {
        std::function<void()> arrange;
        const char *code;
        const char *text;
    };
    // The order of the rows matters, because each arrange step changes state that stays for the
    // rows after it. The first runs without a fault, the second and third set one, and the fourth
    // clears it so that only the blank target can cause the failure.
    const Case cases[] = {
        {[] {}, "0205390", "Plug-in not found: Nobody"},
        {[this] { peer().setTaskFault(MiddlewarePeer::TaskFault::EmptyParcel); }, "0205306",
         "The response message is invalid."},
        {[this] {
             peer().setTaskFault(MiddlewarePeer::TaskFault::NoAnswer);
             // One second keeps the unanswered call short. The setting stays in force for the rest
             // of the test.
             plugin.SetTaskTimeout(1);
         },
         "0205307", "Communication error on commit task."},
        {[this] {
             peer().setTaskFault(MiddlewarePeer::TaskFault::None);
             // A single blank, not an empty string: it too must count as no target.
             plugin.SetTargetNodeId(QStringLiteral(" "));
         },
         "0205305", "System not ready to commit task."},
    };
    for (const Case &c : cases) {
        c.arrange();
        // The call is the same in every row, so the error depends only on what was arranged.
        EXPECT_FALSE(plugin.CallPlugin(QStringLiteral("Nobody"), QString(), in, out));
        EXPECT_EQ(LastError(), std::make_pair(QString::fromLatin1(c.code), QString::fromLatin1(c.text)));
        EXPECT_EQ(LastError(), std::make_pair(QString(), QString())); // read once
    }
    EXPECT_EQ(failed, 4);
    // loading fires no event either way
    plugin.SetTargetNodeId(peer().options().rootNodeId);
    EXPECT_FALSE(plugin.LoadPlugin(QStringLiteral("Nobody"), QString()));
    EXPECT_TRUE(plugin.LoadPlugin(QStringLiteral("Double"), QString()));
    EXPECT_EQ(node().loadedPlugins(), QStringList{QStringLiteral("Double")});
    EXPECT_TRUE(plugin.UnloadPlugin(QStringLiteral("Double"), QString()));
    // Still the four failures of the table, although loading "Nobody" has failed since.
    EXPECT_EQ(failed, 4);
    EXPECT_EQ(succeeded, 3);
}

TEST_F(PluginTest, TheRemoteIniFileReadsASectionOnlyWhenTheModuleSaysSo)
{
    // The section [Other] follows so that the test notices a read that runs past the end of
    // [Update].
    node().putIni(QStringLiteral("D:\\Server\\Update.ini"),
                  QStringLiteral("[Update]\nUpdateAll=0\nFileVer=1.2.3\nExePath=D:\\Server\\Senvara\n[Other]\nA=1\n"));
    ini.IniFilename = QStringLiteral("D:\\Server\\Update.ini");
    // Filled beforehand to show both outcomes: a successful read replaces the list, a failed one
    // leaves it alone.
    QStringList values{QStringLiteral("untouched")};
    ASSERT_TRUE(ini.ReadSection(QStringLiteral("Update"), values));
    EXPECT_EQ(values, (QStringList{QStringLiteral("UpdateAll=0"), QStringLiteral("FileVer=1.2.3"),
                                   QStringLiteral("ExePath=D:\\Server\\Senvara")}));
    // the task succeeds, the module answers "ProcessResult" false: no section
    values = QStringList{QStringLiteral("untouched")};
    EXPECT_FALSE(ini.ReadSection(QStringLiteral("Missing"), values));
    EXPECT_EQ(values, QStringList{QStringLiteral("untouched")});
    // The missing section cost a task as well: the node was asked and said no.
    EXPECT_EQ(Tasks(53).size(), 2);
    connection.Disconnect();
    EXPECT_FALSE(ini.ReadSection(QStringLiteral("Update"), values));
    // Still two: without a connection the read fails and no further request reaches the node.
    EXPECT_EQ(Tasks(53).size(), 2);
}

TEST_F(PluginTest, TheRemoteFilesListMakeAndRemoveWhatTheNodeHolds)
{
    node().putFile(QStringLiteral("C:\\Data\\a.txt"), "abc");
    node().putFolder(QStringLiteral("C:\\Data\\"));
    QString disks;
    ASSERT_TRUE(files.GetDiskList(disks));
    EXPECT_TRUE(disks.startsWith(QStringLiteral("C:\\"))) << disks.toStdString();
    EXPECT_TRUE(disks.contains(QStringLiteral("D:\\")));

    // Made through the client, not put on the node directly, so the listing further down must show
    // it too.
    ASSERT_TRUE(files.MakeDir(QStringLiteral("C:\\Data\\New\\")));
    EXPECT_TRUE(files.DirectoryExists(QStringLiteral("C:\\Data\\New\\")));
    EXPECT_TRUE(files.FileExists(QStringLiteral("C:\\Data\\a.txt")));
    EXPECT_FALSE(files.FileExists(QStringLiteral("C:\\Data\\b.txt")));
    TDataSet list;
    ASSERT_TRUE(files.ListFiles(QStringLiteral("C:\\Data\\"), 63, QStringLiteral("*.*"), list));
    QStringList names;
    // Name and attribute are joined into one string, so a single comparison checks both along with
    // the order of the rows.
    for (list.First(); !list.Eof(); list.Next())
        names << list.Value(QStringLiteral("FileName")).toString() + QLatin1Char('/') +
                     list.Value(QStringLiteral("FileAttr")).toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("./16"), QStringLiteral("../16"), QStringLiteral("a.txt/32"),
                                  QStringLiteral("New/16")}));

    EXPECT_TRUE(files.DeleteFile(QStringLiteral("C:\\Data\\a.txt")));
    // The second delete of the same path fails because the first one removed the file.
    EXPECT_FALSE(files.DeleteFile(QStringLiteral("C:\\Data\\a.txt")));
    EXPECT_TRUE(files.RemoveDir(QStringLiteral("C:\\Data\\New\\")));
    // Asks the node itself, so the check does not rest on the client's own answer.
    EXPECT_FALSE(node().folderExists(QStringLiteral("C:\\Data\\New\\")));
    EXPECT_FALSE(files.ListFiles(QStringLiteral("C:\\Nowhere\\"), 63, QStringLiteral("*.*"), list));
    // The list still held the rows of the earlier listing; a failed call must not leave them open
    // as if they were its result.
    EXPECT_FALSE(list.Active());

    // a call that expects no output fails when the module sends one
    node().setAlwaysAnswerOutput(true);
    EXPECT_FALSE(files.MakeDir(QStringLiteral("C:\\Other\\")));
    files.SetUserConn(nullptr);
    EXPECT_FALSE(files.FileExists(QStringLiteral("C:\\Data\\a.txt")));
}
