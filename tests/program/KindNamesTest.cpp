// Names a user meets in settings and dialogs: the document kinds under which the decimal places of the owner-supplied
// issue, the owner-supplied return to store and the transfer-out are kept (places stored under their former names
// keep working), and the fields of the sale's and the sales return's query dialog.
#include "DB/Engine/IntfDbOp.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "sales/SaleForms.h"
#include "shell/DecimalPlaces.h"
#include "toolkit/SearchFilter.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace senvara;
using namespace programtest;

namespace {

class KindNames : public testenv::ProgramFixture {
protected:
    void SetUp() override
    {
        testenv::ProgramFixture::SetUp();
        if (!HasFatalFailure() && !IsSkipped())
            app().SetRights(ClerkRights(app()));
    }
    document::TDocModuleForm *Form(const QString &tab)
    {
        return qobject_cast<document::TDocModuleForm *>(app().TabForm(tab));
    }
    QString IniFile() const { return QDir(app().AppDir()).filePath(QStringLiteral("Conf/Decimal.ini")); }
    // The quantity places stored for a kind in the settings file (-1: no entry of that name).
    int StoredQty(const QString &kind) const
    {
        const platform::TIniFile ini(IniFile());
        const int count = ini.ReadInteger(QStringLiteral("INFO"), QStringLiteral("COUNT"), 0);
        for (int n = 1; n <= count; ++n)
            if (ini.ReadString(QString::number(n), QStringLiteral("ModName")) == kind)
                return ini.ReadInteger(QString::number(n), QStringLiteral("Qty"), 0);
        return -1;
    }
};

struct KindCase {
    TDocModule module;
    const char *kind;   // the kind the module's places are kept under
    const char *former; // the name they were kept under before
};

const KindCase kKinds[] = {
    {TDocModule::PartyAIssue, "甲供材领料单", "甲供材出库单"},
    {TDocModule::PartyAReturnToStore, "甲供材返料单", "甲供材返料归库单"},
    {TDocModule::TransferOut, "材料调出单", "材料调拨单"},
};

// Places kept under a former name are the module's until it saves its own; "当前窗口" saves under the kind's name.
TEST_P(KindNames, TheDecimalPlacesOfAModuleAreKeptUnderItsKindAndFormerNamesAreMappedOnce)
{
    TestProgram &p = app();
    // the file as an earlier version left it: one place for the quantities of each former name
    QDir(p.AppDir()).mkpath(QStringLiteral("Conf"));
    {
        QFile f(IniFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray text = "[INFO]\nCOUNT=3\n";
        int n = 0;
        for (const KindCase &c : kKinds)
            text += "[" + QByteArray::number(++n) + "]\nModName=" + QByteArray(c.former) + "\nQty=1\nQty1=1\n";
        f.write(text);
    }
    for (const KindCase &c : kKinds) {
        const WalkModule &walk = Walk(c.module);
        SCOPED_TRACE(walk.tab);
        const QString tab = QString::fromUtf8(walk.tab);
        ASSERT_TRUE(p.OpenTabWidget(tab));
        document::TDocModuleForm *form = Form(tab);
        ASSERT_NE(form, nullptr);
        platform::TdxTreeList *lines = form->LineGrid();
        const int qty = TestProgram::Column(lines, QString::fromUtf8(walk.quantityColumn));
        ASSERT_GE(qty, 0);
        // one place computed and shown: one more is kept in the column than is shown
        EXPECT_EQ(lines->column(qty)->decimalPlaces(), 2);
        // the former entry was copied to the kind's name once, and stays for whoever still asks by it
        EXPECT_EQ(StoredQty(QString::fromUtf8(c.kind)), 1);
        EXPECT_EQ(StoredQty(QString::fromUtf8(c.former)), 1);

        // 小数点设置 in the current-window mode stores two places under the kind's name, not the former one
        p.AnswerNext<shell::TDecimalPlacesForm>([](shell::TDecimalPlacesForm &dlg) {
            EXPECT_TRUE(dlg.rbCurReceipt->isChecked());
            for (const char *name : {"edtQty", "edtQty1"}) {
                auto *edit = dlg.findChild<QLineEdit *>(QString::fromLatin1(name));
                ASSERT_NE(edit, nullptr);
                TestProgram::TypeInto(edit, QStringLiteral("2"));
            }
            TestProgram::Press(dlg.btnOK);
        });
        ASSERT_TRUE(p.Click(form, QStringLiteral("小数点设置")));
        EXPECT_EQ(StoredQty(QString::fromUtf8(c.kind)), 2);
        EXPECT_EQ(StoredQty(QString::fromUtf8(c.former)), 1);
        EXPECT_EQ(lines->column(qty)->decimalPlaces(), 3);
    }
    // the settings dialog's type list keeps its own eight types
    EXPECT_TRUE(shell::TDecimalPlacesForm::RecTypes().contains(QStringLiteral("材料调拨单")));
}

// The query dialog of the sale and of the sales return offers the same five fields under the same captions, and
// a condition on "供应商" (the buyer's name) lists the documents of that buyer alone.
TEST_P(KindNames, TheSaleQueryDialogOffersItsFieldsUnderTheirCaptions)
{
    TestProgram &p = app();
    const QStringList captions = {QStringLiteral("销售单号"), QStringLiteral("原始单号"), QStringLiteral("销售日期"),
                                  QStringLiteral("供应商"), QStringLiteral("已付金额")};
    for (const auto &[tab, kind] :
         {std::pair{QStringLiteral("材料销售单"), 1}, {QStringLiteral("材料销售退货单"), 2}}) {
        SCOPED_TRACE(tab.toStdString());
        ASSERT_TRUE(p.OpenTabWidget(tab));
        QWidget *form = p.TabForm(tab);
        ASSERT_NE(form, nullptr);
        // two documents of the kind in the project, of two buyers
        for (const auto &[no, buyer] : {std::pair{QStringLiteral("Q-1"), QStringLiteral("甲建材商行")},
                                        {QStringLiteral("Q-2"), QStringLiteral("乙五金店")}})
            p.Db().ExecSQL(QStringLiteral("INSERT INTO tbSale (ID, PRONO, RECNO, RECNAME, BUYERNAME, KIND, "
                                          "AUDITSTATUS, PAIDMONEY, SALEDATE, LASTDATE) VALUES (?,?,?,?,?,?,0,0,?,?)"),
                           {QString(no + QString::number(kind)), TestProgram::Seed::ProNo,
                            QString(no + QString::number(kind)), no, buyer, kind, QDateTime::currentDateTime(),
                            QDateTime::currentDateTime()});
        ASSERT_TRUE(p.Click(form, QStringLiteral("刷新")));
        auto *man = qobject_cast<document::TDocModuleForm *>(form);
        ASSERT_NE(man, nullptr);
        platform::TdxTreeList *list = man->DocumentGrid();
        ASSERT_EQ(list->count(), 2);

        QStringList offered;
        p.AnswerNext<toolkit::TSearchForm>([&](toolkit::TSearchForm &dlg) {
            for (int i = 0; i < dlg.cbField->count(); ++i)
                offered << dlg.cbField->itemText(i);
            TestProgram::Choose(dlg.cbField, QStringLiteral("供应商"));
            TestProgram::TypeInto(dlg.edtValue, QStringLiteral("五金"));
            TestProgram::Press(dlg.btnAdd);
            EXPECT_EQ(dlg.mmCondition->toPlainText(), QStringLiteral("供应商 包含 五金"));
            TestProgram::Press(dlg.btnOK);
        });
        ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
        EXPECT_EQ(offered, captions);
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text(1), QStringLiteral("Q-2") + QString::number(kind));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, KindNames, testenv::AllBackends(), testenv::BackendName);

} // namespace
