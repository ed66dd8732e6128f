#include "basedata/organisation/CategoryTree.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/Transaction.h"
#include "platform/core/MessageBoxes.h"
#include "toolkit/GridRows.h"
#include "toolkit/SmallDialogs.h"

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::organisation {

QString ProposeNodeID(const QString &base, int count)
{
    const QString serial = QString::number(count + 1).rightJustified(4, QLatin1Char('0'));
    if (base.isEmpty())
        return serial;
    return base.rightJustified(4, QLatin1Char('0')) + serial;
}

TCategoryTree::TCategoryTree(TCategoryColumns columns, TLogTexts logTexts)
    : m_columns(columns), m_log(std::move(logTexts))
{}

TCategoryIndex *TCategoryTree::CategoryOf(const TdxTreeListNode *node)
{
    return node ? node->recordAs<TCategoryIndex>() : nullptr;
}

TCategoryIndex *TCategoryTree::Focused() const
{
    return m_grid ? CategoryOf(m_grid->focusedNode()) : nullptr;
}

TdxTreeListNode *TCategoryTree::NodeOf(const QString &id) const
{
    TdxTreeListNode *found = nullptr;
    if (m_grid && !id.isEmpty())
        m_grid->forEachNode([&](TdxTreeListNode *node) {
            if (!found && CategoryOf(node) && CategoryOf(node)->ID.compare(id, Qt::CaseInsensitive) == 0)
                found = node;
        });
    return found;
}

void TCategoryTree::FillNode(TdxTreeListNode *node, TCategoryIndex *category) const
{
    if (!node || !category)
        return;
    if (m_columns.Name >= 0)
        node->setValue(m_columns.Name, category->NodeName);
    if (m_columns.Id >= 0)
        node->setValue(m_columns.Id, category->ID);
    if (m_columns.Number >= 0)
        node->setValue(m_columns.Number, category->NodeID);
    node->setRecord(category);
}

bool TCategoryTree::Fill()
{
    if (!m_grid)
        return false;
    m_grid->clearNodes();
    if (!m_table || !m_table->Active() || m_table->RecordCount() == 0)
        return false;
    // Children by parent, in table (Seq) order.
    QHash<QString, QList<TCategoryIndex *>> children;
    for (TIoObject *o = m_table->FirstRecord(true); o; o = m_table->NextRecord(true))
        if (auto *c = qobject_cast<TCategoryIndex *>(o))
            children[c->ParentID.trimmed().toUpper()] << c;
    m_table->First();
    QSet<QString> shown; // a category is shown once, so a loop of parents cannot recur
    m_grid->beginUpdate();
    FillLevel(nullptr, TopCategoryID(), children, shown);
    m_grid->endUpdate();
    return true;
}

void TCategoryTree::FillLevel(TdxTreeListNode *parent, const QString &parentId,
                              const QHash<QString, QList<TCategoryIndex *>> &children, QSet<QString> &shown)
{
    for (TCategoryIndex *c : children.value(parentId.trimmed().toUpper())) {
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
    const int width = m_table ? m_table->FieldSize(QStringLiteral("NODEID")) : -1;
    return width > 0 ? width : 50;
}

QString TCategoryTree::NextNodeID(bool child) const
{
    if (!m_grid)
        return ProposeNodeID(QString(), 0);
    TdxTreeListNode *focused = m_grid->focusedNode();
    TdxTreeListNode *parent = focused ? (child ? focused : focused->parent()) : nullptr;
    const TCategoryIndex *base = CategoryOf(parent);
    const QString prefix = base ? base->NodeID : QString();
    const int count = parent ? parent->count() : m_grid->count();
    QSet<QString> loaded;
    if (m_table && m_table->Active())
        for (TIoObject *o = m_table->FirstRecord(true); o; o = m_table->NextRecord(true))
            if (auto *c = qobject_cast<TCategoryIndex *>(o))
                loaded.insert(c->NodeID.trimmed());
    for (int n = count; n < count + 10000; ++n) {
        const QString proposal = ProposeNodeID(prefix, n);
        if (!loaded.contains(proposal))
            return proposal;
    }
    return ProposeNodeID(prefix, count);
}

bool TCategoryTree::NumberTaken(const QString &number, const QString &exceptId) const
{
    TIntfDbOp *db = m_table ? m_table->GetDbOp() : nullptr;
    if (!db)
        return false;
    const QVariant n = db->QueryValue(
        QStringLiteral("SELECT COUNT(*) FROM ") + m_table->GetTableName() + QStringLiteral(" WHERE NODEID=? AND ID<>?"),
        {number.trimmed(), exceptId.isNull() ? QStringLiteral("") : exceptId}); // never NULL
    return n.toInt() > 0;
}

QString TCategoryTree::NumberRefusal(const QString &number, const QString &exceptId) const
{
    const QString n = number.trimmed();
    if (n.isEmpty())
        return QStringLiteral("请输入节点编号!");
    if (n.size() > NumberWidth())
        return QStringLiteral("节点编号不能超过%1个字符！").arg(NumberWidth());
    if (NumberTaken(n, exceptId))
        return QStringLiteral("节点编号已存在，请重新输入！");
    return {};
}

TCategoryIndex *TCategoryTree::AddWithDialog(bool sibling)
{
    if (!m_table || !m_grid)
        return nullptr;
    QString number = NextNodeID(!sibling);
    QString name;
    // The dialog is offered again with the typed texts while the number is refused (bounded by the user).
    while (toolkit::InputNodeInfo(number, name)) {
        const QString refusal = NumberRefusal(number);
        if (!refusal.isEmpty()) {
            HintBox(refusal);
            continue;
        }
        return Add(number, name, sibling);
    }
    return nullptr;
}

TCategoryIndex *TCategoryTree::Add(const QString &number, const QString &name, bool sibling)
{
    if (!m_table || !m_grid || number.trimmed().isEmpty() || name.trimmed().isEmpty())
        return nullptr;
    TdxTreeListNode *focused = m_grid->focusedNode();
    TdxTreeListNode *parent = focused ? (sibling ? focused->parent() : focused) : nullptr;
    const TCategoryIndex *parentCategory = CategoryOf(parent);
    auto *c = qobject_cast<TCategoryIndex *>(m_table->NewRecord());
    if (!c)
        return nullptr;
    c->ParentID = parentCategory ? parentCategory->ID : TopCategoryID();
    c->NodeID = number.trimmed();
    c->NodeName = name.trimmed();
    c->Seq = (parent ? parent->count() : m_grid->count()) + 1;
    if (!c->Save()) {
        m_table->Uncache(c);
        return nullptr;
    }
    TdxTreeListNode *node = parent ? parent->addChild() : m_grid->add();
    FillNode(node, c);
    if (parent)
        parent->expand();
    m_grid->setFocusedNode(node);
    m_grid->makeNodeVisible(node);
    if (Log)
        Log(m_log.Add, c->NodeName);
    return c;
}

bool TCategoryTree::RenameWithDialog()
{
    TdxTreeListNode *node = m_grid ? m_grid->focusedNode() : nullptr;
    TCategoryIndex *c = CategoryOf(node);
    if (!c)
        return false;
    QString number = c->NodeID;
    QString name = c->NodeName;
    while (toolkit::InputNodeInfo(number, name)) {
        const QString refusal = NumberRefusal(number, c->ID);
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
    TCategoryIndex *c = CategoryOf(node);
    if (!c || number.trimmed().isEmpty() || name.trimmed().isEmpty())
        return false;
    const QString oldNumber = c->NodeID, oldName = c->NodeName;
    c->NodeID = number.trimmed();
    c->NodeName = name.trimmed();
    if (!c->Save()) {
        c->NodeID = oldNumber;
        c->NodeName = oldName;
        return false;
    }
    FillNode(node, c);
    if (Log)
        Log(m_log.Rename, c->NodeName);
    return true;
}

bool TCategoryTree::DeleteFocused()
{
    TdxTreeListNode *node = m_grid ? m_grid->focusedNode() : nullptr;
    TCategoryIndex *c = CategoryOf(node);
    if (!c)
        return false;
    if (DeleteRefusal) {
        const QString refusal = DeleteRefusal(c, node);
        if (!refusal.isEmpty()) {
            HintBox(refusal);
            return false;
        }
    }
    const QString name = c->NodeName;
    if (!c->Delete())
        return false;
    m_grid->deleteNode(node);
    if (Log)
        Log(m_log.Delete, name);
    return true;
}

bool TCategoryTree::Move(bool up)
{
    TdxTreeListNode *node = m_grid ? m_grid->focusedNode() : nullptr;
    TdxTreeListNode *other = node ? (up ? node->prevSibling() : node->nextSibling()) : nullptr;
    TCategoryIndex *a = CategoryOf(node), *b = CategoryOf(other);
    TIntfDbOp *db = m_table ? m_table->GetDbOp() : nullptr;
    if (!a || !b || !db)
        return false;
    const int seqA = a->Seq, seqB = b->Seq;
    if (up)
        node->moveTo(other, TdxNodeAttachMode::Insert);
    else
        other->moveTo(node, TdxNodeAttachMode::Insert);
    a->Seq = node->index();
    b->Seq = other->index();
    if (!RunInTransaction(*db, [&] { return a->Save() && b->Save(); })) {
        a->Seq = seqA;
        b->Seq = seqB;
        if (up)
            other->moveTo(node, TdxNodeAttachMode::Insert);
        else
            node->moveTo(other, TdxNodeAttachMode::Insert);
    }
    m_grid->setFocusedNode(node);
    return true;
}

bool TCategoryTree::CanDrop(TdxTreeListNode *dragged, TdxTreeListNode *target) const
{
    if (!CategoryOf(dragged))
        return false;
    if (!target)
        return true;
    return target != dragged && !toolkit::IsAncestorNode(dragged, target) && CategoryOf(target);
}

bool TCategoryTree::Drop(TdxTreeListNode *dragged, TdxTreeListNode *target)
{
    if (!CanDrop(dragged, target))
        return false;
    TCategoryIndex *c = CategoryOf(dragged);
    const QString oldParent = c->ParentID;
    c->ParentID = target ? CategoryOf(target)->ID : TopCategoryID();
    if (!c->Save()) {
        c->ParentID = oldParent;
        return false;
    }
    dragged->moveTo(target, TdxNodeAttachMode::AddChild);
    if (target)
        target->expand();
    if (Log)
        Log(m_log.Drag, c->NodeName);
    return true;
}

QStringList TCategoryTree::SubtreeIDs(const TdxTreeListNode *node)
{
    QStringList ids;
    if (const TCategoryIndex *c = CategoryOf(node))
        ids << c->ID;
    if (!node)
        return ids;
    for (int i = 0; i < node->count(); ++i)
        ids << SubtreeIDs(node->item(i));
    return ids;
}

} // namespace senvara::organisation
