// The cloud catalogue as a user reaches it: the caption-less cloud button of 基础数据 (there with the maintenance
// marker) and its pop-up "材料库" / "供应商". Against the cloud's node the clerk brings a cloud category into the
// library of this installation and adds a supplier to the cloud catalogue; without the cloud's settings the items
// end without a word; showing the main window reaches nothing of the cloud.
#include "CloudFixture.h"
#include "cloud/CloudSettings.h"
#include "cloud/YunMatManForm.h"
#include "cloud/YunNewSuppliersForm.h"
#include "cloud/YunSuppliersManForm.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/MainForm.h"
#include "support/LongRunProbe.h"
#include "support/ProgramFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

using namespace senvara;
using namespace senvara::cloud;
using testenv::CommandState;
using testenv::ProgramOptions;
using testenv::TestProgram;

class CloudProgramTest : public testenv::ProgramFixture {
protected:
    ProgramOptions Options() const override
    {
        ProgramOptions o;
        o.maintenanceMarker = true;
        return o;
    }
    void SetUp() override
    {
        testenv::ProgramFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The cloud's settings go into the program's folder; they are read at every entry.
        ASSERT_TRUE(cloud.start()) << cloud.error().toStdString();
        const QString steel = cloud.addMaterialCategory(QStringLiteral("0101"), QStringLiteral("云钢材"));
        const QString pipe = cloud.addMaterialCategory(QStringLiteral("01010001"), QStringLiteral("钢管"), steel);
        cloud.addMaterial(steel, QStringLiteral("YG-001"), QStringLiteral("工字钢"), QStringLiteral("I20"),
                          QStringLiteral("吨"), 4300);
        cloud.addMaterial(pipe, QStringLiteral("YG-101"), QStringLiteral("焊管"), QStringLiteral("DN50"),
                          QStringLiteral("米"), 35);
        // the library has a material of the same name, specification and unit: not imported twice
        cloud.addMaterial(steel, QStringLiteral("YG-002"), QStringLiteral("螺纹钢"), QStringLiteral("HRB400 Φ12"),
                          QStringLiteral("吨"), 4000);
        const QString makers = cloud.addSupplierCategory(QStringLiteral("0001"), QStringLiteral("钢厂"));
        cloud.addSupplier(makers, QStringLiteral("北方钢铁"), QStringLiteral("李四"), QStringLiteral("010-2"));
    }
    static QString Shots() { return qEnvironmentVariable("SENVARA_PRINT_SHOTS"); }

    testpeer::CloudPeer cloud;
};

TEST_P(CloudProgramTest, ACloudCategoryIsBroughtIntoTheLibrary)
{
    TestProgram &p = app();
    EXPECT_EQ(p.MainCommand(QStringLiteral("btnCloud")), CommandState::Enabled);
    const int materialsBefore = p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE")).toInt();
    QString title, pages;
    int categories = 0, listed = 0;
    p.AnswerNext<TYunMatManForm>([&](TYunMatManForm &w) {
        title = w.windowTitle();
        categories = w.tlResIndex->count();
        TestProgram::Choose(w.tlResIndex, w.tlResIndex->topNode());
        listed = w.tlResource->count(); // the category's own materials
        pages = w.lblPageCount->text();
        if (!Shots().isEmpty())
            w.grab().save(QDir(Shots()).filePath(QStringLiteral("cloud-materials.png")));
        p.Messages().AnswerWhenText(QStringLiteral("导入本地材料库"), platform::mrYes);
        // a long run: the cloud window and the main window tried at every step take nothing
        QList<testenv::LongRunProbe::Try> tries = testenv::LongRunProbe::MainWindowTries();
        tries << testenv::LongRunProbe::Try{w.tlResIndexView->findChild<QAbstractItemView *>()->viewport()};
        testenv::LongRunProbe probe(tries);
        EXPECT_TRUE(p.Click(&w, QStringLiteral("导入当前分类的全部材料")));
        EXPECT_GT(probe.Tries(), 0);
        EXPECT_EQ(probe.Taken(), 0) << probe.TakenBy().join(',').toStdString();
        EXPECT_EQ(probe.EventsInTransactions(), 0);
        w.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("mnuCloudMat")));
    EXPECT_EQ(title, QStringLiteral("云材料库"));
    EXPECT_EQ(categories, 1);
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(pages, QStringLiteral("总页数：1"));
    const QStringList said = p.MessageTexts();
    ASSERT_FALSE(said.isEmpty());
    EXPECT_TRUE(said.last().contains(QStringLiteral("导入成功，共导入2条材料。"))) << said.last().toStdString();
    EXPECT_TRUE(said.last().contains(QStringLiteral("本地已有的重复材料1条未导入"))) << said.last().toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE")).toInt(), materialsBefore + 2);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT NODENAME FROM TBRESINDEX WHERE NODEID='01010001'")).toString(),
              QStringLiteral("钢管"));
    // what the import brought is in the library's window at once
    int found = 0;
    p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &w) {
        TestProgram::TypeInto(w.edtFilter, QStringLiteral("焊管"));
        TestProgram::Choose(w.btnSearch);
        found = w.tlResource->count();
        w.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("btnMatMan2")));
    EXPECT_EQ(found, 1);
    EXPECT_EQ(cloud.foreignDatabaseTasks(), 0);
}

