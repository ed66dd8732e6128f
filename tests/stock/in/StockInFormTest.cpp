// A user enters a stock-in end to end in the form, offscreen: materials picked from the docked browser, save,
// approval, un-audit, a change of depot, deletion; the ledger agrees with the stored lines after every step.
#include "StockInFixture.h"
#include "basedata/materials/ResInfoForm.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/materials/module/MaterialsModule.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "shell/BasicDataMan.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/in/StockInModule.h"
#include "toolkit/DocRoutines.h"

#include <QAction>
#include <QLineEdit>

using namespace senvara;
using namespace senvara::shell;
using namespace senvara::stockin;
using namespace stockintest;
using senvara::platform::TScriptedPresenterScope;

namespace {

struct ModulesScope {
    ModulesScope()
    {
        materials::RegisterModule();
        stockin::RegisterModule();
    }
    ~ModulesScope()
    {
        materials::UnregisterModule();
        UnregisterWorkspaceManager(TManagerId::MatStorage);
        UnregisterWorkspaceManager(TManagerId::MatsReturn);
        UnregisterWorkspaceManager(TManagerId::PartyAMat);
        UnregisterWorkspaceManager(TManagerId::PartyAMatsReturn);
        UnregisterModuleForm(QStringLiteral("TMatStorageForm"));
    }
};

class StockInFormTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        ASSERT_TRUE(shelltest::StartAsAdministrator(builder, database));
        window.SetBuilder(&builder);
        ws = builder.Workspace();
        auto table = db::TIoTable::Create<materials::TResourceTable>(builder.DbOp(), QStringLiteral("1=0"));
        table->Open();
        for (const char *no : {"GJ-0001", "SN-0002"}) {
            auto *m = table->NewRecordAs<materials::TResource>(db::NewObjectID());
            m->ResNo = QString::fromLatin1(no);
            m->Name = QString::fromLatin1(no).startsWith(QLatin1String("GJ")) ? QStringLiteral("钢筋")
                                                                              : QStringLiteral("水泥");
            m->Unt = QStringLiteral("吨");
            m->Price = 10;
            ASSERT_TRUE(m->Save());
        }
        builder.BasicDataMan()->AfterLogin();
        browser = qobject_cast<materials::TResInfoForm *>(
            ServiceObject<QObject>(builder.GetBasicService(TBasicService::ResPicker)));
        ASSERT_TRUE(browser);
        ASSERT_TRUE(browser->Cache().WaitForLoad(10000));
        projects = std::make_unique<organisation::TProjectInfoTable>(builder.DbOp());
        projects->Open();
        auto *p = projects->NewRecordAs<organisation::TProjectInfo>();
        p->ProNo = QStringLiteral("P1");
        p->Name = QStringLiteral("一号楼");
        p->RecNo = QStringLiteral("A1");
        p->LibNo = QStringLiteral("D1");
        p->ParentID = QStringLiteral("-1");
        ASSERT_TRUE(p->Save());
        builder.User()->Permission = QString();
        ASSERT_TRUE(ws->OpenProject(TOpenRequester::ProjectList, p));
        form = qobject_cast<TMatStorageForm *>(ws->Form(TFormId::MatStorageForm));
        ASSERT_TRUE(form);
        man = form->StockInManager();
        ASSERT_TRUE(man);
    }

    // Double-clicks the browser's row of a material number.
    void Pick(const QString &resNo)
    {
        platform::TdxTreeList *list = browser->tlResInfo;
        browser->RefreshList();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text(1) == resNo || list->item(i)->text(0) == resNo || list->item(i)->text(2) == resNo) {
                list->setFocusedNode(list->item(i));
                browser->tlResInfoDblClick();
                return;
            }
        FAIL() << "no browser row " << resNo.toStdString();
    }
    db::TIntfDbOp &db() { return *builder.DbOp(); }

    TScriptedPresenterScope anyMessage;
    testenv::TestDatabase database{GetParam()};
    testenv::TempAppDir dir;
    shelltest::AppDirScope appDir{dir.path()};
    LedgerScope ledgerScope;
    ModulesScope modules;
    TAppBuilder builder;
    TMainForm window{&builder};
    TDocumentMan *ws = nullptr;
    materials::TResInfoForm *browser = nullptr;
    TMatStorageForm *form = nullptr;
    TMatStorageMan *man = nullptr;
    std::unique_ptr<organisation::TProjectInfoTable> projects;
};

