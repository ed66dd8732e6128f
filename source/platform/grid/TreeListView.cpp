#include "platform/grid/TreeListView.h"

#include "platform/core/EditEntry.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeListItemModel.h"
#include "platform/grid/TreeListViewParts.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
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

// Runs fn on the next turn of the event loop unless a run is queued already (queued stays true until it runs;
// fn clears it). Nothing runs once context is gone.
template <typename Fn>
void RunOnceLater(QObject *context, bool &queued, Fn fn)
{
    if (queued)
        return;
    queued = true;
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

// Room a footer cell leaves around its text: the frame and the margins on both sides.
constexpr int kFooterTextMargins = 10;

TdxTreeListColumn *columnOf(TdxTreeList *grid, const QModelIndex &index)
{
    return grid->column(index.column());
}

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

// A key that only modifies the next one (or switches the keyboard's state) and types nothing.
bool IsModifierOnly(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_Multi_key:
    case Qt::Key_unknown:
    case 0: return e->text().isEmpty();
    default:
        // the keys that switch an input method (Kanji, Henkan, Hangul ...)
        return e->key() >= Qt::Key_Kanji && e->key() <= Qt::Key_Hangul_Special && e->text().isEmpty();
    }
}

// Whether the changed rows of a flat list (no row has children, rows of one height) lie out of the view's sight:
// the rows in sight are found from the viewport's top and bottom, without a walk over the rows.
bool ChangedRowsOutOfSight(QTreeView *view, bool editing, const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (editing || !topLeft.isValid() || !bottomRight.isValid() || topLeft.parent().isValid() ||
        view->rootIsDecorated() || !view->uniformRowHeights())
        return false;
    const QModelIndex first = view->indexAt(QPoint(0, 0));
    if (!first.isValid())
        return false;
    const QModelIndex last = view->indexAt(QPoint(0, view->viewport()->height() - 1));
    return bottomRight.row() < first.row() || (last.isValid() && topLeft.row() > last.row());
}

// A left click (or double click) on a grid's rows, told to the grid's hook.
void TellClick(TdxTreeList *grid, const QMouseEvent *e, bool twice)
{
    const std::function<void(TdxTreeList *)> &hook = twice ? grid->OnDblClick : grid->OnClick;
    if (e->button() == Qt::LeftButton && hook)
        GuardUi([&] { hook(grid); });
}

// The grid's context menu at a point of the main view's rows.
void PopUpGridMenu(TdxTreeList *grid, const QPoint &viewportPos, QContextMenuEvent *e)
{
    QMenu *menu = nullptr;
    GuardUi([&] { menu = grid->contextPopup(viewportPos); });
    if (menu && !menu->isEmpty())
        menu->popup(e->globalPos());
    e->accept();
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
            const QSignalBlocker quiet(lineEdit());
            lineEdit()->setText(m_typed);
            lineEdit()->setCursorPosition(int(m_typed.size()));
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

// ---------------------------------------------------------------------------------------------------------------
// Band header

TdxBandHeader::TdxBandHeader(TdxTreeList *grid, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
{
    setSectionsClickable(true);
    setSectionsMovable(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignCenter);
}

int TdxBandHeader::bandHeight() const
{
    return m_grid->showBands() ? fontMetrics().height() + 8 : 0;
}

QSize TdxBandHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(std::max(s.height(), fontMetrics().height() + 8) + bandHeight());
    return s;
}

void TdxBandHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QRect r = rect;
    r.setTop(r.top() + bandHeight());
    QHeaderView::paintSection(painter, r, logicalIndex);
}

void TdxBandHeader::paintEvent(QPaintEvent *e)
{
    QHeaderView::paintEvent(e);
    const int bh = bandHeight();
    if (bh <= 0)
        return;
    QPainter p(viewport());
    // the main view's captions under the fixed columns' view: a band's caption in the part left in sight
    const auto *rows = qobject_cast<const TdxTreeViewImpl *>(parentWidget());
    const int edge = rows && rows->header() == this ? rows->pinnedWidth() : 0;
    // contiguous runs of visible sections of the same band
    int runBand = -1, runStart = 0, runEnd = 0;
    auto flush = [&]() {
        const int left = std::max(runStart, edge);
        if (runBand < 0 || runEnd <= left)
            return;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = QRect(left, 0, runEnd - left, bh);
        opt.section = 0;
        opt.position = QStyleOptionHeader::Middle;
        opt.textAlignment = Qt::AlignCenter;
        if (TdxTreeListBand *b = m_grid->band(runBand))
            opt.text = b->caption();
        style()->drawControl(QStyle::CE_Header, &opt, &p, this);
    };
    for (int v = 0; v < count(); ++v) {
        const int logical = logicalIndex(v);
        if (isSectionHidden(logical))
            continue;
        TdxTreeListColumn *c = m_grid->column(logical);
        const int band = c ? c->bandIndex() : -1;
        const int x = sectionViewportPosition(logical);
        const int w = sectionSize(logical);
        if (band != runBand || x != runEnd) {
            flush();
            runBand = band;
            runStart = x;
        }
        runEnd = x + w;
    }
    flush();
}

