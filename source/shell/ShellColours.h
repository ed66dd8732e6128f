#pragma once
// The colours of the shell: bands, panels and odd rows share one light blue.
#include "platform/core/PanelColour.h"

#include <QColor>

class QWidget;

namespace senvara::shell {

inline QColor ShellBandColour()
{
    return QColor(213, 230, 250);
}
// Gives every header, band, page control, panel, splitter and tool bar inside the widget the band colour.
void RecolourControls(QWidget *widget);

} // namespace senvara::shell
