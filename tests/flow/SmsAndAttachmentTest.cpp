/*
 * Checks two parts of the flow module end to end: the SMS outbox, where a message reaches
 * tbSMSMsgContent only after the user confirms it in a dialog, and the attachment store, where
 * files are uploaded, downloaded and deleted below one folder. The SMS test runs on each database
 * backend and drives the real form through a handler that fills its fields and presses its
 * buttons. The attachment tests need no database; they use a temporary program directory. Their
 * answers to file dialogs and questions are queued before each call, in the order in which the
 * call asks for them.
 */
#include "flow/AttachmentMan.h"
#include "flow/FlowFixture.h"
#include "flow/SMSMan.h"
#include "platform/grid/TreeList.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace senvara::db;
using namespace senvara::flow;
using namespace senvara::platform;
using namespace flowtest;
using testenv::Backend;

namespace {

class SmsOutbox : public ::testing::TestWithParam<Backend> {
protected:
    // When the environment isn't ready, sms gets no database, so a test has to pass FLOW_REQUIRE
    // before it queues anything.
    void SetUp() override
    {
        env = std::make_unique<FlowEnv>(GetParam());
        if (env->ready())
            sms.SetDbOp(&env->op);
    }
    TSMSMsgRec Message()
    {
        TSMSMsgRec m;
        m.Sender = QStringLiteral("张三");
        m.Recipient = QStringLiteral("李四");
        m.ReceiveNo = QStringLiteral("13800000000");
        m.Conent = QStringLiteral("工程A/材料入库单:RK1");
        m.ReqDate = QDate(2024, 3, 5).startOfDay();
        m.MsgKind = QStringLiteral("发送");
        m.RecKind = QStringLiteral("单据类型");
        m.RecNo = QStringLiteral("RK1");
        m.ContentKind = QStringLiteral("审批");
        m.Priority = 5;
        return m;
    }
    // Declared before sms so that it is destroyed after it: sms holds a pointer to env->op.
    std::unique_ptr<FlowEnv> env;
    TSMSMan sms;
};

TEST_P(SmsOutbox, QueuedOnlyWhenTheUserSendsIt)
{
    FLOW_REQUIRE(*env);
    {
        // The inner block ends this handler's lifetime before the sending handler below is
        // created, so the two never overlap.
        auto cancel = AnswerDialogs<TSMSForm>([](TSMSForm &f) { f.btnCancel->click(); });
        EXPECT_FALSE(sms.QueueSMS(Message()));
    }
    EXPECT_EQ(env->Count(QStringLiteral("tbSMSMsgContent")), 0);

    // Runs inside QueueSMS further down, while the form is open. Each refused btnOK click leaves
    // the form up, so one pass can try several bad inputs before the last click is accepted.
    auto send = AnswerDialogs<TSMSForm>([&](TSMSForm &f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("短信发送"));
        EXPECT_EQ(f.dtpReqDate->date(), QDate(2024, 3, 5));
        EXPECT_EQ(f.edtSendCount->text(), QStringLiteral("0"));
        // The counter counts every character once.
        f.meoContent->setPlainText(QStringLiteral("审批a"));
        EXPECT_EQ(f.lblHint->text(), QStringLiteral("已输入3个字"));
        f.meoContent->setPlainText(QString());
        EXPECT_EQ(f.lblHint->text(), QStringLiteral("已输入0个字"));
        // Recipient and number are needed; the window stays open until both are there.
        f.edtReceiveNo->setText(QStringLiteral("  "));
        f.btnOK->click();
        EXPECT_EQ(env->messages->Last().text(), QStringLiteral("接收人和接收号码不能为！"));
        EXPECT_TRUE(f.isVisible());
        f.edtReceiveNo->setText(QStringLiteral(" 13900000000 "));
        // One character over the limit of 500, with a valid number already in place, so the length
        // is what refuses this click.
        f.meoContent->setPlainText(QString(501, QChar(0x5BA1)));
        f.btnOK->click();
        EXPECT_EQ(env->messages->Last().text(), QStringLiteral("短信内容最多500个字！"));
        f.meoContent->setPlainText(QStringLiteral(" 请审核 "));
        // Text that is no number doesn't block sending; the row read below holds a SENDCOUNT of 0.
        f.edtSendCount->setText(QStringLiteral("两次"));
        f.btnOK->click();
    });
    ASSERT_TRUE(sms.QueueSMS(Message()));
    std::unique_ptr<TDataSet> row = env->op.OpenQuery(QStringLiteral("SELECT * FROM tbSMSMsgContent"));
    ASSERT_EQ(row->RecordCount(), 1);
    // The blanks typed around the number and the content are gone from the stored row.
    EXPECT_EQ(row->FieldByName(QStringLiteral("RECEIVENO")).AsString(), QStringLiteral("13900000000"));
    EXPECT_EQ(row->FieldByName(QStringLiteral("CONENT")).AsString(), QStringLiteral("请审核"));
    EXPECT_EQ(row->FieldByName(QStringLiteral("SENDCOUNT")).AsInteger(), 0);
    EXPECT_EQ(row->FieldByName(QStringLiteral("SUCCESS")).AsInteger(), 0);
    EXPECT_EQ(row->FieldByName(QStringLiteral("PRIORITY")).AsInteger(), 0);
    EXPECT_EQ(row->FieldByName(QStringLiteral("MSGKIND")).AsString(), QStringLiteral("发送"));

