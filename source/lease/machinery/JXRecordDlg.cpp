/*
 * Shows one dialog for machines and for every kind of record, built from the kind's field table
 * instead of one form per kind. The constructor makes a label and a control for each field, files
 * them under the control's name and then fills them with ExchangeRecord(0). OK runs in a fixed
 * order: CheckInput looks at the typed texts, ExchangeRecord(1) writes them into the caller's
 * record, and the manager saves it. The dialog closes as accepted once the save has succeeded. It
 * keeps references to the manager and the record, so both have to outlive it.
 */
#include "lease/machinery/JXRecordDlg.h"

#include "DB/Engine/IoTable.h"
#include "lease/machinery/JXMan.h"
#include "platform/core/DialogButtons.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "settlement/SettlementQuery.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/SmallDialogs.h"
#include "util/Variants.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::machinery {

namespace {

using F = TJXFieldKind;

const QColor kPanel(213, 230, 250);

QString Name(const char *text)
{
    return QString::fromLatin1(text);
}

// The label without its colon, as the messages name the field.
QString Said(const TJXField &field)
{
    // A label such as "数量：" becomes "数量", so CheckInput can build "请输入正确的数量！" from it.
    QString label = QString::fromUtf8(field.label);
    label.remove(QStringLiteral("："));
    return label.trimmed();
}

QPushButton *PickButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(Name(name));
    button->setFixedWidth(28);
    // Push buttons in a dialog are auto-default unless told otherwise, and Return in a text box
    // would then press one, opening a picker in the middle of typing.
    button->setAutoDefault(false);
    return button;
}

// A number box's text: blank reads 0.
util::TTypedNumber NumberIn(const QString &text)
{
    // Blank counts as a valid 0, and so does a text of spaces. A number box left empty thus passes
    // CheckInput and is stored as 0; other texts have to parse.
    return text.trimmed().isEmpty() ? util::TTypedNumber{true, 0} : util::ParseTypedNumber(text);
}

} // namespace

// A null opened record marks the record as new. That decides whether the machine's number is
// checked for duplicates and written back.
TJXRecordDlg::TJXRecordDlg(TJXMan &man, TJXKind kind, db::TIoObject &record, const db::TIoObject *opened,
                           QWidget *parent)
    : QDialog(parent), m_man(man), m_kind(kind), m_row(JXKindRow(kind)), m_record(record), m_opened(opened),
      m_isNew(opened == nullptr)
{
    setObjectName(QStringLiteral("JXRecordDlg"));
    setWindowTitle(QString::fromUtf8(m_row.dialogCaption));
    auto *layout = new QVBoxLayout(this);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("pnlClient"));
    SetPanelColour(body, kPanel);
    layout->addWidget(body, 1);

    // the machine's fields stand in two boxes side by side, a record's in one column
    QList<QGridLayout *> grids;
    if (kind == TJXKind::Machine) {
        auto *boxes = new QHBoxLayout(body);
        for (const char *caption : {"机械设备信息", "供应信息"}) {
            auto *box = new QGroupBox(QString::fromUtf8(caption), body);
            boxes->addWidget(box, 1);
            grids << new QGridLayout(box);
        }
    } else {
        grids << new QGridLayout(body);
    }
    // Each box counts its own rows, so the fields of a group stand one below the other in the
    // order of the table.
    QList<int> rows(grids.size(), 0);
    for (const TJXField &field : m_row.fields) {
        // The group is capped at the last box. A machine has two boxes, so group 1 goes into the
        // second; a record has one, so min(1, 0) puts the same group into box 0.
        const int g = std::min<int>(field.group, int(grids.size()) - 1);
        QGridLayout *grid = grids[g];
        QWidget *parentWidget = grid->parentWidget();
        const int r = rows[g]++;
        grid->setColumnStretch(1, 1);
        QLabel *label = nullptr;
        QWidget *control = nullptr;
        if (field.kind == F::Project) {
            // the project's name in the box, its number kept apart: only the picker chooses one
            m_project = new settlement::TPickedBox(
                [this](QString &, QString &number, QString &name) { return m_man.PickProject(number, name); }, grid, r,
                0, field.label, field.control, "btnGetProject");
            edtProNo = m_project->Edit();
            btnGetProject = m_project->Button();
            btnGetProject->setAutoDefault(false);
            label = m_project->Caption();
            control = edtProNo;
        } else {
            label = new QLabel(QString::fromUtf8(field.label), parentWidget);
            control = NewControl(field, parentWidget);
            grid->addWidget(label, r, 0, field.kind == F::Memo ? Qt::AlignTop : Qt::Alignment());
            if (field.lookup) {
                QPushButton *button = PickButton(parentWidget, field.lookup);
                m_lookups.insert(Name(field.lookup), button);
                // The handler refers to the entry in the field table itself, so m_row's fields
                // must not be rebuilt while the dialog is open.
                connect(button, &QPushButton::clicked, this, Guarded([this, &field] { LookUp(field); }));
                grid->addWidget(control, r, 1);
                grid->addWidget(button, r, 2);
            } else {
                grid->addWidget(control, r, 1, 1, 2);
            }
        }
        // The entry is not a flag but the message shown when the field is blank. Having one is
        // what makes the field required and turns its label red.
        if (field.required) {
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, Qt::red);
            label->setPalette(p);
        }
        // The control's name is the key by which the other methods find it, so it has to be unique
        // within a kind; a second field of the same name would replace the first.
        m_controls.insert(Name(field.control), control);
        m_captions.insert(Name(field.control), label);
    }
    layout->addLayout(OkCancelButtons(this, btnOK, btnCancel, QStringLiteral("确定"), false));
    // Neither button becomes the default merely by standing in the dialog, so Return in a box does
    // not save or cancel by accident.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The height of 0 leaves it to the layout, whose minimum makes the dialog just tall enough for
    // its fields.
    resize(kind == TJXKind::Machine ? 680 : 420, 0);
    // Comes last because it looks the controls up by name and needs all of them in place.
    ExchangeRecord(0);
}