TEST_P(CloudProgramTest, ASupplierIsAddedToTheCloudCatalogue)
{
    TestProgram &p = app();
    QString title;
    int before = 0, after = 0;
    bool disabledMarked = false;
    p.AnswerNext<TYunSuppliersManForm>([&](TYunSuppliersManForm &w) {
        title = w.windowTitle();
        TestProgram::Choose(w.tlCategory, w.tlCategory->topNode());
        before = w.tlCompany->count();
        p.AnswerNext<TYunNewSuppliersForm>([&](TYunNewSuppliersForm &d) {
            TestProgram::TypeInto(d.edtSupUnt, QStringLiteral("南方钢铁"));
            TestProgram::TypeInto(d.edtSupContact, QStringLiteral("王五"));
            TestProgram::TypeInto(d.edtTel, QStringLiteral("020-3"));
            if (!Shots().isEmpty())
                d.grab().save(QDir(Shots()).filePath(QStringLiteral("dlg-cloud-supplier.png")));
            TestProgram::Press(d.btnOK);
        });
        EXPECT_TRUE(p.Click(&w, QStringLiteral("acAdd")));
        after = w.tlCompany->count();
        // 停用 on the first supplier: stored, and its row marked (drawn in red)
        platform::TdxTreeListNode *first = w.tlCompany->item(0);
        TestProgram::Choose(w.tlCompany, first);
        EXPECT_TRUE(p.Click(&w, QStringLiteral("acDisable")));
        TestProgram::Choose(w.tlCompany, w.tlCompany->item(1));
        disabledMarked = first->isFlagged();
        if (!Shots().isEmpty())
            w.grab().save(QDir(Shots()).filePath(QStringLiteral("cloud-suppliers.png")));
        w.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("mnuCloudSupplier")));
    EXPECT_EQ(title, QStringLiteral("云供应商"));
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 2);
    EXPECT_EQ(
        cloud.value(QStringLiteral("SELECT CONTACT FROM TBSUPPLIERS WHERE COMPANYNAME=?"), {QStringLiteral("南方钢铁")})
            .toString(),
        QStringLiteral("王五"));
    // the local supplier register is not the cloud's
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT COUNT(*) FROM TBSUPPLIERS WHERE COMPANYNAME=?"), {QStringLiteral("南方钢铁")})
            .toInt(),
        0);
    EXPECT_EQ(
        cloud.value(QStringLiteral("SELECT DISABLE FROM TBSUPPLIERS WHERE COMPANYNAME=?"), {QStringLiteral("北方钢铁")})
            .toInt(),
        1);
    EXPECT_TRUE(disabledMarked);
    EXPECT_TRUE(p.Messages().Texts().filter(QStringLiteral("失败")).isEmpty());
}