void TdxBandHeader::mousePressEvent(QMouseEvent *e)
{
    if (e->position().y() < bandHeight()) {
        e->ignore();
        return;
    }
    QHeaderView::mousePressEvent(e);
}

void TdxBandHeader::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->position().y() < bandHeight() && !(e->buttons() & Qt::LeftButton)) {
        // a press in the band row never starts a section click
    }
    QHeaderView::mouseReleaseEvent(e);
}

// ---------------------------------------------------------------------------------------------------------------
// Delegate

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

// ---------------------------------------------------------------------------------------------------------------
// Tree view

int TdxTreeViewImpl::pinnedWidth() const
{
    return m_fixed ? m_fixed->pinnedWidth() : 0;
}

TdxTreeViewImpl::TdxTreeViewImpl(TdxTreeList *grid, TdxTreeListView *owner)
    : QTreeView(owner), m_grid(grid), m_owner(owner)
{
    setHeader(new TdxBandHeader(grid, this));
    m_delegate = new TdxCellDelegate(grid, this);
    setItemDelegate(m_delegate);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(false);
    setAlternatingRowColors(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setExpandsOnDoubleClick(true);
}

TdxTreeListNode *TdxTreeViewImpl::nodeAt(const QPoint &pos) const
{
    return m_grid->nodeFromIndex(indexAt(pos));
}

bool TdxTreeViewImpl::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    TdxTreeListColumn *col = columnOf(m_grid, index);
    if (!col || col->kind() == TdxColumnKind::Check)
        return QTreeView::edit(index, trigger, event);
    const bool opens = trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger);
    if (opens && state() != QAbstractItemView::EditingState) {
        bool allow = false;
        GuardUi([&] { allow = m_grid->canEdit(m_grid->nodeFromIndex(index), index.column()); });
        if (!allow)
            return false;
    }
    return QTreeView::edit(index, trigger, event);
}

void TdxTreeViewImpl::mousePressEvent(QMouseEvent *e)
{
    m_dragging = false;
    m_pressNode = nullptr;
    if (e->button() == Qt::LeftButton) {
        m_pressPos = e->position().toPoint();
        m_pressNode = nodeAt(m_pressPos);
    }
    QTreeView::mousePressEvent(e);
}

void TdxTreeViewImpl::mouseMoveEvent(QMouseEvent *e)
{
    if ((e->buttons() & Qt::LeftButton) && m_pressNode && m_grid->dragMode() == TdxDragMode::Automatic) {
        if (!m_dragging &&
            (e->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            bool allow = true;
            if (m_grid->OnStartDrag)
                GuardUi([&] { m_grid->OnStartDrag(m_grid, m_pressNode, allow); });
            if (!allow) {
                m_pressNode = nullptr;
                return;
            }
            QList<TdxTreeListNode *> nodes;
            if (m_pressNode->isSelected())
                nodes = m_grid->selectedNodes();
            if (!nodes.contains(m_pressNode))
                nodes = {m_pressNode};
            m_grid->setDragNodes(nodes);
            m_dragging = true;
            viewport()->setCursor(Qt::DragMoveCursor);
        }
        if (m_dragging) {
            TdxTreeListNode *target = nodeAt(e->position().toPoint());
            const bool ok = m_grid->canDrop(m_grid, m_grid->dragNodes(), target);
            viewport()->setCursor(ok ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
            return;
        }
    }
    QTreeView::mouseMoveEvent(e);
}

void TdxTreeViewImpl::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_dragging) {
        m_dragging = false;
        viewport()->unsetCursor();
        const QList<TdxTreeListNode *> nodes = m_grid->dragNodes();
        m_grid->setDragNodes({});
        // the drop target: the grid under the mouse (this one when no other is found there)
        TdxTreeViewImpl *targetView = nullptr;
        QPoint targetPos;
        const QPoint global = e->globalPosition().toPoint();
        for (QWidget *w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
            if (auto *tv = qobject_cast<TdxTreeViewImpl *>(w)) {
                targetView = tv;
                break;
            }
        }
        if (targetView) {
            targetPos = targetView->viewport()->mapFromGlobal(global);
        } else if (viewport()->rect().contains(e->position().toPoint())) {
            targetView = this;
            targetPos = e->position().toPoint();
        }
        if (targetView && !nodes.isEmpty()) {
            TdxTreeListNode *target = targetView->nodeAt(targetPos);
            TdxTreeList *targetGrid = targetView->m_grid;
            GuardUi([&] { targetGrid->dropNodes(m_grid, nodes, target); });
        }
        m_pressNode = nullptr;
        return;
    }
    m_pressNode = nullptr;
    QTreeView::mouseReleaseEvent(e);
    TellClick(m_grid, e, false);
}

void TdxTreeViewImpl::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTreeView::mouseDoubleClickEvent(e);
    TellClick(m_grid, e, true);
}