    // The list tabs read the outbox every time they are chosen.
    env->Exec(QStringLiteral("UPDATE tbSMSMsgContent SET SUCCESS=1"));
    // The single row now has SUCCESS=1, so it must appear in the sent list and be missing from the
    // unsent one.
    TSMSForm form(&sms);
    form.pgcClient->setCurrentWidget(form.tsSendList);
    ASSERT_EQ(form.tlSendList->count(), 1);
    EXPECT_EQ(form.tlSendList->item(0)->text(0), QStringLiteral("请审核"));
    form.pgcClient->setCurrentWidget(form.tsNotSend);
    EXPECT_EQ(form.tlNotSendList->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, SmsOutbox, testenv::AllBackends(), testenv::BackendName);

// ---- attachments -----------------------------------------------------------------------------------------------

class Attachments : public ::testing::Test {
protected:
    void SetUp() override { SetAppDir(app.path()); }
    // Runs before the fixture's members are destroyed, so the program directory stops naming this
    // folder before app goes.
    void TearDown() override { SetAppDir(QString()); }
    // Writing the same name again replaces the content at the same path. The file is closed when f
    // goes out of scope on return, so the caller can read it at once.
    QString Source(const QString &name, const QByteArray &content)
    {
        QDir().mkpath(app.file(QStringLiteral("src")));
        const QString path = app.file(QStringLiteral("src/") + name);
        QFile f(path);
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // A file that can't be opened reads as empty, so compare against non-empty content to prove
    // that a file exists.
    static QByteArray Content(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    testenv::TempAppDir app;
    TScriptedPresenterScope messages;
    // Initialised from app, which must therefore stay declared above it. The trailing slash lets
    // tests append relative paths directly.
    const QString store = app.file(QStringLiteral("澄翊材料管理软件-单据附件/"));
};

TEST_F(Attachments, UploadAsksBeforeReplacingAndStaysInTheStore)
{
    const QString source = Source(QStringLiteral("合同.pdf"), "v1");
    QProgressBar progress;
    // In and out parameter: it goes in as a folder relative to the store, with backslashes, and
    // comes back as the full path of the stored file.
    QString sub = QStringLiteral("P1\\材料付款单\\FK001\\");
    messages->QueueFile(source);
    ASSERT_TRUE(UploadAttachment(sub, nullptr, &progress));
    EXPECT_EQ(sub, store + QStringLiteral("P1/材料付款单/FK001/合同.pdf"));
    EXPECT_EQ(Content(sub), QByteArray("v1"));
    EXPECT_EQ(progress.value(), 100);

    // The same name again: "no" keeps the stored file, "yes" replaces it.
    QFile::remove(source);
    Source(QStringLiteral("合同.pdf"), "v2");
    QString again = QStringLiteral("P1\\材料付款单\\FK001\\");
    messages->QueueFile(source);
    messages->QueueButton(mrNo);
    EXPECT_FALSE(UploadAttachment(again, nullptr));
    EXPECT_EQ(messages->Last().text(), QStringLiteral("合同.pdf,已存在，是否覆盖？"));
    EXPECT_EQ(Content(sub), QByteArray("v1"));
    // The refused upload must have left "again" as the folder path, since it is passed a second
    // time without being reset.
    messages->QueueFile(source);
    messages->QueueButton(mrYes);
    EXPECT_TRUE(UploadAttachment(again, nullptr));
    EXPECT_EQ(Content(sub), QByteArray("v2"));

    // Folders are made level by level up to the first empty component.
    QString stop = QStringLiteral("a\\b\\\\c\\");
    messages->QueueFile(source);
    ASSERT_TRUE(UploadAttachment(stop, nullptr));
    EXPECT_EQ(stop, store + QStringLiteral("a/b/合同.pdf"));
    EXPECT_FALSE(QDir(store + QStringLiteral("a/b/c")).exists());

    // No component may step out of the store.
    for (const char *bad : {"..\\x\\", "a/../../x/", "./x/"}) {
        // The first two would both end in x beside the store: a/../../x climbs out of a and then
        // out of the store. "./x/" would stay inside, yet is refused as well.
        QString path = QString::fromLatin1(bad);
        messages->QueueFile(source);
        EXPECT_FALSE(UploadAttachment(path, nullptr)) << bad;
        EXPECT_EQ(path, QString::fromLatin1(bad)) << bad;
    }
    EXPECT_FALSE(QFile::exists(app.file(QStringLiteral("x/合同.pdf"))));

    // A cancelled dialog and a file that is not there.
    QString none = QStringLiteral("a\\");
    messages->QueueFileCancel();
    EXPECT_FALSE(UploadAttachment(none, nullptr));
    messages->QueueFile(app.file(QStringLiteral("src/没有.txt")));
    EXPECT_FALSE(UploadAttachment(none, nullptr));
    EXPECT_TRUE(messages->Last().text().endsWith(QStringLiteral("文件不存在！")));
}

TEST_F(Attachments, DownloadAndDelete)
{
    QDir().mkpath(store + QStringLiteral("P1"));
    const QString stored = store + QStringLiteral("P1/单.txt");
    QFile f(stored);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("stored");
    f.close();

    const QString target = app.file(QStringLiteral("out.txt"));
    messages->QueueFile(target);
    ASSERT_TRUE(DownloadAttachment(stored, nullptr));
    EXPECT_EQ(Content(target), QByteArray("stored"));
    // An existing target: "no" leaves it alone.
    QFile::remove(stored);
    // f still carries the stored path, so opening it creates the removed file anew with different
    // content.
    f.open(QIODevice::WriteOnly);
    f.write("newer");
    f.close();
    messages->QueueFile(target);
    messages->QueueButton(mrNo);
    EXPECT_FALSE(DownloadAttachment(stored, nullptr));
    EXPECT_EQ(messages->Last().text(), target + QStringLiteral("，文件已存在,是否覆盖？"));
    EXPECT_EQ(Content(target), QByteArray("stored"));
    // A path of the old Windows store is a path of this store; a path elsewhere is not an attachment.
    messages->QueueFile(target);
    messages->QueueButton(mrYes);
    EXPECT_TRUE(DownloadAttachment(QStringLiteral("D:\\澄翊材料管理软件-单据附件\\P1\\单.txt"), nullptr));
    EXPECT_EQ(Content(target), QByteArray("newer"));
    EXPECT_FALSE(DownloadAttachment(target, nullptr));
    // Begins with the store's path but resolves to out.txt beside it, a file that exists, so
    // comparing the prefix alone would not be enough to refuse it.
    EXPECT_FALSE(DownloadAttachment(store + QStringLiteral("P1/../../out.txt"), nullptr));

    // Delete asks first; a file that is gone counts as removed.
    messages->QueueButton(mrNo);
    EXPECT_FALSE(DeleteAttachment(stored, nullptr));
    EXPECT_TRUE(QFile::exists(stored));
    messages->QueueButton(mrYes);
    EXPECT_TRUE(DeleteAttachment(stored, nullptr));
    EXPECT_FALSE(QFile::exists(stored));
    messages->QueueButton(mrYes);
    EXPECT_TRUE(DeleteAttachment(stored, nullptr));
    EXPECT_EQ(messages->Last().text(), QStringLiteral("单.txt,服务器上不存在！"));
    // Even with a "yes" waiting, a file outside the store is not deleted.
    messages->QueueButton(mrYes);
    EXPECT_FALSE(DeleteAttachment(target, nullptr));
    EXPECT_TRUE(QFile::exists(target));
}

} // namespace
