// The program on the smallest screen a site uses, 1024x600: every tab of the main window, a document being typed
// in it, fits the screen with the window's frame, and the browser docked under a document's lines (the stock
// pane under a count's lines) still shows a few rows.
#include "ReachabilityTable.h"
#include "StockWalk.h"
#include "basedata/materials/MatManForm.h"
#include "basedata/materials/NewResDlg.h"
#include "basedata/organisation/EmployeeDlg.h"
#include "basedata/organisation/EmployeeManForm.h"
#include "basedata/organisation/SuppliersDlg.h"
#include "basedata/organisation/SuppliersManForm.h"
#include "document/DocModuleForm.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "shell/MainForm.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/info/StockMatInfoForm.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace senvara;
using namespace programtest;

namespace {

// A 1024x600 screen less the window manager's title bar (19 pixels under the window manager the sites use).
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 600;
constexpr int kTitleBar = 19;
// The rows a list must show at least.
constexpr int kRowsShown = 3;

QStringList TabsOfTheTable()
{
    QStringList tabs;
    for (const ReachRow &row : ReachabilityRows()) {
        const QString tab = QString::fromUtf8(row.place);
        if (row.how == Reach::FormCommand && !tabs.contains(tab))
            tabs << tab;
    }
    return tabs;
}

// How many rows of the grid's list are on screen, whole.
int RowsShown(platform::TdxTreeListView *view)
{
    QTreeView *tree = view->treeView();
    // an empty list: a row of text and its focus frame
    const int rowHeight = tree->model()->rowCount() > 0 ? tree->sizeHintForRow(0) : tree->fontMetrics().height() + 2;
    return rowHeight > 0 ? tree->viewport()->height() / rowHeight : 0;
}

class SmallScreen : public testenv::ProgramFixture {};

TEST_P(SmallScreen, EveryTabFitsA1024x600ScreenAndItsListsShowRows)
{
    TestProgram &p = app();
    shell::TMainForm &window = p.Window();
    const QSize area(kScreenWidth, kScreenHeight - kTitleBar);
    window.setMaximumSize(area);
    window.resize(area);
    TestProgram::ProcessEvents();

    const QStringList tabs = TabsOfTheTable();
    ASSERT_FALSE(tabs.isEmpty());
    for (const QString &tab : tabs) {
        SCOPED_TRACE(tab.toStdString());
        ASSERT_TRUE(p.OpenTabWidget(tab));
        QWidget *form = p.TabForm(tab);
        ASSERT_NE(form, nullptr);
        auto *document = qobject_cast<document::TDocModuleForm *>(form);
        // a document being typed: the form as large as it gets
        if (document && p.FormCommand(form, QStringLiteral("新增单据")) == testenv::CommandState::Enabled) {
            ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
        }
        TestProgram::ProcessEvents();

        const QSize least = window.layout()->totalMinimumSize().expandedTo(window.minimumSize());
        EXPECT_LE(least.width(), area.width());
        EXPECT_LE(least.height(), area.height());
        EXPECT_LE(window.width(), area.width());
        EXPECT_LE(window.height(), area.height());
        // what the tab shows lies inside the window
        const QRect shown(form->mapTo(&window, QPoint(0, 0)), form->size());
        EXPECT_TRUE(window.rect().contains(shown)) << "the tab's form runs off the window";

        if (!document)
            continue;
        // the browser docked under the lines; a tab that takes nothing from it keeps it hidden, and there the
        // tab's own document list is the list beside the lines
        QList<platform::TdxTreeListView *> views;
        if (document->PickerPanel()->isVisible())
            views = document->PickerPanel()->findChildren<platform::TdxTreeListView *>();
        else
            views << document->DocumentView();
        int lists = 0;
        for (auto *view : views) {
            if (!view->isVisible())
                continue;
            ++lists;
            EXPECT_GE(RowsShown(view), kRowsShown) << view->grid()->objectName().toStdString();
        }
        EXPECT_GT(lists, 0) << "no list beside the lines";
        // the lines too
        auto *lines = p.ViewOf(document->LineGrid());
        ASSERT_NE(lines, nullptr);
        EXPECT_GE(RowsShown(lines), kRowsShown) << "the lines";
        if (p.FormCommand(form, QStringLiteral("取消单据")) == testenv::CommandState::Enabled) {
            EXPECT_TRUE(p.Click(form, QStringLiteral("取消单据")));
        }
    }
}

// What cuts the widget off: the first of its parents, up to the top widget, that it does not lie whole inside (a
// scroll area's viewport, a frame); empty when none does.
QString Cut(QWidget *w, QWidget *top)
{
    for (QWidget *a = w->parentWidget(); a; a = a->parentWidget()) {
        if (!a->rect().contains(QRect(w->mapTo(a, QPoint(0, 0)), w->size())))
            return QString::fromLatin1(a->metaObject()->className()) + QLatin1Char(' ') + a->objectName();
        if (a == top)
            break;
    }
    return {};
}

// The fields of a document's header, their captions and picker buttons: what the module shows of them.
QList<QWidget *> HeaderFields(document::TDocModuleForm *form)
{
    QList<QWidget *> fields;
    for (QWidget *w : form->HeaderPanel()->findChildren<QWidget *>()) {
        const bool field = qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                           qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w) ||
                           qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
                           qobject_cast<QToolButton *>(w) || qobject_cast<QLabel *>(w);
        if (field && w->isVisibleTo(form))
            fields << w;
    }
    return fields;
}

