/*
 * Colours a widget through its own palette; auto-fill is switched on so that the Window colour is
 * painted.
 */
#include "platform/core/PanelColour.h"

#include <QPalette>
#include <QWidget>

namespace senvara::platform {

void SetPanelColour(QWidget *widget, const QColor &colour)
{
    if (!widget)
        return;
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, colour);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

} // namespace senvara::platform
