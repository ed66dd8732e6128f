#pragma once
// Enter in the material-number cell of a count or registration line: the typed number is looked up (and, when
// the library lacks it, offered for adding) and the line takes the material found.
namespace senvara::platform {
class TdxTreeList;
}
namespace senvara::document {
class TDocModuleMan;
}

namespace senvara::count {

// Hooks Enter of the line grid to the lookup while the manager's document is being edited.
void HookTypedMaterial(platform::TdxTreeList &lines, document::TDocModuleMan &man);

} // namespace senvara::count
