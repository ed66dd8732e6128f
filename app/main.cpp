// Entry of Senvara: one copy per user and installation, the service manager, the builder and the main window.
#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/ItemInfoMan.h"
#include "platform/core/ModalRunner.h"
#include "program/Program.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "shell/DocumentMan.h"
#include "shell/LoginForm.h"
#include "shell/MainForm.h"
#include "shell/SingleInstance.h"
#include "shell/WorkspaceModule.h"
#include "util/PathUtils.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <memory>

using namespace senvara::platform;
using namespace senvara::shell;

// Scripts that take screenshots of the program (never the normal start) fill the first-start and login
// dialogs from SENVARA_SCRIPTED_LOGIN="account:password"; every other dialog runs as usual.
static std::shared_ptr<void> ScriptedLogin()
{
    const QString spec = qEnvironmentVariable("SENVARA_SCRIPTED_LOGIN");
    const int colon = spec.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return nullptr;
    const QString account = spec.left(colon);
    const QString password = spec.mid(colon + 1);
    return std::make_shared<TModalHandlerScope>(
        FillLoginDialogs(account, password, QString(), [](QDialog &dlg) { dlg.exec(); }));
}

// Screenshot scripts only: SENVARA_SCRIPTED_COMMAND="ShowDepotForm" closes the window the start opened (the
// project list) and runs that command of the main window a moment after the window is shown ("-": only close;
// "page:系统设置": shows that page of commands; "tab:材料入库": opens the first project and that module's tab).
static void OpenScriptedTab(TAppBuilder &builder, const QString &title)
{
    TDocumentMan *workspace = builder.Workspace();
    if (!workspace || !workspace->ProjectManager())
        return;
    const QString proNo =
        workspace->DbOp()
            ->QueryValue(QStringLiteral("SELECT PRONO FROM tbProjectInfo WHERE (DISABLE<>1 OR DISABLE IS NULL) "
                                        "ORDER BY PARENTID, COALESCE(SEQ,0), ID"))
            .toString();
    TDocumentMan::TProjectInfo *project = workspace->ProjectManager()->FindProjectByNo(proNo);
    if (!project || !workspace->OpenProject(TOpenRequester::Other, project))
        return;
    for (const TTitleRow &row : WorkspaceTitleRows()) {
        if (QString::fromUtf8(row.title) == title && workspace->Form(row.formSlot)) {
            workspace->OpenFormTab(row.formSlot);
            return;
        }
    }
    // a tab of the finance hub ("收付款单列表" ...)
    if (builder.ModuleAvailable(title, true))
        builder.OpenModule(title, true);
}

