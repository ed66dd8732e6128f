/*
 * Builds the windows of finance's header-only documents: small factories make captions, boxes,
 * picker buttons and grid columns, and THeaderDocDialog runs the editing of one document. SetState
 * brings fields, shown values and buttons in line with the dialog's one state. A click checks that
 * state, calls a virtual of the document kind, such as SaveDocument, and then sets the next state
 * or refreshes the buttons. A refused save, submission or take-back goes through
 * ShowStoredIfStale, which drops the local copy only when the kind reports it as outdated.
 */
#include "finance/HeaderDocForm.h"

#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "finance/FinanceMan.h"
#include "finance/HeaderDocMan.h"
#include "finance/PayRecForm.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "toolkit/SmallDialogs.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::finance {

// The number of a right is the action's place in the list, so with code 310 the alter action gets
// 310-2; another order would tie the rights to other actions. The captions are read at once, so
// the actions need their text beforehand.
std::unique_ptr<organisation::TRightsControlList> NewDocumentRights(const QString &code, const QString &kind,
                                                                    QAction *add, QAction *alter, QAction *remove)
{
    auto rights = std::make_unique<organisation::TRightsControlList>();
    int n = 0;
    for (QAction *action : {add, alter, remove})
        rights->AddRight(QStringLiteral("%1-%2").arg(code).arg(++n), kind + QLatin1Char('-') + action->text(), action,
                         QString());
    return rights;
}

void ApplyUserRights(TFinanceMan &hub, organisation::TRightsControlList &rights)
{
    if (const organisation::TSysUser *user = hub.User())
        rights.ApplyRightsAfresh(user->Permission);
}

// Catches database errors only; any other exception passes through to the caller.
bool LoadTold(const std::function<void()> &load)
{
    try {
        load();
    } catch (const db::EDatabaseError &e) {
        platform::ErrorBox(e.message());
        return false;
    }
    return true;
}

void PrintHeaderDoc(TFinanceMan &hub, int code, const QList<QPair<QString, QString>> &fields)
{
    PrintPayRecReport(hub, code, fields, nullptr);
}

QColor HeaderDocPanelColour()
{
    return OddRowColor();
}

QPushButton *NewPickButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedWidth(28);
    // In a dialog, Enter in a text box could press an auto-default button.
    button->setAutoDefault(false);
    return button;
}

QAction *NewToolAction(QToolBar *bar, const char *name, const char *caption)
{
    auto *a = new QAction(QString::fromUtf8(caption), bar);
    a->setObjectName(QString::fromLatin1(name));
    bar->addAction(a);
    return a;
}

QLabel *NewCaption(QWidget *parent, const char *text, bool required)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    if (required) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(p);
    }
    return label;
}

QLineEdit *NewBox(QWidget *parent, const char *name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

// The layout comes back without a parent; it gets its owner when the caller adds it to a grid.
QHBoxLayout *WithPickButton(QLineEdit *box, QPushButton *button)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(0);
    layout->addWidget(box, 1);
    layout->addWidget(button);
    return layout;
}

// The parent comes from the grid, so the grid must already sit on a widget. A field takes two
// columns: with column 2 the caption is in 2, the field in 3, and the next pair can start at 4.
void PlaceField(QGridLayout *grid, int row, int column, const char *caption, QWidget *field, bool required)
{
    QWidget *parent = grid->parentWidget();
    grid->addWidget(NewCaption(parent, caption, required), row, column);
    grid->addWidget(field, row, column + 1);
}

void PlacePickField(QGridLayout *grid, int row, int column, const char *caption, QLineEdit *&box, const char *boxName,
                    QPushButton *&button, const char *buttonName, bool required)
{
    QWidget *parent = grid->parentWidget();
    box = NewBox(parent, boxName);
    button = NewPickButton(parent, buttonName);
    grid->addWidget(NewCaption(parent, caption, required), row, column);
    grid->addLayout(WithPickButton(box, button), row, column + 1);
}

