// The windows that work on the site's middleware node and the data exchange with it, driven from the main window
// of the whole program: the program has the test node set up as a site sets up its node (Conf/NodeInfo.ini), the
// node serving a database of its own.
#include "middleware/ResidentMemory.h"
#include "middleware/module/FileToolsForm.h"
#include "middleware/module/OnlineUserForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/ShellRegistry.h"
#include "support/LongRunProbe.h"
#include "support/PeerSite.h"
#include "support/ProgramFixture.h"
#include "toolkit/LongRun.h"
#include "toolkit/ProcessDialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSet>

using namespace senvara;
using namespace senvara::platform;
using testenv::Backend;
using testenv::CommandState;
using testenv::TestProgram;

namespace {

QStringList Names(TdxTreeList *grid, int column = 1)
{
    QStringList names;
    for (int i = 0; i < grid->count(); ++i)
        names << grid->item(i)->value(column).toString();
    return names;
}

// A picture of a window for looking at it (when SENVARA_SHOT_DIR names a folder).
void Shot(QWidget &window, const QString &name)
{
    const QString dir = qEnvironmentVariable("SENVARA_SHOT_DIR");
    if (dir.isEmpty())
        return;
    window.show();
    TestProgram::ProcessEvents();
    window.grab().save(QDir(dir).filePath(name));
}

// A dataset image as a node sends it, written here from the layout (magic, version, field definitions, record
// count, then per value a NULL flag and the value): fields of the types given, and per record the values (a null
// QVariant is NULL; text as text, whole numbers as 64 bits).
QByteArray Image(const QList<QPair<QString, TFieldType>> &fields, qint64 records,
                 const std::function<QVariantList(qint64)> &record)
{
    QByteArray image;
    QDataStream ds(&image, QIODevice::WriteOnly);
    ds.setVersion(QDataStream::Qt_6_0);
    ds << quint32(0x53564453) << quint32(1) << qint32(fields.size());
    for (const auto &[name, type] : fields)
        ds << name << quint8(type) << qint32(0);
    ds << records;
    for (qint64 r = 0; r < records; ++r) {
        const QVariantList values = record(r);
        for (qsizetype f = 0; f < fields.size(); ++f) {
            const QVariant v = f < values.size() ? values[f] : QVariant();
            ds << quint8(v.isNull() ? 1 : 0);
            if (v.isNull())
                continue;
            if (fields[f].second == TFieldType::String)
                ds << v.toString();
            else
                ds << qint64(v.toLongLong());
        }
    }
    return image;
}

class MiddlewareWindows : public testenv::ProgramFixture {
protected:
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options;
        options.beforeStart = [this](TestProgram &) {
            node = std::make_unique<testpeer::PeerSite>(nodeDatabase.connectionString());
            ASSERT_TRUE(node->start()) << node->error().toStdString();
        };
        return options;
    }
    testpeer::PeerNode &Node() const { return node->node(); }
    // A statement on the node's own database.
    void NodeSql(const QString &sql) const { nodeDatabase.rawValue(sql); }
    QVariant NodeValue(const QString &sql) const { return nodeDatabase.rawValue(sql); }

    testenv::TestDatabase nodeDatabase{Backend::SQLite};
    mutable std::unique_ptr<testpeer::PeerSite> node;
};

} // namespace

class MiddlewareWindowsWithoutANode : public testenv::ProgramFixture {};

// Without a node the file manager says what is missing, and the commands that need a node are not offered.
TEST_P(MiddlewareWindowsWithoutANode, TheFileManagerSaysWhatIsMissing)
{
    TestProgram &p = app();
    EXPECT_EQ(p.MainCommand(QStringLiteral("btnOnline2")), CommandState::Missing);
    EXPECT_EQ(p.MainCommand(QStringLiteral("btnDataExchange2")), CommandState::Missing);
    ASSERT_TRUE(p.RunMain(QStringLiteral("文件管理")));
    EXPECT_TRUE(p.MessageTexts().last().startsWith(QStringLiteral("没有设置中间件服务器")))
        << p.MessageTexts().last().toStdString();
    EXPECT_FALSE(p.DialogsSeen().join('|').contains(QStringLiteral("TFileToolsForm")));
}

INSTANTIATE_TEST_SUITE_P(Backends, MiddlewareWindowsWithoutANode, testenv::AllBackends(), testenv::BackendName);