void TdxTreeViewImpl::keyPressEvent(QKeyEvent *e)
{
    // A modifier pressed alone (Shift before a capital, Ctrl before a shortcut, the switch of an input method)
    // is part of what the user types into the open editor: it never ends the edit.
    if (m_delegate->editor() && IsModifierOnly(e))
        return;
    // A key the open editor did not take (Enter, arrows, function keys) ends the edit first: the key's hooks
    // see the typed value and its consequences, and move the focus with no editor open.
    if (m_delegate->editor())
        postEditor();
    if (m_grid->OnKeyDown) {
        int key = e->key();
        GuardUi([&] { m_grid->OnKeyDown(m_grid, key, e->modifiers()); });
        if (key == 0)
            return;
    }
    if (m_grid->OnKeyPress && !e->text().isEmpty()) {
        QChar ch = e->text().at(0);
        GuardUi([&] { m_grid->OnKeyPress(m_grid, ch); });
        if (ch.isNull())
            return;
    }
    if (e->matches(QKeySequence::Copy) && m_grid->hasOption(aoAutoCopySelectedToClipboard)) {
        // copying is the grid's own business only when asked for
    }
    QTreeView::keyPressEvent(e);
}

QModelIndex TdxTreeViewImpl::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if ((action != MoveNext && action != MovePrevious) || !current.isValid())
        return QTreeView::moveCursor(action, modifiers);
    const int step = action == MoveNext ? 1 : -1;
    QHeaderView *hdr = header();
    const int count = hdr->count();
    QModelIndex row = current;
    int visual = hdr->visualIndex(current.column()) + step;
    // at most every cell once: a grid with nothing to edit keeps its cell
    for (int seen = 0; row.isValid() && seen <= count * (model()->rowCount(row.parent()) + 1); ++seen) {
        if (visual < 0 || visual >= count) {
            row = step > 0 ? indexBelow(row) : indexAbove(row);
            visual = step > 0 ? 0 : count - 1;
            continue;
        }
        const int logical = hdr->logicalIndex(visual);
        visual += step;
        if (hdr->isSectionHidden(logical))
            continue;
        TdxTreeListColumn *col = m_grid->column(logical);
        if (!col || col->kind() == TdxColumnKind::Check)
            continue;
        const QModelIndex cell = row.siblingAtColumn(logical);
        bool allow = false;
        GuardUi([&] { allow = m_grid->canEdit(m_grid->nodeFromIndex(cell), logical); });
        if (allow)
            return cell;
    }
    return {};
}

void TdxTreeViewImpl::contextMenuEvent(QContextMenuEvent *e)
{
    PopUpGridMenu(m_grid, e->pos(), e);
}

void TdxTreeViewImpl::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (!ChangedRowsOutOfSight(this, state() == QAbstractItemView::EditingState, topLeft, bottomRight))
        QTreeView::dataChanged(topLeft, bottomRight, roles);
}

bool TdxTreeViewImpl::isOpenEditor(QWidget *editor) const
{
    return editor && editor == m_delegate->editor();
}

void TdxTreeViewImpl::commitData(QWidget *editor)
{
    // Qt may ask again for an editor it closed a moment ago (a queued Enter after the focus moved on)
    if (isOpenEditor(editor))
        QTreeView::commitData(editor);
}

void TdxTreeViewImpl::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (!isOpenEditor(editor))
        return;
    if (m_editorHooks > 0) {
        // a hook of this editor is running (its dialog took the focus): close once it has returned
        QMetaObject::invokeMethod(
            this,
            [this, ed = QPointer<QWidget>(editor), hint] {
                if (ed)
                    closeEditor(ed, hint);
            },
            Qt::QueuedConnection);
        return;
    }
    QTreeView::closeEditor(editor, hint);
}

void TdxTreeViewImpl::runEditorHook(const std::function<void()> &hook)
{
    ++m_editorHooks;
    GuardUi(hook);
    --m_editorHooks;
}

void TdxTreeViewImpl::schedulePendingEdits()
{
    RunOnceLater(this, m_pendingQueued, [this] { runPendingEdits(); });
}

void TdxTreeViewImpl::runPendingEdits()
{
    m_pendingQueued = false;
    if (m_grid && m_grid->hasPendingEdits())
        GuardUi([this] { m_grid->runPendingEdits(); });
}

void TdxTreeViewImpl::postEditor()
{
    if (QPointer<QWidget> ed = m_delegate->editor(); ed && m_editorHooks == 0) {
        commitData(ed);
        if (ed)
            closeEditor(ed, QAbstractItemDelegate::NoHint);
    }
    runPendingEdits();
}

void TdxTreeViewImpl::cancelEditor()
{
    if (QWidget *ed = m_delegate->editor())
        closeEditor(ed, QAbstractItemDelegate::RevertModelCache);
}

// ---------------------------------------------------------------------------------------------------------------
// Footer

TdxFooterBar::TdxFooterBar(TdxTreeListView *owner) : QWidget(owner), m_owner(owner)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TdxFooterBar::sizeHint() const
{
    return QSize(100, fontMetrics().height() + 8);
}

