#pragma once
// Undo of deleted grid rows: each deleted row becomes a step in a submenu, "上第1步" the most recent.
#include "platform/grid/TreeList.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QAction;
class QMenu;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::toolkit {

class TNodeUndo : public QObject {
    Q_OBJECT
public:
    explicit TNodeUndo(QObject *parent = nullptr);
    ~TNodeUndo() override;
    // Starts a new document: binds grid, excluded column (not saved, e.g. the line number) and submenu,
    // discards every step and every entry of the submenu.
    void Bind(platform::TdxTreeList *grid, int excludedColumn, QMenu *submenu);
    // Saves a row about to be deleted as the newest step.
    void SaveNode(platform::TdxTreeListNode *node);
    // Click handler of a step entry: puts the row back at its former position, focuses it and drops the step.
    void UndoStep(QAction *sender);
    int StepCount() const { return int(m_steps.size()); }

private:
    QPointer<platform::TdxTreeList> m_grid;
    int m_excluded = -1;
    QPointer<QMenu> m_submenu;
    QList<QStringList> m_steps; // oldest first; entries "i=text" and "Index=n"
};

} // namespace senvara::toolkit