// "文件管理": the disks, a folder's entries (its parent row first, then its folders, then its files), going down and
// up, a search, a folder made, a file uploaded, downloaded and deleted (after a question), all on the node.
TEST_P(MiddlewareWindows, TheFileManagerBrowsesAndChangesTheServersFiles)
{
    TestProgram &p = app();
    Node().putFile(QStringLiteral("C:\\readme.txt"), "read me");
    Node().putFolder(QStringLiteral("C:\\资料\\图纸\\"));
    Node().putFile(QStringLiteral("C:\\资料\\合同.pdf"), "%PDF contract");
    Node().putFile(QStringLiteral("C:\\资料\\AB报价.xls"), "sheet");
    const QString local = p.AppDir() + QStringLiteral("/上传.txt");
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(20000, 'u'));
    }
    const QString saved = p.AppDir() + QStringLiteral("/合同副本.pdf");
    bool seen = false;
    p.QueueDialog(QStringLiteral("TFileToolsForm"), [&](QDialog &dlg) {
        seen = true;
        auto &form = static_cast<middleware::TFileToolsForm &>(dlg);
        TdxTreeList *grid = form.FileList();
        auto *view = dlg.findChild<TdxTreeListView *>(QStringLiteral("tlFileList"));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(form.PathList()->itemText(0), QStringLiteral("C:\\"));
        EXPECT_EQ(form.CurrentPath(), QStringLiteral("C:\\"));
        EXPECT_EQ(Names(grid), (QStringList{QStringLiteral("资料"), QStringLiteral("readme.txt")}));
        Shot(dlg, QStringLiteral("file-tools.png"));
        // a file opened like a folder: the list stays as it is
        ASSERT_TRUE(TestProgram::DoubleClickRow(view, QStringLiteral("readme.txt")));
        EXPECT_EQ(form.CurrentPath(), QStringLiteral("C:\\"));
        EXPECT_EQ(Names(grid), (QStringList{QStringLiteral("资料"), QStringLiteral("readme.txt")}));

        ASSERT_TRUE(TestProgram::DoubleClickRow(view, QStringLiteral("资料")));
        EXPECT_EQ(form.CurrentPath(), QStringLiteral("C:\\资料\\"));
        EXPECT_EQ(Names(grid), (QStringList{QStringLiteral("..返回上级目录"), QStringLiteral("图纸"),
                                            QStringLiteral("AB报价.xls"), QStringLiteral("合同.pdf")}));
        EXPECT_EQ(Names(grid, 3), (QStringList{QStringLiteral("上级目录"), QStringLiteral("文件夹"),
                                               QStringLiteral("文件"), QStringLiteral("文件")}));
        EXPECT_EQ(grid->item(2)->value(2).toString(), QStringLiteral("2024-05-06 09:30:15"));
        EXPECT_EQ(Names(grid, 0), (QStringList{"1", "2", "3", "4"}));

        // search: name and extension both contained, case ignored
        TestProgram::TypeInto(dlg.findChild<QLineEdit *>(QStringLiteral("edtFileName")), QStringLiteral("ab"));
        TestProgram::TypeInto(dlg.findChild<QLineEdit *>(QStringLiteral("edtExt")), QStringLiteral("XLS"));
        ASSERT_TRUE(p.Click(&dlg, QStringLiteral("查找")));
        EXPECT_EQ(Names(grid), QStringList{QStringLiteral("AB报价.xls")});
        dlg.findChild<QLineEdit *>(QStringLiteral("edtFileName"))->clear();
        dlg.findChild<QLineEdit *>(QStringLiteral("edtExt"))->clear();
        // both check boxes off: nothing
        TestProgram::Tick(dlg.findChild<QCheckBox *>(QStringLiteral("chkFolders")), false);
        TestProgram::Tick(dlg.findChild<QCheckBox *>(QStringLiteral("chkFiles")), false);
        ASSERT_TRUE(p.Click(&dlg, QStringLiteral("查找")));
        EXPECT_EQ(grid->count(), 0);
        TestProgram::Tick(dlg.findChild<QCheckBox *>(QStringLiteral("chkFolders")), true);
        TestProgram::Tick(dlg.findChild<QCheckBox *>(QStringLiteral("chkFiles")), true);

        p.Messages().QueueInput(QStringLiteral("结算"));
        ASSERT_TRUE(p.Click(&dlg, QStringLiteral("创建文件夹")));
        EXPECT_EQ(p.MessageTexts().last(), QStringLiteral("创建成功！"));
        EXPECT_TRUE(Node().folderExists(QStringLiteral("C:\\资料\\结算\\")));

        p.Messages().QueueFile(local);
        ASSERT_TRUE(p.Click(&dlg, QStringLiteral("上传文件")));
        EXPECT_EQ(p.MessageTexts().last(), QStringLiteral("上传成功"));
        EXPECT_EQ(Node().file(QStringLiteral("C:\\资料\\上传.txt")), QByteArray(20000, 'u'));
        EXPECT_TRUE(Names(grid).contains(QStringLiteral("上传.txt")));

        // a folder goes up whole under its own name, its sub-folders with it
        const QString folder = p.AppDir() + QStringLiteral("/图纸包");
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/立面")));
        for (const auto &[path, bytes] : {std::pair{QStringLiteral("/平面.txt"), QByteArray("plan")},
                                          std::pair{QStringLiteral("/立面/东.txt"), QByteArray("east")}}) {
            QFile f(folder + path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        p.Messages().QueueFile(folder + QLatin1Char('/'));
        ASSERT_TRUE(p.Click(&dlg, QStringLiteral("上传文件夹")));
        EXPECT_EQ(p.MessageTexts().last(), QStringLiteral("上传成功"));
        EXPECT_EQ(Node().file(QStringLiteral("C:\\资料\\图纸包\\平面.txt")), QByteArray("plan"));
        EXPECT_EQ(Node().file(QStringLiteral("C:\\资料\\图纸包\\立面\\东.txt")), QByteArray("east"));
        EXPECT_TRUE(Names(grid).contains(QStringLiteral("图纸包")));

        ASSERT_TRUE(TestProgram::ClickRow(view, QStringLiteral("合同.pdf")));
        p.Messages().QueueFile(saved);
        ASSERT_TRUE(p.Click(&dlg, QStringLiteral("下载文件")));
        EXPECT_EQ(p.MessageTexts().last(), QStringLiteral("下载成功"));
        QFile copy(saved);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), QByteArray("%PDF contract"));

        ASSERT_TRUE(TestProgram::ClickRow(view, QStringLiteral("合同.pdf")));
        p.Messages().QueueButton(mrYes);
        ASSERT_TRUE(p.Click(&dlg, QStringLiteral("删除文件")));
        EXPECT_TRUE(p.MessageTexts().contains(QStringLiteral("确定删除服务器上的文件“合同.pdf”？")));
        EXPECT_EQ(p.MessageTexts().last(), QStringLiteral("删除文件成功"));
        EXPECT_FALSE(Node().file(QStringLiteral("C:\\资料\\合同.pdf")));
        EXPECT_FALSE(Names(grid).contains(QStringLiteral("合同.pdf")));

        // up to the disk, and above it: no path, nothing listed
        ASSERT_TRUE(TestProgram::DoubleClickRow(view, QStringLiteral("..返回上级目录")));
        EXPECT_EQ(form.CurrentPath(), QStringLiteral("C:\\"));
        form.SetCurrentPath(QStringLiteral("C:\\"));
        EXPECT_TRUE(Names(grid).contains(QStringLiteral("资料")));
        dlg.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("文件管理")));
    EXPECT_TRUE(seen);
}

