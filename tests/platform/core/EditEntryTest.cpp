// How fields are entered: a pre-filled field is replaced by what is typed, a picker field opens its picker
// instead of dropping keys, a number field refuses what is no number and its dialog names it.
#include "platform/core/EditEntry.h"

#include "platform/core/MessagePresenter.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace senvara::platform;

namespace {

struct Form {
    QWidget window;
    QLineEdit *first = new QLineEdit(&window);
    QLineEdit *field = new QLineEdit(&window);
    Form()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        first->setFocus();
        QCoreApplication::processEvents();
    }
};

} // namespace

// The login's account shows "admin" and the project dialog proposes a prefix: whoever enters the field by Tab,
// by a click or because the dialog gave it the focus types a new value instead of appending to it.
TEST(EditEntry, EnteringAPrefilledFieldSelectsItsText)
{
    const struct {
        const char *how;
        void (*enter)(Form &);
    } ways[] = {
        {"Tab", [](Form &f) { QTest::keyClick(f.first, Qt::Key_Tab); }},
        {"click", [](Form &f) { QTest::mouseClick(f.field, Qt::LeftButton, {}, QPoint(4, f.field->height() / 2)); }},
        {"focus given by the dialog", [](Form &f) { f.field->setFocus(Qt::ActiveWindowFocusReason); }},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.how);
        Form f;
        f.field->setText(QStringLiteral("admin"));
        SelectContentOnEntry(f.field);
        w.enter(f);
        ASSERT_TRUE(f.field->hasFocus());
        QTest::keyClicks(f.field, "wang");
        EXPECT_EQ(f.field->text(), "wang");
        // once typed in, a click places the cursor as usual
        QTest::mouseClick(f.field, Qt::LeftButton, {}, QPoint(2, f.field->height() / 2));
        QTest::keyClicks(f.field, "x");
        EXPECT_EQ(f.field->text(), "xwang");
    }
    // a field without the behaviour keeps Qt's own: a click puts the cursor where it lands
    Form plain;
    plain.field->setText(QStringLiteral("CN"));
    QTest::mouseClick(plain.field, Qt::LeftButton, {}, QPoint(plain.field->width() - 4, plain.field->height() / 2));
    QTest::keyClicks(plain.field, "AZF");
    EXPECT_EQ(plain.field->text(), "CNAZF");
}

TEST(EditEntry, APickerFieldOpensItsPickerInsteadOfDroppingKeys)
{
    Form f;
    auto *button = new QToolButton(&f.window);
    button->show();
    int opened = 0;
    QObject::connect(button, &QToolButton::clicked, [&] { ++opened; });
    MakePickerField(f.field, button, QStringLiteral("从员工中选择"));
    EXPECT_TRUE(f.field->isReadOnly());
    EXPECT_EQ(f.field->placeholderText(), QStringLiteral("从员工中选择"));
    EXPECT_NE(f.field->palette().color(QPalette::Base), f.first->palette().color(QPalette::Base));
    QTest::mouseClick(f.field, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
    QTest::keyClicks(f.field, "w");
    QTest::keyClick(f.field, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 3);
    EXPECT_TRUE(f.field->text().isEmpty()); // nothing typed into it
    // Tab moves on as in any field; a hidden picker opens nothing
    QTest::keyClick(f.field, Qt::Key_Tab);
    button->hide();
    QTest::mouseClick(f.field, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 3);
}

TEST(EditEntry, NumberFieldsRefuseWhatIsNoNumberAndTheDialogNamesTheField)
{
    const struct {
        const char *typed;
        QString shown; // what the field holds after typing
        bool read;     // ReadNumberField accepts it
        double value;
    } ages[] = {
        {"35", "35", true, 35},  {"abc", "", true, 0},     {"-5", "5", true, 5},
        {"3.5", "35", true, 35}, {"200", "200", false, 0}, {"", "", true, 0},
    };
    for (const auto &c : ages) {
        SCOPED_TRACE(c.typed);
        Form f;
        MakeNumberField(f.field, 0, 150, 0);
        QTest::keyClicks(f.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(f.field->text(), c.shown);
        TScriptedPresenterScope ui;
        double value = -1;
        EXPECT_EQ(ReadNumberField(f.field, QStringLiteral("年龄"), value), c.read);
        EXPECT_EQ(value, c.value);
        if (!c.read) {
            ASSERT_EQ(ui->Messages().size(), 1);
            EXPECT_EQ(ui->Last().text(), QStringLiteral("年龄必须是0到150之间的整数！"));
            EXPECT_TRUE(f.field->hasFocus());
        } else {
            EXPECT_TRUE(ui->Messages().isEmpty());
        }
    }
    // a price: decimals and signs as the range allows; a text set by code that is no number is named
    Form f;
    MakeNumberField(f.field, -1e12, 1e12, 10);
    QTest::keyClicks(f.field, "3980.5x");
    EXPECT_EQ(f.field->text(), "3980.5");
    f.field->setText(QStringLiteral("abc"));
    TScriptedPresenterScope ui;
    double price = 0;
    EXPECT_FALSE(ReadNumberField(f.field, QStringLiteral("参考价"), price));
    EXPECT_EQ(ui->Last().text(), QStringLiteral("参考价必须是数字！"));
}