void TdxFooterBar::paintEvent(QPaintEvent *)
{
    TdxTreeList *grid = m_owner->grid();
    QTreeView *tree = m_owner->treeView();
    QHeaderView *hdr = tree->header();
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    const int offset = tree->viewport()->mapTo(m_owner, QPoint(0, 0)).x() - mapTo(m_owner, QPoint(0, 0)).x();
    // the cells of the scrolling columns, then those of the fixed columns at the left edge, as the rows show them
    const int pinned = m_owner->m_tree->pinnedWidth();
    for (const bool atEdge : {false, true}) {
        if (atEdge && pinned <= 0)
            break;
        if (pinned > 0) {
            const QRect area =
                atEdge ? QRect(offset, 0, pinned, height()) : QRect(offset + pinned, 0, width(), height());
            p.setClipRect(area);
            p.fillRect(area, palette().color(QPalette::Button));
        }
        for (int v = 0; v < hdr->count(); ++v) {
            const int logical = hdr->logicalIndex(v);
            if (hdr->isSectionHidden(logical) || (atEdge && hdr->sectionPosition(logical) >= pinned))
                continue;
            const int x = atEdge ? hdr->sectionPosition(logical) : hdr->sectionViewportPosition(logical);
            const QRect cell(offset + x, 1, hdr->sectionSize(logical), height() - 2);
            if (cell.right() < 0 || cell.left() > width())
                continue;
            bool shown = false;
            QString text;
            GuardUi([&] {
                shown = grid->isFooterCellShown(logical);
                if (shown)
                    text = grid->footerText(logical);
            });
            if (!shown)
                continue;
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(cell.adjusted(1, 0, -2, -1));
            p.setPen(palette().color(QPalette::ButtonText));
            TdxTreeListColumn *c = grid->column(logical);
            const Qt::Alignment a = c ? (c->alignment() & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
            p.drawText(cell.adjusted(kFooterTextMargins / 2, 0, -(kFooterTextMargins - kFooterTextMargins / 2), 0),
                       int(a | Qt::AlignVCenter), text);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Fixed columns

TdxFixedColumnsView::TdxFixedColumnsView(TdxTreeViewImpl *main) : QTreeView(main), m_main(main), m_grid(main->m_grid)
{
    setObjectName(QStringLiteral("tvFixedColumns"));
    setHeader(new TdxBandHeader(m_grid, this));
    setModel(main->model());
    setSelectionModel(main->selectionModel());
    // painted as the main view paints (a delegate of its own: a delegate's editors belong to one view)
    setItemDelegate(new TdxCellDelegate(m_grid, main));
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setExpandsOnDoubleClick(false);
    header()->setSectionsClickable(true);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    connect(main->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, main->verticalScrollBar(), &QScrollBar::setValue);
    connect(main, &QTreeView::expanded, this, [this](const QModelIndex &i) { setExpanded(i, true); });
    connect(main, &QTreeView::collapsed, this, [this](const QModelIndex &i) { setExpanded(i, false); });
    connect(main->header(), &QHeaderView::sectionResized, this, [this] { sync(); });
    connect(main->header(), &QHeaderView::sectionMoved, this, [this] { sync(); });
    main->installEventFilter(this);
    main->viewport()->installEventFilter(this);
    hide();
}

void TdxFixedColumnsView::sync()
{
    // moving the main view's columns below calls back here
    if (m_syncing)
        return;
    const QScopedValueRollback<bool> syncing(m_syncing, true);
    QHeaderView *mine = header();
    QHeaderView *theirs = m_main->header();
    const int count = theirs->count();
    if (count < m_count)
        m_front.clear(); // columns were taken away: the ones remembered are others now
    m_count = count;
    if (mine->count() != count) {
        m_columns.clear();
        hide();
        return;
    }
    QList<int> fixed;
    for (int v = 0; v < count; ++v) {
        const int logical = theirs->logicalIndex(v);
        const TdxTreeListColumn *c = m_grid->column(logical);
        const TdxTreeListBand *b = c ? c->band() : nullptr;
        if (b && b->isFixed() && !theirs->isSectionHidden(logical))
            fixed << logical;
    }
    // a column drawn to the front that is no longer fixed (a new column stands in the first band until its own is
    // set) goes back before the first other column that comes after it in the grid
    QList<int> released;
    for (const int logical : std::as_const(m_front))
        if (logical < count && !fixed.contains(logical))
            released << logical;
    std::sort(released.begin(), released.end());
    for (qsizetype i = 0; i < released.size(); ++i) {
        const int logical = released[i];
        const int from = theirs->visualIndex(logical);
        int to = count - 1;
        for (int v = 0; v < count; ++v) {
            const int other = theirs->logicalIndex(v);
            if (other > logical && !fixed.contains(other) && !released.mid(i + 1).contains(other)) {
                to = from < v ? v - 1 : v;
                break;
            }
        }
        if (to != from)
            theirs->moveSection(from, to);
    }
    // the fixed bands' columns first in the main view, in the order they had
    for (int i = 0; i < fixed.size(); ++i)
        if (theirs->visualIndex(fixed[i]) != i)
            theirs->moveSection(theirs->visualIndex(fixed[i]), i);
    m_front = fixed;
    m_columns = fixed;
    if (fixed.isEmpty()) {
        hide();
        return;
    }
    for (int v = 0; v < count; ++v) {
        const int logical = theirs->logicalIndex(v);
        if (mine->visualIndex(logical) != v)
            mine->moveSection(mine->visualIndex(logical), v);
        if (!fixed.contains(logical))
            mine->setSectionHidden(logical, true);
        if (mine->sectionSize(logical) != theirs->sectionSize(logical))
            mine->resizeSection(logical, theirs->sectionSize(logical));
    }
    mine->setSortIndicatorShown(theirs->isSortIndicatorShown());
    mine->setSortIndicator(theirs->sortIndicatorSection(), theirs->sortIndicatorOrder());
    mine->setVisible(!theirs->isHidden());
    setRootIsDecorated(m_main->rootIsDecorated());
    setIndentation(m_main->indentation());
    if (m_grid->hasChildRows())
        copyExpansion({});
    place();
}

void TdxFixedColumnsView::copyExpansion(const QModelIndex &parent)
{
    QAbstractItemModel *m = model();
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        if (!m->hasChildren(i))
            continue;
        setExpanded(i, m_main->isExpanded(i));
        copyExpansion(i);
    }
}

void TdxFixedColumnsView::place()
{
    if (m_columns.isEmpty())
        return;
    QHeaderView *mine = header();
    QHeaderView *theirs = m_main->header();
    const QRect rows = m_main->viewport()->geometry();
    QList<int> pinned;
    int width = 0;
    for (const int logical : std::as_const(m_columns)) {
        const int size = theirs->sectionSize(logical);
        if (width + size > rows.width() / 2)
            break;
        pinned << logical;
        width += size;
    }
    // the widest scrolling column must find room beside them (one wider than the rows fits nowhere anyway)
    int widest = 0;
    for (int logical = 0; logical < theirs->count(); ++logical)
        if (!theirs->isSectionHidden(logical) && !pinned.contains(logical) &&
            theirs->sectionSize(logical) <= rows.width())
            widest = std::max(widest, theirs->sectionSize(logical));
    while (!pinned.isEmpty() && width + widest > rows.width()) {
        const int size = theirs->sectionSize(pinned.takeLast());
        width -= size;
        widest = std::max(widest, size);
    }
    for (const int logical : std::as_const(m_columns))
        mine->setSectionHidden(logical, !pinned.contains(logical));
    QWidget *footer = m_main->m_owner->footer();
    if (pinned.isEmpty()) {
        if (!isHidden()) {
            hide();
            m_main->header()->viewport()->update();
            if (footer)
                footer->update();
        }
        return;
    }
    const int frame = m_main->frameWidth();
    const int headerHeight = m_main->header()->isHidden() ? 0 : m_main->header()->height();
    header()->setFixedHeight(headerHeight);
    setGeometry(frame, rows.top() - headerHeight, width, rows.height() + headerHeight);
    verticalScrollBar()->setValue(m_main->verticalScrollBar()->value());
    show();
    raise();
    m_main->header()->viewport()->update();
    if (footer)
        footer->update();
}

bool TdxFixedColumnsView::eventFilter(QObject *watched, QEvent *event)
{
    // the rows' own size, once the main view has laid them out (its resize comes here before that)
    if ((watched == m_main && event->type() == QEvent::LayoutRequest) ||
        (watched == m_main->viewport() && event->type() == QEvent::Resize))
        place();
    return QTreeView::eventFilter(watched, event);
}

void TdxFixedColumnsView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                      const QList<int> &roles)
{
    if (!ChangedRowsOutOfSight(this, state() == QAbstractItemView::EditingState, topLeft, bottomRight))
        QTreeView::dataChanged(topLeft, bottomRight, roles);
}

void TdxFixedColumnsView::mouseReleaseEvent(QMouseEvent *e)
{
    QTreeView::mouseReleaseEvent(e);
    TellClick(m_grid, e, false);
}

void TdxFixedColumnsView::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTreeView::mouseDoubleClickEvent(e);
    TellClick(m_grid, e, true);
}

void TdxFixedColumnsView::contextMenuEvent(QContextMenuEvent *e)
{
    PopUpGridMenu(m_grid, m_main->viewport()->mapFromGlobal(e->globalPos()), e);
}

namespace {

// Whether a shown column stands in a fixed band (the view of the fixed columns is made for the first).
bool HasFixedGridColumn(const TdxTreeList *grid)
{
    for (int i = 0; i < grid->columnCount(); ++i) {
        const TdxTreeListColumn *c = grid->column(i);
        const TdxTreeListBand *b = c->band();
        if (b && b->isFixed() && c->isVisible() && b->isVisible())
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// View

TdxTreeListView::TdxTreeListView(QWidget *parent) : QWidget(parent)
{
    m_grid = new TdxTreeList(this);
    init();
}

TdxTreeListView::TdxTreeListView(TdxTreeList *grid, QWidget *parent) : QWidget(parent)
{
    m_grid = grid ? grid : new TdxTreeList(this);
    init();
}

TdxTreeListView::~TdxTreeListView()
{
    if (m_grid) {
        disconnect(m_grid, nullptr, this, nullptr);
        disconnect(m_grid, nullptr, m_footer, nullptr);
        if (m_grid->m_view == this)
            m_grid->m_view = nullptr;
    }
    // the inner view goes first, so nothing paints or edits through a half-destroyed grid (the fixed columns,
    // which watch it, before it)
    delete m_tree->m_fixed;
    m_tree->m_fixed = nullptr;
    delete m_tree;
    m_tree = nullptr;
}

QTreeView *TdxTreeListView::treeView() const
{
    return m_tree;
}
QWidget *TdxTreeListView::streamBar() const
{
    return m_streamBar;
}
QPushButton *TdxTreeListView::stopButton() const
{
    TdxTreeViewImpl::fillStreamBar(const_cast<TdxTreeListView *>(this));
    return m_streamStop;
}
QString TdxTreeListView::streamText() const
{
    return m_streamText ? m_streamText->text() : QString();
}

void TdxTreeViewImpl::fillStreamBar(TdxTreeListView *v)
{
    if (v->m_streamStop)
        return;
    // made in the bar, they take its colours as they come
    auto *streamLay = new QHBoxLayout(v->m_streamBar);
    streamLay->setContentsMargins(4, 2, 4, 2);
    v->m_streamText = new QLabel(v->m_streamBar);
    v->m_streamStop = new QPushButton(QStringLiteral("停止"), v->m_streamBar);
    v->m_streamStop->setObjectName(QStringLiteral("btnStopRows"));
    v->m_streamStop->setFocusPolicy(Qt::NoFocus);
    streamLay->addWidget(v->m_streamText, 1);
    streamLay->addWidget(v->m_streamStop);
    QObject::connect(v->m_streamStop, &QPushButton::clicked, v, [v] {
        if (v->m_grid)
            GuardUi([v] { v->m_grid->stopRows(); });
    });
}

void TdxTreeListView::showStream()
{
    if (!m_grid)
        return;
    const bool streaming = m_grid->isStreaming();
    if (!streaming && !m_grid->rowsStopped() && !m_streamStop)
        return; // nothing to show, nothing shown
    TdxTreeViewImpl::fillStreamBar(this);
    const QString rows = QLocale::c().toString(m_grid->rowsRead());
    if (streaming)
        m_streamText->setText(QStringLiteral("正在读取……已读取 %1 行").arg(rows));
    else if (m_grid->rowsStopped())
        // a list that ended before its last row (stopped, or its read failed) says so for as long as it is shown
        m_streamText->setText(QStringLiteral("已停止：显示 %1 行（未读完）").arg(rows));
    m_streamStop->setVisible(streaming);
    m_streamBar->setVisible(streaming || m_grid->rowsStopped());
}
QHeaderView *TdxTreeListView::header() const
{
    return m_tree->header();
}
QWidget *TdxTreeListView::footer() const
{
    return m_footer;
}

int TdxTreeListView::bandRowHeight() const
{
    return static_cast<TdxBandHeader *>(m_tree->header())->bandHeight();
}

void TdxTreeListView::init()
{
    m_grid->m_view = this;
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_tree = new TdxTreeViewImpl(m_grid, this);
    m_footer = new TdxFooterBar(this);
    // The bar of a streaming list gets its text and its button, and the rows the view of the fixed columns, when
    // first needed: most grids never stream and fix no band. (The bar itself is there from the start, so a form
    // that colours its panels as it is first shown colours it too.)
    m_streamBar = new QWidget(this);
    m_streamBar->setObjectName(QStringLiteral("pnlRowStream"));
    m_streamBar->setVisible(false);
    lay->addWidget(m_tree, 1);
    lay->addWidget(m_streamBar);
    lay->addWidget(m_footer);
    m_tree->setModel(m_grid->itemModel());
    m_tree->header()->setSectionsClickable(true); // the tree view resets this when it takes the model
    setFocusProxy(m_tree);

    QAbstractItemModel *model = m_grid->itemModel();
    auto savedScroll = std::make_shared<QPoint>();
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this, savedScroll] {
        *savedScroll = QPoint(m_tree->horizontalScrollBar()->value(), m_tree->verticalScrollBar()->value());
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this, savedScroll] {
        syncColumns();
        syncExpansion();
        syncSelection();
        syncFocus();
        m_tree->horizontalScrollBar()->setValue(savedScroll->x());
        m_tree->verticalScrollBar()->setValue(savedScroll->y());
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int, int) {
        if (parent.isValid() && !m_tree->rootIsDecorated())
            m_tree->setRootIsDecorated(true);
        scheduleFit(true);
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { scheduleFit(m_grid && m_grid->count() > 0); });
    connect(model, &QAbstractItemModel::columnsInserted, this, [this] { syncColumns(); });
    connect(m_grid, &TdxTreeList::layoutChanged, this, [this] {
        if (!m_grid->isUpdating())
            syncColumns();
    });
    connect(m_grid, &TdxTreeList::footerChanged, this, [this] {
        m_footer->update();
        scheduleFit(false);
    });
    connect(m_grid, &TdxTreeList::focusChanged, this, [this] {
        if (!m_syncing && !m_grid->isUpdating())
            syncFocus();
        m_tree->viewport()->update();
    });
    connect(m_grid, &TdxTreeList::selectionChanged, this, [this] {
        if (!m_syncing && !m_grid->isUpdating())
            syncSelection();
    });
    connect(m_grid, &TdxTreeList::expansionChanged, this, [this](TdxTreeListNode *n) {
        if (m_syncing || m_grid->isUpdating())
            return;
        m_syncing = true;
        m_tree->setExpanded(m_grid->indexOf(n), n->isExpanded());
        m_syncing = false;
    });
    connect(m_grid, &TdxTreeList::makeVisibleRequested, this, [this](TdxTreeListNode *n) {
        if (!m_grid->isUpdating())
            m_tree->scrollTo(m_grid->indexOf(n, std::max(m_grid->focusedColumn(), 0)));
    });
    connect(m_grid, &TdxTreeList::postEditorRequested, this, [this] { postEditor(); });
    connect(m_grid, &TdxTreeList::streamChanged, this, [this] { showStream(); });
    connect(m_grid, &QObject::destroyed, this, [this] { m_grid = nullptr; });

    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex &i) {
        if (m_syncing)
            return;
        m_syncing = true;
        if (TdxTreeListNode *n = m_grid->nodeFromIndex(i))
            n->setExpanded(true);
        m_syncing = false;
    });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex &i) {
        if (m_syncing)
            return;
        m_syncing = true;
        if (TdxTreeListNode *n = m_grid->nodeFromIndex(i))
            n->setExpanded(false);
        m_syncing = false;
    });
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { takeSelectionFromView(); });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { takeCurrentFromView(); });

    QHeaderView *hdr = m_tree->header();
    TdxTreeViewImpl::connectCaptionClicks(this, hdr);
    connect(hdr, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        if (m_syncing)
            return;
        if (TdxTreeListColumn *c = m_grid->column(logical))
            c->m_width = newSize;
        m_footer->update();
    });
    connect(m_tree->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    syncColumns();
}