// A transfer is a long run: while a file goes up, the file window's other commands tried at every step go nowhere
// and nothing starts; a download whose 取消 is pressed in the run's window stops, says it failed and leaves no file.
TEST_P(MiddlewareWindows, AFileTransferCanOnlyBeWatchedAndCancelled)
{
    TestProgram &p = app();
    Node().putFolder(QStringLiteral("C:\\资料\\"));
    QByteArray bytes;
    for (int i = 0; i < 3 * 1024 * 1024 / 16; ++i)
        bytes += QByteArray::number(i).rightJustified(16, '0');
    const QString local = p.AppDir() + QStringLiteral("/图纸.bin");
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString saved = p.AppDir() + QStringLiteral("/图纸副本.bin");
    bool seen = false;
    p.QueueDialog(QStringLiteral("TFileToolsForm"), [&](QDialog &dlg) {
        seen = true;
        auto &form = static_cast<middleware::TFileToolsForm &>(dlg);
        auto *view = dlg.findChild<TdxTreeListView *>(QStringLiteral("tlFileList"));
        ASSERT_NE(view, nullptr);
        const auto button = [&dlg](const char *name) {
            return dlg.findChild<QPushButton *>(QString::fromLatin1(name));
        };
        {
            testenv::LongRunProbe probe({{button("btnDelFile")},
                                         {button("btnDownFile")},
                                         {button("btnUploadFolder")},
                                         {button("btnCreateFolder")},
                                         {view->findChild<QAbstractItemView *>()->viewport()}});
            p.Messages().QueueFile(local);
            ASSERT_TRUE(p.Click(&dlg, QStringLiteral("上传文件")));
            EXPECT_GT(probe.Tries(), 0) << "the transfer did not let the user try";
            EXPECT_EQ(probe.Taken(), 0) << probe.TakenBy().join(',').toStdString();
            EXPECT_EQ(probe.RunTitle(), QStringLiteral("上传文件"));
        }
        EXPECT_EQ(p.MessageTexts().last(), QStringLiteral("上传成功"));
        EXPECT_EQ(Node().file(QStringLiteral("C:\\图纸.bin")), bytes);
        EXPECT_EQ(form.CurrentPath(), QStringLiteral("C:\\"));

        // 取消 at the run's first step
        {
            int steps = 0;
            testenv::LongRunProbe probe({}, [&steps] {
                toolkit::TLongRun *run = toolkit::TLongRun::Current();
                if (++steps == 1 && run && run->Window())
                    testenv::LongRunProbe::SystemClick(run->Window()->btnCancel);
            });
            ASSERT_TRUE(TestProgram::ClickRow(view, QStringLiteral("图纸.bin")));
            p.Messages().QueueFile(saved);
            ASSERT_TRUE(p.Click(&dlg, QStringLiteral("下载文件")));
            EXPECT_EQ(probe.RunTitle(), QStringLiteral("下载文件"));
        }
        EXPECT_TRUE(p.MessageTexts().last().startsWith(QStringLiteral("下载失败")))
            << p.MessageTexts().last().toStdString();
        EXPECT_FALSE(QFile::exists(saved));
        dlg.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("文件管理")));
    EXPECT_TRUE(seen);
}

