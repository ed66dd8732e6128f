/*
 * Guards the three ways of running a report against missing input and decides which preview window
 * serves each. A modal preview lives on the stack for one call, while printing and docking share
 * the single m_window. Docking replaces that window, whereas printing reuses whatever is there.
 */
#include "reports/InstReport.h"

#include "platform/core/ModalRunner.h"
#include "reports/ReportPreviewForm.h"

#include <QVBoxLayout>
#include <QWidget>

namespace senvara::reports {

using namespace senvara::platform;

TInstReport::TInstReport() = default;

TInstReport::~TInstReport()
{
    FreeWindow();
}

void TInstReport::FreeWindow()
{
    // A sheet that was destroyed first took its docked child along; the QPointer is then null and
    // the delete does nothing.
    delete m_window.data();
    m_window.clear();
}

bool TInstReport::ShowReport(const QString &templatePath, const TRptDataRecArray &dataSets)
{
    if (dataSets.empty())
        return false;
    TReportPreviewForm window;
    window.Load(templatePath, dataSets, OwnerForm, LogKeyField, Title);
    RunModal(window);
    return true;
}

bool TInstReport::PrintReport(const QString &templatePath, const TRptDataRecArray &dataSets)
{
    if (dataSets.empty())
        return false;
    if (!m_window)
        m_window = new TReportPreviewForm();
    // A reused window forgets the datasets of its earlier run: they may be gone.
    m_window->Load(templatePath, dataSets, OwnerForm, LogKeyField, Title);
    return m_window->Print(false);
}

bool TInstReport::ShowInTab(const QString &templatePath, const TRptDataRecArray &dataSets, QWidget *sheet)
{
    // Runs before the sheet check, so a null sheet still drops the earlier window.
    FreeWindow();
    if (!sheet)
        return false;
    m_window = new TReportPreviewForm(sheet, true);
    m_window->Load(templatePath, dataSets, nullptr, LogKeyField, Title);
    // A second docking into the same sheet finds the layout of the first and reuses it.
    if (!sheet->layout()) {
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    sheet->layout()->addWidget(m_window);
    m_window->show();
    return true;
}

} // namespace senvara::reports
