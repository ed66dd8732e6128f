// One language: Qt's own texts in Chinese, dates in the Chinese format.
#include "shell/Language.h"

#include "shell/ShellForms.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace senvara::shell;

TEST(Language, QtsOwnTextsAndDatesAreChinese)
{
    const QLocale previous;
    QTranslator *translator = InstallChineseLanguage(*QCoreApplication::instance());
    ASSERT_NE(translator, nullptr) << "Qt's Chinese translations are missing (package qt6-translations-l10n)";
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN"));
    // A question that says "是" offers a "是" button.
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), QStringLiteral("请先备份数据库，“是” 开始备份!"),
                    QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")))
        << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
    // The about box's day is written the Chinese way, not as the compiler's "Dec 14 2026".
    EXPECT_TRUE(ReleaseDateText().contains(QStringLiteral("年"))) << ReleaseDateText().toStdString();
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(previous);
}
