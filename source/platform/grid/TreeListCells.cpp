// The cells of the grid view: their painting (colours, the paint hook) and their in-place editors per column
// kind (text, button, combo, date, spin, currency), filled from the cell and stored into it.
#include "platform/core/EditEntry.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeListItemModel.h"
#include "platform/grid/TreeListView.h"
#include "platform/grid/TreeListViewParts.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtNumeric>
#include <algorithm>

namespace senvara::platform {

namespace {

// Button editor: a line edit with a "..." button that runs the column's button hook.
class TdxButtonEditor : public QWidget {
public:
    TdxButtonEditor(QWidget *parent) : QWidget(parent)
    {
        auto *lay = new QHBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        edit = new QLineEdit(this);
        button = new QToolButton(this);
        button->setText(QStringLiteral("…"));
        button->setFocusPolicy(Qt::NoFocus);
        lay->addWidget(edit, 1);
        lay->addWidget(button);
        setFocusProxy(edit);
        setAutoFillBackground(true);
        edit->installEventFilter(this);
    }
    QLineEdit *edit;
    QToolButton *button;

protected:
    // The grid watches the editor, this widget, while the keys and the focus go to the text inside it: Tab and
    // the focus leaving are handed on, so they end the edit as they end a plain text cell's.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != edit)
            return false;
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
                QCoreApplication::sendEvent(this, &copy);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            QFocusEvent copy(QEvent::FocusOut, static_cast<QFocusEvent *>(event)->reason());
            QCoreApplication::sendEvent(this, &copy);
        }
        return false;
    }
};

// The line the user types into in a cell editor of any kind (nullptr for a date, whose parts are typed apart).
QLineEdit *typedLine(QWidget *editor)
{
    if (auto *b = dynamic_cast<TdxButtonEditor *>(editor))
        return b->edit;
    if (auto *c = qobject_cast<QComboBox *>(editor))
        return c->lineEdit();
    if (auto *s = qobject_cast<QDoubleSpinBox *>(editor))
        return s->findChild<QLineEdit *>();
    return qobject_cast<QLineEdit *>(editor);
}

// The editor of a date cell. A day typed in is taken as the text typed ("2024-03-01", also "2024-3-1", "20240301"
// or "2024/3/1"), not section by section as the spin box would fit the keys into the day it shows; the arrows, the
// wheel and the calendar change the day shown. Typing nothing but deleting clears the cell.
class TdxDateEditor : public QDateEdit {
public:
    TdxDateEditor(const QString &format, QWidget *parent) : QDateEdit(parent), m_format(format)
    {
        setCalendarPopup(true);
        setDisplayFormat(format);
    }
    // The cell's day shown (today for an empty cell, which stays empty unless a day is typed or chosen).
    void ShowDay(const QDate &day)
    {
        m_typing = false;
        setDate(day.isValid() ? day : QDate::currentDate());
        m_blank = !day.isValid();
        m_shown = date();
    }
    // What the edit gives the cell: the day typed (a null value for a text deleted, the cell left as it was for one
    // that is no day: invalid), else the day shown.
    QVariant Committed(bool *invalid) const
    {
        *invalid = false;
        if (!m_typing)
            return m_blank && date() == m_shown ? QVariant() : QVariant(date());
        const QString text = m_typed.trimmed();
        if (text.isEmpty())
            return QVariant();
        const QDate day = ParseDay(text);
        *invalid = !day.isValid();
        return day;
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Shift, Ctrl or Alt pressed alone (or an input method switched) types nothing: the day typed so far stays
        // as it is typed, not taken as a day and started again by the next key
        if (IsModifierOnlyKey(e)) {
            e->accept();
            return;
        }
        const QString text = e->text();
        const bool printable =
            !text.isEmpty() && text.at(0).isPrint() && !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
        if (printable || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
            // the text shown is selected when the editor opens: the first key replaces it
            if (!m_typing)
                m_typed.clear();
            m_typing = true;
            if (printable)
                m_typed += text;
            else if (e->key() == Qt::Key_Backspace)
                m_typed.chop(1);
            ShowTyped(QString());
            e->accept();
            return;
        }
        if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter && e->key() != Qt::Key_Tab &&
            e->key() != Qt::Key_Backtab && e->key() != Qt::Key_Escape) {
            // a step by the keys starts from the day typed, if it is one
            TakeTyped();
        }
        QDateEdit::keyPressEvent(e);
    }
    // What an input method composes is shown after the text typed, and what it commits is typed as the keys are
    // (the spin box would hand it to its line edit, past the day typed).
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::InputMethod)
            return QDateEdit::event(e);
        auto *im = static_cast<QInputMethodEvent *>(e);
        if (!m_typing && (!im->commitString().isEmpty() || !im->preeditString().isEmpty())) {
            m_typed.clear();
            m_typing = true;
        }
        m_typed += im->commitString();
        ShowTyped(im->preeditString());
        im->accept();
        return true;
    }
    void wheelEvent(QWheelEvent *e) override
    {
        TakeTyped();
        QDateEdit::wheelEvent(e);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        TakeTyped();
        QDateEdit::mousePressEvent(e);
    }

