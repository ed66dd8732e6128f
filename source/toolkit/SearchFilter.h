#pragma once
// Narrowing and searching what a list shows: the quick filter of a document list's search box, the condition
// dialog "查询条件设置", find-next in a grid and the find-material dialog "查找材料".
//
// Conditions are built as (field, operator, value): field names come from our own code (record classes and
// the callers' field lists), every value typed by the user travels as a bound parameter, and LIKE patterns
// escape "%", "_" and "\" (ESCAPE '\'), so a typed text finds exactly what it says.
#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace senvara::platform {
class TSqlDialect;
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::toolkit {

// A WHERE fragment with one bound value per "?" in order.
struct TSqlFilter {
    QString Sql;
    QVariantList Params;
    bool IsEmpty() const { return Sql.trimmed().isEmpty(); }
    // Appends another fragment (its text as it is, its values after ours).
    void Append(const TSqlFilter &other)
    {
        Sql += other.Sql;
        Params += other.Params;
    }
};

// A LIKE pattern part that matches the text literally ("%", "_" and "\" escaped for ESCAPE '\').
QString EscapeLike(const QString &text);
// The rows whose browse list (display names each followed by ";") admits the user: an empty or missing list,
// or the name as a whole entry. The column name is our own catalogue's.
TSqlFilter BrowseListFilter(const QString &column, const QString &displayName);

// ---- quick filter ----------------------------------------------------------------------------------------
// " AND (A LIKE ? OR B LIKE ? OR <date of C as text> LIKE ? [OR AUDITSTATUS=?])" over the text and date
// properties of a record class (a class with published properties, e.g. a TIoObject descendant). Properties
// whose name contains "ID", the name "PRONO" and blob properties are skipped; a property whose name contains
// "AUDIT" adds no LIKE term but, when text is exactly an audit state name ("待审", "审中", "已审", "回退"),
// the term AUDITFIELD=<state>. Empty for a blank text, no class, or a class without such properties.
TSqlFilter BuildQuickFilter(const QMetaObject *recordClass, const QString &text, const platform::TSqlDialect &dialect);

// ---- condition dialog ------------------------------------------------------------------------------------
// One field the user may put a condition on: the caption shown, the column name (our own catalogue's) and
// whether it is a text column.
struct TSearchField {
    QString Caption;
    QString FieldName;
    bool IsText = true;
};

// Operators in the order of the dialog's list ("包含" is the preset choice).
enum class TSearchOp { Contains, NotContains, Equal, NotEqual, Greater, GreaterEqual, Less, LessEqual };
QString SearchOpCaption(TSearchOp op);
QList<TSearchOp> SearchOps();

struct TSearchCondition {
    int Field = 0; // index into the field list
    TSearchOp Op = TSearchOp::Contains;
    QString Value; // as typed (trimmed)
};

// The dialog's line text: caption + " " + operator + " " + value.
QString ConditionText(const QList<TSearchField> &fields, const TSearchCondition &condition);
// Why a condition cannot be used (empty when it can): a number or date is needed for the comparison of a
// column that is not a text column.
QString CheckCondition(const QList<TSearchField> &fields, const TSearchCondition &condition);
// The conditions as one fragment joined by " AND " (no leading conjunction). Conditions that CheckCondition
// refuses are left out.
TSqlFilter ConditionsToSql(const QList<TSearchField> &fields, const QList<TSearchCondition> &conditions,
                           const platform::TSqlDialect &dialect);

// "查询条件设置": the user composes conditions line by line.
class TSearchForm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchForm(const QList<TSearchField> &fields, QWidget *parent = nullptr);

    QComboBox *cbField = nullptr;
    QComboBox *cbOperator = nullptr;
    QLineEdit *edtValue = nullptr;
    QPushButton *btnAdd = nullptr;    // "添加"
    QPushButton *btnDelect = nullptr; // "删除"
    QPlainTextEdit *mmCondition = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnAddClick();
    void btnDelectClick();
    const QList<TSearchCondition> &Conditions() const { return m_conditions; }

private:
    void ShowConditions();
    QList<TSearchField> m_fields;
    QList<TSearchCondition> m_conditions;
};