void TdxTreeListView::syncColumns()
{
    if (!m_grid)
        return;
    m_syncing = true;
    QHeaderView *hdr = m_tree->header();
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        TdxTreeListColumn *c = m_grid->column(i);
        TdxTreeListBand *b = c->band();
        const bool visible = c->isVisible() && (!b || b->isVisible());
        if (i < hdr->count()) {
            hdr->setSectionHidden(i, !visible);
            if (hdr->sectionSize(i) != c->width() && c->width() > 0)
                hdr->resizeSection(i, c->width());
        }
    }
    const int sorted = m_grid->sortedColumn();
    hdr->setSortIndicatorShown(sorted >= 0);
    if (sorted >= 0)
        hdr->setSortIndicator(sorted, m_grid->column(sorted)->sortState() == TdxSortState::csDown ? Qt::DescendingOrder
                                                                                                  : Qt::AscendingOrder);
    hdr->setVisible(m_grid->showHeader());
    hdr->updateGeometry();
    m_tree->updateGeometry();
    m_footer->setVisible(m_grid->showFooter());
    m_tree->setSelectionMode(m_grid->hasOption(aoMultiSelect) ? QAbstractItemView::ExtendedSelection
                                                              : QAbstractItemView::SingleSelection);
    m_tree->setMouseTracking(m_grid->hasOption(aoHotTrack));
    m_tree->setRootIsDecorated(m_grid->hasChildRows());
    m_syncing = false;
    // header height may change with the band row
    m_tree->doItemsLayout();
    m_tree->viewport()->update();
    hdr->viewport()->update();
    m_footer->update();
    if (!m_tree->m_fixed && HasFixedGridColumn(m_grid)) {
        m_tree->m_fixed = new TdxFixedColumnsView(m_tree);
        // its captions look as the main view's (a form's colours may have been given to those already)
        m_tree->m_fixed->header()->setStyleSheet(hdr->styleSheet());
        TdxTreeViewImpl::connectCaptionClicks(this, m_tree->m_fixed->header());
    }
    if (m_tree->m_fixed)
        m_tree->m_fixed->sync();
}

