#pragma once
// Category trees: departments (employees), supplier and buyer categories, and the material categories of the
// material libraries.
//
// A category table holds one row per category: ParentID names the parent category ("-1" at the top), NodeID is
// the category number (unique), NodeName its name and Seq its order among its siblings. The table is read whole,
// in Seq order, and shown as a tree in a grid. TCategoryTree is the one piece of code behind every such tree:
// filling, number proposals, adding, renaming, deleting, moving and dragging categories. It reads and writes the
// four columns by name, so it serves every record class that has them (TCategoryIndex and its kin, the
// materials' TResIndex); a number longer than the table's NODEID column is refused. Its owners configure it with
// the grid's column layout, the number rule, the log texts, the refusal test of a delete and what a delete takes
// along.
#include "DB/Engine/IoTable.h"
#include "platform/grid/TreeList.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace senvara::organisation {

// ParentID of a top-level category.
inline QString TopCategoryID()
{
    return QStringLiteral("-1");
}

class TCategoryIndex : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN_DEFAULT(QString, ParentID, QStringLiteral("-1"), ckString, 16) // "-1" at the top
    SENVARA_COLUMN(QString, NodeID, ckString, 50)                                 // category number, unique
    SENVARA_COLUMN(QString, NodeName, ckString, 50)
    SENVARA_COLUMN(int, Seq, ckInteger) // order among the siblings
