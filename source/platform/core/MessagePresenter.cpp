/*
 * Answers message requests either with real Qt dialogs or from a script. MessagePresenter returns
 * the installed presenter, or the widget presenter when none is installed. The widget one builds a
 * dialog, runs it through RunModal and translates the result back to the program's own button
 * numbers or an optional text. The scripted one takes its answers from queues filled beforehand,
 * falls back to a default when they are empty, and records each request with its answer.
 * TScriptedPresenterScope installs a scripted presenter for its lifetime and then restores the one
 * before.
 */
#include "platform/core/MessagePresenter.h"

#include "platform/core/ModalRunner.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <stdexcept>

namespace senvara::platform {

namespace {

// The width a message box keeps for its title bar: the caption, the window's icon and the three buttons of a title
// bar (a title bar's font is at most a little larger than the box's).
int MessageBoxTitleRoom(const QFontMetrics &metrics, const QString &caption)
{
    // A caption 40 pixels wide in the box's font gives 40 * 5 / 4 + 128 = 178.
    return metrics.horizontalAdvance(caption) * 5 / 4 + 4 * 32;
}

// Not owned: whoever installs a presenter keeps it alive until another one is set. Null means the
// widget presenter.
TMessagePresenter *g_presenter = nullptr;

// Created on first use and kept until the program ends, so references to it stay valid.
TWidgetPresenter &WidgetPresenter()
{
    static TWidgetPresenter presenter;
    return presenter;
}

// An unknown number becomes NoButton, which adds nothing to the set of buttons it is combined
// into.
QMessageBox::StandardButton ToStandard(int button)
{
    switch (button) {
    case mrOk: return QMessageBox::Ok;
    case mrCancel: return QMessageBox::Cancel;
    case mrYes: return QMessageBox::Yes;
    case mrNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

} // namespace

// Turns pairs of label and patterns separated by "|" into Qt's form: "Excel|*.xls;*.xlsx" becomes
// "Excel (*.xls *.xlsx)", and several pairs are joined with ";;". A filter without "|" is taken to
// be in Qt's form already and returned unchanged.
QString ToQtFilter(const QString &filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Steps over whole pairs; a last part without a partner is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Collapses the double blank that "*.xls; *.xlsx" leaves after the replacement.
        patterns = patterns.simplified();
        const QString label = parts[i].trimmed();
        // a label that shows its patterns already keeps them once: "Excel文件 (*.xlsx)"
        const QString shown = QLatin1Char('(') + patterns + QLatin1Char(')');
        if (label.endsWith(shown) || label.isEmpty())
            out << (label.isEmpty() ? shown : label);
        else
            out << label + QLatin1Char(' ') + shown;
    }
    return out.join(QStringLiteral(";;"));
}

namespace {

// The file list of the file dialog in the program's language: Qt writes its dates with the system locale of
// the session (often "C": "14 Dec 2026") and has no Chinese for the type of a folder; the dialog shows them
// through this model instead.
class TChineseFileListModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Null when the source is not a file system model; the texts then pass through unchanged.
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        // The file system model only understands its own indexes, not those of the proxy.
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        // Columns of QFileSystemModel: 2 is the type and 3 the date of change. The type of a plain
        // file still comes from Qt.
        case 2:
            if (files->isDir(source))
                return QStringLiteral("文件夹");
            break;
        case 3: {
            const QDateTime modified = files->lastModified(source);
            return modified.isValid() ? QLocale().toString(modified, QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
        }
        default: break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

QWidget *DialogParent()
{
    // May be null when no window of the program is active; the dialog then has no parent.
    return QApplication::activeWindow();
}

} // namespace

TMessagePresenter &MessagePresenter()
{
    return g_presenter ? *g_presenter : WidgetPresenter();
}

// Falls back to the first button when the wanted one is not in the box: Yes and No with 0 give
// Yes, with mrNo they give No. A request without buttons counts as OK.
int TMessageRequest::DefaultButton() const
{
    if (buttons.isEmpty())
        return mrOk;
    return buttons.contains(defaultButton) ? defaultButton : buttons.first();
}

// Returns the presenter installed before, or null, so that the caller can put it back. Passing
// null brings the widget presenter back.
TMessagePresenter *SetMessagePresenter(TMessagePresenter *presenter)
{
    TMessagePresenter *previous = g_presenter;
    g_presenter = presenter;
    return previous;
}

// Builds the form without running it. The caller owns the dialog, and the dialog owns its label,
// field and buttons.
std::unique_ptr<QDialog> MakeInputBoxForm(const QString &caption, const QString &prompt, const QString &value,
                                          bool password)
{
    auto dlg = std::make_unique<QDialog>(DialogParent());
    dlg->setObjectName(QStringLiteral("InputBoxForm"));
    dlg->setWindowTitle(caption);
    dlg->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
    // Dialog units: horizontal in quarters of the average letter width, vertical in eighths of the text height.
    const QFontMetrics fm(dlg->font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const double avgWidth = fm.horizontalAdvance(letters) / 52.0;
    const double unitHeight = fm.height();
    // With letters 8 pixels wide on average and a text height of 16, a unit is 2 pixels each way,
    // so the form of 180 by 63 units is 360 by 126 pixels. Adding 0.5 rounds to the nearest pixel.
    auto dx = [&](int v) { return int(v * avgWidth / 4.0 + 0.5); };
    auto dy = [&](int v) { return int(v * unitHeight / 8.0 + 0.5); };
    dlg->setFixedSize(dx(180), dy(63));

    auto *label = new QLabel(dlg.get());
    label->setObjectName(QStringLiteral("lblPrompt"));
    label->setTextFormat(Qt::PlainText);
    label->setText(prompt);
    label->move(dx(8), dy(8));
    label->adjustSize();

    auto *edit = new QLineEdit(dlg.get());
    edit->setObjectName(QStringLiteral("edtValue"));
    // Set before the text, so a longer initial value is cut to 255 characters as well.
    edit->setMaxLength(255);
    edit->setGeometry(dx(8), dy(19), dx(164), edit->sizeHint().height());
    edit->setText(value);
    // The first key typed replaces the proposed value.
    edit->selectAll();
    if (password) {
        edit->setEchoMode(QLineEdit::Password);
        // 42 is the character code of "*".
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    }

    auto *ok = new QPushButton(QStringLiteral("确定(&O)"), dlg.get());
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setGeometry(dx(38), dy(41), dx(50), dy(14));
    // Enter in the field confirms the form.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dlg.get(), &QDialog::accept);

    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), dlg.get());
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(dx(92), dy(41), dx(50), dy(14));
    QObject::connect(cancel, &QPushButton::clicked, dlg.get(), &QDialog::reject);