void TdxTreeViewImpl::connectCaptionClicks(TdxTreeListView *v, QHeaderView *captions)
{
    QObject::connect(captions, &QHeaderView::sectionClicked, v, [v](int logical) {
        GuardUi([&] { v->m_grid->headerClicked(logical); });
        v->syncColumns();
    });
}

void TdxTreeListView::scheduleFit(bool rowsAdded)
{
    m_rowsAdded = m_rowsAdded || rowsAdded;
    RunOnceLater(this, m_fitQueued, [this] { runFit(); });
}

void TdxTreeListView::runFit()
{
    m_fitQueued = false;
    if (!m_grid || m_grid->isUpdating())
        return;
    if (m_rowsAdded && m_grid->OnFitColumns) {
        m_rowsAdded = false;
        std::vector<int> before;
        for (int i = 0; i < m_grid->columnCount(); ++i)
            before.push_back(m_grid->column(i)->width());
        GuardUi([this] { m_grid->OnFitColumns(m_grid); });
        for (int i = 0; i < m_grid->columnCount() && i < int(before.size()); ++i)
            if (m_grid->column(i)->width() < before[size_t(i)])
                m_grid->column(i)->setWidth(before[size_t(i)]);
    }
    m_rowsAdded = false;
    fitFooterCells();
}