public:
    Q_INVOKABLE explicit TCategoryIndex(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

// The condition a category table is opened with: every row, in sibling order.
inline QString CategoryTableCondition()
{
    return QStringLiteral(" 1=1 ORDER BY SEQ");
}

// The number proposed for the (count + 1)-th child of a category numbered base: base padded on the left with
// "0" to at least four characters, then count + 1 padded the same way ("", 2 -> "0003"; "7", 0 -> "00070001").
QString ProposeNodeID(const QString &base, int count);

// Where a category tree shows its values (-1: not shown).
struct TCategoryColumns {
    int Name = 0;
    int Id = 1;
    int Number = -1;
    int Parent = -1;
    int Seq = -1;
};

class TCategoryTree {
public:
    // Action texts of the operation log (document number of the entries; the content is the category's name).
    struct TLogTexts {
        QString Add, Rename, Delete, Drag;
        QString MoveUp, MoveDown;        // empty: a move is not logged; content "neighbour、moved"
        bool RenameShowsOldName = false; // rename content "old->new" instead of the new name
    };

    TCategoryTree(TCategoryColumns columns, TLogTexts logTexts);

    // The category table (not owned; opened by the owner); its database operation serves the checks.
    void SetTable(db::TIoDataTable *table) { m_table = table; }
    db::TIoDataTable *Table() const { return m_table; }
    void SetGrid(platform::TdxTreeList *grid) { m_grid = grid; }
    platform::TdxTreeList *Grid() const { return m_grid; }

    // One operation-log entry (action, content); called after each change.
    std::function<void(const QString &action, const QString &content)> Log;
    // Why the category may not be deleted (empty: it may); asked before a delete.
    std::function<QString(db::TIoObject *category, platform::TdxTreeListNode *node)> DeleteRefusal;
    // What goes with the category, in the deletion's transaction (false fails the deletion as a whole).
    std::function<bool(db::TIoObject *category)> DeleteAlso;
    // Runs a deletion's work in one transaction (RunInTransaction by default; an owner that keeps loaded records
    // reads them again after a failure).
    std::function<bool(const std::function<bool()> &work)> RunChange;
    // The number proposed for the (count + 1)-th child of a category numbered base (ProposeNodeID by default).
    std::function<QString(const QString &base, int count)> ProposeNumber;

    // The category columns of a record of any category table.
    static QString ParentIdOf(const db::TIoObject *category);
    static QString NumberOf(const db::TIoObject *category);
    static QString NameOf(const db::TIoObject *category);
    static int SeqOf(const db::TIoObject *category);

    // Clears the grid and fills it from the loaded table, from the top level down, siblings by Seq (in table
    // order where they tie); categories whose parent is missing are left out. False without a grid or table, or
    // with no category.
    bool Fill();
    void FillNode(platform::TdxTreeListNode *node, db::TIoObject *category) const;
    static db::TIoObject *CategoryOf(const platform::TdxTreeListNode *node);
    db::TIoObject *Focused() const;
    // The node of the grid that shows the category with that ID (none when it is not shown).
    platform::TdxTreeListNode *NodeOf(const QString &id) const;

    // The number proposed for a new category beside (child false) or below (child true) the focused one; a
    // proposal that a loaded category or another one of the table already has gives way to the next serial.
    QString NextNodeID(bool child) const;
    // Whether another category than exceptId has the number (asked of the database).
    bool NumberTaken(const QString &number, const QString &exceptId = {}) const;
    // The width of the table's NODEID column.
    int NumberWidth() const;
    // Why a typed number and name cannot be stored (empty when they can): a blank number or name, a number too
    // long for the column, or taken.
    QString NumberRefusal(const QString &number, const QString &name, const QString &exceptId = {}) const;

    // "增加": the node-information dialog with the proposal and an empty name, offered again with the typed
    // texts while they are refused. The new category, or none when cancelled.
    db::TIoObject *AddWithDialog(bool sibling);
    // A new category beside (sibling) or below the focused one (at the top without a focused one), stored,
    // shown, focused and logged. None when NumberRefusal refuses it or it could not be stored.
    db::TIoObject *Add(const QString &number, const QString &name, bool sibling);
    // A new top-level category through the same dialog where the grid may be missing or empty (a dialog that needs a
    // category of a register that has none yet): the number proposed after the stored top-level categories; the
    // category stored after them, logged, and shown at the end of the grid when there is one. None when cancelled.
    db::TIoObject *AddTopWithDialog();
    // "修改": the dialog preset with the focused category; the number is checked as for a new one.
    bool RenameWithDialog();
    // False (nothing changed) when NumberRefusal refuses the texts or they could not be stored.
    bool Rename(platform::TdxTreeListNode *node, const QString &number, const QString &name);
    // Deletes the focused category (the caller has asked): refused by DeleteRefusal with its message; the
    // category and what DeleteAlso takes along go in one transaction.
    bool DeleteFocused();
    // "上移" / "下移": the focused category and its neighbour change places; both take their new 0-based
    // positions as Seq, stored in one transaction. False when there is no neighbour that way or the store failed
    // (the places are as before then).
    bool Move(bool up);
    // Whether a category may be dropped there: not on itself nor below itself (target none: the top level).
    bool CanDrop(platform::TdxTreeListNode *dragged, platform::TdxTreeListNode *target) const;
    // Makes the dragged category the last child of the target (the last top-level category without a target).
    bool Drop(platform::TdxTreeListNode *dragged, platform::TdxTreeListNode *target);

    // The IDs of the node's category and of every category below it: the node first, then depth first, each
    // child before the next sibling.
    static QStringList SubtreeIDs(const platform::TdxTreeListNode *node);

private:
    void FillLevel(platform::TdxTreeListNode *parent, const QString &parentId,
                   const QHash<QString, QList<db::TIoObject *>> &children, QSet<QString> &shown);
    void WriteLog(const QString &action, const QString &content) const;
    // The node-information dialog with the texts given, offered again with the typed texts while NumberRefusal
    // refuses them; true with texts it accepts, false when cancelled.
    bool AskNewNode(QString &number, QString &name) const;
    // A proposal of the form base + serial from count on that no loaded nor stored category has.
    QString FreeProposal(const QString &base, int count) const;
    // The category stored under parentId at position seq, and logged; none (nothing stored) when the save failed.
    db::TIoObject *Store(const QString &parentId, int seq, const QString &number, const QString &name);

    TCategoryColumns m_columns;
    TLogTexts m_log;
    db::TIoDataTable *m_table = nullptr;
    QPointer<platform::TdxTreeList> m_grid;
};

} // namespace senvara::organisation