TEST_P(CloudProgramTest, WithoutCloudSettingsTheItemsEndWithoutAWord)
{
    TestProgram &p = app();
    platform::TIniFile(CloudSettingsFile()).EraseSection(CloudSettingsSection());
    const int contacts = cloud.contacts();
    const int said = int(p.MessageTexts().size());
    const int dialogs = int(p.DialogsSeen().size());
    ASSERT_TRUE(p.RunMain(QStringLiteral("mnuCloudMat")));
    ASSERT_TRUE(p.RunMain(QStringLiteral("mnuCloudSupplier")));
    // the main window shown again: its update check reaches nothing
    p.Window().hide();
    p.Window().show();
    TestProgram::ProcessEvents();
    EXPECT_EQ(p.MessageTexts().mid(said), QStringList());
    EXPECT_EQ(p.DialogsSeen().mid(dialogs), QStringList());
    EXPECT_EQ(cloud.contacts(), contacts);
}

INSTANTIATE_TEST_SUITE_P(Backends, CloudProgramTest, testenv::AllBackends(), testenv::BackendName);

// A user whose rights hold only 406 among the library's: new materials and the import into the library, nothing else;
// and without 446 the supplier window adds through neither its toolbar nor its pop-up menu.
class CloudRightsProgramTest : public CloudProgramTest {
protected:
    ProgramOptions Options() const override
    {
        ProgramOptions o = CloudProgramTest::Options();
        o.rights = [](const QString &) { return QStringLiteral("152;153;155;400;406;440;441;447;"); };
        o.openProject = false;
        return o;
    }
};

TEST_P(CloudRightsProgramTest, TheWindowsFollowTheUsersRights)
{
    TestProgram &p = app();
    CommandState add{}, copyAdd{}, alter{}, remove{}, toLocal{};
    p.AnswerNext<TYunMatManForm>([&](TYunMatManForm &w) {
        add = p.FormCommand(&w, QStringLiteral("btnAddRes"));
        copyAdd = p.FormCommand(&w, QStringLiteral("btnCopyAddRes"));
        alter = p.FormCommand(&w, QStringLiteral("btnAlterRes"));
        remove = p.FormCommand(&w, QStringLiteral("btnDelRes"));
        toLocal = w.btnToLocal->isEnabled() ? CommandState::Enabled : CommandState::Disabled;
        w.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("mnuCloudMat")));
    EXPECT_EQ(add, CommandState::Enabled);
    EXPECT_EQ(copyAdd, CommandState::Enabled);
    EXPECT_EQ(alter, CommandState::Disabled);
    EXPECT_EQ(remove, CommandState::Disabled);
    EXPECT_EQ(toLocal, CommandState::Enabled);

    CommandState supplierAdd{}, supplierEdit{}, loadExcel{};
    bool popupAdds = true;
    p.AnswerNext<TYunSuppliersManForm>([&](TYunSuppliersManForm &w) {
        supplierAdd = p.FormCommand(&w, QStringLiteral("acAdd"));
        supplierEdit = p.FormCommand(&w, QStringLiteral("acEdit"));
        loadExcel = p.FormCommand(&w, QStringLiteral("btnLoadExcel"));
        // the pop-up menu shares the toolbar's action: it is disabled there as well
        popupAdds = w.pmCompany->actions().contains(w.acAdd) && w.acAdd->isEnabled();
        w.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("mnuCloudSupplier")));
    EXPECT_EQ(supplierAdd, CommandState::Disabled);
    EXPECT_EQ(supplierEdit, CommandState::Enabled);
    EXPECT_EQ(loadExcel, CommandState::Disabled);
    EXPECT_FALSE(popupAdds);
}

INSTANTIATE_TEST_SUITE_P(Backends, CloudRightsProgramTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
