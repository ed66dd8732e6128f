#pragma once
// The look the register forms share (employees, suppliers, the pickers): light blue toolbars and grid
// headers, odd rows on light blue and flagged rows red.
class QLineEdit;
class QToolBar;
class QWidget;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::organisation {

// A toolbar of text buttons on the light blue of the bands.
QToolBar *NewBandToolBar(QWidget *parent);
// The grid's header in the light blue of the bands.
void ColourGridHeader(platform::TdxTreeListView *view);
// A line edit of a dialog: its object name and the width of the column it is stored in.
QLineEdit *NewFieldEdit(const char *objectName, int maxLength);
// Odd rows on light blue (a flagged row keeps its red, a selected row its highlight).
void PaintOddRows(platform::TdxTreeList *grid);

} // namespace senvara::organisation