// A node that lists more than the file window shows: the disks it names are taken up to the letters a machine has,
// and a folder of 200,000 entries (ten times what the window shows) shows the entries that come first in the window's
// order (".." and then the folders, the last listed first), numbered, with a line that says how many there are and
// that the rest is left out; what it costs stays bounded.
TEST_P(MiddlewareWindows, ListsLongerThanTheFileWindowShowsAreCut)
{
    TestProgram &p = app();
    using Form = middleware::TFileToolsForm;
    // 3,000 disks of two characters each (CJK pairs, all different), as much as one text of a reply holds
    QString disks;
    QStringList heads;
    for (int i = 0; i < 3000; ++i) {
        const QString head = QString(QChar(0x4E00 + i / 300)) + QChar(0x4E00 + i % 300);
        heads << head;
        disks += head + QStringLiteral("\\ [NTFS]\r\n");
    }
    // ".", "..", then entries "e0" … of which every fourth is a folder
    const qint64 records = 200000, entries = records - 2;
    const QByteArray list = Image({{QStringLiteral("FileName"), TFieldType::String},
                                   {QStringLiteral("FileAttr"), TFieldType::Integer},
                                   {QStringLiteral("FileSize"), TFieldType::LargeInt},
                                   {QStringLiteral("FileDateTime"), TFieldType::String}},
                                  records, [](qint64 r) {
                                      const QString name = r == 0   ? QStringLiteral(".")
                                                           : r == 1 ? QStringLiteral("..")
                                                                    : QStringLiteral("e%1").arg(r - 2);
                                      const bool folder = r < 2 || (r - 2) % 4 == 0;
                                      return QVariantList{name, folder ? 16 : 32, r, QStringLiteral("20240506093015")};
                                  });
    const QByteArray key = node->peer().options().transferKey;
    testpeer::PeerParcel diskOut, listOut;
    diskOut.addText("DiskList", disks);
    listOut.fields.append({"FileList", 0x29, 1, list});
    const QByteArray diskReply = testpeer::PeerGzip(diskOut.bytes()), listReply = testpeer::PeerGzip(listOut.bytes());
    const auto inner = node->peer().taskReply(53);
    ASSERT_TRUE(inner);
    node->peer().onTask(53, [inner, key, diskReply, listReply](const testpeer::PeerParcel &request) {
        const auto bytes = testpeer::PeerGunzip(request.raw("InParcelStream"));
        const auto in = bytes ? testpeer::PeerParcel::parse(*bytes) : std::nullopt;
        const int function = in ? in->i32("FunctionId") : 0;
        if (request.enc("PluginId", key)
                    .value_or(QString())
                    .compare(QStringLiteral("remotefiles"), Qt::CaseInsensitive) != 0 ||
            (function != 1 && function != 3))
            return inner(request);
        testpeer::PeerParcel reply;
        reply.addBool("ProcessResult", true);
        reply.fields.append({"OutParcelStream", 0x29, 1, function == 1 ? diskReply : listReply});
        return reply;
    });

    bool seen = false;
    long long grew = 0;
    middlewaretest::TResidentPeak peak;
    p.QueueDialog(QStringLiteral("TFileToolsForm"), [&](QDialog &dlg) {
        seen = true;
        auto &form = static_cast<Form &>(dlg);
        QStringList paths;
        for (int i = 0; i < form.PathList()->count(); ++i)
            paths << form.PathList()->itemText(i);
        QStringList expected;
        for (qsizetype i = 0; i < Form::kMaxDisks; ++i)
            expected << heads[i] + QLatin1Char('\\');
        expected << QStringLiteral("C:\\") << QStringLiteral("D:\\") << QStringLiteral("E:\\") << QStringLiteral("F:\\")
                 << QStringLiteral("G:\\");
        EXPECT_EQ(paths, expected);

        form.PathList()->setCurrentIndex(1); // a disk picked from the path list: its folder listed
        grew = peak.GrowthBytes();

        TdxTreeList *grid = form.FileList();
        ASSERT_EQ(grid->count(), Form::kMaxShownEntries);
        // the folders are e0, e4, …: the last listed first, after ".."
        const qint64 lastFolder = (entries - 1) / 4 * 4;
        EXPECT_EQ(grid->item(0)->value(1).toString(), QStringLiteral("..返回上级目录"));
        for (int row : {1, 2, int(Form::kMaxShownEntries) - 1})
            EXPECT_EQ(grid->item(row)->value(1).toString(), QStringLiteral("e%1").arg(lastFolder - 4 * (row - 1)))
                << row;
        EXPECT_EQ(grid->item(int(Form::kMaxShownEntries) - 1)->value(0).toInt(), Form::kMaxShownEntries);
        auto *cut = dlg.findChild<QLabel *>(QStringLiteral("lblCut"));
        ASSERT_NE(cut, nullptr);
        EXPECT_TRUE(cut->isVisibleTo(&dlg));
        EXPECT_TRUE(cut->text().contains(QString::number(entries + 1)))
            << cut->text().toStdString(); // ".." and the entries
        EXPECT_TRUE(cut->text().contains(QString::number(Form::kMaxShownEntries))) << cut->text().toStdString();
        dlg.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("文件管理")));
    EXPECT_TRUE(seen);
    EXPECT_EQ(p.MessageTexts(), QStringList());
    // 200,000 entries of four values each, loaded and listed
    if (peak.Available()) {
        EXPECT_LT(grew, 400LL * 1024 * 1024) << "grew " << grew / (1024 * 1024) << " MiB";
    }
}