private:
    QDate ParseDay(const QString &text) const
    {
        for (const QString &f : {m_format, QStringLiteral("yyyy-M-d"), QStringLiteral("yyyyMMdd"),
                                 QStringLiteral("yyyy/M/d"), QStringLiteral("yyyy.M.d")}) {
            const QDate d = QDate::fromString(text, f);
            if (d.isValid())
                return d;
        }
        return {};
    }
    void ShowTyped(const QString &composing)
    {
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(m_typed + composing);
        lineEdit()->setCursorPosition(int(m_typed.size() + composing.size()));
    }
    void TakeTyped()
    {
        if (!m_typing)
            return;
        m_typing = false;
        const QDate day = ParseDay(m_typed.trimmed());
        setDate(day.isValid() ? day : date());
    }

    QString m_format;
    QString m_typed;
    bool m_typing = false;
    bool m_blank = false;
    QDate m_shown;
};

} // namespace

TdxCellDelegate::TdxCellDelegate(TdxTreeList *grid, TdxTreeViewImpl *view)
    : QStyledItemDelegate(view), m_grid(grid), m_view(view)
{}

void TdxCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A store's row is painted from the store: a node is made only for a paint hook that wants one.
    const bool storeRow = m_grid->hasRowStore() && index.isValid() && !index.parent().isValid();
    TdxTreeListNode *node = storeRow ? nullptr : m_grid->nodeFromIndex(index);
    TdxTreeListColumn *col = columnOf(m_grid, index);
    if ((!node && !storeRow) || !col) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    TdxCellStyle st;
    st.text = opt.text;
    st.font = opt.font;
    st.alignment = col->alignment();
    st.selected = (opt.state & QStyle::State_Selected) != 0;
    const TdxTreeListNode *focused = m_grid->focusedNode();
    st.focused = index.column() == m_grid->focusedColumn() &&
                 (storeRow ? focused && !focused->parent() && focused->index() == index.row() : node == focused);
    if (!st.selected && (index.row() % 2) == 1)
        st.background = OddRowColor();
    if (storeRow ? m_grid->isRowFlagged(index.row()) : node->isFlagged())
        st.textColor = FlaggedRowColor();
    if (m_grid->OnCustomDrawCell && !node)
        node = m_grid->nodeFromIndex(index);
    if (m_grid->OnCustomDrawCell && node) {
        TdxCellStyle copy = st;
        if (GuardUi([&] { m_grid->OnCustomDrawCell(m_grid, node, index.column(), copy); }))
            st = copy;
    }
    opt.text = st.text;
    opt.font = st.font;
    opt.displayAlignment = st.alignment;
    if (!st.icon.isNull()) {
        opt.icon = st.icon;
        opt.features |= QStyleOptionViewItem::HasDecoration;
        const int side = opt.fontMetrics.height();
        opt.decorationSize = QSize(side, side);
    }
    if (st.background.isValid() && !st.selected)
        opt.backgroundBrush = QBrush(st.background);
    if (st.textColor.isValid()) {
        opt.palette.setColor(QPalette::Text, st.textColor);
        if (!st.selected)
            opt.palette.setColor(QPalette::HighlightedText, st.textColor);
    }
    // A row the hook marks keeps its mark while it is the current row: it is drawn in its own highlight.
    if (st.selected && st.highlight.isValid()) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            opt.palette.setColor(group, QPalette::Highlight, st.highlight);
            opt.palette.setColor(group, QPalette::HighlightedText, QColor(Qt::white));
        }
    }
    if (m_grid->showSelectionAlways()) {
        opt.palette.setColor(QPalette::Inactive, QPalette::Highlight,
                             opt.palette.color(QPalette::Active, QPalette::Highlight));
        opt.palette.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(Qt::white));
        opt.state |= QStyle::State_Active;
    }
    const QWidget *w = opt.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
}

