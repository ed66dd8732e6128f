#pragma once
// Presenter behind HintBox/ErrorBox/AskBox/InputBox/SelectOpenFile/SelectSaveFile. The program uses the
// widget presenter (QMessageBox, our input form, QFileDialog); tests install a TScriptedPresenter that records
// every message and returns queued answers, so no test ever blocks on a box.
#include "platform/core/MessageBoxes.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>

class QDialog;

namespace senvara::platform {

enum class TMessageKind { Hint, Error, Ask, Input, OpenFile, SaveFile, SelectFolder };

// One request to the presenter. For message boxes: caption, text and the buttons offered (mrOk, mrCancel,
// mrYes, mrNo in display order) and the default button (0: the first one). For the input box: caption, text = prompt,
// value = the initial value, password. For file dialogs: caption = title, filter, value = the proposed file
// name (save only), initialDir = the starting folder (already resolved), defaultExt (save only).
struct TMessageRequest {
    TMessageKind kind = TMessageKind::Hint;
    QString caption;
    QString text;
    QList<int> buttons;
    int defaultButton = 0;
    QString value;
    bool password = false;
    QString filter;
    QString initialDir;
    QString defaultExt;

    // The button that Enter presses: defaultButton when it is one of the buttons, else the first button.
    int DefaultButton() const;
};

class TMessagePresenter {
public:
    virtual ~TMessagePresenter() = default;
    // A message box; returns the identifier of the button pressed.
    virtual int Message(const TMessageRequest &request) = 0;
    // The input box; the entered text, or nullopt on cancel.
    virtual std::optional<QString> Input(const TMessageRequest &request) = 0;
    // An open or save dialog, or the choice of a folder (request.kind tells which); the chosen path, or nullopt
    // on cancel.
    virtual std::optional<QString> SelectFile(const TMessageRequest &request) = 0;
};

// The presenter in use (the widget presenter unless another is installed).
TMessagePresenter &MessagePresenter();
// Installs a presenter (not owned; nullptr restores the widget presenter) and returns the previous one.
TMessagePresenter *SetMessagePresenter(TMessagePresenter *presenter);

// A filter of the program ("Excel文件 (*.xlsx)|*.xlsx|全部|*.*": label and patterns by turns, patterns apart by
// ";") as Qt's file dialog takes it ("Excel文件 (*.xlsx);;全部 (*.*)"); a label that shows its patterns already
// keeps them once. Qt filters pass unchanged.
QString ToQtFilter(const QString &filter);

// The input form of InputBox (object names: "edtValue", "btnOk", "btnCancel"), laid out in dialog units of
// the font. The entered text is the "edtValue" line edit's text.
std::unique_ptr<QDialog> MakeInputBoxForm(const QString &caption, const QString &prompt, const QString &value,
                                          bool password);

// The widget presenter of the program; every box runs through RunModal.
class TWidgetPresenter : public TMessagePresenter {
public:
    int Message(const TMessageRequest &request) override;
    std::optional<QString> Input(const TMessageRequest &request) override;
    std::optional<QString> SelectFile(const TMessageRequest &request) override;
};

// What a TScriptedPresenter saw: the request and the answer it gave. defaulted is true when nothing was
// queued and the presenter answered with the default (the default button, as Enter would; input confirmed
// unchanged; file cancelled).
struct TRecordedMessage {
    TMessageRequest request;
    int button = 0;                // message boxes
    std::optional<QString> result; // input box and file dialogs
    bool defaulted = false;

    TMessageKind kind() const { return request.kind; }
    const QString &caption() const { return request.caption; }
    const QString &text() const { return request.text; }
    const QList<int> &buttons() const { return request.buttons; }
};

class TScriptedPresenter : public TMessagePresenter {
public:
    // Answers for message boxes, used in order.
    void QueueButton(int button);
    // A standing answer: every message box whose text contains part and that offers button gets it, before the
    // queued answers (a question that may or may not come).
    void AnswerWhenText(const QString &part, int button);
    // Answers for input boxes: a text (confirmed) or a cancel.
    void QueueInput(const QString &text);
    void QueueInputCancel();
    // Answers for file dialogs (open and save share one queue): a path or a cancel.
    void QueueFile(const QString &path);
    void QueueFileCancel();

    const QList<TRecordedMessage> &Messages() const { return m_messages; }
    // Texts of all recorded requests (message texts, input prompts, file dialog titles).
    QStringList Texts() const;
    // True when a recorded message box (any kind) has text containing part.
    bool HasText(const QString &part) const;
    // Recorded message boxes of one kind.
    QList<TRecordedMessage> OfKind(TMessageKind kind) const;
    const TRecordedMessage &Last() const; // throws std::logic_error when nothing was recorded
    // Answers still queued (a test may check that all were used).
    int PendingAnswers() const { return int(m_buttons.size() + m_inputs.size() + m_files.size()); }
    void Clear();

    int Message(const TMessageRequest &request) override;
    std::optional<QString> Input(const TMessageRequest &request) override;
    std::optional<QString> SelectFile(const TMessageRequest &request) override;

private:
    QList<TRecordedMessage> m_messages;
    std::deque<int> m_buttons;
    QList<QPair<QString, int>> m_textAnswers;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<std::optional<QString>> m_files;
};

// Installs a scripted presenter for its lifetime and restores the previous presenter afterwards.
class TScriptedPresenterScope {
public:
    TScriptedPresenterScope();
    ~TScriptedPresenterScope();
    TScriptedPresenterScope(const TScriptedPresenterScope &) = delete;
    TScriptedPresenterScope &operator=(const TScriptedPresenterScope &) = delete;

    TScriptedPresenter &presenter() { return m_presenter; }
    TScriptedPresenter *operator->() { return &m_presenter; }

private:
    TScriptedPresenter m_presenter;
    TMessagePresenter *m_previous = nullptr;
};

} // namespace senvara::platform