QToolBar *NewListToolBar(QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(QStringLiteral("tbrMain"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (parent->layout())
        parent->layout()->addWidget(bar);
    return bar;
}

QGridLayout *NewSearchPanel(QWidget *parent, QLayout *layout)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("pnlSearch"));
    SetPanelColour(panel, HeaderDocPanelColour());
    layout->addWidget(panel);
    // Set on the panel at once, so PlaceField and PlacePickField find their parent through it.
    return new QGridLayout(panel);
}

// proNo is captured by reference and must live as long as the box and the button.
void ConnectProjectPicker(QPushButton *button, QLineEdit *box, QString &proNo, TFinanceMan *hub)
{
    // textEdited fires for typing only, not for setText, so the name set by the picker does not
    // clear the number just chosen.
    QObject::connect(box, &QLineEdit::textEdited, box, [&proNo] { proNo.clear(); });
    QObject::connect(button, &QPushButton::clicked, button, Guarded([box, &proNo, hub] {
                         QString number, name;
                         if (hub && hub->PickProject(number, name)) {
                             proNo = number.trimmed();
                             box->setText(name.trimmed());
                         }
                     }));
}

bool ChooseText(const QStringList &texts, QString &value, QWidget *parent)
{
    auto data = std::make_unique<TDataSet>();
    data->AddField(QStringLiteral("VALUE"), TFieldType::String, 200);
    data->CreateDataSet();
    for (const QString &t : texts)
        data->AppendRecord({t});
    QString chosen;
    if (!toolkit::ChooseFromDataSet(std::move(data), chosen, parent))
        return false;
    value = chosen.trimmed();
    return true;
}

