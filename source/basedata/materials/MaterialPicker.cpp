/*
 * Docks a shared picker into a host widget and takes it out again, either as a plain hold or as a
 * loan that puts the picker's earlier host, callback and kind back. Both holders drop their
 * current hold before taking another picker or host. A picker that is a QObject is watched through
 * a QPointer, so letting go after its destruction only clears the fields.
 */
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
    // Tells a picker that was never a QObject from one destroyed since, as both leave
    // m_pickerObject null.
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

void TBorrowedPicker::Borrow(TMaterialPicker *picker, QWidget *host, TReceiptKind kind, TSelectMaterials onSelect)
{
    if (picker != m_picker || host != m_host)
        Return();
    if (!picker || !host)
        return;
    // Borrowing again with the same picker and host skips this, so the borrower's own callback and
    // kind never replace the saved ones.
    if (m_picker != picker) {
        m_picker = picker;
        m_pickerObject = dynamic_cast<QObject *>(picker);
        m_watched = m_pickerObject != nullptr;
        // Read before DockInto below, which moves the picker to the new host.
        m_ownerHost = picker->Host();
        m_ownerSelect = picker->OnSelectMaterials();
        m_ownerKind = picker->ReceiptKind();
    }
    m_host = host;
    picker->DockInto(host);
    picker->SetReceiptKind(kind);
    picker->SetOnSelectMaterials(std::move(onSelect));
}

void TBorrowedPicker::Return()
{
    if (Alive()) {
        m_picker->SetOnSelectMaterials(m_ownerSelect);
        if (m_picker->ReceiptKind() != m_ownerKind)
            m_picker->SetReceiptKind(m_ownerKind);
        // Back where it sat; a place that went meanwhile leaves it undocked.
        if (m_ownerHost && m_ownerHost != m_host)
            m_picker->DockInto(m_ownerHost);
        else if (m_host)
            m_picker->Undock(m_host);
    }
    m_picker = nullptr;
    m_pickerObject = nullptr;
    m_watched = false;
    m_host = nullptr;
    m_ownerHost = nullptr;
    m_ownerSelect = nullptr;
    m_ownerKind = TReceiptKind::None;
}

} // namespace senvara::materials
