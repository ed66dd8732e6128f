#include "basedata/materials/MaterialPicker.h"

#include <QObject>
#include <QWidget>

namespace senvara::materials {

TMaterialPicker *AsMaterialPicker(QObject *object)
{
    return dynamic_cast<TMaterialPicker *>(object);
}

void TDockedPicker::Dock(TMaterialPicker *picker, QWidget *host)
{
    if (picker != m_picker || host != m_host)
        Release();
    m_picker = picker;
    m_pickerObject = dynamic_cast<QObject *>(picker);
    m_watched = m_pickerObject != nullptr;
    m_host = host;
    if (m_picker && m_host)
        m_picker->DockInto(m_host);
}

void TDockedPicker::Release()
{
    // The picker may be gone already (program end): a destroyed widget is never called.
    if (m_picker && m_host && (!m_watched || m_pickerObject))
        m_picker->Undock(m_host);
    m_picker = nullptr;
    m_pickerObject = nullptr;
    m_watched = false;
    m_host = nullptr;
}

} // namespace senvara::materials
