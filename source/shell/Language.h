#pragma once
// The program speaks Chinese throughout: Qt's own texts (the buttons of message boxes and file dialogs, the
// menus of edit fields) come from Qt's installed Chinese translations, and dates and numbers follow the
// Chinese locale.
class QCoreApplication;
class QTranslator;

namespace senvara::shell {

// Sets the Chinese locale as the default and installs Qt's Chinese translations ("qtbase_zh_CN" from Qt's
// translations folder). The translator belongs to app; nullptr when the translations are not installed (Qt's
// texts then stay English).
QTranslator *InstallChineseLanguage(QCoreApplication &app);

} // namespace senvara::shell
