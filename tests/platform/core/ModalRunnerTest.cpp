/*
 * Runs dialogs through RunModal() with a scoped handler standing in for the user: the handler is
 * called once the dialog is up, and what it does to the dialog decides the result RunModal()
 * returns. Handler and scripted presenter are both scope objects, so they must be alive before the
 * dialog runs. Errors raised inside a guarded slot go to the presenter, where the checks read them
 * back as messages.
 */
#include "platform/core/ModalRunner.h"

#include "platform/core/MessagePresenter.h"
#include "platform/core/UiGuard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

using namespace senvara::platform;

namespace {

// A small form: an edit and an OK button that opens a nested confirmation dialog before accepting.
class TNameForm : public QDialog {
public:
    TNameForm()
    {
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        ok = new QPushButton(QStringLiteral("确定"), this);
        layout->addWidget(edit);
        layout->addWidget(ok);
        // Guarded() keeps an exception from the slot inside the click() call, so the handler
        // carries on after a refused click.
        connect(ok, &QPushButton::clicked, this, Guarded([this] {
                    // RaiseError() must leave the slot by throwing, since no return follows it;
                    // otherwise an empty name would still reach the confirmation.
                    if (edit->text().isEmpty())
                        RaiseError(QStringLiteral("名称不能为空！"));
                    QDialog confirm(this);
                    confirm.setObjectName(QStringLiteral("confirm"));
                    if (RunModal(confirm) == QDialog::Accepted)
                        accept();
                }));
    }
    QLineEdit *edit;
    QPushButton *ok;
};

TEST(ModalRunner, HandlerDrivesAShownDialogAndNestedDialogs)
{
    TScriptedPresenterScope scripted;
    QStringList seen;
    bool laidOut = false;
    // The nested RunModal() calls this same handler again from inside the second click, so it has
    // to tell the dialogs apart by object name. The form has no name and is recorded as "form".
    TModalHandlerScope handler([&](QDialog &dlg) {
        seen << (dlg.objectName().isEmpty() ? QStringLiteral("form") : dlg.objectName());
        if (dlg.objectName() == QLatin1String("confirm")) {
            dlg.accept();
            return;
        }
        // The cast holds because the confirmation has already returned and the form is the only
        // other dialog run here.
        auto &form = static_cast<TNameForm &>(dlg);
        laidOut = form.isVisible() && form.edit->isVisible() && form.edit->width() > 0 && form.ok->y() > form.edit->y();
        form.ok->click(); // empty name: error shown, form stays open
        form.edit->setText(QStringLiteral("一号库"));
        form.ok->click();
    });
    TNameForm form;
    EXPECT_EQ(RunModal(form), QDialog::Accepted);
    EXPECT_TRUE(laidOut);
    // One "confirm" for two clicks proves that the first click stopped at the error.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("form"), QStringLiteral("confirm")}));
    EXPECT_EQ(scripted->Texts(), QStringList{QStringLiteral("名称不能为空！")});
    EXPECT_FALSE(form.isVisible());
}

TEST(ModalRunner, DialogLeftOpenIsRejectedAndDeleteOnCloseIsSafe)
{
    TModalHandlerScope leaveOpen([](QDialog &) {});
    QDialog dlg;
    EXPECT_EQ(RunModal(dlg), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());

    // The earlier handler is still in scope; the result 7 below shows that the newer one is used.
    TModalHandlerScope doneWith7([](QDialog &d) { d.done(7); });
    auto *owned = new QDialog;
    owned->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QDialog> alive(owned);
    EXPECT_EQ(RunModal(*owned), 7);
    // A deferred delete waits for an event loop, and none runs here, so it is delivered by hand
    // before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// The handler meets the dialog modal as exec() shows it: the application's modal window, every other window blocked;
// afterwards the dialog shows as it did before (a later show() is not modal).
TEST(ModalRunner, TheHandlerMeetsTheDialogModalAsExecShowsIt)
{
    QWidget main;
    main.show();
    QDialog dlg;
    bool modal = false, mainBlocked = false;
    TModalHandlerScope handler([&](QDialog &d) {
        modal = d.isModal() && QApplication::activeModalWidget() == &d;
        // Qt exempts a modal window's own descendants from blocking, so not being one of them is
        // what makes the main window blocked.
        mainBlocked = QGuiApplication::modalWindow() == d.windowHandle() &&
                      !d.windowHandle()->isAncestorOf(main.windowHandle()) && main.windowHandle()->isVisible();
        d.accept();
    });
    EXPECT_EQ(RunModal(dlg), QDialog::Accepted);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(mainBlocked);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(dlg.windowModality(), Qt::NonModal);
}

TEST(UiGuard, AbortIsSilentErrorsAreShown)
{
    TScriptedPresenterScope scripted;
    EXPECT_FALSE(GuardUi([] { Abort(); }));
    EXPECT_TRUE(scripted->Messages().isEmpty());

    EXPECT_FALSE(GuardUi([] { throw std::runtime_error("磁盘已满"); }));
    ASSERT_EQ(scripted->Messages().size(), 1);
    EXPECT_EQ(scripted->Last().kind(), TMessageKind::Error);
    EXPECT_EQ(scripted->Last().caption(), QStringLiteral("错误"));
    EXPECT_EQ(scripted->Last().text(), QStringLiteral("磁盘已满"));

    // Something that is no std::exception is still reported: the count goes from 1 to 2.
    EXPECT_FALSE(GuardUi([] { throw 42; }));
    EXPECT_EQ(scripted->Messages().size(), 2);
    EXPECT_TRUE(GuardUi([] {}));
}

} // namespace