// The online users: a node that lists more accounts than the window shows has the first shown and the rest said;
// a list the client refuses (larger than it holds) is said with the reason, not only that it failed.
TEST_P(MiddlewareWindows, TheOnlineUsersWindowShowsWhatItHoldsAndSaysWhyAListFails)
{
    TestProgram &p = app();
    using Form = middleware::TOnlineUserForm;
    const qsizetype listed = Form::kMaxShownUsers + 5;
    for (qsizetype i = 0; i < listed; ++i)
        Node().addListedUser(QStringLiteral("u%1").arg(i), QStringLiteral("10.0.0.9"));
    bool seen = false;
    p.QueueDialog(QStringLiteral("TOnlineUserForm"), [&](QDialog &dlg) {
        seen = true;
        auto *view = dlg.findChild<TdxTreeListView *>(QStringLiteral("tlUserList"));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->grid()->count(), Form::kMaxShownUsers);
        auto *cut = dlg.findChild<QLabel *>(QStringLiteral("lblCut"));
        ASSERT_NE(cut, nullptr);
        EXPECT_TRUE(cut->isVisibleTo(&dlg));
        // the program's own account and those listed
        EXPECT_TRUE(cut->text().contains(QString::number(listed + 1))) << cut->text().toStdString();
        dlg.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("在线用户")));
    EXPECT_TRUE(seen);

    // a list of a million and one accounts: refused by the client, and the box says so
    const QByteArray image = Image({{QStringLiteral("UserId"), TFieldType::String}}, 1000001,
                                   [](qint64) { return QVariantList{QVariant()}; });
    const QByteArray zipped = testpeer::PeerGzip(image);
    node->peer().onTask(1, [zipped](const testpeer::PeerParcel &) {
        testpeer::PeerParcel r;
        r.addBool("ProcessResult", true);
        r.fields.append({"UserList", 0x29, 1, zipped});
        return r;
    });
    p.QueueDialog(QStringLiteral("TOnlineUserForm"), [&](QDialog &dlg) { dlg.reject(); });
    ASSERT_TRUE(p.RunMain(QStringLiteral("在线用户")));
    const QStringList said = p.MessageTexts();
    const auto failed = std::find_if(said.begin(), said.end(),
                                     [](const QString &t) { return t.startsWith(QStringLiteral("读取失败!")); });
    ASSERT_NE(failed, said.end()) << said.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(failed->contains(QStringLiteral("数据集过大"))) << failed->toStdString();

    // a list the node refuses is said as it always is: the node's own text is not shown
    const QByteArray key = node->peer().options().transferKey;
    node->peer().onTask(1, [key](const testpeer::PeerParcel &) {
        testpeer::PeerParcel r;
        return r.addBool("ProcessResult", false)
            .addEnc("ErrorCode", QStringLiteral("0200199"), key)
            .addEnc("ErrorText", QStringLiteral("<a href=\"http://elsewhere\">list refused</a>"), key);
    });
    const qsizetype before = p.MessageTexts().size();
    p.QueueDialog(QStringLiteral("TOnlineUserForm"), [&](QDialog &dlg) { dlg.reject(); });
    ASSERT_TRUE(p.RunMain(QStringLiteral("在线用户")));
    EXPECT_EQ(p.MessageTexts().mid(before), QStringList{QStringLiteral("读取失败!")});
}