    edit->setFocus();
    return dlg;
}

// Shows the box and returns one of the program's button numbers, also when the box is closed
// without a button being pressed.
int TWidgetPresenter::Message(const TMessageRequest &request)
{
    QMessageBox box(DialogParent());
    box.setWindowTitle(request.caption);
    // Always the text as it stands: a message often carries what came from outside (a node's reply, a file, a
    // cell, a clerk's entry, a database error), and markup in it must show as its characters, never as a link.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    switch (request.kind) {
    case TMessageKind::Error: box.setIcon(QMessageBox::Warning); break;
    case TMessageKind::Ask: box.setIcon(QMessageBox::Question); break;
    default: box.setIcon(QMessageBox::Information); break;
    }
    QMessageBox::StandardButtons buttons;
    for (int b : request.buttons)
        buttons |= ToStandard(b);
    box.setStandardButtons(buttons);
    if (!request.buttons.isEmpty())
        box.setDefaultButton(ToStandard(request.DefaultButton()));
    // Escape and the close button of the frame need a button to stand for. Cancel comes before No,
    // since in a box with all three No is an answer of its own.
    if (request.buttons.contains(mrCancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (request.buttons.contains(mrNo))
        box.setEscapeButton(QMessageBox::No); // Escape never says Yes
    // A box as narrow as a short text ("删除成功") leaves its title bar no room for the caption beside the frame's
    // buttons, and the window manager shows "…" instead: the box is kept wide enough for both (added last: the
    // icon and the buttons lay the box out anew).
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(MessageBoxTitleRoom(box.fontMetrics(), request.caption), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    const int r = RunModal(box);
    // Translates the standard button back by comparing it with each button that was offered.
    for (int b : request.buttons)
        if (r == ToStandard(b))
            return b;
    // Reached when the result matches no offered button. The order is the same as for Escape, and
    // only a box with neither Cancel nor No counts as OK.
    if (request.buttons.contains(mrCancel))
        return mrCancel;
    if (request.buttons.contains(mrNo))
        return mrNo;
    return mrOk;
}

std::optional<QString> TWidgetPresenter::Input(const TMessageRequest &request)
{
    auto dlg = MakeInputBoxForm(request.caption, request.text, request.value, request.password);
    if (RunModal(*dlg) != QDialog::Accepted)
        return std::nullopt;
    // Looks the field up by the object name given in MakeInputBoxForm, so the two names must
    // change together. The dialog is only hidden at this point and still holds its text.
    return dlg->findChild<QLineEdit *>(QStringLiteral("edtValue"))->text();
}

std::optional<QString> TWidgetPresenter::SelectFile(const TMessageRequest &request)
{
    QFileDialog dlg(DialogParent(), request.caption, request.initialDir, ToQtFilter(request.filter));
    // Qt's own dialog everywhere (the same on every desktop), its file list in Chinese
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // Works only with Qt's own dialog, so it depends on the option set just before. The dialog is
    // the model's parent and deletes it.
    dlg.setProxyModel(new TChineseFileListModel(&dlg));
    if (request.kind == TMessageKind::SelectFolder) {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
    } else if (request.kind == TMessageKind::SaveFile) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        QString ext = request.defaultExt;
        // Accepts ".xlsx" and "xlsx" alike as the default extension.
        if (ext.startsWith(QLatin1Char('.')))
            ext.remove(0, 1);
        dlg.setDefaultSuffix(ext);
        // Done after the modes are set, so the proposed name goes into a dialog already prepared
        // for saving.
        if (!request.value.isEmpty())
            dlg.selectFile(request.value);
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    if (RunModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return dlg.selectedFiles().first();
}

// ---- scripted presenter ----

void TScriptedPresenter::QueueButton(int button)
{
    // Queued buttons are used up in the order they were added, one for each box that no text
    // answer covers.
    m_buttons.push_back(button);
}
void TScriptedPresenter::AnswerWhenText(const QString &part, int button)
{
    // A standing answer: it is not used up and serves every box that matches until Clear. Among
    // several that match, the one added first wins.
    m_textAnswers.append({part, button});
}

void TScriptedPresenter::QueueInput(const QString &text)
{
    m_inputs.emplace_back(text);
}
void TScriptedPresenter::QueueInputCancel()
{
    // An empty optional in the queue is a cancel, which differs from an empty queue: there the
    // input box is confirmed with its initial value.
    m_inputs.emplace_back(std::nullopt);
}
void TScriptedPresenter::QueueFile(const QString &path)
{
    m_files.emplace_back(path);
}
void TScriptedPresenter::QueueFileCancel()
{
    m_files.emplace_back(std::nullopt);
}

// Covers input boxes and file dialogs too, as all three kinds of request are recorded in one list.
QStringList TScriptedPresenter::Texts() const
{
    QStringList out;
    for (const auto &m : m_messages)
        out << m.request.text;
    return out;
}

bool TScriptedPresenter::HasText(const QString &part) const
{
    for (const auto &m : m_messages)
        if (m.request.text.contains(part))
            return true;
    return false;
}

QList<TRecordedMessage> TScriptedPresenter::OfKind(TMessageKind kind) const
{
    QList<TRecordedMessage> out;
    for (const auto &m : m_messages)
        if (m.request.kind == kind)
            out << m;
    return out;
}

// The reference points into the list of records, so copy it if another message or Clear may
// follow.
const TRecordedMessage &TScriptedPresenter::Last() const
{
    if (m_messages.isEmpty())
        throw std::logic_error("TScriptedPresenter: no message was shown");
    return m_messages.last();
}

// Forgets the records and the unused answers alike, standing ones included.
void TScriptedPresenter::Clear()
{
    m_messages.clear();
    m_buttons.clear();
    m_inputs.clear();
    m_files.clear();
    m_textAnswers.clear();
}

// Looks for an answer in a fixed order: a standing text answer, the next queued button, the
// request's default button.
int TScriptedPresenter::Message(const TMessageRequest &request)
{
    TRecordedMessage rec;
    rec.request = request;
    const auto standing = std::find_if(m_textAnswers.begin(), m_textAnswers.end(), [&](const auto &answer) {
        // The button must also be offered by the box; otherwise the search goes on to later
        // answers and then to the queue.
        return request.text.contains(answer.first) && request.buttons.contains(answer.second);
    });
    if (standing != m_textAnswers.end()) {
        rec.button = standing->second;
    } else if (!m_buttons.empty()) {
        // A queued button the box does not have is still used up, recorded and returned, with only
        // a warning to point out the mismatch.
        rec.button = m_buttons.front();
        m_buttons.pop_front();
        if (!request.buttons.contains(rec.button))
            qWarning("TScriptedPresenter: queued answer %d is not a button of the box \"%s\"", rec.button,
                     qPrintable(request.text));
    } else {
        rec.button = request.DefaultButton();
        // Marks an answer that no script gave, so a test can tell it from a queued one.
        rec.defaulted = true;
    }
    m_messages << rec;
    return rec.button;
}

std::optional<QString> TScriptedPresenter::Input(const TMessageRequest &request)
{
    TRecordedMessage rec;
    rec.request = request;
    if (!m_inputs.empty()) {
        rec.result = m_inputs.front();
        m_inputs.pop_front();
    } else {
        rec.result = request.value; // the default button: confirmed unchanged
        rec.defaulted = true;
    }
    // The button is derived from the result: a text, even an empty one, counts as OK and no text
    // as Cancel.
    rec.button = rec.result ? mrOk : mrCancel;
    m_messages << rec;
    return rec.result;
}

std::optional<QString> TScriptedPresenter::SelectFile(const TMessageRequest &request)
{
    TRecordedMessage rec;
    rec.request = request;
    if (!m_files.empty()) {
        rec.result = m_files.front();
        m_files.pop_front();
    } else {
        // The result is left without a value. With nothing queued an input box is confirmed, but a
        // file dialog is cancelled, as there is no path to give.
        rec.defaulted = true; // nothing to choose: cancelled
    }
    rec.button = rec.result ? mrOk : mrCancel;
    m_messages << rec;
    return rec.result;
}

// The presenter replaced is remembered, so scopes can be nested as long as they end in reverse
// order, as local variables do.
TScriptedPresenterScope::TScriptedPresenterScope() : m_previous(SetMessagePresenter(&m_presenter)) {}

TScriptedPresenterScope::~TScriptedPresenterScope()
{
    // Must happen before m_presenter is destroyed, or the global pointer would be left pointing at
    // a dead object. The body of a destructor runs before its members go.
    SetMessagePresenter(m_previous);
}

} // namespace senvara::platform
