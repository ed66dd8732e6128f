#pragma once
// Runs one template with the named datasets of a report object: a modal preview, a direct print, or a preview
// docked into a tab page of another window. Printing renders and hands the job to the printer at once: no
// window waits on the screen and nothing is printed behind the user's back.
#include "reports/ReportPreviewForm.h"
#include "reports/RptData.h"

#include <QPointer>
#include <QString>

class QWidget;

namespace senvara::reports {

class TInstReport {
public:
    TInstReport();
    ~TInstReport();
    TInstReport(const TInstReport &) = delete;
    TInstReport &operator=(const TInstReport &) = delete;

    // Modal preview; false (and no window) without datasets.
    bool ShowReport(const QString &templatePath, const TRptDataRecArray &dataSets);
    // Direct print without a dialog through a window the runner keeps; false without datasets or when the
    // print failed (the reason is shown).
    bool PrintReport(const QString &templatePath, const TRptDataRecArray &dataSets);
    // Preview docked into sheet (filling it); the earlier docked window is freed. No print log, no "数据".
    bool ShowInTab(const QString &templatePath, const TRptDataRecArray &dataSets, QWidget *sheet);

    TReportPreviewForm *Window() const { return m_window.data(); }

    TRptOwner *OwnerForm = nullptr;
    QString LogKeyField;
    QString Title;

private:
    void FreeWindow();
    QPointer<TReportPreviewForm> m_window;
};

} // namespace senvara::reports
