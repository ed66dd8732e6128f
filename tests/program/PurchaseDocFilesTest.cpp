// What the purchase plan and the purchase contract keep beside their lines, as a buyer uses it in the running
// program: the attachments of the " 附件 " page, kept in the approval flow's store below the project's folder of
// the kind and listed in the document's FILELIST, the arrival reminder when the project is opened, and the colour
// of a purchase plan whose arrival is confirmed in the list. One table
// row per kind of document; every case runs for each.
#include "DB/Engine/IntfDbOp.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "flow/AttachmentMan.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "purchase/PurchaseAttachments.h"
#include "purchase/PurchaseDocForm.h"
#include "support/GridPaint.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace senvara;
using namespace programtest;

namespace {

struct FilesKind {
    TDocModule module;
    const char *table;        // the header table
    const char *numberColumn; // the document number
    const char *dateColumn;   // the expected arrival
    const char *folder;       // the kind's folder in the attachment store
    const char *caption;      // the arrival reminder's caption
    const char *priceColumn;  // the caption of a line's unit price
    bool marksConfirmed;      // the list shows a document whose arrival is confirmed in its own colour
};

const FilesKind kKinds[] = {
    {TDocModule::PurchasePlan, "tbPurChasePlan", "PLANNO", "ARRIVALDATE", "采购计划", "采购到货提醒", "计划单价", true},
    {TDocModule::PurchaseContract, "tbPurchaseContract", "CONTRACTNO", "CONTRACTDATE", "采购合同", "采购合同到货提醒",
     "单价", false},
};

const FilesKind &KindOf(TDocModule module)
{
    for (const FilesKind &k : kKinds)
        if (k.module == module)
            return k;
    return kKinds[0];
}

class PurchaseDocFiles : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {
protected:
    const FilesKind &Kind() const { return KindOf(std::get<1>(GetParam())); }
    const WalkModule &Module() const { return Walk(std::get<1>(GetParam())); }
    QString Sql(const char *text) const
    {
        return QString::fromUtf8(text)
            .replace(QStringLiteral("$T"), QString::fromLatin1(Kind().table))
            .replace(QStringLiteral("$N"), QString::fromLatin1(Kind().numberColumn))
            .replace(QStringLiteral("$D"), QString::fromLatin1(Kind().dateColumn));
    }
    // 新增单据 in the kind's tab, the header filled, the rebar picked with quantity and price typed, 保存单据.
    QString Saved(const QString &quantity, const QString &price)
    {
        TestProgram &p = app();
        document::TDocModuleForm *form = StartedDocument(p, Module());
        if (!form || !p.Pick(form, Seed::Rebar))
            return QString();
        const int row = form->LineGrid()->count() - 1;
        if (!p.TypeCell(form->LineGrid(), row, QString::fromUtf8(Module().quantityColumn), quantity) ||
            !p.TypeCell(form->LineGrid(), row, QString::fromUtf8(Kind().priceColumn), price, Qt::Key_Tab))
            return QString();
        p.Messages().Clear();
        p.Click(form, QStringLiteral("保存单据"));
        EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
        return form->DocNo();
    }
    purchase::TPurchaseDocForm *Form()
    {
        return qobject_cast<purchase::TPurchaseDocForm *>(app().TabForm(QString::fromUtf8(Module().tab)));
    }
    QString StoredFileList(const QString &number)
    {
        return app().Value(Sql("SELECT FILELIST FROM $T WHERE $N=?"), {number}).toString();
    }
    // The stored list other clients read: one path a line, lines ended by CR LF.
    static QString Lines(const QStringList &paths) { return paths.join(QStringLiteral("\r\n")); }
};

std::string CaseName(const ::testing::TestParamInfo<PurchaseDocFiles::ParamType> &info)
{
    return BackendAndModule(std::get<0>(info.param), std::get<1>(info.param));
}

// Attachments: uploaded into the store below the project's folder of the kind and the document, listed in FILELIST
// (one path a line, another client's additions kept), refused while editing; a deletion takes the path out of the
// stored list and then the file, so the list never names a file that is gone; a save of the document never writes
// an older list over it; a file whose name would step out of the document's folder is not stored.
TEST_P(PurchaseDocFiles, AttachmentsKeepTheStoredListTrue)
{
    TestProgram &p = app();
    const QString number = Saved(QStringLiteral("4"), QStringLiteral("3900"));
    ASSERT_FALSE(number.isEmpty());
    purchase::TPurchaseDocForm *form = Form();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->Attachments(), nullptr);
    ASSERT_TRUE(ShowDocument(p, form, number));
    QTemporaryDir dir;
    const auto file = [&](const QString &name) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("purchase attachment");
        return dir.filePath(name);
    };
    const QString folder = flow::TAttachmentMan::StoreFolder() + Seed::ProNo + QLatin1Char('/') +
                           QString::fromUtf8(Kind().folder) + QLatin1Char('/') + number + QLatin1Char('/');

    p.Messages().QueueFile(file(QStringLiteral("报价单.pdf")));
    ASSERT_TRUE(p.Click(form, QStringLiteral("upload")));
    const QString quote = folder + QStringLiteral("报价单.pdf");
    EXPECT_TRUE(QFile::exists(quote));
    EXPECT_EQ(StoredFileList(number), quote);
    // another client adds one meanwhile; this one's next upload keeps it
    const QString theirs = folder + QStringLiteral("他人.pdf");
    ASSERT_TRUE(p.Db().ExecSQL(Sql("UPDATE $T SET FILELIST=? WHERE $N=?"),
                               {QString(quote + QStringLiteral("\r\n") + theirs), number}));
    // a name that would step out of the folder on the store's separators is neither stored nor listed
    p.Messages().QueueFile(file(QStringLiteral("..\\..\\外部.pdf")));
    p.Click(form, QStringLiteral("upload"));
    EXPECT_FALSE(QFile::exists(flow::TAttachmentMan::StoreFolder() + Seed::ProNo + QStringLiteral("/外部.pdf")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("../../外部.pdf")));
    EXPECT_EQ(StoredFileList(number), Lines({quote, theirs}));
    // the next upload lists itself beside both
    p.Messages().QueueFile(file(QStringLiteral("合同.pdf")));
    ASSERT_TRUE(p.Click(form, QStringLiteral("upload")));
    const QString contract = folder + QStringLiteral("合同.pdf");
    EXPECT_EQ(StoredFileList(number), Lines({quote, theirs, contract}));
    EXPECT_EQ(form->Attachments()->List()->count(), 3);

    // altering and saving the document keeps the stored list; while editing, nothing is uploaded or deleted
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    p.Messages().Clear();
    p.Click(form, QStringLiteral("upload"));
    p.Click(form, QStringLiteral("delfile"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("单据保存后，才能上传文件！")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("单据保存后，才能删除文件！")));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(StoredFileList(number), Lines({quote, theirs, contract}));

    // deleting: No keeps everything; Yes takes the path out of the stored list, then the file
    ASSERT_TRUE(ShowDocument(p, form, number));
    platform::TdxTreeList *list = form->Attachments()->List();
    TestProgram::Choose(list, list->item(0));
    p.Messages().QueueButton(platform::mrNo);
    p.Click(form, QStringLiteral("delfile"));
    EXPECT_TRUE(QFile::exists(quote));
    EXPECT_EQ(StoredFileList(number), Lines({quote, theirs, contract}));
    TestProgram::Choose(list, list->item(0));
    p.Messages().QueueButton(platform::mrYes);
    p.Click(form, QStringLiteral("delfile"));
    EXPECT_FALSE(QFile::exists(quote));
    EXPECT_EQ(StoredFileList(number), Lines({theirs, contract}));
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE OPCONTENT=?"),
                      {QString(QStringLiteral("删除附件:") + quote)})
                  .toInt(),
              1);
    // a document whose row is gone takes no attachment: the file does not stay in the store unlisted
    ASSERT_TRUE(p.Db().ExecSQL(Sql("DELETE FROM $T WHERE $N=?"), {number}));
    p.Messages().Clear();
    p.Messages().QueueFile(file(QStringLiteral("迟到.pdf")));
    p.Click(form, QStringLiteral("upload"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存文件列表失败！")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("迟到.pdf")));
}

// The arrival reminder when the project is opened from the project list: only documents due today with reminding
// on and the arrival not confirmed are listed; No leaves them for the next opening, Yes confirms them. Reminding is
// set in the form (到货提醒) and kept by the save; the other cases are stored rows as other clients leave them.
TEST_P(PurchaseDocFiles, TheArrivalReminderListsTheDocumentsDueToday)
{
    TestProgram &p = app();
    struct Due {
        int days;
        int remind;
        QVariant confirmed;
        bool listed;
    };
    const Due cases[] = {
        {0, 1, 0, true},  {0, 1, QVariant(), true}, // a NULL confirmation is not a confirmation
        {0, 2, 0, false},                           // reminding is 1 exactly
        {0, 1, 1, false}, {1, 1, 0, false},         {-1, 1, 0, false},
    };
    QStringList numbers;
    for (const Due &due : cases) {
        const QString number = Saved(QStringLiteral("1"), QStringLiteral("1"));
        ASSERT_FALSE(number.isEmpty());
        if (numbers.isEmpty()) {
            // the first one is reminded of through its form: 修改单据, 到货提醒 ticked, 保存单据
            purchase::TPurchaseDocForm *form = Form();
            ASSERT_TRUE(ShowDocument(p, form, number));
            ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
            QCheckBox *remind = nullptr;
            for (QCheckBox *box : form->findChildren<QCheckBox *>())
                if (box->text() == QStringLiteral("到货提醒"))
                    remind = box;
            ASSERT_NE(remind, nullptr);
            ASSERT_TRUE(remind->isEnabled());
            TestProgram::Tick(remind, true);
            ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
            ASSERT_EQ(p.Value(Sql("SELECT ARRIVALREMIND FROM $T WHERE $N=?"), {number}).toInt(), 1);
        }
        // the arrival at a time of the day: the whole day counts
        ASSERT_TRUE(
            p.Db().ExecSQL(Sql("UPDATE $T SET $D=?, CONFIRMARRIVAL=? WHERE $N=?"),
                           {QDateTime(QDate::currentDate().addDays(due.days), QTime(16, 30)), due.confirmed, number}));
        if (!numbers.isEmpty()) {
            ASSERT_TRUE(p.Db().ExecSQL(Sql("UPDATE $T SET ARRIVALREMIND=? WHERE $N=?"), {due.remind, number}));
        }
        numbers << number;
    }
    const QString caption = QString::fromUtf8(Kind().caption);
    for (int answer : {platform::mrNo, platform::mrYes}) {
        SCOPED_TRACE(answer);
        p.Messages().Clear();
        p.Messages().QueueButton(answer);
        ASSERT_TRUE(p.OpenProject(Seed::ProName));
        const QList<platform::TRecordedMessage> boxes = p.Messages().OfKind(platform::TMessageKind::Ask);
        const auto reminder = std::find_if(boxes.begin(), boxes.end(),
                                           [&](const platform::TRecordedMessage &m) { return m.caption() == caption; });
        ASSERT_NE(reminder, boxes.end()) << p.MessageTexts().join('|').toStdString();
        EXPECT_TRUE(reminder->text().endsWith(QStringLiteral("是否确认到货？")));
        EXPECT_TRUE(reminder->text().contains(QStringLiteral(" 工程名称：") + Seed::ProName));
        for (int i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(reminder->text().contains(numbers[i]), cases[i].listed) << i;
    }
    for (int i = 0; i < numbers.size(); ++i) {
        const int confirmed = p.Value(Sql("SELECT CONFIRMARRIVAL FROM $T WHERE $N=?"), {numbers[i]}).toInt();
        EXPECT_EQ(confirmed == 1, cases[i].listed || cases[i].confirmed.toInt() == 1) << i;
    }
    // confirmed, none is due any more
    p.Messages().Clear();
    ASSERT_TRUE(p.OpenProject(Seed::ProName));
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("是否确认到货？")));

    // the purchase plans' list shows the plans whose arrival is confirmed in their own colour (the rows not
    // selected; the selection keeps its colour); the contracts' list does not
    ASSERT_TRUE(p.OpenTabWidget(QString::fromUtf8(Module().tab)));
    platform::TdxTreeList *list = Form()->DocumentGrid();
    const QColor confirmedColour(120, 190, 205);
    int seen[2] = {0, 0};
    for (int row = 0; row < list->count(); ++row) {
        platform::TdxTreeListNode *node = list->item(row);
        const QString number = node->text(1);
        if (node->isSelected() || !numbers.contains(number))
            continue;
        const bool confirmed = p.Value(Sql("SELECT CONFIRMARRIVAL FROM $T WHERE $N=?"), {number}).toInt() == 1;
        ++seen[confirmed];
        const QColor fill = testenv::CellFill(*p.ViewOf(list), node, 1);
        EXPECT_EQ(testenv::LooksLike(fill, confirmedColour), confirmed && Kind().marksConfirmed)
            << number.toStdString() << " " << fill.name().toStdString();
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PurchaseDocFiles,
                         ::testing::Combine(testenv::AllBackends(),
                                            ::testing::Values(TDocModule::PurchasePlan, TDocModule::PurchaseContract)),
                         CaseName);

} // namespace
