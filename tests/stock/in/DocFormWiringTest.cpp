// What every document form gets from the form base, shown on the real stock-in form offscreen: shortcut keys of
// the settings file reach the form under the mouse cursor, 材料指引 picks from the material library window, and
// the main window offers "入库转化到批次库存" behind its right.
#include "StockInFormFixture.h"
#include "basedata/materials/MatManForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "platform/grid/TreeList.h"
#include "shell/BasicDataMan.h"
#include "shell/ShortCuts.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace senvara;
using namespace senvara::shell;
using namespace stockintest;
using senvara::platform::TScriptedPresenterScope;

namespace {

class DocFormWiringTest : public StockInFormFixture {
protected:
    int ReservedNumbers()
    {
        return db().QueryValue(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO LIKE 'A1RK%'")).toInt();
    }
};

TEST_P(DocFormWiringTest, AKeyRunsTheCommandOfTheFormUnderTheMouseOnceAndFocusedKeysStillWork)
{
    QDir().mkpath(QFileInfo(KeyInfoFile()).path());
    QFile file(KeyInfoFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[INFO]\nCOUNT=1\n[1]\nModName=材料入库\nAddRec=F2\nDelRes=F8\n");
    file.close();

    platform::TModalHandlerScope modal([](QDialog &dlg) { dlg.reject(); });
    ASSERT_TRUE(builder.OpenModule(QStringLiteral("材料入库")));
    window.resize(1280, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents(); // the first showing's project list (declined)
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(form->isVisible());
    QWidget *elsewhere = window.ToolBarPages();
    elsewhere->setFocus();
    ASSERT_TRUE(QApplication::focusWidget());
    ASSERT_EQ(QApplication::focusWidget()->window(), &window);
    ASSERT_FALSE(form->isAncestorOf(QApplication::focusWidget()));
    const QPoint overForm = form->HeaderPanel()->mapToGlobal(form->HeaderPanel()->rect().center());
    const QPoint overElsewhere = elsewhere->mapToGlobal(QPoint(10, 10));
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };

    // The mouse away from the form: the key is not the form's.
    QCursor::setPos(overElsewhere);
    press(Qt::Key_F2);
    EXPECT_EQ(form->EditStatus(), esNone);
    // Over the form, the focus elsewhere: 新增单据 runs once; again, it is disabled while adding.
    QCursor::setPos(overForm);
    press(Qt::Key_F2);
    EXPECT_EQ(form->EditStatus(), esAdd);
    EXPECT_FALSE(form->DocNo().isEmpty());
    EXPECT_FALSE(form->isAncestorOf(QApplication::focusWidget()));
    press(Qt::Key_F2);
    EXPECT_EQ(ReservedNumbers(), 1);

    Pick(QStringLiteral("GJ-0001"));
    Pick(QStringLiteral("SN-0002"));
    Pick(QStringLiteral("GJ-0001")); // the duplicate question: the scripted Yes adds it again
    ASSERT_EQ(form->LineGrid()->count(), 3);
    // The focus inside the form and the mouse over it: the key deletes one line, not two.
    form->SearchEdit()->setFocus();
    press(Qt::Key_F8);
    EXPECT_EQ(form->LineGrid()->count(), 2);
    // The mouse elsewhere: the key still reaches the focused form.
    QCursor::setPos(overElsewhere);
    press(Qt::Key_F8);
    EXPECT_EQ(form->LineGrid()->count(), 1);
    // A key the file does not give goes on to the focused control.
    press(Qt::Key_X);
    EXPECT_EQ(form->SearchEdit()->text(), QStringLiteral("x"));
    ASSERT_TRUE(form->Run(QStringLiteral("cancel")));
}

TEST_P(DocFormWiringTest, TheMaterialGuidePicksFromTheLibraryWindowLikeTheDockedBrowser)
{
    ASSERT_TRUE(form->Run(QStringLiteral("new")));
    ASSERT_TRUE(form->Run(QStringLiteral("guide")));
    auto *library = qobject_cast<materials::TMatManForm *>(builder.BasicDataMan()->Form(TBasicFormId::MatManForm));
    ASSERT_TRUE(library);
    EXPECT_TRUE(library->isVisible());
    EXPECT_FALSE(library->isModal());
    EXPECT_TRUE(library->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const auto pickInLibrary = [library](const QString &resNo) {
        library->edtFilter->setText(resNo);
        library->btnSearch->trigger();
        ASSERT_EQ(library->tlResource->count(), 1);
        library->tlResource->setFocusedNode(library->tlResource->item(0));
        library->tlResource->OnDblClick(library->tlResource);
    };

    pickInLibrary(QStringLiteral("GJ-0001"));
    pickInLibrary(QStringLiteral("SN-0002"));
    platform::TdxTreeList *grid = form->LineGrid();
    ASSERT_EQ(grid->count(), 2); // the empty first line took the first material
    EXPECT_EQ(grid->item(0)->text(2), QStringLiteral("GJ-0001"));
    EXPECT_EQ(grid->item(0)->text(3), QStringLiteral("钢筋"));
    EXPECT_EQ(grid->item(1)->text(3), QStringLiteral("水泥"));
    EXPECT_EQ(grid->item(1)->text(8), QStringLiteral("D1")); // the default depot, as a browser pick
    {
        TScriptedPresenterScope presenter;
        presenter->QueueButton(platform::mrNo);
        pickInLibrary(QStringLiteral("GJ-0001"));
        EXPECT_TRUE(presenter->HasText(QStringLiteral("单据中已有此材料，是否继续增加")));
        EXPECT_EQ(grid->count(), 2);
        presenter->QueueButton(platform::mrYes);
        pickInLibrary(QStringLiteral("GJ-0001"));
        EXPECT_EQ(grid->count(), 3);
    }
    // Showing it again while it is open keeps one window.
    ASSERT_TRUE(form->Run(QStringLiteral("guide")));
    EXPECT_TRUE(library->isVisible());

    // Opened from the menu the window picks for no document.
    int handled = 0;
    {
        platform::TModalHandlerScope modal([&](QDialog &dlg) {
            if (&dlg == library) {
                ++handled;
                pickInLibrary(QStringLiteral("SN-0002"));
            }
            dlg.reject();
        });
        ASSERT_TRUE(builder.RunCommand(QStringLiteral("ShowMatManForm")));
    }
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(grid->count(), 3);
    ASSERT_TRUE(form->Run(QStringLiteral("cancel")));
}

TEST_P(DocFormWiringTest, TheMainWindowOffersTheBatchConversionBehindItsRight)
{
    QToolButton *button = window.Button(QStringLiteral("TBXItem1"));
    ASSERT_TRUE(button); // the stock ledger is part of this program
    EXPECT_EQ(button->text(), QStringLiteral("入库转化到批次库存"));
    builder.User()->Permission = QStringLiteral("134;");
    window.ProjectStateChanged(1);
    EXPECT_TRUE(button->isHidden());
    builder.User()->Permission = QStringLiteral("134;CS-01;");
    window.ProjectStateChanged(1);
    EXPECT_FALSE(button->isHidden());
    TScriptedPresenterScope presenter;
    button->click();
    EXPECT_TRUE(presenter->HasText(QStringLiteral("没有需要转化的入库明细！")));
}

INSTANTIATE_TEST_SUITE_P(Backends, DocFormWiringTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