// On a 1366x768 screen every document form shows all the fields of its header at once while a document is typed:
// none lies behind a scroll area of the header or beyond its frame, and the window keeps to the screen. (A
// 1024x600 screen leaves too little height for the larger headers above three rows of lines and three of the
// browser, which EveryTabFitsA1024x600ScreenAndItsListsShowRows keeps: there the header scrolls.)
TEST_P(SmallScreen, EveryDocumentHeaderShowsAllItsFieldsAt1366x768)
{
    TestProgram &p = app();
    shell::TMainForm &window = p.Window();
    int documents = 0;
    for (const QSize screen : {QSize(1366, 768)}) {
        const QSize area(screen.width(), screen.height() - kTitleBar);
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()).toStdString());
        window.setMaximumSize(area);
        window.resize(area);
        TestProgram::ProcessEvents();
        for (const QString &tab : TabsOfTheTable()) {
            SCOPED_TRACE(tab.toStdString());
            ASSERT_TRUE(p.OpenTabWidget(tab));
            auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(tab));
            if (!form)
                continue;
            ++documents;
            const bool typing = p.FormCommand(form, QStringLiteral("新增单据")) == testenv::CommandState::Enabled;
            if (typing) {
                EXPECT_TRUE(p.Click(form, QStringLiteral("新增单据")));
            }
            TestProgram::ProcessEvents();
            EXPECT_LE(window.height(), area.height());
            const QList<QWidget *> fields = HeaderFields(form);
            EXPECT_GE(fields.size(), 4);
            QStringList cut;
            for (QWidget *field : fields) {
                const QString by = Cut(field, &window);
                if (!by.isEmpty() || !field->isVisible())
                    cut << QStringLiteral("%1 %2 (%3)")
                               .arg(QString::fromLatin1(field->metaObject()->className()), field->objectName(), by);
            }
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('|')).toStdString();
            if (typing && p.FormCommand(form, QStringLiteral("取消单据")) == testenv::CommandState::Enabled) {
                EXPECT_TRUE(p.Click(form, QStringLiteral("取消单据")));
            }
        }
    }
    EXPECT_GT(documents, 20);
}