// Money columns are given by index, with hidden captions counted: for captions #ID, Name, Sum and
// money {2}, the first column is hidden as ID and Sum is the currency column.
void AddListColumns(TdxTreeList *grid, const QStringList &captions, const QList<int> &money)
{
    for (int i = 0; i < captions.size(); ++i) {
        const bool hidden = captions[i].startsWith(QLatin1Char('#'));
        const bool isMoney = money.contains(i);
        TdxTreeListColumn *c = grid->addColumn(hidden ? captions[i].mid(1) : captions[i],
                                               isMoney ? TdxColumnKind::Currency : TdxColumnKind::Text);
        c->setVisible(!hidden);
        c->setReadOnly(true);
        if (isMoney) {
            c->setDecimalPlaces(2);
            c->setDisplayFormat(QStringLiteral("0.00"));
            c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

// Does not call SetState, which needs pure virtuals that cannot run while the base is being built;
// it has to be called later, once the fields are added. A caption missing from the list gives a
// button without text.
THeaderDocDialog::THeaderDocDialog(const QString &title, const QStringList &captions, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(title);
    SetPanelColour(this, HeaderDocPanelColour());
    auto *layout = new QVBoxLayout(this);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("pnlBody"));
    layout->addWidget(m_body, 1);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](QPushButton *&b, const QString &caption, const char *name) {
        b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    buttons->addStretch(1);
    button(btnNew, captions.value(0), "btnNew");
    button(btnAlter, captions.value(1), "btnAlter");
    button(btnSave, captions.value(2), "btnSave");
    button(btnCancel, captions.value(3), "btnCancel");
    button(btnAudit, QStringLiteral("审核"), "btnAudit");
    button(btnUnAudit, QStringLiteral("反审核"), "btnUnAudit");
    layout->addLayout(buttons);
    connect(btnNew, &QPushButton::clicked, this, Guarded([this] { btnNewClick(); }));
    connect(btnAlter, &QPushButton::clicked, this, Guarded([this] { btnAlterClick(); }));
    connect(btnSave, &QPushButton::clicked, this, Guarded([this] { btnSaveClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] { btnCancelClick(); }));
    connect(btnAudit, &QPushButton::clicked, this, Guarded([this] { btnAuditClick(); }));
    connect(btnUnAudit, &QPushButton::clicked, this, Guarded([this] { btnUnAuditClick(); }));
}

THeaderDocDialog::~THeaderDocDialog() = default;

// Altering takes neither branch below: the values on show stay as the start of the edit. A new
// document clears them, and browsing shows the document or, with none, empty fields. The buttons
// come last because they depend on the new state.
void THeaderDocDialog::SetState(int state)
{
    m_state = state;
    const bool editing = state != stBrowse;
    for (QWidget *f : std::as_const(m_fields))
        f->setEnabled(editing);
    if (state == stNew || (state == stBrowse && !HasDocument()))
        ClearFields();
    else if (state == stBrowse)
        ShowDocument();
    UpdateButtons();
}

// While editing, only save and cancel are open. While browsing an approved document, submit and
// take back are both open, and HeaderDocEditable decides on alter.
void THeaderDocDialog::UpdateButtons()
{
    const bool editing = m_state != stBrowse;
    const bool browsing = !editing && HasDocument();
    btnNew->setEnabled(!editing);
    btnSave->setEnabled(editing);
    btnCancel->setEnabled(editing);
    // a document in approval or approved is taken back before it is altered
    btnAlter->setEnabled(browsing && HeaderDocEditable(Audit()));
    btnAudit->setEnabled(browsing);
    btnUnAudit->setEnabled(browsing && Audit() != haNone);
}

void THeaderDocDialog::btnNewClick()
{
    // BeginNew runs while still browsing, so when it gives false the window stays as it was.
    if (m_state != stBrowse || !BeginNew())
        return;
    SetState(stNew);
}

void THeaderDocDialog::btnAlterClick()
{
    if (m_state == stBrowse && HasDocument())
        SetState(stAlter);
}

void THeaderDocDialog::btnSaveClick()
{
    if (m_state == stBrowse)
        return;
    // a refused or failed save keeps everything typed and the window editing, unless another client changed the
    // document since it was shown: that copy cannot be saved, the document is shown as stored
    if (!SaveDocument(m_state == stNew)) {
        ShowStoredIfStale();
        return;
    }
    HintBox(header_text::Saved);
    SetState(stBrowse);
}

void THeaderDocDialog::btnCancelClick()
{
    // Only a new document has a reservation to give back; for an altered one, showing the document
    // again replaces what was typed.
    if (m_state == stNew)
        DropNew();
    SetState(stBrowse);
}

void THeaderDocDialog::btnAuditClick()
{
    if (m_state == stBrowse && HasDocument() && !SubmitDocument())
        ShowStoredIfStale();
    UpdateButtons();
}

void THeaderDocDialog::btnUnAuditClick()
{
    if (m_state != stBrowse || !HasDocument())
        return;
    if (AskBox(header_text::AskUnaudit) == mrYes && !TakeBackDocument())
        ShowStoredIfStale();
    UpdateButtons();
}

// SetState puts the reloaded document into the fields, so anything typed is lost here; when
// nothing was reloaded, state and fields stay.
void THeaderDocDialog::ShowStoredIfStale()
{
    if (ReloadIfStale())
        SetState(stBrowse);
}

bool THeaderDocDialog::SettleEdit()
{
    if (m_state == stBrowse)
        return true;
    if (AskBox(header_text::AskSaveEdit) == mrYes) {
        // saved or not, the window stays open to be looked at
        btnSaveClick();
        return false;
    }
    if (m_state == stNew)
        DropNew();
    // Set directly, not through SetState: the window is about to close and needs no redraw, and a
    // later close finds nothing to ask about.
    m_state = stBrowse;
    return true;
}

void THeaderDocDialog::reject()
{
    // Starts as false, so an exception out of SettleEdit leaves the window open.
    bool close = false;
    GuardUi([&] { close = SettleEdit(); });
    if (close)
        QDialog::reject();
}

} // namespace senvara::finance
