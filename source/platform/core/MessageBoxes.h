#pragma once
// The program's message boxes, input box and file dialogs. Every text shown to the user goes through these
// functions; they hand the work to the installed message presenter (see MessagePresenter.h), so tests can
// script the answers. Texts and prompts are shown as plain text: markup in a text (from a node, a file, a cell
// or a clerk) shows as the characters it is.
#include <QString>

namespace senvara::platform {

// Button identifiers returned by the message boxes.
constexpr int mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7;

// "提示", information icon: OK (+ Cancel). Returns the button pressed.
int HintBox(const QString &text, bool withCancel = false);
// "错误", warning icon: OK (+ Cancel).
int ErrorBox(const QString &text, bool withCancel = false);
// "询问", question icon: Yes, No (+ Cancel); Yes is the default button.
int AskBox(const QString &text, bool withCancel = false);
// "询问" before something is deleted, emptied or replaced: Yes, No, with No as the default button, so Enter
// or a hasty click on the default never destroys data.
int AskDestructive(const QString &text);

// A text from outside (a cell, a path, a clerk's entry) as a tooltip shows it as the characters it is: Qt shows a
// tooltip that looks like markup as rich text, so the text goes in escaped. An empty text stays empty (no tip).
QString PlainToolTip(const QString &text);

// One-line input form with the buttons "确定(&O)" and "取消(&C)". True when confirmed: value then holds the
// entered text (possibly empty); false on cancel with value unchanged. With password the text shows as "*".
bool InputBox(const QString &caption, const QString &prompt, QString &value, bool password = false);

// Open-file dialog starting in initialDir (the program folder when it is blank). On confirmation fileName
// receives the chosen file and the result is true; on cancel fileName is kept and the result is false.
bool SelectOpenFile(QString &fileName, const QString &filter, const QString &initialDir = {},
                    const QString &title = {});
// Save-file dialog proposing the name part of fileName (without its folder), with the default extension,
// starting in initialDir (the program folder when blank). On confirmation fileName receives the chosen path;
// on cancel fileName becomes empty and the result is false.
bool SelectSaveFile(QString &fileName, const QString &filter, const QString &defaultExt, const QString &title = {},
                    const QString &initialDir = {});

// Folder dialog captioned title, starting in initialDir (the program folder when blank). On confirmation folder
// receives the chosen folder and the result is true; on cancel folder is kept and the result is false.
bool SelectFolder(QString &folder, const QString &title, const QString &initialDir = {});

} // namespace senvara::platform
