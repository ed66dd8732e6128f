/*
 * Chains an Enter handler onto a line grid, which reads the typed material from the focused line
 * and fills that line with the material found.
 */
#include "stock/count/TypedMaterial.h"

#include "basedata/materials/MaterialTypes.h"
#include "document/DocModuleMan.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"

using namespace senvara::platform;

namespace senvara::count {

void HookTypedMaterial(TdxTreeList &lines, document::TDocModuleMan &man)
{
    // The earlier handler is kept and runs first. The manager is captured by reference, so it must
    // outlive the hook.
    const auto keyDown = lines.OnKeyDown;
    lines.OnKeyDown = [keyDown, &man](TdxTreeList *grid, int &key, Qt::KeyboardModifiers modifiers) {
        if (keyDown)
            keyDown(grid, key, modifiers);
        const document::TDocLineColumns &c = man.LineColumns();
        TdxTreeListNode *node = grid->focusedNode();
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !man.Editing() || !node ||
            grid->focusedColumn() != c.ResNo)
            return;
        GuardUi([&] {
            // Posts the open editor, or the node would still hold the text from before typing.
            grid->postEditor();
            materials::TResRec rec;
            rec.ResNo = node->text(c.ResNo).trimmed();
            rec.Name = node->text(c.Name).trimmed();
            rec.Spec = node->text(c.Spec).trimmed();
            rec.Unt = node->text(c.Unit).trimmed();
            // Without a number or a found ID the line stays as typed.
            if (rec.ResNo.isEmpty() || !man.Workspace().SupplementMaterials(&man, rec) || rec.ID.isEmpty())
                return;
            man.FillLineFromResRec(node, rec);
        });
    };
}

} // namespace senvara::count