// "在线用户": the accounts online on the node with the clerks using them; another account is logged off, the
// program's own is not.
TEST_P(MiddlewareWindows, TheOnlineUsersWindowListsAndLogsOffAccounts)
{
    TestProgram &p = app();
    NodeSql(QStringLiteral("CREATE TABLE TBSYSUSER (SYSUSERID VARCHAR(30), SYSUSERNAME VARCHAR(30))"));
    NodeSql(QStringLiteral("INSERT INTO TBSYSUSER VALUES ('storekeeper', '李四')"));
    Node().addListedUser(QStringLiteral("storekeeper"), QStringLiteral("10.0.0.7"));
    const QString own = node->peer().options().userId;
    bool seen = false;
    p.QueueDialog(QStringLiteral("TOnlineUserForm"), [&](QDialog &dlg) {
        seen = true;
        auto *view = dlg.findChild<TdxTreeListView *>(QStringLiteral("tlUserList"));
        ASSERT_NE(view, nullptr);
        TdxTreeList *grid = view->grid();
        EXPECT_EQ(Names(grid, 0), (QStringList{own, QStringLiteral("storekeeper")}));
        EXPECT_EQ(Names(grid, 1), (QStringList{QString(), QStringLiteral("李四")}));
        EXPECT_EQ(Names(grid, 2), (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("10.0.0.7")}));
        EXPECT_FALSE(grid->column(3)->isVisible());
        Shot(dlg, QStringLiteral("online-users.png"));

        const int said = int(p.MessageTexts().size());
        ASSERT_TRUE(TestProgram::ClickRow(view, own));
        ASSERT_TRUE(p.Click(&dlg, QStringLiteral("注销账号")));
        EXPECT_EQ(p.MessageTexts().size(), said); // the program's own account is never logged off

        ASSERT_TRUE(TestProgram::ClickRow(view, QStringLiteral("storekeeper")));
        ASSERT_TRUE(p.Click(&dlg, QStringLiteral("注销账号")));
        EXPECT_EQ(p.MessageTexts().last(), QStringLiteral("注销成功！"));
        ASSERT_TRUE(p.Click(&dlg, QStringLiteral("刷新")));
        EXPECT_EQ(Names(grid, 0), QStringList{own});
        dlg.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("在线用户")));
    EXPECT_TRUE(seen);
}

