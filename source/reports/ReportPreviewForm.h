#pragma once
// The one window in which every report is previewed, printed and exported ("报表"). It lays the report out
// from its template (or, without one, in the generic layout), shows it page by page, prints it with or
// without the printer dialog, overprints it ("套打": the labels and rules a pre-printed form carries are left
// out), exports its data to Excel (.xlsx) and Word (.odt) and its pages to PDF, and writes the print log
// once the printer has accepted a job. Templates are only read, never written.
#include "platform/report/ReportLayout.h"
#include "reports/RptData.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPrinter;
class QSpinBox;
class QToolBar;
class QToolButton;

namespace senvara::platform {
class TReportPageView;
}

namespace senvara::reports {

class TReportPreviewForm : public QDialog {
    Q_OBJECT
public:
    // docked: the window lives inside a tab page instead of as a window of its own.
    explicit TReportPreviewForm(QWidget *parent = nullptr, bool docked = false);
    ~TReportPreviewForm() override;

    // Takes the template path, the report's datasets (read now; the window keeps its own copy of the rows), the
    // owner (print log, "数据"; none for a docked preview), the key field of the print log and the title, and
    // lays the report out.
    void Load(const QString &templatePath, const TRptDataRecArray &dataSets, TRptOwner *owner,
              const QString &logKeyField, const QString &title);

    // "打印" (withDialog false) and "设置打印" (true). False when cancelled or refused (the reason is shown).
    bool Print(bool withDialog);
    // "套打".
    bool Overprint();
    // "Excel" (0), "PDF" (1), "Word" (2): asks for the file when fileName is empty. Says "导出成功！" when done.
    bool ExportTo(int kind, const QString &fileName = {});
    // "页面设置".
    void PageSetup();

    // The template file that was found (empty when the generic layout is used) and why a template was not used.
    QString TemplateFile() const { return m_templateFile; }
    QString TemplateProblem() const { return m_templateProblem; }
    bool UsesGenericLayout() const { return m_generic; }
    const platform::TReportDocument &Document() const { return m_doc; }
    const std::vector<platform::TReportTable> &Tables() const { return m_tables; }
    platform::TReportPageView *PageView() const { return m_view; }
    QComboBox *ZoomBox() const { return m_zoom; }

    // Where prints go: the system's default printer unless a test or an installation says otherwise.
    using TPrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
    static void SetPrinterFactory(TPrinterFactory factory);

private:
    void BuildToolbar();
    void Relayout();
    bool PrintDocument(const platform::TReportDocument &doc, bool withDialog);
    void LogPrint();
    void UpdatePageBox(int page, int count);
    void UpdateZoomBox();
    void ZoomBoxChosen(const QString &text);

    QString m_templatePath;
    QString m_templateFile;
    QString m_templateProblem;
    QString m_title;
    bool m_generic = false;
    std::shared_ptr<const platform::TReportTemplate> m_template;
    std::vector<platform::TReportTable> m_tables;
    TRptDataRecArray m_dataSets;
    TRptOwner *m_owner = nullptr;
    QString m_logKeyField;
    std::unique_ptr<platform::TReportPageSetup> m_pageOverride;
    platform::TReportDocument m_doc;

    QToolBar *m_toolbar = nullptr;
    platform::TReportPageView *m_view = nullptr;
    QComboBox *m_zoom = nullptr;
    QSpinBox *m_pageNo = nullptr;
    QLabel *m_pageCount = nullptr;
    QLabel *m_status = nullptr;
    bool m_updatingZoom = false;
};

} // namespace senvara::reports