TEST_P(StockInFormTest, AUserEntersApprovesChangesAndDeletesAStockIn)
{
    ASSERT_EQ(form->PickerPanel()->findChild<materials::TResInfoForm *>(), browser); // docked below the lines
    ASSERT_TRUE(form->Run(QStringLiteral("new")));
    EXPECT_EQ(form->EditStatus(), esAdd);
    Pick(QStringLiteral("GJ-0001"));
    Pick(QStringLiteral("SN-0002"));
    platform::TdxTreeList *grid = form->LineGrid();
    ASSERT_EQ(grid->count(), 2); // the empty first line took the first material
    grid->item(0)->setValue(9, 10);
    grid->item(1)->setValue(9, 4);
    form->edtName->setText(QStringLiteral("钢筋进场"));
    form->edtSupplier->setText(QStringLiteral("供应商甲"));
    {
        TScriptedPresenterScope presenter;
        ASSERT_TRUE(form->Run(QStringLiteral("save")));
        EXPECT_TRUE(presenter->HasText(QStringLiteral("保存成功！")));
    }
    const QString number = form->DocNo();
    EXPECT_EQ(number, QStringLiteral("A1RK") + toolkit::GetServerDateStamp(&db()) + QStringLiteral("001"));
    EXPECT_EQ(form->EditStatus(), esNone);
    EXPECT_EQ(form->DocumentGrid()->item(0)->text(1), number);
    EXPECT_LEDGER_CONSISTENT(db());

    // approval (no rule in this build: approved at once), then un-audit: no stock moves
    ASSERT_TRUE(form->Run(QStringLiteral("audit")));
    EXPECT_EQ(form->Command(QStringLiteral("audit"))->text(), QStringLiteral("已审核"));
    EXPECT_FALSE(form->Command(QStringLiteral("alter"))->isEnabled()); // an approved document is not altered
    EXPECT_LEDGER_CONSISTENT(db());
    {
        TScriptedPresenterScope presenter;
        presenter->QueueButton(platform::mrYes);
        ASSERT_TRUE(form->Run(QStringLiteral("unaudit")));
        EXPECT_TRUE(presenter->HasText(QStringLiteral("反审成功！")));
    }
    EXPECT_TRUE(form->Command(QStringLiteral("alter"))->isEnabled());
    EXPECT_LEDGER_CONSISTENT(db());

    // a change of depot
    ASSERT_TRUE(form->Run(QStringLiteral("alter")));
    grid->item(0)->setText(8, QStringLiteral("D2"));
    ASSERT_TRUE(form->Run(QStringLiteral("save")));
    EXPECT_EQ(
        db().QueryValue(QStringLiteral("SELECT LIBNO FROM tbInLibDetail WHERE INLIBNO=? AND QUANTITY=10"), {number})
            .toString(),
        QStringLiteral("D2"));
    EXPECT_LEDGER_CONSISTENT(db());

    // deletion
    {
        TScriptedPresenterScope presenter;
        presenter->QueueButton(platform::mrYes);
        ASSERT_TRUE(form->Run(QStringLiteral("delete")));
        EXPECT_TRUE(presenter->HasText(QStringLiteral("删除成功")));
    }
    EXPECT_EQ(form->DocumentGrid()->count(), 0);
    EXPECT_EQ(db().QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbInLib")).toInt(), 0);
    EXPECT_LEDGER_CONSISTENT(db());
}

TEST_P(StockInFormTest, AStoppedSaveKeepsTheEditAndClosingAsksFirst)
{
    ASSERT_TRUE(form->Run(QStringLiteral("new")));
    // Enter on a typed material number takes the material from the library
    platform::TdxTreeList *grid = form->LineGrid();
    grid->item(0)->setText(2, QStringLiteral("GJ-0001"));
    grid->setFocusedNode(grid->item(0));
    grid->setFocusedColumn(2);
    int key = Qt::Key_Return;
    grid->OnKeyDown(grid, key, Qt::NoModifier);
    EXPECT_EQ(grid->item(0)->text(3), QStringLiteral("钢筋"));
    EXPECT_FALSE(grid->item(0)->text(1).isEmpty());
    form->LineGrid()->item(0)->setValue(9, 0);
    form->edtSupplier->setText(QStringLiteral("供应商甲"));
    TScriptedPresenterScope presenter;
    EXPECT_TRUE(form->Run(QStringLiteral("save")));
    EXPECT_TRUE(presenter->HasText(QStringLiteral("单据明细中不允许存在数量为0的材料！")));
    EXPECT_EQ(form->EditStatus(), esAdd);
    EXPECT_EQ(form->LineGrid()->count(), 1);
    // closing the tab: No cancels the new document and frees its number
    const QString number = form->DocNo();
    presenter->QueueButton(platform::mrNo);
    EXPECT_TRUE(form->CanCloseModule());
    EXPECT_TRUE(presenter->HasText(QStringLiteral("数据正在编辑中，是否保存？")));
    EXPECT_EQ(form->EditStatus(), esNone);
    EXPECT_EQ(db().QueryValue(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {number}).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, StockInFormTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
