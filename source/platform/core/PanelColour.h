#pragma once
// Panels filled with a colour of their own (the light blue of bands and odd rows, mostly).
#include <QColor>

class QWidget;

namespace senvara::platform {

// Fills the widget's background with the colour (palette, auto-fill).
void SetPanelColour(QWidget *widget, const QColor &colour);

} // namespace senvara::platform