// What a node says is shown as the characters it is: markup in a login's refusal or in a node's error text is
// never a live link in the box that shows it.
TEST_P(MiddlewareWindows, ANodesWordsAreShownAsTextNeverAsALink)
{
    TestProgram &p = app();
    const QString markup = QStringLiteral("<a href=\"http://example.invalid/\">账号已停用，点此处理</a>");
    struct Shown {
        QString text;
        int format = -1;
    };
    // The box the program shows while fn runs, as the user sees it (the program's own boxes, not the script's).
    const auto boxDuring = [](const std::function<void()> &fn) {
        Shown shown;
        TWidgetPresenter widgets;
        TMessagePresenter *previous = SetMessagePresenter(&widgets);
        {
            TModalHandlerScope boxes([&shown](QDialog &box) {
                if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                    shown.text = label->text();
                    shown.format = label->textFormat();
                }
                box.accept();
            });
            fn();
        }
        SetMessagePresenter(previous);
        return shown;
    };

    // the login refused with markup: the file manager says why it cannot connect
    node->peer().setLoginRefusal(markup);
    const Shown refused = boxDuring([&] { EXPECT_TRUE(p.RunMain(QStringLiteral("文件管理"))); });
    EXPECT_EQ(refused.format, Qt::PlainText);
    EXPECT_TRUE(refused.text.contains(markup)) << refused.text.toStdString();

    // the node refuses to log an account off, in markup
    node->peer().setLoginRefusal(QString());
    const QByteArray key = node->peer().options().transferKey;
    node->peer().onTask(4, [key, markup](const testpeer::PeerParcel &) {
        testpeer::PeerParcel r;
        return r.addBool("ProcessResult", false)
            .addEnc("ErrorCode", QStringLiteral("0200499"), key)
            .addEnc("ErrorText", markup, key);
    });
    Node().addListedUser(QStringLiteral("storekeeper"), QStringLiteral("10.0.0.7"));
    Shown failed;
    p.QueueDialog(QStringLiteral("TOnlineUserForm"), [&](QDialog &dlg) {
        auto *view = dlg.findChild<TdxTreeListView *>(QStringLiteral("tlUserList"));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(TestProgram::ClickRow(view, QStringLiteral("storekeeper")));
        failed = boxDuring([&] { EXPECT_TRUE(p.Click(&dlg, QStringLiteral("注销账号"))); });
        dlg.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("在线用户")));
    EXPECT_EQ(failed.format, Qt::PlainText);
    EXPECT_TRUE(failed.text.contains(markup)) << failed.text.toStdString();
}

// A connection the node dropped and the user chose not to bring back: the next window that needs the node
// connects afresh instead of working on the dead one.
TEST_P(MiddlewareWindows, AWindowOpenedAfterADeclinedReconnectConnectsAfresh)
{
    TestProgram &p = app();
    int rows = -1;
    const auto countRows = [&](QDialog &dlg) {
        auto *view = dlg.findChild<TdxTreeListView *>(QStringLiteral("tlUserList"));
        rows = view ? view->grid()->count() : -1;
        dlg.reject();
    };
    p.QueueDialog(QStringLiteral("TOnlineUserForm"), countRows);
    ASSERT_TRUE(p.RunMain(QStringLiteral("在线用户")));
    EXPECT_EQ(rows, 1);

    const QString question = QStringLiteral("服务器连接断开，是否重连？");
    p.Messages().AnswerWhenText(question, mrNo);
    node->peer().dropMessageConnections();
    TestProgram::ProcessEventsUntil([&] { return p.MessageTexts().contains(question); });
    ASSERT_TRUE(p.MessageTexts().contains(question));
    TestProgram::ProcessEvents();

    rows = -1;
    p.QueueDialog(QStringLiteral("TOnlineUserForm"), countRows);
    ASSERT_TRUE(p.RunMain(QStringLiteral("在线用户")));
    EXPECT_EQ(rows, 1);
    for (const QString &said : p.MessageTexts())
        EXPECT_FALSE(said.startsWith(QStringLiteral("读取失败!"))) << said.toStdString();
}

