/*
 * Turns what a user types into SQL filters with bound values, and finds text in the rows of a
 * grid. The filter builders check a column name before writing it into the SQL and put the typed
 * values into Params, in the order of their placeholders. The condition dialog collects conditions
 * that ConditionsToSql joins with AND. The find-next functions take the last match and the text by
 * reference: a repeated call goes on from there, and a miss clears the text so that the next call
 * does nothing until a new one is given.
 */
#include "toolkit/SearchFilter.h"

#include "platform/core/DialogButtons.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/GridSetup.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <stdexcept>

using namespace senvara::platform;

namespace senvara::toolkit {

namespace {

const QString kLastRecord = QStringLiteral("已查找到最后一条记录！");

// A column name of our own code: letters, digits and "_", optionally qualified ("T.NAME").
bool IsPlainIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(name).hasMatch();
}

// A placeholder can stand for a value but not for a column, so names go into the SQL text itself
// and must pass this first. "T.NAME" passes; "A.B.C" and "1A" throw.
void RequireIdentifier(const QString &name)
{
    if (!IsPlainIdentifier(name))
        throw std::invalid_argument("not a column name: " + name.toStdString());
}

int AuditStateOf(const QString &text)
{
    // The order is the stored code, since BuildQuickFilter binds the index: "已审" gives 2. Other
    // text gives -1.
    static const QStringList names = {QStringLiteral("待审"), QStringLiteral("审中"), QStringLiteral("已审"),
                                      QStringLiteral("回退")};
    return int(names.indexOf(text));
}

// A typed value of a column that is not a text column: a number, or a date (with or without time).
QVariant NonTextValue(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // Whole numbers are tried before fractions so that a large one keeps all its digits: "12"
    // stays an integer and "12.5" becomes a double.
    const qlonglong n = t.toLongLong(&ok);
    if (ok)
        return n;
    const double d = t.toDouble(&ok);
    if (ok)
        return d;
    // The first format that fits wins: "2024-1-5 8:30" fails the one with seconds and is taken by
    // the next.
    for (const char *f : {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy/M/d H:m:s", "yyyy/M/d H:m"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid())
            return TSqlDialect::DateTimeParam(dt);
    }
    for (const char *f : {"yyyy-M-d", "yyyy/M/d", "yyyyMMdd"}) {
        const QDate date = QDate::fromString(t, QString::fromLatin1(f));
        if (date.isValid())
            return TSqlDialect::DateTimeParam(QDateTime(date, QTime(0, 0)));
    }
    // An invalid variant says that the text is neither number nor date; CheckCondition tests for
    // exactly this.
    return {};
}

QString SqlOperator(TSearchOp op)
{
    switch (op) {
    case TSearchOp::Equal: return QStringLiteral("=");
    case TSearchOp::NotEqual: return QStringLiteral("<>");
    case TSearchOp::Greater: return QStringLiteral(">");
    case TSearchOp::GreaterEqual: return QStringLiteral(">=");
    case TSearchOp::Less: return QStringLiteral("<");
    case TSearchOp::LessEqual: return QStringLiteral("<=");
    // The two "contains" operators have no symbol here, as ConditionsToSql builds their terms
    // itself.
    default: return {};
    }
}

bool CellsContain(const TdxTreeListNode *node, const QString &text, int &column)
{
    const int n = node->grid()->columnCount();
    // The leftmost matching cell wins, and column is written only on a match. The comparison
    // respects case.
    for (int c = 0; c < n; ++c)
        if (node->text(c).contains(text, Qt::CaseSensitive)) {
            column = c;
            return true;
        }
    return false;
}

TdxTreeListNode *TopLevelOf(TdxTreeListNode *node)
{
    while (node && node->parent())
        node = node->parent();
    return node;
}

void TakeFocus(TdxTreeList *grid)
{
    // A grid may have no view attached, in which case there is nothing to focus.
    if (QWidget *v = grid->view())
        v->setFocus();
}

// Selects, shows and focuses the found node and its matching column.
void FocusMatch(TdxTreeList *grid, TdxTreeListNode *node, int column)
{
    grid->clearSelection();
    grid->makeNodeVisible(node);
    node->setSelected(true);
    grid->setFocusedNode(node);
    grid->setFocusedColumn(column);
}

// The next matching top-level row after node (from the first when node is null).
TdxTreeListNode *NextMatchingRow(TdxTreeList *grid, TdxTreeListNode *node, const QString &text, int &column)
{
    // A node inside a branch counts as its top-level row: a match under row 2 makes the search go
    // on at row 3, so the remembered row is not found twice.
    const TdxTreeListNode *top = TopLevelOf(node);
    for (int i = top ? top->index() + 1 : 0; i < grid->count(); ++i)
        if (CellsContain(grid->item(i), text, column))
            return grid->item(i);
    return nullptr;
}

bool UsableSearch(TdxTreeList *grid, TdxTreeListNode *node, const QString &text)
{
    // Blank text is refused, and so is a remembered node of another grid. The node is read here,
    // so a caller that deletes it must set its pointer to null first.
    return grid && !text.isEmpty() && !text.trimmed().isEmpty() && (!node || node->grid() == grid);
}

// Holds the grid's change-node event back while it lives.
class TChangeNodeHold {
public:
    explicit TChangeNodeHold(TdxTreeList *grid) : m_grid(grid), m_saved(std::move(grid->OnChangeNode))
    {
        // Cleared explicitly, because a moved-from std::function is not guaranteed to be empty.
        grid->OnChangeNode = nullptr;
    }
    ~TChangeNodeHold() { Release(); }
    void Release()
    {
        // The null grid marks the handler as given back, so the destructor does nothing after an
        // early Release. The grid must outlive the hold, and a handler assigned meanwhile is
        // overwritten.
        if (m_grid) {
            m_grid->OnChangeNode = std::move(m_saved);
            m_grid = nullptr;
        }
    }

private:
    TdxTreeList *m_grid;
    std::function<void(TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *)> m_saved;
};

} // namespace

QString EscapeLike(const QString &text)
{
    QString esc;
    esc.reserve(text.size() + 4);
    for (const QChar c : text) {
        // The backslash is escaped too, or one typed by the user would act on the character after
        // it. "5%_a" becomes "5\%\_a", which works only where the LIKE uses the backslash as its
        // escape character.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            esc += QLatin1Char('\\');
        esc += c;
    }
    return esc;
}

TSqlFilter BrowseListFilter(const QString &column, const QString &displayName)
{
    RequireIdentifier(column);
    TSqlFilter f;
    // A row with an empty list passes for everyone. Otherwise the name must be a whole entry ended
    // by ";", either first in the list or right after another entry.
    f.Sql = QStringLiteral("(%1 IS NULL OR TRIM(%1)='' OR %1 LIKE ? ESCAPE '\\' OR %1 LIKE ? ESCAPE '\\')").arg(column);
    // For "Ann" the patterns are "Ann;%" and "%;Ann;%", so a list "Bob;Ann;" matches and
    // "JoAnn;Bob;" does not.
    const QString entry = EscapeLike(displayName) + QLatin1Char(';');
    f.Params << QVariant(QString(entry + QLatin1Char('%')))
             << QVariant(QString(QStringLiteral("%;") + entry + QLatin1Char('%')));
    return f;
}

// ---------------------------------------------------------------------------------------------------------
// quick filter

TSqlFilter BuildQuickFilter(const QMetaObject *recordClass, const QString &text, const TSqlDialect &dialect)
{
    // The properties of the record class serve as the list of columns: one term for each text or
    // date property, joined by OR. The result begins with " AND (", so it is meant to follow a
    // condition already present in the statement. An empty filter means no restriction.
    TSqlFilter out;
    if (!recordClass || text.isEmpty())
        return out;
    const QString pattern = QLatin1Char('%') + EscapeLike(text) + QLatin1Char('%');
    QStringList terms;
    QString auditField;
    // QObject's own properties (objectName) are not columns
    for (int i = QObject::staticMetaObject.propertyCount(); i < recordClass->propertyCount(); ++i) {
        const QMetaProperty p = recordClass->property(i);
        const QString name = QString::fromLatin1(p.name()).toUpper();
        // "ID" counts anywhere in the name, so a column such as WIDTH is left out as well.
        if (name.contains(QLatin1String("ID")) || name == QLatin1String("PRONO") || !IsPlainIdentifier(name))
            continue;
        const int type = p.metaType().id();
        if (type == QMetaType::QByteArray)
            continue;
        if (name.contains(QLatin1String("AUDIT"))) {
            // Kept aside because it is compared by state and not as text. If several names hold
            // "AUDIT", the last one is used.
            auditField = name;
            continue;
        }
        // Columns of other types, such as numbers, get no term.
        if (type == QMetaType::QString) {
            terms << dialect.ILikeExpr(name);
            out.Params << pattern;
        } else if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
            // Dates are compared as text, so a typed part of a date can match.
            terms << dialect.ILikeExpr(dialect.DateToTextExpr(name));
            out.Params << pattern;
        }
    }
    // Applies only when the whole text is a state's caption: "已审" adds the audit column with 2
    // bound. Term and value are both appended last, which keeps Params in the order of the
    // placeholders.
    const int state = AuditStateOf(text);
    if (!auditField.isEmpty() && state >= 0) {
        terms << auditField + QStringLiteral("=?");
        out.Params << state;
    }
    // Without any term the result would be " AND ()", which is not valid SQL.
    if (terms.isEmpty()) {
        out.Params.clear();
        return out;
    }
    out.Sql = QStringLiteral(" AND (") + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// conditions

QList<TSearchOp> SearchOps()
{
    // The dialog lists the operators in this order, so the first one is its initial choice.
    return {TSearchOp::Contains, TSearchOp::NotContains,  TSearchOp::Equal, TSearchOp::NotEqual,
            TSearchOp::Greater,  TSearchOp::GreaterEqual, TSearchOp::Less,  TSearchOp::LessEqual};
}

QString SearchOpCaption(TSearchOp op)
{
    switch (op) {
    case TSearchOp::Contains: return QStringLiteral("包含");
    case TSearchOp::NotContains: return QStringLiteral("不包含");
    case TSearchOp::Equal: return QStringLiteral("等于");
    case TSearchOp::NotEqual: return QStringLiteral("不等于");
    case TSearchOp::Greater: return QStringLiteral("大于");
    case TSearchOp::GreaterEqual: return QStringLiteral("大于等于");
    case TSearchOp::Less: return QStringLiteral("小于");
    case TSearchOp::LessEqual: return QStringLiteral("小于等于");
    }
    return {};
}

QString ConditionText(const QList<TSearchField> &fields, const TSearchCondition &c)
{
    // An index outside the field list gives an empty caption instead of reading past the list.
    const QString caption = (c.Field >= 0 && c.Field < fields.size()) ? fields[c.Field].Caption : QString();
    return caption + QLatin1Char(' ') + SearchOpCaption(c.Op) + QLatin1Char(' ') + c.Value;
}

QString CheckCondition(const QList<TSearchField> &fields, const TSearchCondition &c)
{
    // An empty result means the condition is usable. The dialog uses this to tell the user what is
    // wrong, and ConditionsToSql uses it to decide what to leave out, so both apply the same
    // rules.
    if (c.Field < 0 || c.Field >= fields.size() || fields[c.Field].Caption.trimmed().isEmpty())
        return QStringLiteral("缺少字段信息！");
    const TSearchField &f = fields[c.Field];
    if (!IsPlainIdentifier(f.FieldName))
        return QStringLiteral("缺少字段信息！");
    const bool like = c.Op == TSearchOp::Contains || c.Op == TSearchOp::NotContains;
    // A "contains" test accepts any value even on a number or date column, because the column is
    // then compared as text.
    if (!f.IsText && !like && !NonTextValue(c.Value).isValid())
        return QStringLiteral("“%1”的条件值必须是数字或日期！").arg(f.Caption);
    return {};
}

TSqlFilter ConditionsToSql(const QList<TSearchField> &fields, const QList<TSearchCondition> &conditions,
                           const TSqlDialect &dialect)
{
    TSqlFilter out;
    QStringList terms;
    for (const TSearchCondition &c : conditions) {
        // An unusable condition is dropped without a message; the others still apply.
        if (!CheckCondition(fields, c).isEmpty())
            continue;
        const TSearchField &f = fields[c.Field];
        const QString value = c.Value.trimmed();
        switch (c.Op) {
        case TSearchOp::Contains:
        case TSearchOp::NotContains: {
            // LIKE works on text, so a column of another type is cast first.
            const QString column = f.IsText ? f.FieldName : QStringLiteral("CAST(%1 AS VARCHAR(100))").arg(f.FieldName);
            const QString like = dialect.ILikeExpr(column);
            terms << (c.Op == TSearchOp::Contains ? like : QStringLiteral("NOT (") + like + QLatin1Char(')'));
            out.Params << QVariant(QString(QLatin1Char('%') + EscapeLike(value) + QLatin1Char('%')));
            break;
        }
        default:
            // A number column QTY with "大于等于" and "12" gives "QTY >= ?" with the integer 12 bound.
            // A text column gets the typed text itself, so its comparison follows text order.
            terms << f.FieldName + QLatin1Char(' ') + SqlOperator(c.Op) + QStringLiteral(" ?");
            out.Params << (f.IsText ? QVariant(value) : NonTextValue(value));
            break;
        }
    }
    // Without a usable condition the SQL stays empty. Unlike the quick filter, the result has no
    // leading AND.
    out.Sql = terms.join(QStringLiteral(" AND "));
    return out;
}

TSearchForm::TSearchForm(const QList<TSearchField> &fields, QWidget *parent) : QDialog(parent), m_fields(fields)
{
    setObjectName(QStringLiteral("SearchForm"));
    setWindowTitle(QStringLiteral("查询条件设置"));
    resize(460, 360);
    auto *root = new QVBoxLayout(this);

    auto *row = new QHBoxLayout;
    cbField = new QComboBox(this);
    cbField->setObjectName(QStringLiteral("cbField"));
    for (const TSearchField &f : m_fields)
        cbField->addItem(f.Caption);
    if (cbField->count() > 0)
        cbField->setCurrentIndex(0);
    cbOperator = new QComboBox(this);
    cbOperator->setObjectName(QStringLiteral("cbOperator"));
    for (TSearchOp op : SearchOps())
        cbOperator->addItem(SearchOpCaption(op), int(op));
    cbOperator->setCurrentIndex(0);
    edtValue = new QLineEdit(this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    row->addWidget(cbField);
    row->addWidget(cbOperator);
    row->addWidget(edtValue, 1);
    btnAdd = new QPushButton(QStringLiteral("添加"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelect = new QPushButton(QStringLiteral("删除"), this);
    btnDelect->setObjectName(QStringLiteral("btnDelect"));
    row->addWidget(btnAdd);
    row->addWidget(btnDelect);
    root->addLayout(row);

    mmCondition = new QPlainTextEdit(this);
    mmCondition->setObjectName(QStringLiteral("mmCondition"));
    mmCondition->setReadOnly(true);
    root->addWidget(mmCondition, 1);

    // Fills btnOK and btnCancel, so it has to come before they are connected below.
    auto *buttons = OkCancelButtons(this, btnOK, btnCancel, QStringLiteral("确定"), false);
    root->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnDelect, &QPushButton::clicked, this, [this] { btnDelectClick(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Return in the value box adds the condition, as the add button does.
    connect(edtValue, &QLineEdit::returnPressed, this, [this] { btnAddClick(); });
}

void TSearchForm::btnAddClick()
{
    // An empty field list leaves the index at -1, which must not be stored in a condition.
    if (cbField->currentText().trimmed().isEmpty() || cbField->currentIndex() < 0) {
        HintBox(QStringLiteral("缺少字段信息！"));
        return;
    }
    TSearchCondition c;
    c.Field = cbField->currentIndex();
    c.Op = static_cast<TSearchOp>(cbOperator->currentData().toInt());
    c.Value = edtValue->text().trimmed();
    // Checked before it is stored, because ConditionsToSql would later leave a bad condition out
    // silently.
    const QString problem = CheckCondition(m_fields, c);
    if (!problem.isEmpty()) {
        HintBox(problem);
        return;
    }
    m_conditions.append(c);
    ShowConditions();
}

void TSearchForm::btnDelectClick()
{
    if (m_conditions.isEmpty())
        return;
    // Removes the condition added last; the text box offers no way to pick another.
    m_conditions.removeLast();
    ShowConditions();
}

void TSearchForm::ShowConditions()
{
    // The text is rebuilt from the list each time, so it cannot drift from the conditions that
    // will be used.
    QStringList lines;
    for (const TSearchCondition &c : m_conditions)
        lines << ConditionText(m_fields, c);
    mmCondition->setPlainText(lines.join(QLatin1Char('\n')));
}

// where is emptied before anything else, so a cancelled dialog or a null field list leaves no old
// filter behind. Confirming without a condition returns true with an empty filter, so the caller
// must tell the two apart by the result.
bool EditSearchCondition(const QList<TSearchField> *fields, TSqlFilter &where, const TSqlDialect &dialect,
                         QWidget *parent)
{
    where = {};
    if (!fields)
        return false;
    TSearchForm dlg(*fields, parent);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    where = ConditionsToSql(*fields, dlg.Conditions(), dialect);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// builder

void AppendCondition(TSqlFilter &where, const QString &field, const QVariant &value, int mode,
                     const QString &conjunction, const QString &op, const TSqlDialect &dialect)
{
    // A blank value means that the user set no limit, so nothing is appended and the other
    // arguments are not checked.
    if (!value.isValid() || value.toString().trimmed().isEmpty())
        return;
    RequireIdentifier(field);
    const QString conj = conjunction.trimmed().toUpper();
    // Conjunction and operator become part of the SQL text, so only known words are let through.
    if (conj != QLatin1String("AND") && conj != QLatin1String("OR"))
        throw std::invalid_argument("unknown conjunction: " + conjunction.toStdString());
    const QString o = op.trimmed().toUpper();
    QString term;
    QVariant param;
    if (o == QLatin1String("LIKE")) {
        term = dialect.ILikeExpr(field);
        // Mode 1 finds the text anywhere: "abc" gives "%abc%". With another mode the pattern is
        // "%abc", which matches only at the end.
        param =
            QString(QLatin1Char('%') + EscapeLike(value.toString()) + (mode == 1 ? QStringLiteral("%") : QString()));
    } else {
        static const QStringList ops = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                        QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=")};
        if (!ops.contains(o))
            throw std::invalid_argument("unknown operator: " + op.toStdString());
        term = field + o + QLatin1Char('?');
        param = value;
    }
    // The first term takes no conjunction. No brackets are added, so AND binds before OR: A, then
    // OR B, then AND C reads as A OR (B AND C).
    if (where.IsEmpty())
        where.Sql = term;
    else
        where.Sql += QLatin1Char(' ') + conj + QLatin1Char(' ') + term;
    where.Params << param;
}

// ---------------------------------------------------------------------------------------------------------
// find-next

bool FindNextRowQuiet(TdxTreeList *grid, TdxTreeListNode *&node, QString &text)
{
    // An unusable search also returns false but leaves node and text as they were, while a miss
    // resets both.
    if (!UsableSearch(grid, node, text))
        return false;
    TakeFocus(grid);
    int column = 0;
    TdxTreeListNode *found = NextMatchingRow(grid, node, text, column);
    if (!found) {
        node = nullptr;
        text.clear();
        return false;
    }
    // Read before the focus moves, as afterwards the focused node is the match itself.
    TdxTreeListNode *old = grid->focusedNode();
    {
        // Selecting and focusing could raise the change event along the way. The inner block gives
        // the handler back before the call below, so it is told of the move from old to found in
        // one explicit call.
        TChangeNodeHold hold(grid);
        FocusMatch(grid, found, column);
    }
    if (grid->OnChangeNode)
        grid->OnChangeNode(grid, old, found);
    node = found;
    return true;
}

namespace {
// The end of a find-next: the match focused and remembered, or "the last record" said and the search reset.
void SettleFind(TdxTreeList *grid, TdxTreeListNode *found, int column, TdxTreeListNode *&node, QString &text)
{
    // With the text cleared, UsableSearch turns down the next call until the caller supplies a new
    // text.
    if (!found) {
        HintBox(kLastRecord);
        node = nullptr;
        text.clear();
        return;
    }
    FocusMatch(grid, found, column);
    node = found;
}
} // namespace

void FindNextRow(TdxTreeList *grid, TdxTreeListNode *&node, QString &text)
{
    // Looks at top-level rows only and, unlike the quiet form, says when there is no further match
    // and leaves the grid's change handler in place while focusing.
    if (!UsableSearch(grid, node, text))
        return;
    TakeFocus(grid);
    int column = 0;
    TdxTreeListNode *found = NextMatchingRow(grid, node, text, column);
    SettleFind(grid, found, column, node, text);
}

void FindNextNode(TdxTreeList *grid, TdxTreeListNode *&node, QString &text)
{
    if (!UsableSearch(grid, node, text))
        return;
    TakeFocus(grid);
    TChangeNodeHold hold(grid);
    int column = 0;
    TdxTreeListNode *found = nullptr;
    // Follows getNext() from the remembered node instead of counting top-level rows; without one
    // it starts at topNode().
    for (TdxTreeListNode *n = node ? node->getNext() : grid->topNode(); n; n = n->getNext())
        if (CellsContain(n, text, column)) {
            found = n;
            break;
        }
    // The handler is given back before the match is focused, so it still learns of that change.
    hold.Release();
    SettleFind(grid, found, column, node, text);
}

void FindNextUnvisitedNode(TdxTreeList *grid, QList<TdxTreeListNode *> &found, QString &text)
{
    // Each call starts again at the first row, and found alone keeps earlier hits from being
    // returned. The caller owns that list and must not leave deleted nodes in it if their
    // addresses could be used again.
    if (!grid || text.trimmed().isEmpty())
        return;
    TakeFocus(grid);
    // children before the node itself; an explicit stack keeps deep trees off the call stack
    TdxTreeListNode *hit = nullptr;
    int hitColumn = 0;
    // next is the index of the child to visit next, so a node seen again on top of the stack goes
    // on where it left off.
    struct Frame {
        TdxTreeListNode *node;
        int next;
    };
    for (int r = 0; r < grid->count() && !hit; ++r) {
        std::vector<Frame> stack{{grid->item(r), 0}};
        while (!stack.empty() && !hit) {
            Frame &f = stack.back();
            if (f.next < f.node->count()) {
                // next is advanced before push_back, which may move the stack's storage and leave
                // f dangling; the continue makes sure f is not used after that.
                TdxTreeListNode *child = f.node->item(f.next++);
                stack.push_back({child, 0});
                continue;
            }
            // Copied out before pop_back destroys the frame that f refers to.
            TdxTreeListNode *n = f.node;
            stack.pop_back();
            int column = 0;
            // A node is tested once its children are done: for a row A with children B and C the
            // order is B, C, A.
            if (!found.contains(n) && CellsContain(n, text, column)) {
                hit = n;
                hitColumn = column;
            }
        }
    }
    // Only the text is reset here. To search from the start again, the caller has to empty found.
    if (!hit) {
        HintBox(kLastRecord);
        text.clear();
        return;
    }
    found.append(hit);
    FocusMatch(grid, hit, hitColumn);
}

// ---------------------------------------------------------------------------------------------------------
// find-material dialog

TSearchMatInfoForm::TSearchMatInfoForm(TdxTreeList *grid, QWidget *parent) : QDialog(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("SearchMatInfoForm"));
    setWindowTitle(QStringLiteral("查找材料"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(213, 230, 250));
    setPalette(pal);
    setAutoFillBackground(true);

    auto *root = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edtResNo = edit("edtResNo");
    edtResName = edit("edtResName");
    edtResKind = edit("edtResKind");
    edtRemark = edit("edtRemark");
    edtResSpec = edit("edtResSpec");
    edtResUnit = edit("edtResUnit");
    form->addWidget(new QLabel(QStringLiteral("材料编号："), this), 0, 0);
    form->addWidget(edtResNo, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("材料名称："), this), 0, 2);
    form->addWidget(edtResName, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("材料大类："), this), 1, 0);
    form->addWidget(edtResKind, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("明细备注："), this), 1, 2);
    form->addWidget(edtRemark, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("材料规格："), this), 2, 0);
    form->addWidget(edtResSpec, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("材料单位："), this), 2, 2);
    form->addWidget(edtResUnit, 2, 3);
    root->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnLike = new QPushButton(QStringLiteral("模糊"), this);
    btnLike->setObjectName(QStringLiteral("btnLike"));
    // As the default button, the fuzzy search is what Return triggers.
    btnLike->setDefault(true);
    btnSearch = new QPushButton(QStringLiteral("精确"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnLike);
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    connect(btnLike, &QPushButton::clicked, this, [this] { btnLikeClick(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

TdxTreeListNode *TSearchMatInfoForm::Search(bool exact)
{
    // Both search buttons can share this: exact asks for equal cells, otherwise a cell need only
    // contain the typed text. Every text that found a column must match in the same row.
    if (!m_grid)
        return nullptr;
    // each typed text is matched in the first column whose caption holds its keyword
    const std::pair<QLineEdit *, const char *> inputs[] = {{edtResName, "材料名称"}, {edtResNo, "材料编号"},
                                                           {edtResSpec, "规格"},     {edtResUnit, "单位"},
                                                           {edtResKind, "材料类别"}, {edtRemark, "备注"}};
    QList<QPair<int, QString>> used;
    for (const auto &[edit, keyword] : inputs) {
        const QString value = edit->text().trimmed();
        if (value.isEmpty())
            continue;
        const QString key = QString::fromUtf8(keyword);
        // A typed text for which no caption fits is ignored and does not make the search fail.
        for (int c = 0; c < m_grid->columnCount(); ++c)
            if (m_grid->column(c)->caption().contains(key)) {
                used.append({c, value});
                break;
            }
    }
    // With nothing to compare, every row would match, so the search ends without a message.
    if (used.isEmpty())
        return nullptr;
    // Starts below the focused row, so pressing the button again moves to the next match. It does
    // not wrap round to the top.
    const TdxTreeListNode *from = TopLevelOf(m_grid->focusedNode());
    for (int i = from ? from->index() + 1 : 0; i < m_grid->count(); ++i) {
        TdxTreeListNode *row = m_grid->item(i);
        bool all = true;
        for (const auto &[column, value] : used) {
            const QString cell = row->text(column).trimmed();
            // A typed "钢" matches the cell "钢板" in the fuzzy search but not in the exact one. Both
            // sides are trimmed.
            if (exact ? cell != value : !cell.contains(value)) {
                all = false;
                break;
            }
        }
        if (all) {
            // The focused column is that of the first text used, in the order of inputs, so the
            // material name comes before the others.
            FocusMatch(m_grid, row, used.first().first);
            return row;
        }
    }
    HintBox(kLastRecord);
    return nullptr;
}

void ShowFindMaterial(TdxTreeList *grid, QWidget *parent)
{
    if (!grid)
        return;
    TSearchMatInfoForm dlg(grid, parent);
    RunModal(dlg);
}

void InstallFindMaterialAction()
{
    TdxTreeListEx::Instance()->SetFindMaterialAction([](TdxTreeList *grid) {
        // The dialog opens over the grid's view. A null grid passes a null parent, and
        // ShowFindMaterial then returns without opening anything.
        QWidget *parent = grid ? static_cast<QWidget *>(grid->view()) : nullptr;
        ShowFindMaterial(grid, parent);
    });
}

} // namespace senvara::toolkit
