#include "platform/core/EditEntry.h"

#include "platform/core/MessageBoxes.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleValidator>
#include <QEvent>
#include <QFocusEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QToolTip>
#include <algorithm>

namespace senvara::platform {

namespace {

// The behaviours are event filters owned by their field, found again by name (a field gets each once).
const char kSelectOnEntry[] = "senvaraSelectOnEntry";
const char kPickerField[] = "senvaraPickerField";

bool HasBehaviour(const QLineEdit *edit, const char *name)
{
    return edit->findChild<QObject *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly) != nullptr;
}

QObject *Named(QObject *filter, const char *name)
{
    filter->setObjectName(QString::fromLatin1(name));
    return filter;
}

class TSelectOnEntry : public QObject {
public:
    // owner takes the focus and the keys; edit shows the text and takes the clicks (the same field, or a spin
    // box and its line edit).
    TSelectOnEntry(QWidget *owner, QLineEdit *edit, bool entered) : QObject(edit), m_owner(owner), m_edit(edit)
    {
        // an editor opened for the user (a grid cell) or holding the focus already counts as just entered
        m_fresh = entered || owner->hasFocus();
        if (m_fresh)
            edit->selectAll();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit && watched != m_owner)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            m_fresh = true;
            // a click that brings the focus places the cursor after this: the release selects again
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason)
                m_edit->selectAll();
            break;
        case QEvent::FocusOut: m_fresh = false; break;
        case QEvent::MouseButtonPress: m_pressPos = static_cast<QMouseEvent *>(event)->position().toPoint(); break;
        case QEvent::MouseButtonRelease:
            if (m_fresh && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                m_fresh = false;
                const QPoint moved = static_cast<QMouseEvent *>(event)->position().toPoint() - m_pressPos;
                // the press placed the cursor; the release leaves the selection as it finds it
                if (moved.manhattanLength() < QApplication::startDragDistance())
                    m_edit->selectAll();
            }
            break;
        case QEvent::KeyPress: m_fresh = false; break;
        default: break;
        }
        return false;
    }

private:
    QWidget *m_owner;
    QLineEdit *m_edit;
    QPoint m_pressPos;
    bool m_fresh = false;
};

class TPickerField : public QObject {
public:
    TPickerField(QLineEdit *edit, QAbstractButton *picker) : QObject(edit), m_edit(edit), m_picker(picker) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit || !m_picker || !m_picker->isEnabled() || !m_picker->isVisible())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                open();
                return true;
            }
            break;
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool opens = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                               key->key() == Qt::Key_Space || key->key() == Qt::Key_F4 ||
                               (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) ||
                               (!key->text().isEmpty() && key->text().at(0).isPrint() &&
                                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
            if (opens) {
                open();
                return true;
            }
            break;
        }
        default: break;
        }
        return false;
    }

private:
    void open()
    {
        // after the event: the picker may be a modal dialog or a popup that takes the mouse
        QPointer<QAbstractButton> picker = m_picker;
        QMetaObject::invokeMethod(
            m_edit,
            [picker] {
                if (picker)
                    picker->click();
            },
            Qt::QueuedConnection);
    }
    QLineEdit *m_edit;
    QPointer<QAbstractButton> m_picker;
};

} // namespace

void MakePickerField(QLineEdit *edit, QAbstractButton *picker, const QString &hint)
{
    if (!edit)
        return;
    edit->setReadOnly(true);
    // the colour of fields the user does not type into
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    edit->setPalette(p);
    // a hand only where a click does something; a field that is shown only keeps the arrow
    edit->setCursor(picker ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!hint.isEmpty()) {
        edit->setPlaceholderText(hint);
        edit->setToolTip(hint);
    }
    if (picker && !HasBehaviour(edit, kPickerField))
        edit->installEventFilter(Named(new TPickerField(edit, picker), kPickerField));
}

void MakeNumberField(QLineEdit *edit, double minimum, double maximum, int decimals)
{
    if (!edit)
        return;
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::RejectGroupSeparator); // "1,5" is no number here
    if (decimals <= 0) {
        auto *v = new QIntValidator(int(std::max(minimum, -2147483647.0)), int(std::min(maximum, 2147483647.0)), edit);
        v->setLocale(plain);
        edit->setValidator(v);
    } else {
        auto *v = new QDoubleValidator(minimum, maximum, decimals, edit);
        v->setNotation(QDoubleValidator::StandardNotation);
        v->setLocale(plain);
        edit->setValidator(v);
    }
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit] {
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), QStringLiteral("请输入数字"), edit);
    });
}

bool ReadNumberField(QLineEdit *edit, const QString &label, double &value)
{
    value = 0;
    if (!edit)
        return false;
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return true;
    bool ok = false;
    value = text.toDouble(&ok);
    if (ok && (!edit->validator() || edit->hasAcceptableInput()))
        return true;
    value = 0;
    if (const auto *whole = qobject_cast<const QIntValidator *>(edit->validator()))
        HintBox(QStringLiteral("%1必须是%2！").arg(label, WholeNumberRangeText(whole->bottom(), whole->top())));
    else
        HintBox(QStringLiteral("%1必须是数字！").arg(label));
    edit->setFocus();
    edit->selectAll();
    return false;
}

QString WholeNumberRangeText(int minimum, int maximum)
{
    return QStringLiteral("%1到%2之间的整数").arg(minimum).arg(maximum);
}

void SelectContentOnEntry(QLineEdit *edit, bool enteredNow)
{
    if (!edit || HasBehaviour(edit, kSelectOnEntry))
        return;
    edit->installEventFilter(Named(new TSelectOnEntry(edit, edit, enteredNow), kSelectOnEntry));
}

void SelectContentOnEntry(QAbstractSpinBox *box)
{
    // the box takes the focus and the keys, its line edit the clicks
    auto *edit = box ? box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!edit || HasBehaviour(edit, kSelectOnEntry))
        return;
    auto *filter = Named(new TSelectOnEntry(box, edit, false), kSelectOnEntry);
    box->installEventFilter(filter);
    edit->installEventFilter(filter);
}

} // namespace senvara::platform