QWidget *TdxCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    TdxTreeListNode *node = m_grid->nodeFromIndex(index);
    TdxTreeListColumn *col = columnOf(m_grid, index);
    if (!node || !col)
        return nullptr;
    const int column = index.column();
    TdxTreeList *grid = m_grid;
    TdxTreeViewImpl *view = m_view;
    QWidget *editor = nullptr;
    switch (col->kind()) {
    case TdxColumnKind::Check: return nullptr;
    case TdxColumnKind::Button: {
        auto *e = new TdxButtonEditor(parent);
        QObject::connect(e->edit, &QLineEdit::textEdited, e, [view, grid, node, column](const QString &t) {
            view->runEditorHook([&] { grid->editorTextChanged(node, column, t); });
        });
        // The button's hook (a picker, a question) runs once the typed text is stored and the editor closed, so
        // what it writes into the row is not overwritten by the editor and it may show any dialog.
        const QPersistentModelIndex cell(index);
        QObject::connect(e->button, &QToolButton::clicked, view, [view, grid, cell]() {
            QMetaObject::invokeMethod(
                view,
                [view, grid, cell] {
                    view->postEditor();
                    TdxTreeListNode *n = grid->nodeFromIndex(cell);
                    TdxTreeListColumn *c = grid->column(cell.column());
                    if (n && c && c->OnButtonClick)
                        GuardUi([&] { c->OnButtonClick(grid, n, cell.column()); });
                },
                Qt::QueuedConnection);
        });
        editor = e;
        break;
    }
    case TdxColumnKind::Combo: {
        auto *e = new QComboBox(parent);
        e->setEditable(!col->listOnly());
        e->addItems(col->items());
        QObject::connect(e, &QComboBox::currentTextChanged, e, [view, grid, node, column](const QString &t) {
            view->runEditorHook([&] { grid->editorTextChanged(node, column, t); });
        });
        editor = e;
        break;
    }
    case TdxColumnKind::Date: {
        auto *e = new TdxDateEditor(col->dateFormat, parent);
        QObject::connect(e, &QDateEdit::dateChanged, e, [view, grid, node, column, col](const QDate &d) {
            view->runEditorHook([&] { grid->editorTextChanged(node, column, d.toString(col->dateFormat)); });
        });
        editor = e;
        break;
    }
    case TdxColumnKind::Spin: {
        auto *e = new QDoubleSpinBox(parent);
        e->setDecimals(std::max(col->spinDecimals, 0));
        e->setRange(col->spinMin, col->spinMax);
        e->setSingleStep(col->spinStep);
        QObject::connect(e, &QDoubleSpinBox::textChanged, e, [view, grid, node, column](const QString &t) {
            view->runEditorHook([&] { grid->editorTextChanged(node, column, t); });
        });
        editor = e;
        break;
    }
    case TdxColumnKind::Currency: {
        auto *e = new QLineEdit(parent);
        // a key that makes no number is refused, and the cell says why
        MakeNumberField(e, -qInf(), qInf(), std::max(col->decimalPlaces() - 1, 0));
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QObject::connect(e, &QLineEdit::textEdited, e, [view, grid, node, column](const QString &t) {
            view->runEditorHook([&] { grid->editorTextChanged(node, column, t); });
        });
        editor = e;
        break;
    }
    case TdxColumnKind::Text:
    default: {
        auto *e = new QLineEdit(parent);
        QObject::connect(e, &QLineEdit::textEdited, e, [view, grid, node, column](const QString &t) {
            view->runEditorHook([&] { grid->editorTextChanged(node, column, t); });
        });
        editor = e;
        break;
    }
    }
    Q_UNUSED(option);
    if (QLineEdit *line = typedLine(editor)) {
        // Every editor the user types into holds its value selected as it is entered (opened, or clicked into
        // while open), so the keys replace the value rather than extend it.
        SelectContentOnEntry(line, true);
        if (col->maxLength > 0 && !col->isCurrency() && !qobject_cast<QDoubleSpinBox *>(editor))
            line->setMaxLength(col->maxLength);
    }
    m_editor = editor;
    m_grid->setEditing(true);
    return editor;
}

void TdxCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    TdxTreeListNode *node = m_grid->nodeFromIndex(index);
    TdxTreeListColumn *col = columnOf(m_grid, index);
    if (!node || !col)
        return;
    const QVariant v = node->value(index.column());
    const QSignalBlocker block(editor);
    // A value set again while its editor is open (the row changed under it) stays selected if it was: the keys
    // typed next still replace it. A value the user is typing into is left as the user left it.
    QLineEdit *line = typedLine(editor);
    const bool wholeSelected = line && (line->text().isEmpty() || line->selectedText() == line->text());
    if (auto *b = dynamic_cast<TdxButtonEditor *>(editor)) {
        b->edit->setText(node->text(index.column()));
    } else if (auto *c = qobject_cast<QComboBox *>(editor)) {
        const QSignalBlocker b2(c);
        const int i = c->findText(v.toString());
        if (i >= 0)
            c->setCurrentIndex(i);
        else if (c->isEditable())
            c->setEditText(v.toString());
    } else if (auto *d = qobject_cast<QDateEdit *>(editor)) {
        QDate date = v.toDate();
        if (!date.isValid())
            date = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
        if (auto *day = dynamic_cast<TdxDateEditor *>(d))
            day->ShowDay(date);
        else
            d->setDate(date.isValid() ? date : QDate::currentDate());
    } else if (auto *s = qobject_cast<QDoubleSpinBox *>(editor)) {
        s->setValue(node->number(index.column(), 0));
    } else if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        if (col->isCurrency()) {
            bool ok = false;
            const double d = v.toString().trimmed().toDouble(&ok);
            e->setText(v.isValid() ? (ok || v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15)
                                                                            : v.toString())
                                   : QString());
            Q_UNUSED(d);
        } else {
            e->setText(v.typeId() == QMetaType::QString ? v.toString() : node->text(index.column()));
        }
    }
    if (wholeSelected)
        line->selectAll();
}

void TdxCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    TdxTreeListColumn *col = columnOf(m_grid, index);
    if (!col)
        return;
    QVariant value;
    if (auto *b = dynamic_cast<TdxButtonEditor *>(editor)) {
        value = b->edit->text();
    } else if (auto *c = qobject_cast<QComboBox *>(editor)) {
        value = c->currentText();
    } else if (auto *d = dynamic_cast<TdxDateEditor *>(editor)) {
        bool invalid = false;
        value = d->Committed(&invalid);
        if (invalid)
            return; // no day: the cell stays as it was
    } else if (auto *d = qobject_cast<QDateEdit *>(editor)) {
        value = d->date();
    } else if (auto *s = qobject_cast<QDoubleSpinBox *>(editor)) {
        value = col->spinDecimals <= 0 ? QVariant(qlonglong(std::llround(s->value()))) : QVariant(s->value());
    } else if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        if (col->isCurrency()) {
            // a number, or nothing; what is neither ("-", ".") leaves the cell as it was
            bool ok = false;
            const double d = e->text().trimmed().toDouble(&ok);
            if (!ok && !e->text().trimmed().isEmpty())
                return;
            value = ok ? QVariant(d) : QVariant();
        } else {
            value = e->text();
        }
    }
    // Only the value here: the hooks run once Qt has finished with the editor (see TdxTreeViewImpl).
    Q_UNUSED(model);
    m_grid->storeEdit(m_grid->nodeFromIndex(index), index.column(), value);
    m_view->schedulePendingEdits();
}

void TdxCellDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    if (editor == m_editor)
        m_editor = nullptr;
    m_grid->setEditing(false);
    QStyledItemDelegate::destroyEditor(editor, index);
}

} // namespace senvara::platform