// Shows the dialog over the fields; true when the user confirmed, with where = the conditions (empty when
// there are none). False and an empty where when fields is missing or the dialog was cancelled.
bool EditSearchCondition(const QList<TSearchField> *fields, TSqlFilter &where, const platform::TSqlDialect &dialect,
                         QWidget *parent = nullptr);

// ---- condition builder -----------------------------------------------------------------------------------
// Appends "field op ?" (op one of = <> < > <= >=) or, for op "LIKE", "field LIKE ?" with the pattern
// "%value%" (mode 1) or "%value" (any other mode: ends with) to where, joined by conjunction ("AND"/"OR")
// when where is not blank. Nothing for a blank value. Field and operator are our own code's: a field that is
// not a plain column name, an unknown operator or conjunction throws std::invalid_argument.
void AppendCondition(TSqlFilter &where, const QString &field, const QVariant &value, int mode,
                     const QString &conjunction, const QString &op, const platform::TSqlDialect &dialect);

// ---- find-next in a grid ---------------------------------------------------------------------------------
// A row matches when one of its cells (columns in index order, hidden ones included) contains text
// (case-sensitive); that column becomes the focused column.
// The next top-level row after node (the first when node is null) that matches becomes node, focused and
// the only selected row. Without a match: "已查找到最后一条记录！", node becomes null and text is cleared, so the
// next search starts at the top with a new text. Nothing for a blank text, no grid, or a node of another grid.
void FindNextRow(platform::TdxTreeList *grid, platform::TdxTreeListNode *&node, QString &text);
// The same without the message; true when a row was found. The grid's change-node event is held back while
// the match is focused and fired once afterwards with the found row.
bool FindNextRowQuiet(platform::TdxTreeList *grid, platform::TdxTreeListNode *&node, QString &text);
// Like FindNextRow over the whole tree in depth-first order (children after their parent); the change-node
// event is held back while searching and fires when the found node is focused.
void FindNextNode(platform::TdxTreeList *grid, platform::TdxTreeListNode *&node, QString &text);
// The first matching node of the whole tree (children before their parent) not yet in found; it is added to
// found, selected and focused. None left: "已查找到最后一条记录！" and text is cleared.
void FindNextUnvisitedNode(platform::TdxTreeList *grid, QList<platform::TdxTreeListNode *> &found, QString &text);

// ---- find-material dialog --------------------------------------------------------------------------------
// "查找材料": finds a row of the grid by material number, name, category, remark, specification and unit.
class TSearchMatInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchMatInfoForm(platform::TdxTreeList *grid, QWidget *parent = nullptr);

    QLineEdit *edtResNo = nullptr;    // "材料编号："
    QLineEdit *edtResName = nullptr;  // "材料名称："
    QLineEdit *edtResKind = nullptr;  // "材料大类："
    QLineEdit *edtRemark = nullptr;   // "明细备注："
    QLineEdit *edtResSpec = nullptr;  // "材料规格："
    QLineEdit *edtResUnit = nullptr;  // "材料单位："
    QPushButton *btnLike = nullptr;   // "模糊"
    QPushButton *btnSearch = nullptr; // "精确"
    QPushButton *btnCancel = nullptr; // "取消"

    void btnLikeClick() { Search(false); }
    void btnSearchClick() { Search(true); }
    void btnCancelClick() { reject(); }
    // One search from the row after the focused one; the match is selected and focused, so the next search
    // goes on after it. Returns the row found (null when none: "已查找到最后一条记录！").
    platform::TdxTreeListNode *Search(bool exact);

private:
    platform::TdxTreeList *m_grid;
};

// Shows the find-material dialog over grid (modal; stays open until "取消").
void ShowFindMaterial(platform::TdxTreeList *grid, QWidget *parent = nullptr);
// Offers "查找材料" in every grid's popup (TdxTreeListEx); the program calls it once at start.
void InstallFindMaterialAction();

} // namespace senvara::toolkit