void TdxTreeListView::fitFooterCells()
{
    if (!m_grid->showFooter())
        return;
    const QFontMetrics fm(m_footer->font());
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        TdxTreeListColumn *c = m_grid->column(i);
        if (!c->isVisible())
            continue;
        QString text;
        GuardUi([&] {
            if (m_grid->isFooterCellShown(i))
                text = m_grid->footerText(i);
        });
        // the cell's frame and margins as the footer paints them
        const int needed = text.isEmpty() ? 0 : fm.horizontalAdvance(text) + kFooterTextMargins;
        if (c->width() < needed)
            c->setWidth(needed);
    }
}

void TdxTreeListView::syncFocus()
{
    if (!m_grid)
        return;
    m_syncing = true;
    TdxTreeListNode *n = m_grid->focusedNode();
    const QModelIndex idx = n ? m_grid->indexOf(n, std::max(0, m_grid->focusedColumn())) : QModelIndex();
    if (m_tree->currentIndex() != idx)
        m_tree->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    m_syncing = false;
}

void TdxTreeListView::syncSelection()
{
    if (!m_grid)
        return;
    m_syncing = true;
    QItemSelection sel;
    const int last = m_grid->columnCount() - 1;
    if (last >= 0 && m_grid->selectedCount() > 0) {
        if (m_grid->hasRowStore()) {
            // runs of selected rows of the store, by position
            int start = -1;
            const int rows = m_grid->count();
            for (int row = 0; row <= rows; ++row) {
                const bool selected = row < rows && m_grid->isRowSelected(row);
                if (selected && start < 0)
                    start = row;
                if (!selected && start >= 0) {
                    sel.select(m_grid->itemModel()->index(start, 0), m_grid->itemModel()->index(row - 1, last));
                    start = -1;
                }
            }
        }
        // runs of selected siblings become one range
        TdxTreeListNode *runStart = nullptr, *runEnd = nullptr;
        auto flush = [&] {
            if (runStart)
                sel.select(m_grid->indexOf(runStart, 0), m_grid->indexOf(runEnd, last));
            runStart = runEnd = nullptr;
        };
        if (!m_grid->hasRowStore())
            m_grid->forEachNode([&](TdxTreeListNode *node) {
                if (node->isSelected()) {
                    if (runEnd && runEnd->parent() == node->parent() && runEnd->index() + 1 == node->index()) {
                        runEnd = node;
                    } else {
                        flush();
                        runStart = runEnd = node;
                    }
                }
            });
        flush();
    }
    m_tree->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    m_tree->viewport()->update();
}

