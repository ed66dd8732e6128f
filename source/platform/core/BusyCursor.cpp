/*
 * Notes at construction whether a QApplication exists, so that the destructor restores the cursor
 * only if one was set.
 */
#include "platform/core/BusyCursor.h"

#include <QApplication>

namespace senvara::platform {

TBusyCursor::TBusyCursor() : m_set(qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
{
    if (m_set)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor()
{
    if (m_set)
        QApplication::restoreOverrideCursor();
}

} // namespace senvara::platform
