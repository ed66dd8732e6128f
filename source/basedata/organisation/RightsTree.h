#pragma once
// The tree of all rights shown by the roles and rights editor and by the rights dialog: one top-level row
// per form's group, its rights as children; a check column says which rights a text holds.
#include "basedata/organisation/RightsControl.h"

#include <QList>
#include <QString>

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::organisation {

// Column positions of a rights tree.
enum TRightsTreeColumn { rtcCode = 0, rtcName = 1, rtcCheck = 2, rtcDescription = 3 };

// Adds the four columns: code (captioned "权限代号", or "权限编号" in the dialog), "权限名称", the check column
// ("勾选", or "选中" in the dialog) and "权限说明", which says what a restricting right takes away. Only the
// check column can be edited.
void SetupRightsTree(platform::TdxTreeList &grid, bool dialogCaptions);

// Clears the tree and adds, for each list that has a group header, the group row and one child per code: a
// form that registers one code on several controls ("新增" and "复制新增") has one row for it, named after all
// of them. A code that several groups register has a row in each. Restricting rights carry their note.
void BuildRightsTree(platform::TdxTreeList &grid, const QList<TRightsControlList *> &lists);
// Unchecks every row, then checks every row whose code the text holds.
// The text is split at ";" and at white space; a final code without ";" counts too.
void ShowRightsText(platform::TdxTreeList &grid, const QString &rightsText);
// The codes of the checked rows, depth first, each once and followed by ";".
QString GetRightsText(const platform::TdxTreeList &grid);
// True for the row of a right that takes something away (see IsRestrictingRight).
bool IsRestrictingRow(const platform::TdxTreeListNode *node);

bool IsRightsRowChecked(const platform::TdxTreeListNode *node);
void SetRightsRowChecked(platform::TdxTreeListNode *node, bool checked);
// The row and all its descendants; checking a row checks no restricting right below it (they are checked one
// by one), unchecking unchecks them all.
void SetSubtreeChecked(platform::TdxTreeListNode *node, bool checked);
// What a click on a row's check does: flips the row with its subtree; a parent that is not checked becomes
// checked when at most one of its children is left unchecked (a parent is never unchecked by this). Every other
// row of the same code (in another group) follows.
void ToggleRightsRow(platform::TdxTreeListNode *node);
// The same after the grid has already flipped the row's check (the check column's toggle hook).
void ApplyToggledRightsRow(platform::TdxTreeListNode *node);

} // namespace senvara::organisation