// After the command, each ">caption" step clicks the command of that caption (an action or a button) in the window
// on top, a moment apart, e.g. "tab:领料出库>新增单据>导入Excel" or "ShowMatManForm>新增"; an item of a popup menu is
// named by its object name ("tab:汇总报表>mnuAdd"), a page of a tab widget by "page:" and its caption.
static void RunScriptedSteps(QStringList steps)
{
    if (steps.isEmpty())
        return;
    QTimer::singleShot(1500, [steps]() mutable {
        const QString caption = steps.takeFirst();
        QWidget *top =
            QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
        bool done = false;
        // "关闭页": the active tab is closed as its close button closes it
        if (caption == QStringLiteral("关闭页")) {
            if (auto *host = top ? top->findChild<senvara::shell::TDocForm *>() : nullptr)
                QTimer::singleShot(0, host, [host] { host->CloseActivePage(); });
            done = true;
        }
        // "page:机械设备使用汇总": the page of that caption of a tab widget in the window is shown
        if (caption.startsWith(QLatin1String("page:")))
            for (QTabWidget *tabs : top ? top->findChildren<QTabWidget *>() : QList<QTabWidget *>())
                for (int i = 0; i < tabs->count() && !done; ++i)
                    if (tabs->tabText(i).trimmed() == caption.mid(5).trimmed()) {
                        tabs->setCurrentIndex(i);
                        done = true;
                    }
        // "row:2" (or "row:tlSysUserList:2"): the second row of the window's first visible list (of the list of
        // that name) is made the current one, as a click on it
        if (caption.startsWith(QLatin1String("row:"))) {
            const QStringList parts = caption.mid(4).split(QLatin1Char(':'));
            const QString name = parts.size() > 1 ? parts.first() : QString();
            const auto named = [&name, top](QWidget *w) {
                for (; !name.isEmpty() && w && w != top; w = w->parentWidget())
                    if (w->objectName() == name)
                        return true;
                return name.isEmpty();
            };
            for (QAbstractItemView *view : top ? top->findChildren<QAbstractItemView *>() : QList<QAbstractItemView *>())
                if (!done && view->isVisible() && view->model() && named(view)) {
                    const int row = parts.last().toInt() - 1;
                    if (row >= 0 && row < view->model()->rowCount()) {
                        view->setFocus();
                        view->setCurrentIndex(view->model()->index(row, 0));
                        view->scrollTo(view->currentIndex());
                    }
                    done = true;
                }
        }
        // the command the user sees: an action shown by a visible button or menu, a visible button
        const auto shown = [](QAction *a) {
            for (QObject *o : a->associatedObjects())
                if (auto *w = qobject_cast<QWidget *>(o); w && w->isVisible())
                    return true;
            return false;
        };
        for (QAction *a : top ? top->findChildren<QAction *>() : QList<QAction *>())
            if (!done && (a->text() == caption || a->objectName() == caption) && a->isEnabled() && shown(a)) {
                QTimer::singleShot(0, a, [a] { a->trigger(); });
                done = true;
            }
        // an item of a popup menu, by its object name ("mnuAdd"), when the widget the menu pops up over is shown
        const auto popupShown = [](QAction *a) {
            for (QObject *o : a->associatedObjects())
                if (auto *menu = qobject_cast<QMenu *>(o);
                    menu && menu->parentWidget() && menu->parentWidget()->isVisible())
                    return true;
            return false;
        };
        for (QAction *a : top && !done ? top->findChildren<QAction *>() : QList<QAction *>())
            if (!done && a->objectName() == caption && a->isVisible() && a->isEnabled() && popupShown(a)) {
                QTimer::singleShot(0, a, [a] { a->trigger(); });
                done = true;
            }
        for (QAbstractButton *b : top && !done ? top->findChildren<QAbstractButton *>() : QList<QAbstractButton *>())
            if (!done && (b->text() == caption || b->objectName() == caption) && b->isEnabled() && b->isVisible()) {
                QTimer::singleShot(0, b, [b] { b->click(); });
                done = true;
            }
        RunScriptedSteps(steps);
    });
}

static void RunScriptedCommand(TMainForm &mainForm, TAppBuilder &builder)
{
    QStringList steps = qEnvironmentVariable("SENVARA_SCRIPTED_COMMAND").split(QLatin1Char('>'));
    const QString command = steps.takeFirst();
    if (command.isEmpty())
        return;
    QTimer::singleShot(2000, &mainForm, [&mainForm, &builder, command, steps] {
        RunScriptedSteps(steps);
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        if (command.startsWith(QLatin1String("page:")))
            mainForm.ToolBarPages()->setCurrentIndex(mainForm.PageIndex(command.mid(5)));
        else if (command.startsWith(QLatin1String("tab:")))
            QTimer::singleShot(0, &mainForm, [&builder, command] { OpenScriptedTab(builder, command.mid(4)); });
        else if (command != QLatin1String("-"))
            QTimer::singleShot(0, &mainForm, [&mainForm, command] { mainForm.RunCommand(command); });
    });
}

// Without a display the windowing layer would abort the program; a clerk gets a sentence instead.
static bool HasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true; // offscreen, vnc ...: no desktop needed
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int main(int argc, char **argv)
{
    if (!HasDisplay()) {
        std::fputs("Senvara 需要图形桌面：请在桌面会话中启动，或在没有显示器的机器上用 xvfb-run ./run.sh 启动。\n"
                   "Senvara needs a desktop session (DISPLAY or WAYLAND_DISPLAY); without one use xvfb-run.\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    senvara::program::SetUpApplication(app);

    if (!CheckSingleInstance(AppDir()))
        return 0;
    senvara::program::TProgramRun run;
    run.startScope = ScriptedLogin;
    run.loop = [&app](TAppBuilder &builder, TMainForm &mainForm) {
        RunScriptedCommand(mainForm, builder);
        return app.exec();
    };
    const int rc = senvara::program::RunProgram(run);
    ReleaseSingleInstance();
    return rc;
}