// The stock queries (仓库库存信息, 工程库存信息) on a 1024x600 screen: the 存储分布 pane under the stock list shows
// rows under its two header bands (it showed only the bands), and the stock list keeps its rows.
TEST_P(SmallScreen, TheStockQueriesDistributionPaneShowsRowsAt1024x600)
{
    TestProgram &p = app();
    shell::TMainForm &window = p.Window();
    const QSize area(kScreenWidth, kScreenHeight - kTitleBar);
    window.setMaximumSize(area);
    window.resize(area);
    for (const QString &tab : {QStringLiteral("仓库库存信息"), QStringLiteral("工程库存信息")}) {
        SCOPED_TRACE(tab.toStdString());
        auto *form = p.OpenTab<stockinfo::TStockMatInfoForm>(tab);
        ASSERT_NE(form, nullptr);
        TestProgram::ProcessEvents();
        EXPECT_LE(window.height(), area.height());
        platform::TdxTreeListView *pane = p.ViewOf(form->tlLibStock);
        platform::TdxTreeListView *stock = p.ViewOf(form->tlMatInfo);
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(stock, nullptr);
        EXPECT_TRUE(pane->isVisible());
        EXPECT_GE(RowsShown(pane), 1) << "the distribution pane";
        EXPECT_GE(RowsShown(stock), kRowsShown) << "the stock list";
        EXPECT_TRUE(Cut(pane, &window).isEmpty()) << Cut(pane, &window).toStdString();
    }
}

// What keeps the dialog from lying whole on the screen, its frame included, with its confirming button (确定,
// 保存) shown whole inside it; empty when nothing does.
QString Misfit(QDialog &dlg, bool needsOk = true)
{
    TestProgram::ProcessEvents(); // the placement's second turn, once the layout has settled
    const QRect area = dlg.screen()->availableGeometry();
    const QRect frame = dlg.frameGeometry();
    const QString where = QStringLiteral("%1 (%2,%3 %4x%5)")
                              .arg(dlg.windowTitle())
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height());
    if (!area.contains(frame))
        return where + QStringLiteral(" runs off the screen");
    if (!needsOk)
        return {};
    QAbstractButton *ok = nullptr;
    for (QAbstractButton *b : dlg.findChildren<QAbstractButton *>()) {
        const QString caption = b->text().remove(QLatin1Char('&')).trimmed();
        if (b->isVisibleTo(&dlg) && (caption == QStringLiteral("确定") || caption == QStringLiteral("保存")))
            ok = b;
    }
    if (!ok)
        return where + QStringLiteral(" shows no 确定");
    for (QWidget *w = ok->parentWidget(); w; w = w->parentWidget()) {
        if (!w->rect().contains(QRect(ok->mapTo(w, QPoint(0, 0)), ok->size())))
            return where + QStringLiteral(" cuts its 确定 off");
        if (w == &dlg)
            break;
    }
    return {};
}

