/*
 * Turns each kind of question to the user into a TMessageRequest and hands it to the presenter in
 * force. The plain boxes share Show, while the input and file functions fill the request
 * themselves and copy an answer to the caller's variable only when there is one. A
 * TModalInRunScope is held around every call to the presenter.
 */
#include "platform/core/MessageBoxes.h"

#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalInRun.h"

#include <QTextDocument>

namespace senvara::platform {

namespace {

// The default of 0 is none of the button identifiers, so the request falls back to its first
// button: OK for hints and errors, Yes for questions.
int Show(TMessageKind kind, const QString &caption, const QString &text, QList<int> buttons, int defaultButton = 0)
{
    TMessageRequest r;
    r.kind = kind;
    r.caption = caption;
    r.text = text;
    r.buttons = std::move(buttons);
    r.defaultButton = defaultButton;
    // Must be a named local: a temporary would be gone before the presenter is called.
    const TModalInRunScope nothingBesideTheRun;
    return MessagePresenter().Message(r);
}

QString StartDir(const QString &initialDir)
{
    return initialDir.trimmed().isEmpty() ? AppDir() : initialDir;
}

} // namespace

int HintBox(const QString &text, bool withCancel)
{
    return Show(TMessageKind::Hint, QStringLiteral("提示"), text,
                withCancel ? QList<int>{mrOk, mrCancel} : QList<int>{mrOk});
}

int ErrorBox(const QString &text, bool withCancel)
{
    return Show(TMessageKind::Error, QStringLiteral("错误"), text,
                withCancel ? QList<int>{mrOk, mrCancel} : QList<int>{mrOk});
}

int AskBox(const QString &text, bool withCancel)
{
    return Show(TMessageKind::Ask, QStringLiteral("询问"), text,
                withCancel ? QList<int>{mrYes, mrNo, mrCancel} : QList<int>{mrYes, mrNo});
}

int AskDestructive(const QString &text)
{
    return Show(TMessageKind::Ask, QStringLiteral("询问"), text, QList<int>{mrYes, mrNo}, mrNo);
}

bool InputBox(const QString &caption, const QString &prompt, QString &value, bool password)
{
    TMessageRequest r;
    r.kind = TMessageKind::Input;
    r.caption = caption;
    r.text = prompt;
    r.value = value;
    r.password = password;
    r.buttons = {mrOk, mrCancel};
    const TModalInRunScope nothingBesideTheRun;
    // The optional keeps a confirmed empty entry apart from a cancel.
    const std::optional<QString> entered = MessagePresenter().Input(r);
    if (!entered)
        return false;
    value = *entered;
    return true;
}

bool SelectOpenFile(QString &fileName, const QString &filter, const QString &initialDir, const QString &title)
{
    TMessageRequest r;
    r.kind = TMessageKind::OpenFile;
    r.caption = title;
    // The title goes into text too, so a scripted presenter can find the dialog among its recorded
    // texts.
    r.text = title;
    r.filter = filter;
    r.initialDir = StartDir(initialDir);
    r.buttons = {mrOk, mrCancel};
    const TModalInRunScope nothingBesideTheRun;
    const std::optional<QString> chosen = MessagePresenter().SelectFile(r);
    if (!chosen)
        return false;
    fileName = *chosen;
    return true;
}

bool SelectSaveFile(QString &fileName, const QString &filter, const QString &defaultExt, const QString &title,
                    const QString &initialDir)
{
    TMessageRequest r;
    r.kind = TMessageKind::SaveFile;
    r.caption = title;
    r.text = title;
    r.filter = filter;
    r.defaultExt = defaultExt;
    r.initialDir = StartDir(initialDir);
    r.buttons = {mrOk, mrCancel};
    if (!fileName.isEmpty()) {
        // Both separators count: "C:\out\a.xlsx" and "/out/a.xlsx" each propose "a.xlsx". With no
        // separator both searches give -1, and cut + 1 = 0 keeps the whole name.
        const qsizetype cut = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
        r.value = fileName.mid(cut + 1);
    }
    const TModalInRunScope nothingBesideTheRun;
    const std::optional<QString> chosen = MessagePresenter().SelectFile(r);
    if (!chosen) {
        // Unlike the open and folder dialogs, a cancel empties the caller's name, so the proposed
        // name cannot be mistaken for a chosen path.
        fileName.clear();
        return false;
    }
    fileName = *chosen;
    return true;
}

bool SelectFolder(QString &folder, const QString &title, const QString &initialDir)
{
    TMessageRequest r;
    r.kind = TMessageKind::SelectFolder;
    r.caption = title;
    r.text = title;
    r.initialDir = StartDir(initialDir);
    r.buttons = {mrOk, mrCancel};
    const TModalInRunScope nothingBesideTheRun;
    const std::optional<QString> chosen = MessagePresenter().SelectFile(r);
    if (!chosen)
        return false;
    folder = *chosen;
    return true;
}

QString PlainToolTip(const QString &text)
{
    // The empty text is handled first because the conversion wraps its result in paragraph markup,
    // which would no longer be empty.
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace senvara::platform