TJXRecordDlg::~TJXRecordDlg() = default;

QWidget *TJXRecordDlg::NewControl(const TJXField &field, QWidget *parent)
{
    const QMetaObject &recordClass = *JXRecordClass(m_kind);
    QWidget *control = nullptr;
    switch (field.kind) {
    case F::Memo: {
        auto *memo = new QPlainTextEdit(parent);
        // Tab moves on to the next field instead of typing a tab character into the memo.
        memo->setTabChangesFocus(true);
        memo->setMaximumHeight(64);
        control = memo;
        break;
    }
    case F::Date: control = settlement::NewDateBox(parent, field.control, QDate::currentDate()); break;
    case F::FixedList:
    case F::TypedList: {
        auto *list = new QComboBox(parent);
        list->addItems(field.items);
        if (field.kind == F::TypedList) {
            list->setEditable(true);
            // Without this, Return would add the typed text to the list's own entries.
            list->setInsertPolicy(QComboBox::NoInsert);
        }
        control = list;
        break;
    }
    // Keys, numbers, shown values and plain texts all get a line edit. The fuel connection below
    // relies on this when it casts a number's control without a check.
    default: {
        auto *edit = new QLineEdit(parent);
        if (field.kind == F::Shown)
            edit->setReadOnly(true);
        if (field.kind == F::Number || field.kind == F::Shown)
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        control = edit;
        break;
    }
    }
    control->setObjectName(Name(field.control));
    // A field without a column is not stored, so there is no column to limit its text by.
    if (field.column)
        toolkit::LimitToColumn(control, recordClass, Name(field.column));
    // the fuel's amount follows its quantity and price as they are typed
    if (m_kind == TJXKind::Fuel && field.kind == F::Number)
        connect(static_cast<QLineEdit *>(control), &QLineEdit::textChanged, this, [this] { ShowFuelAmount(); });
    return control;
}

// Covers line edits, memos and lists. A date box is none of these and reads as empty, which is why
// ExchangeRecord handles dates on their own.
QString TJXRecordDlg::Text(const TJXField &field) const
{
    QWidget *control = Control(Name(field.control));
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        return memo->toPlainText();
    if (auto *list = qobject_cast<QComboBox *>(control))
        return list->currentText();
    return {};
}

// An editable list takes any text, while a fixed one can show only its own items. The list found
// in the third test stays in scope for the last branch.
void TJXRecordDlg::SetText(const TJXField &field, const QString &text)
{
    QWidget *control = Control(Name(field.control));
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(text);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        memo->setPlainText(text);
    else if (auto *list = qobject_cast<QComboBox *>(control); list && list->isEditable())
        list->setEditText(text);
    else if (list)
        list->setCurrentIndex(list->findText(text)); // a text that is no item leaves the list without a choice
}

void TJXRecordDlg::ShowFuelAmount()
{
    // The three boxes are found by fixed names, which have to match the control names in the
    // fuel's field table. If one is absent, nothing is calculated.
    auto *amount = qobject_cast<QLineEdit *>(Control(QStringLiteral("edtTotal")));
    auto *qty = qobject_cast<QLineEdit *>(Control(QStringLiteral("edtQty")));
    auto *price = qobject_cast<QLineEdit *>(Control(QStringLiteral("edtPrice")));
    if (m_kind != TJXKind::Fuel || !amount || !qty || !price)
        return;
    const util::TTypedNumber q = NumberIn(qty->text()), p = NumberIn(price->text());
    // A quantity of 40 at 7.5 shows 300.00. A blank price counts as 0 and shows 0.00, while a text
    // that is no number empties the amount so that no stale figure remains.
    amount->setText(q.Ok && p.Ok ? QString::number(q.Value * p.Value, 'f', 2) : QString());
}

