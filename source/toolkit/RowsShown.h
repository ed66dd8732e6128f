#pragma once
// The least height of a list that must show a few rows however small the screen.

namespace senvara::platform {
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::toolkit {

// Gives the view the least height at which it shows that many rows under its header (its bands included), above
// its scroll bar and its footer (when shown).
void KeepRowsShown(platform::TdxTreeListView *view, int rows);

} // namespace senvara::toolkit
