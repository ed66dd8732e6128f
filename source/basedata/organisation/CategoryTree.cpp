/*
 * Keeps a category table and its tree grid in step. Fill() builds the nodes from the loaded rows,
 * and each node carries its row as its record, which is how the editing methods get from the
 * focused node to the data. New numbers come from ProposeNumber and pass NumberRefusal() before
 * they are stored; the dialog methods ask for the texts and then use the same storing code as
 * direct calls. When a save fails the old values are put back or the new record is dropped, and a
 * log entry is written only after success.
 */
#include "basedata/organisation/CategoryTree.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/Transaction.h"
#include "platform/core/MessageBoxes.h"
#include "toolkit/GridRows.h"
#include "toolkit/SmallDialogs.h"

#include <algorithm>

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::organisation {

// Joins the parent's number and the serial count + 1, each padded to four characters: base "12"
// with two children gives "00120003", an empty base gives "0003". rightJustified() pads but does
// not cut, so the base "00120003" stays whole and the result has twelve characters.
QString ProposeNodeID(const QString &base, int count)
{
    const QString serial = QString::number(count + 1).rightJustified(4, QLatin1Char('0'));
    if (base.isEmpty())
        return serial;
    return base.rightJustified(4, QLatin1Char('0')) + serial;
}

// ProposeNumber starts with the default rule. It can be replaced, and the callers fall back to
// ProposeNodeID() when it is emptied.
TCategoryTree::TCategoryTree(TCategoryColumns columns, TLogTexts logTexts)
    : ProposeNumber(ProposeNodeID), m_columns(columns), m_log(std::move(logTexts))
{}

// This and the three readers below accept null and return empty text or 0, so the result of
// CategoryOf() can be passed in unchecked.
QString TCategoryTree::ParentIdOf(const TIoObject *category)
{
    return category ? category->Value(QStringLiteral("PARENTID")).toString() : QString();
}

QString TCategoryTree::NumberOf(const TIoObject *category)
{
    return category ? category->Value(QStringLiteral("NODEID")).toString() : QString();
}

QString TCategoryTree::NameOf(const TIoObject *category)
{
    return category ? category->Value(QStringLiteral("NODENAME")).toString() : QString();
}

int TCategoryTree::SeqOf(const TIoObject *category)
{
    return category ? category->Value(QStringLiteral("SEQ")).toInt() : 0;
}

TIoObject *TCategoryTree::CategoryOf(const TdxTreeListNode *node)
{
    return node ? node->recordAs<TIoObject>() : nullptr;
}

TIoObject *TCategoryTree::Focused() const
{
    return m_grid ? CategoryOf(m_grid->focusedNode()) : nullptr;
}

TdxTreeListNode *TCategoryTree::NodeOf(const QString &id) const
{
    TdxTreeListNode *found = nullptr;
    // The visit goes on after a match, and the test of found keeps the first one. An empty id
    // matches nothing.
    if (m_grid && !id.isEmpty())
        m_grid->forEachNode([&](TdxTreeListNode *node) {
            if (!found && CategoryOf(node) && CategoryOf(node)->ID.compare(id, Qt::CaseInsensitive) == 0)
                found = node;
        });
    return found;
}

void TCategoryTree::FillNode(TdxTreeListNode *node, TIoObject *category) const
{
    if (!node || !category)
        return;
    // A negative column index means that the grid has no column for this value, so it is skipped.
    const auto set = [node](int column, const QVariant &value) {
        if (column >= 0)
            node->setValue(column, value);
    };
    set(m_columns.Name, NameOf(category));
    set(m_columns.Id, category->ID);
    set(m_columns.Number, NumberOf(category));
    set(m_columns.Parent, ParentIdOf(category));
    set(m_columns.Seq, SeqOf(category));
    // Ties the node to its row. Without this CategoryOf() gives null, and the node cannot be
    // renamed, deleted, moved or dragged.
    node->setRecord(category);
}

bool TCategoryTree::Fill()
{
    if (!m_grid)
        return false;
    // Cleared before the table is checked, so a missing, closed or empty table leaves an empty
    // tree and the result false.
    m_grid->clearNodes();
    if (!m_table || !m_table->Active() || m_table->RecordCount() == 0)
        return false;
    // Children by parent, by Seq (table order where they tie).
    QHash<QString, QList<TIoObject *>> children;
    // The keys are trimmed and in upper case, so a PARENTID that differs from its parent's ID only
    // in case or padding still finds it.
    for (TIoObject *o = m_table->FirstRecord(true); o; o = m_table->NextRecord(true))
        children[ParentIdOf(o).trimmed().toUpper()] << o;
    m_table->First();
    for (auto &list : children)
        std::stable_sort(list.begin(), list.end(),
                         [](const TIoObject *a, const TIoObject *b) { return SeqOf(a) < SeqOf(b); });
    QSet<QString> shown; // a category is shown once, so a loop of parents cannot recur
    m_grid->beginUpdate();
    // Works down from the top id, so a row whose chain of parents does not reach the top gets no
    // node.
    FillLevel(nullptr, TopCategoryID(), children, shown);
    m_grid->endUpdate();
    return true;
}

void TCategoryTree::FillLevel(TdxTreeListNode *parent, const QString &parentId,
                              const QHash<QString, QList<TIoObject *>> &children, QSet<QString> &shown)
{
    for (TIoObject *c : children.value(parentId.trimmed().toUpper())) {
        const QString key = c->ID.toUpper();
        if (shown.contains(key))
            continue;
        shown.insert(key);
        TdxTreeListNode *node = parent ? parent->addChild() : m_grid->add();
        FillNode(node, c);
        FillLevel(node, c->ID, children, shown);
    }
}

int TCategoryTree::NumberWidth() const
{
    // A missing table or a size that is not positive falls back to 50 characters.
    const int width = m_table ? m_table->FieldSize(QStringLiteral("NODEID")) : -1;
    return width > 0 ? width : 50;
}

// With child true the base is the focused node, otherwise its parent; without a focused node both
// mean the top level. If the focused node is "0001" and has two children, a child's proposal
// starts at "00010003" under the default rule.
QString TCategoryTree::NextNodeID(bool child) const
{
    const auto propose = [this](const QString &base, int count) {
        return ProposeNumber ? ProposeNumber(base, count) : ProposeNodeID(base, count);
    };
    if (!m_grid)
        return propose(QString(), 0);
    TdxTreeListNode *focused = m_grid->focusedNode();
    TdxTreeListNode *parent = focused ? (child ? focused : focused->parent()) : nullptr;
    return FreeProposal(NumberOf(CategoryOf(parent)), parent ? parent->count() : m_grid->count());
}

QString TCategoryTree::FreeProposal(const QString &base, int count) const
{
    const auto propose = [this](const QString &prefix, int n) {
        return ProposeNumber ? ProposeNumber(prefix, n) : ProposeNodeID(prefix, n);
    };
    // Numbers already in memory are ruled out first, so the database is asked only about the
    // others.
    QSet<QString> loaded;
    if (m_table && m_table->Active())
        for (TIoObject *o = m_table->FirstRecord(true); o; o = m_table->NextRecord(true))
            loaded.insert(NumberOf(o).trimmed());
    // The count alone can hit a used number after a deletion: with 0001 and 0003 left the count is
    // 2 and the first proposal is 0003, so the search goes on to 0004. If 10000 tries find nothing
    // free, the first proposal is returned and NumberRefusal() is left to judge it.
    for (int n = count; n < count + 10000; ++n) {
        const QString proposal = propose(base, n);
        if (!loaded.contains(proposal) && !NumberTaken(proposal))
            return proposal;
    }
    return propose(base, count);
}

bool TCategoryTree::NumberTaken(const QString &number, const QString &exceptId) const
{
    TIntfDbOp *db = m_table ? m_table->GetDbOp() : nullptr;
    if (!db)
        return false;
    // With a NULL parameter, ID<>? would be unknown for every row, the count would be 0 and each
    // number would look free; hence the replacement of a null exceptId. A rename passes the
    // category's own ID so that it does not collide with itself.
    const QVariant n = db->QueryValue(
        QStringLiteral("SELECT COUNT(*) FROM ") + m_table->GetTableName() + QStringLiteral(" WHERE NODEID=? AND ID<>?"),
        {number.trimmed(), exceptId.isNull() ? QStringLiteral("") : exceptId}); // never NULL
    return n.toInt() > 0;
}

// Empty text means accepted; otherwise it is the message to show. The database query comes last,
// after the checks that need only the texts.
QString TCategoryTree::NumberRefusal(const QString &number, const QString &name, const QString &exceptId) const
{
    const QString n = number.trimmed();
    if (n.isEmpty())
        return QStringLiteral("请输入节点编号!");
    if (name.trimmed().isEmpty())
        return QStringLiteral("请输入节点名称!");
    if (n.size() > NumberWidth())
        return QStringLiteral("节点编号不能超过%1个字符！").arg(NumberWidth());
    if (NumberTaken(n, exceptId))
        return QStringLiteral("节点编号已存在，请重新输入！");
    return {};
}

void TCategoryTree::WriteLog(const QString &action, const QString &content) const
{
    // An empty action text switches the log off for that operation.
    if (Log && !action.isEmpty())
        Log(action, content);
}

TIoObject *TCategoryTree::AddWithDialog(bool sibling)
{
    if (!m_table || !m_grid)
        return nullptr;
    QString number = NextNodeID(!sibling);
    QString name;
    return AskNewNode(number, name) ? Add(number, name, sibling) : nullptr;
}

// The number goes in as the proposal, and both texts come back as typed; Store() trims them later.
// False means that the user cancelled.
bool TCategoryTree::AskNewNode(QString &number, QString &name) const
{
    // The dialog is offered again with the typed texts while they are refused (bounded by the user).
    while (toolkit::InputNodeInfo(number, name)) {
        const QString refusal = NumberRefusal(number, name);
        if (refusal.isEmpty())
            return true;
        HintBox(refusal);
    }
    return false;
}

TIoObject *TCategoryTree::Add(const QString &number, const QString &name, bool sibling)
{
    // Checked here again because Add() can also be called without the dialog.
    if (!m_table || !m_grid || !NumberRefusal(number, name).isEmpty())
        return nullptr;
    TdxTreeListNode *focused = m_grid->focusedNode();
    TdxTreeListNode *parent = focused ? (sibling ? focused->parent() : focused) : nullptr;
    // A node without a record has no ID to serve as parent, so the new category goes to the top
    // level.
    if (parent && !CategoryOf(parent))
        parent = nullptr;
    // SEQ is one past the present siblings: 4 under a parent with three children. The node is
    // added only after the row is saved, so a failure leaves the grid unchanged.
    TIoObject *c = Store(parent ? CategoryOf(parent)->ID : TopCategoryID(),
                         (parent ? parent->count() : m_grid->count()) + 1, number, name);
    if (!c)
        return nullptr;
    TdxTreeListNode *node = parent ? parent->addChild() : m_grid->add();
    FillNode(node, c);
    if (parent)
        parent->expand();
    m_grid->setFocusedNode(node);
    m_grid->makeNodeVisible(node);
    return c;
}

TIoObject *TCategoryTree::Store(const QString &parentId, int seq, const QString &number, const QString &name)
{
    TIoObject *c = m_table->NewRecord();
    if (!c)
        return nullptr;
    c->SetValue(QStringLiteral("PARENTID"), parentId);
    c->SetValue(QStringLiteral("NODEID"), number.trimmed());
    c->SetValue(QStringLiteral("NODENAME"), name.trimmed());
    c->SetValue(QStringLiteral("SEQ"), seq);
    if (!c->Save()) {
        // Takes the unsaved record out of the table's cache, where a later Fill() could otherwise
        // show a category that the database does not have.
        m_table->Uncache(c);
        return nullptr;
    }
    WriteLog(m_log.Add, NameOf(c));
    return c;
}

TIoObject *TCategoryTree::AddTopWithDialog()
{
    if (!m_table)
        return nullptr;
    // The top categories are counted in the table and not in the grid, so this works without a
    // grid. With three of them the proposal starts at 0004 and SEQ becomes 4.
    int top = 0;
    for (TIoObject *o = m_table->FirstRecord(true); o; o = m_table->NextRecord(true))
        if (ParentIdOf(o).trimmed() == TopCategoryID())
            ++top;
    QString number = FreeProposal(QString(), top);
    QString name;
    if (!AskNewNode(number, name))
        return nullptr;
    TIoObject *c = Store(TopCategoryID(), top + 1, number, name);
    if (c && m_grid)
        FillNode(m_grid->add(), c);
    return c;
}

bool TCategoryTree::RenameWithDialog()
{
    TdxTreeListNode *node = m_grid ? m_grid->focusedNode() : nullptr;
    TIoObject *c = CategoryOf(node);
    if (!c)
        return false;
    QString number = NumberOf(c);
    QString name = NameOf(c);
    while (toolkit::InputNodeInfo(number, name)) {
        // Passing the category's own ID lets it keep its number when only the name changes. A
        // refused entry brings the dialog back with the texts just typed.
        const QString refusal = NumberRefusal(number, name, c->ID);
        if (!refusal.isEmpty()) {
            HintBox(refusal);
            continue;
        }
        return Rename(node, number, name);
    }
    return false;
}

bool TCategoryTree::Rename(TdxTreeListNode *node, const QString &number, const QString &name)
{
    TIoObject *c = CategoryOf(node);
    if (!c || !NumberRefusal(number, name, c->ID).isEmpty())
        return false;
    const QString oldNumber = NumberOf(c), oldName = NameOf(c);
    c->SetValue(QStringLiteral("NODEID"), number.trimmed());
    c->SetValue(QStringLiteral("NODENAME"), name.trimmed());
    if (!c->Save()) {
        // Puts the old values back so that the record in memory agrees with the unchanged row.
        c->SetValue(QStringLiteral("NODEID"), oldNumber);
        c->SetValue(QStringLiteral("NODENAME"), oldName);
        return false;
    }
    FillNode(node, c);
    WriteLog(m_log.Rename, m_log.RenameShowsOldName ? oldName + QStringLiteral("->") + NameOf(c) : NameOf(c));
    return true;
}

bool TCategoryTree::DeleteFocused()
{
    TdxTreeListNode *node = m_grid ? m_grid->focusedNode() : nullptr;
    TIoObject *c = CategoryOf(node);
    TIntfDbOp *db = m_table ? m_table->GetDbOp() : nullptr;
    if (!c || !db)
        return false;
    if (DeleteRefusal) {
        const QString refusal = DeleteRefusal(c, node);
        if (!refusal.isEmpty()) {
            HintBox(refusal);
            return false;
        }
    }
    // Read before the deletion, because the log entry is written when the record is already gone.
    const QString name = NameOf(c);
    // DeleteAlso runs first, and false from it stops the deletion of the category. Both steps run
    // as one piece of work, in a transaction by default; when RunChange is set, it has to provide
    // that itself.
    const auto work = [&] { return (!DeleteAlso || DeleteAlso(c)) && c->Delete(); };
    if (!(RunChange ? RunChange(work) : RunInTransaction(*db, work)))
        return false;
    m_grid->deleteNode(node);
    WriteLog(m_log.Delete, name);
    return true;
}

bool TCategoryTree::Move(bool up)
{
    TdxTreeListNode *node = m_grid ? m_grid->focusedNode() : nullptr;
    TdxTreeListNode *other = node ? (up ? node->prevSibling() : node->nextSibling()) : nullptr;
    TIoObject *a = CategoryOf(node), *b = CategoryOf(other);
    TIntfDbOp *db = m_table ? m_table->GetDbOp() : nullptr;
    if (!a || !b || !db)
        return false;
    const int seqA = SeqOf(a), seqB = SeqOf(b);
    // Insert puts a node in front of the given one, so moving down means moving the next sibling
    // in front of this node. Of A, B, C with B focused, up gives B, A, C and down gives A, C, B.
    if (up)
        node->moveTo(other, TdxNodeAttachMode::Insert);
    else
        other->moveTo(node, TdxNodeAttachMode::Insert);
    // Read after the move, so index() already gives the new places.
    a->SetValue(QStringLiteral("SEQ"), node->index());
    b->SetValue(QStringLiteral("SEQ"), other->index());
    const bool ok = RunInTransaction(*db, [&] { return a->Save() && b->Save(); });
    if (!ok) {
        a->SetValue(QStringLiteral("SEQ"), seqA);
        b->SetValue(QStringLiteral("SEQ"), seqB);
        // The opposite move brings back the order that matches the restored SEQ values.
        if (up)
            other->moveTo(node, TdxNodeAttachMode::Insert);
        else
            node->moveTo(other, TdxNodeAttachMode::Insert);
    }
    FillNode(node, a);
    FillNode(other, b);
    m_grid->setFocusedNode(node);
    if (ok)
        WriteLog(up ? m_log.MoveUp : m_log.MoveDown, NameOf(b) + QStringLiteral("、") + NameOf(a));
    return ok;
}

bool TCategoryTree::CanDrop(TdxTreeListNode *dragged, TdxTreeListNode *target) const
{
    if (!CategoryOf(dragged))
        return false;
    if (!target)
        return true;
    // Dropping a category on its own descendant would close a loop of parents that Fill() could no
    // longer reach from the top.
    return target != dragged && !toolkit::IsAncestorNode(dragged, target) && CategoryOf(target);
}

bool TCategoryTree::Drop(TdxTreeListNode *dragged, TdxTreeListNode *target)
{
    if (!CanDrop(dragged, target))
        return false;
    TIoObject *c = CategoryOf(dragged);
    const QString oldParent = ParentIdOf(c);
    // Without a target the category goes to the top level. SEQ keeps its value, and that decides
    // its place among the new siblings at the next Fill().
    c->SetValue(QStringLiteral("PARENTID"), target ? CategoryOf(target)->ID : TopCategoryID());
    if (!c->Save()) {
        c->SetValue(QStringLiteral("PARENTID"), oldParent);
        return false;
    }
    dragged->moveTo(target, TdxNodeAttachMode::AddChild);
    FillNode(dragged, c);
    if (target)
        target->expand();
    WriteLog(m_log.Drag, NameOf(c));
    return true;
}

// Collects depth first, a node before its children: A with the children B and D, where B has the
// child C, gives A, B, C, D. A node without a category adds no ID, but its children are still
// visited.
QStringList TCategoryTree::SubtreeIDs(const TdxTreeListNode *node)
{
    QStringList ids;
    if (const TIoObject *c = CategoryOf(node))
        ids << c->ID;
    if (!node)
        return ids;
    for (int i = 0; i < node->count(); ++i)
        ids << SubtreeIDs(node->item(i));
    return ids;
}

} // namespace senvara::organisation