// The dialogs a store keeper opens on the first day, on a 1024x600 screen: 新建项目, 新建仓库, the material library
// and a new material in it, a new supplier (with its 年龄), a new employee, and the stock-in's supplier and
// employee pickers each open whole on the screen, frame included, with their 确定 (保存) in sight. The screen is
// the offscreen platform's of the test run "SmallScreen1024x600" (tests/program/CMakeLists.txt); a run on another
// screen skips the test.
TEST_P(SmallScreen, TheFirstDaysDialogsFitA1024x600ScreenWithTheirOkButtons)
{
    TestProgram &p = app();
    const QSize screen = p.Window().screen()->geometry().size();
    if (screen != QSize(kScreenWidth, kScreenHeight))
        GTEST_SKIP() << "the screen is " << screen.width() << "x" << screen.height()
                     << "; the run SmallScreen1024x600 has a 1024x600 screen";
    QStringList seen, misfits;
    const auto check = [&](QDialog &dlg) {
        seen << dlg.windowTitle();
        const QString why = Misfit(dlg);
        if (!why.isEmpty())
            misfits << why;
        dlg.reject();
    };
    p.QueueDialog(QStringLiteral("TNewItemForm"), check);
    ASSERT_TRUE(p.RunMain(QStringLiteral("新建项目")));
    p.QueueDialog(QStringLiteral("TNewDepotForm"), check);
    ASSERT_TRUE(p.RunMain(QStringLiteral("新建仓库")));

    p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &library) {
        const QString why = Misfit(library, false);
        if (!why.isEmpty())
            misfits << why;
        TestProgram::Choose(library.tlResIndex, library.tlResIndex->topNode());
        p.QueueDialog(QStringLiteral("TNewResForm"), check);
        TestProgram::Choose(library.btnAddRes);
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));

    p.AnswerNext<organisation::TEmployeeManForm>([&](organisation::TEmployeeManForm &employees) {
        TestProgram::Choose(employees.tlDepart, employees.tlDepart->topNode());
        p.QueueDialog(QStringLiteral("TNewEmployeeForm"), check);
        TestProgram::Choose(employees.acEmployeeAdd);
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("部门员工")));

    ASSERT_TRUE(p.RunMain(QStringLiteral("供应商")));
    auto *suppliers = qobject_cast<organisation::TSuppliersManForm *>(
        p.Builder().BasicDataMan()->Form(shell::TBasicFormId::SuppliersManForm));
    ASSERT_NE(suppliers, nullptr);
    TestProgram::Choose(suppliers->tlCategory, suppliers->tlCategory->topNode());
    bool ageShown = false;
    p.QueueDialog(QStringLiteral("TNewSuppliersForm"), [&](QDialog &dlg) {
        auto *form = qobject_cast<organisation::TNewSuppliersForm *>(&dlg);
        ageShown = form && form->edtAge && form->edtAge->isVisibleTo(form);
        check(dlg);
    });
    TestProgram::Choose(suppliers->acAdd);
    suppliers->close();
    EXPECT_TRUE(ageShown);

    auto *stockIn = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(stockIn, nullptr);
    ASSERT_TRUE(p.Click(stockIn, QStringLiteral("新增单据")));
    for (QToolButton *picker : {stockIn->btnSupplier, stockIn->btnHandled}) {
        p.QueueDialog(QStringLiteral("QDialog"), check);
        TestProgram::Press(picker);
    }
    // and, as in the program, a window larger than the screen is fitted to it as it opens (its contents squeezed)
    QDialog large(&p.Window());
    auto *layout = new QVBoxLayout(&large);
    auto *contents = new QWidget(&large);
    contents->setMinimumSize(kScreenWidth + 200, kScreenHeight + 200);
    layout->addWidget(contents);
    large.show();
    const QString why = Misfit(large, false);
    if (!why.isEmpty())
        misfits << QStringLiteral("a dialog larger than the screen: ") + why;
    large.hide();

    EXPECT_EQ(seen.size(), 7) << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(misfits.isEmpty()) << misfits.join(QLatin1Char('\n')).toStdString();
}

// On the common 1366x768 screen and on a 1024x600 one every page of the command bar shows all its buttons, whole,
// without scrolling sideways (应用管理 ran wider than the screen at 1366 and scrolled at 1024), and a page is no
// taller at 1024 than at 1366.
TEST_P(SmallScreen, EveryCommandPageFitsA1366And1024WideWindow)
{
    TestProgram &p = app();
    shell::TMainForm &window = p.Window();
    QTabWidget *pages = window.ToolBarPages();
    int wideHeight = 0;
    for (const int width : {1366, kScreenWidth}) {
        SCOPED_TRACE(width);
        window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window.resize(width, (width == kScreenWidth ? kScreenHeight : 768) - kTitleBar);
        TestProgram::ProcessEvents();
        for (int i = 0; i < pages->count(); ++i) {
            SCOPED_TRACE(pages->tabText(i).toStdString());
            TestProgram::Choose(pages, i);
            TestProgram::ProcessEvents();
            auto *scroll = pages->widget(i)->findChild<QScrollArea *>();
            ASSERT_NE(scroll, nullptr);
            EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width());
            for (QToolButton *b : scroll->widget()->findChildren<QToolButton *>()) {
                if (b->isVisible()) {
                    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8) << b->text().toStdString();
                    EXPECT_TRUE(Cut(b, scroll).isEmpty()) << b->text().toStdString();
                }
            }
        }
        if (width == 1366)
            wideHeight = pages->height();
        else
            EXPECT_LE(pages->height(), wideHeight);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SmallScreen, testenv::AllBackends(), testenv::BackendName);

} // namespace