void TdxTreeListView::syncExpansion()
{
    if (!m_grid || m_grid->hasRowStore())
        return;
    m_syncing = true;
    m_grid->forEachNode([this](TdxTreeListNode *n) {
        if (n->hasChildren() && n->isExpanded())
            m_tree->setExpanded(m_grid->indexOf(n), true);
    });
    m_syncing = false;
}

void TdxTreeListView::takeSelectionFromView()
{
    if (m_syncing || !m_grid)
        return;
    m_syncing = true;
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows(0);
    if (m_grid->m_selectedCount)
        m_grid->clearSelectionMarks();
    int count = 0;
    for (const QModelIndex &i : rows)
        if (TdxTreeListNode *n = m_grid->nodeFromIndex(i)) {
            if (!n->m_selected)
                ++count;
            m_grid->setRowSelected(n, true);
        }
    m_grid->m_selectedCount = count;
    Q_EMIT m_grid->selectionChanged();
    m_syncing = false;
}

void TdxTreeListView::takeCurrentFromView()
{
    if (m_syncing || !m_grid)
        return;
    const QModelIndex cur = m_tree->currentIndex();
    m_syncing = true;
    GuardUi([&] {
        m_grid->setFocusedNode(m_grid->nodeFromIndex(cur));
        if (cur.isValid())
            m_grid->setFocusedColumn(cur.column());
    });
    m_syncing = false;
    // a hidden cell the view went to is not taken: the view goes back to the grid's focused cell
    if (cur.isValid() && m_grid && cur.column() != m_grid->focusedColumn())
        syncFocus();
}

QRect TdxTreeListView::cellRect(const TdxTreeListNode *node, int column) const
{
    return m_tree->visualRect(m_grid->indexOf(node, column));
}

QRect TdxTreeListView::headerRect(int column) const
{
    QHeaderView *hdr = m_tree->header();
    if (column < 0 || column >= hdr->count() || hdr->isSectionHidden(column))
        return {};
    const int bh = bandRowHeight();
    return QRect(hdr->sectionViewportPosition(column), bh, hdr->sectionSize(column), hdr->height() - bh);
}

TdxTreeListNode *TdxTreeListView::nodeAt(const QPoint &viewportPos) const
{
    return m_tree->nodeAt(viewportPos);
}

bool TdxTreeListView::editCell(TdxTreeListNode *node, int column)
{
    const QModelIndex idx = m_grid->indexOf(node, column);
    if (!idx.isValid())
        return false;
    m_grid->setFocusedNode(node);
    m_grid->setFocusedColumn(column);
    m_tree->setCurrentIndex(idx);
    m_tree->scrollTo(idx);
    m_tree->edit(idx);
    return m_tree->state() == QAbstractItemView::EditingState && m_tree->cellDelegate()->editor();
}

QWidget *TdxTreeListView::activeEditor() const
{
    return m_tree->cellDelegate()->editor();
}
void TdxTreeListView::postEditor()
{
    m_tree->postEditor();
}
void TdxTreeListView::cancelEditor()
{
    m_tree->cancelEditor();
}

} // namespace senvara::platform