// Direction 0 copies the record into the controls, another value copies the controls into the
// record. The way back does no checking of its own, so CheckInput has to pass first.
void TJXRecordDlg::ExchangeRecord(int direction)
{
    for (const TJXField &field : m_row.fields) {
        const QString column = field.column ? Name(field.column) : QString();
        if (direction == 0) {
            const QVariant value = column.isEmpty() ? QVariant() : m_record.Value(column);
            switch (field.kind) {
            case F::Key: {
                auto *edit = qobject_cast<QLineEdit *>(Control(Name(field.control)));
                // a stored machine keeps its number; a new one is offered "JXSB" and today's date
                const QString number = value.toString();
                edit->setText(number.isEmpty() ? m_man.ProposeMachineNumber() : number);
                // A number already stored is locked against typing; a proposed one may be changed.
                edit->setReadOnly(!number.isEmpty());
                break;
            }
            // Up to 15 significant digits are shown without trailing zeros, so 12.50 appears as
            // 12.5 and a missing value as 0.
            case F::Number: SetText(field, QString::number(value.toDouble(), 'g', 15)); break;
            case F::Date: {
                // A record without a valid date shows today, and today is then what gets stored on
                // OK.
                const QDate day = value.toDateTime().date();
                qobject_cast<QDateEdit *>(Control(Name(field.control)))
                    ->setDate(day.isValid() ? day : QDate::currentDate());
                break;
            }
            case F::Project: {
                // The record holds just the project's number, so the name for the box is looked up
                // here.
                const QString proNo = value.toString();
                m_project->Set({}, proNo, m_man.GetProjectName(proNo));
                break;
            }
            // Not taken from the record: the fuel's amount is calculated at the end of this
            // method.
            case F::Shown: break;
            default: SetText(field, value.toString()); break;
            }
            continue;
        }
        // An existing machine's number is never written back, since the machine's records are
        // found by it.
        if (column.isEmpty() || (field.kind == F::Key && !m_isNew))
            continue;
        switch (field.kind) {
        // The parse result is used without looking at Ok, which holds because CheckInput has
        // already refused texts that do not parse.
        case F::Number: m_record.SetValue(column, NumberIn(Text(field)).Value); break;
        case F::Date:
            m_record.SetValue(column, qobject_cast<QDateEdit *>(Control(Name(field.control)))->date().startOfDay());
            break;
        case F::Project: m_record.SetValue(column, ChosenProNo()); break;
        default: m_record.SetValue(column, Text(field).trimmed()); break;
        }
    }
    // Runs after the loop, when quantity and price both hold their loaded values.
    if (direction == 0)
        ShowFuelAmount();
}

// Checks in three passes and stops at the first field that fails, with a message and the focus on
// it. Blank fields come first, then numbers, and the duplicate test that asks the manager comes
// last, for a new machine only.
bool TJXRecordDlg::CheckInput()
{
    const auto refuse = [this](const TJXField &field, const QString &message) {
        HintBox(message);
        if (QWidget *control = Control(Name(field.control)))
            control->setFocus();
        return false;
    };
    for (const TJXField &field : m_row.fields) {
        if (!field.required)
            continue;
        // A project needs both a visible text and a picked number. A name typed by hand has no
        // number behind it and counts as blank.
        const bool blank = field.kind == F::Project ? edtProNo->text().trimmed().isEmpty() || ChosenProNo().isEmpty()
                                                    : Text(field).trimmed().isEmpty();
        if (blank)
            return refuse(field, QString::fromUtf8(field.required));
    }
    for (const TJXField &field : m_row.fields)
        if (field.kind == F::Number && !NumberIn(Text(field)).Ok)
            return refuse(field, QStringLiteral("请输入正确的") + Said(field) + QStringLiteral("！"));
    // a new machine's number: another machine may hold it (an edited machine keeps its own)
    for (const TJXField &field : m_row.fields)
        if (field.kind == F::Key && m_isNew && m_man.MachineNumberTaken(Text(field)))
            return refuse(field, QStringLiteral("设备编号已存在，请修改！"));
    return true;
}

void TJXRecordDlg::btnOKClick()
{
    // Nothing is written to the record until every check has passed.
    if (!CheckInput())
        return;
    ExchangeRecord(1);
    // a refused or failed save keeps the dialog open with everything typed
    if (!m_man.SaveRecord(m_kind, m_record, m_opened))
        return;
    HintBox(QStringLiteral("保存成功！"));
    accept();
}

void TJXRecordDlg::btnGetProjectClick()
{
    if (m_project)
        m_project->Pick();
}

// Empty both for a kind without a project field and when no project has been picked.
QString TJXRecordDlg::ChosenProNo() const
{
    return m_project ? m_project->Number() : QString();
}

// Offers the values already stored in the field's column, so a field with a lookup button needs a
// column. Cancelling, or choosing a blank value, leaves the typed text alone.
void TJXRecordDlg::LookUp(const TJXField &field)
{
    QString value;
    if (toolkit::ChooseFromDataSet(m_man.StoredValues(m_kind, Name(field.column)), value, this) &&
        !value.trimmed().isEmpty())
        SetText(field, value.trimmed());
}

// Returns true only if the dialog was accepted, which happens after a successful save; the caller
// can then show the record as stored.
bool EditJXRecord(TJXMan &man, TJXKind kind, db::TIoObject &record, const db::TIoObject *opened)
{
    TJXRecordDlg dialog(man, kind, record, opened);
    return RunModal(dialog) == QDialog::Accepted;
}

} // namespace senvara::machinery