// "数据交换": the basic data goes up to the server and comes back from it, after the question that it replaces what
// is here; what the exchange did is said at the end.
TEST_P(MiddlewareWindows, TheDataExchangeSendsAndFetchesTheBasicData)
{
    TestProgram &p = app();
    NodeSql(QStringLiteral("CREATE TABLE TBRESINDEX (ID VARCHAR(16) PRIMARY KEY, PARENTID VARCHAR(16), SEQ INTEGER, "
                           "NODEID VARCHAR(20), NODENAME VARCHAR(50), MARK INTEGER)"));
    ASSERT_TRUE(p.RunMain(QStringLiteral("上传基础数据到服务器")));
    const QString report = p.MessageTexts().last();
    EXPECT_TRUE(report.startsWith(QStringLiteral("上传基础数据到服务器"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("TBRESINDEX: 2"))) << report.toStdString();
    EXPECT_EQ(NodeValue(QStringLiteral("SELECT NODENAME FROM TBRESINDEX WHERE NODEID='0001'")).toString(),
              QStringLiteral("钢材"));
    EXPECT_TRUE(p.Value(QStringLiteral("SELECT MARK FROM TBRESINDEX WHERE NODEID='0001'")).isValid());

    NodeSql(QStringLiteral("UPDATE TBRESINDEX SET NODENAME='钢材（总部）' WHERE NODEID='0001'"));
    // "否": nothing changes here
    p.Messages().QueueButton(mrNo);
    ASSERT_TRUE(p.RunMain(QStringLiteral("更新全部基础数据到本机")));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT NODENAME FROM TBRESINDEX WHERE NODEID='0001'")).toString(),
              QStringLiteral("钢材"));
    p.Messages().QueueButton(mrYes);
    {
        // a long run: the user can only watch it (the main window's pages tried at every step go nowhere)
        testenv::LongRunProbe probe(testenv::LongRunProbe::MainWindowTries());
        ASSERT_TRUE(p.RunMain(QStringLiteral("更新全部基础数据到本机")));
        EXPECT_GT(probe.Tries(), 0);
        EXPECT_EQ(probe.Taken(), 0) << probe.TakenBy().join(',').toStdString();
        EXPECT_EQ(probe.EventsInTransactions(), 0);
        EXPECT_EQ(probe.RunTitle(), QStringLiteral("更新全部基础数据到本机"));
    }
    EXPECT_TRUE(p.MessageTexts().last().contains(QStringLiteral("TBRESINDEX: 2")))
        << p.MessageTexts().last().toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT NODENAME FROM TBRESINDEX WHERE NODEID='0001'")).toString(),
              QStringLiteral("钢材（总部）"));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRESINDEX")).toInt(), 2);
}

// The exchange writes over data here: a user without the rights of initialising basic (168) and business data
// (169) is not offered its commands, and a command run all the same refuses and changes nothing.
TEST_P(MiddlewareWindows, TheDataExchangeNeedsTheDataMaintenanceRights)
{
    TestProgram &p = app();
    NodeSql(QStringLiteral("CREATE TABLE TBRESINDEX (ID VARCHAR(16) PRIMARY KEY, PARENTID VARCHAR(16), SEQ INTEGER, "
                           "NODEID VARCHAR(20), NODENAME VARCHAR(50), MARK INTEGER)"));
    NodeSql(QStringLiteral("INSERT INTO TBRESINDEX VALUES ('SRV','','1','0099','服务器分类',5)"));
    QStringList codes = p.EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes.removeAll(QStringLiteral("168"));
    codes.removeAll(QStringLiteral("169"));
    p.SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
    const int before = p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRESINDEX")).toInt();
    for (const char *caption :
         {"更新全部基础数据到本机", "上传基础数据到服务器", "下载业务数据到本机", "上传业务数据到服务器"})
        EXPECT_NE(p.MainCommand(QString::fromUtf8(caption)), CommandState::Enabled) << caption;
    for (const char *command : {"DownloadBasicData", "UploadBasicData", "DownloadDocData", "UploadDocData"}) {
        p.Messages().QueueButton(mrYes);
        shell::RegisteredShellCommand(QString::fromLatin1(command)).run(p.Builder());
        EXPECT_EQ(p.MessageTexts().last(), QStringLiteral("没有此功能的权限！")) << command;
    }
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRESINDEX")).toInt(), before);
    EXPECT_EQ(NodeValue(QStringLiteral("SELECT COUNT(*) FROM TBRESINDEX")).toInt(), 1);

    p.SetRights(p.EveryRight());
    EXPECT_EQ(p.MainCommand(QStringLiteral("更新全部基础数据到本机")), CommandState::Enabled);
}

INSTANTIATE_TEST_SUITE_P(Backends, MiddlewareWindows, testenv::AllBackends(), testenv::BackendName);
