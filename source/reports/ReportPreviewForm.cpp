/*
 * Turns datasets and an optional template into a laid-out document and offers it for viewing,
 * printing and export. Load copies the rows into m_tables, settles on a template and calls
 * Relayout, which fills m_doc; the page view keeps a pointer to that member. Printing and PDF use
 * the laid-out pages, while the Excel and Word exports go back to the tables. Load has to run
 * before any of these, since page setup and the Word export dereference the template. Signals of
 * the view keep the page and zoom boxes in step with it.
 */
#include "reports/ReportPreviewForm.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportFunctions.h"
#include "platform/report/ReportPageView.h"
#include "platform/report/ReportRender.h"
#include "reports/RptLog.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace senvara::reports {

using namespace senvara::platform;

namespace {

// One factory for all preview windows. While it is empty, NewPrinter falls back to an ordinary
// QPrinter.
TReportPreviewForm::TPrinterFactory &PrinterFactory()
{
    static TReportPreviewForm::TPrinterFactory factory;
    return factory;
}

// Every print and every page setup gets a printer object of its own, so choices made in one dialog
// do not carry over to the next through it.
std::unique_ptr<QPrinter> NewPrinter()
{
    if (PrinterFactory())
        return PrinterFactory()();
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

// The object name is more than a label: Load finds the "btnData" action by it. An empty hint makes
// the caption serve as the tooltip.
QAction *AddButton(QToolBar *bar, const QString &name, const QString &caption, const QString &hint)
{
    QAction *a = bar->addAction(caption);
    a->setObjectName(name);
    a->setToolTip(hint.isEmpty() ? caption : hint);
    return a;
}

} // namespace

// Takes effect from the next print or page setup, in windows already open too; an empty function
// brings back the default printer.
void TReportPreviewForm::SetPrinterFactory(TPrinterFactory factory)
{
    PrinterFactory() = std::move(factory);
}

TReportPreviewForm::TReportPreviewForm(QWidget *parent, bool docked) : QDialog(parent)
{
    setObjectName(QStringLiteral("TReportPreviewForm"));
    setWindowTitle(QStringLiteral("报表"));
    // QDialog makes itself a top-level window even when it has a parent. Resetting the type to a
    // plain widget is what lets it sit inside the tab page.
    if (docked)
        setWindowFlags(Qt::Widget);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar = new QToolBar(QStringLiteral("报表工具栏"), this);
    m_toolbar->setObjectName(QStringLiteral("tbxReport"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(m_toolbar);
    m_view = new TReportPageView(this);
    m_view->setObjectName(QStringLiteral("pageView"));
    layout->addWidget(m_view, 1);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText); // what is wrong with a template file, in its own words among them
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setVisible(false);
    m_status->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(m_status);
    // Creates the zoom box, the page box and the page count label. The two view signals are
    // connected only afterwards because their handlers write to these widgets.
    BuildToolbar();
    connect(m_view, &TReportPageView::pageChanged, this, [this](int page, int count) { UpdatePageBox(page, count); });
    connect(m_view, &TReportPageView::zoomChanged, this, [this] { UpdateZoomBox(); });
    resize(1024, 740);
}

TReportPreviewForm::~TReportPreviewForm() = default;

void TReportPreviewForm::BuildToolbar()
{
    QToolBar *bar = m_toolbar;
    connect(AddButton(bar, QStringLiteral("btnSetPrint"), QStringLiteral("设置打印"),
                      QStringLiteral("选择打印机和页码后打印")),
            &QAction::triggered, this, Guarded([this] { Print(true); }));
    connect(AddButton(bar, QStringLiteral("btnPrint"), QStringLiteral("打印"), {}), &QAction::triggered, this,
            Guarded([this] { Print(false); }));
    connect(AddButton(bar, QStringLiteral("btnTaoDa"), QStringLiteral("套打"), {}), &QAction::triggered, this,
            Guarded([this] { Overprint(); }));
    auto *exportMenu = new QMenu(this);
    connect(exportMenu->addAction(QStringLiteral("Excel")), &QAction::triggered, this,
            Guarded([this] { ExportTo(0); }));
    connect(exportMenu->addAction(QStringLiteral("PDF")), &QAction::triggered, this, Guarded([this] { ExportTo(1); }));
    connect(exportMenu->addAction(QStringLiteral("Word")), &QAction::triggered, this, Guarded([this] { ExportTo(2); }));
    // Names go by position, so they depend on the order in which the actions were added above.
    // That order also matches the kind numbers given to ExportTo.
    exportMenu->actions()[0]->setObjectName(QStringLiteral("btnExportExcel"));
    exportMenu->actions()[1]->setObjectName(QStringLiteral("btnExportPDF"));
    exportMenu->actions()[2]->setObjectName(QStringLiteral("btnExportWord"));
    auto *exportButton = new QToolButton(bar);
    exportButton->setObjectName(QStringLiteral("btnExport"));
    exportButton->setText(QStringLiteral("导出"));
    exportButton->setToolTip(QStringLiteral("导出"));
    exportButton->setMenu(exportMenu);
    // The button has no action of its own; a click anywhere on it opens the menu.
    exportButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(exportButton);
    bar->addSeparator();
    connect(AddButton(bar, QStringLiteral("btnPageSetup"), QStringLiteral("页面设置"), {}), &QAction::triggered, this,
            Guarded([this] { PageSetup(); }));
    bar->addSeparator();
    connect(AddButton(bar, QStringLiteral("btnZoomIn"), QStringLiteral("放大"), {}), &QAction::triggered, this,
            [this] { m_view->ZoomBy(0.25); });
    m_zoom = new QComboBox(bar);
    m_zoom->setObjectName(QStringLiteral("cbxZoom"));
    m_zoom->setEditable(true);
    m_zoom->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                      QStringLiteral("150%"), QStringLiteral("200%"), QStringLiteral("页宽"), QStringLiteral("页高")});
    m_zoom->setCurrentText(QStringLiteral("100%"));
    m_zoom->setMinimumContentsLength(6);
    bar->addWidget(m_zoom);
    // Covers a choice from the list; a value typed into the editable box and confirmed with Return
    // comes through the line edit's signal below. Neither fires for text set by code, so
    // UpdateZoomBox can write to the box without changing the zoom.
    connect(m_zoom, &QComboBox::textActivated, this, [this](const QString &t) { ZoomBoxChosen(t); });
    connect(m_zoom->lineEdit(), &QLineEdit::returnPressed, this, [this] { ZoomBoxChosen(m_zoom->currentText()); });
    connect(AddButton(bar, QStringLiteral("btnZoomOut"), QStringLiteral("缩小"), {}), &QAction::triggered, this,
            [this] { m_view->ZoomBy(-0.25); });
    bar->addSeparator();
    connect(AddButton(bar, QStringLiteral("btnFirstPage"), QStringLiteral("第一页"), {}), &QAction::triggered, this,
            [this] { m_view->SetCurrentPage(1); });
    // Nothing is clamped here: from page 1 this asks the view for page 0, and the next-page button
    // can ask for PageCount() + 1. The limits rest with SetCurrentPage.
    connect(AddButton(bar, QStringLiteral("btnPrevPage"), QStringLiteral("上一页"), {}), &QAction::triggered, this,
            [this] { m_view->SetCurrentPage(m_view->CurrentPage() - 1); });
    m_pageNo = new QSpinBox(bar);
    m_pageNo->setObjectName(QStringLiteral("spePageNo"));
    // Page 0 stands for "no pages"; UpdatePageBox opens the range once a document has some.
    m_pageNo->setRange(0, 0);
    bar->addWidget(m_pageNo);
    connect(m_pageNo, &QSpinBox::valueChanged, this, [this](int page) {
        if (page > 0)
            m_view->SetCurrentPage(page);
    });
    bar->addWidget(new QLabel(QStringLiteral(" / "), bar));
    m_pageCount = new QLabel(QStringLiteral("0"), bar);
    m_pageCount->setObjectName(QStringLiteral("lblPageCount"));
    bar->addWidget(m_pageCount);
    connect(AddButton(bar, QStringLiteral("btnNextPage"), QStringLiteral("下一页"), {}), &QAction::triggered, this,
            [this] { m_view->SetCurrentPage(m_view->CurrentPage() + 1); });
    connect(AddButton(bar, QStringLiteral("btnLastPage"), QStringLiteral("最后一页"), {}), &QAction::triggered, this,
            [this] { m_view->SetCurrentPage(m_view->PageCount()); });
    bar->addSeparator();
    connect(AddButton(bar, QStringLiteral("btnData"), QStringLiteral("数据"), QStringLiteral("查看报表数据")),
            &QAction::triggered, this, Guarded([this] {
                // The owner is optional, so it is tested here as well as in Load, which greys the
                // button out without one.
                if (m_owner)
                    m_owner->ShowReportData(m_dataSets);
            }));
}

// Can be called again on the same window: template, tables and messages of the earlier run are
// replaced. A page setup the user accepted earlier is not reset and applies to the new report as
// well.
void TReportPreviewForm::Load(const QString &templatePath, const TRptDataRecArray &dataSets, TRptOwner *owner,
                              const QString &logKeyField, const QString &title)
{
    m_templatePath = templatePath;
    m_owner = owner;
    m_logKeyField = logKeyField;
    m_title = title;
    m_dataSets = dataSets;
    if (QAction *data = findChild<QAction *>(QStringLiteral("btnData")))
        data->setEnabled(owner != nullptr);
    m_tables.clear();
    // Entries without a dataset are left out, so m_tables can be shorter than dataSets. Its first
    // table, which supplies the fallback heading and the print log, is the first entry that really
    // has data.
    for (const auto &d : dataSets) {
        if (!d.DataSet)
            continue;
        m_tables.push_back(ReportTableOf(d.Name, *d.DataSet));
        m_tables.back().hiddenFields = d.HiddenFields;
    }

    // A path whose file is gone is looked for in the report folder by its file name.
    QString file = templatePath;
    // Only the file name is kept for the second search: "old/dir/a.x" is looked up as "a.x". An
    // empty path is left alone and leads to the generic layout without a message.
    if (!file.isEmpty() && !QFileInfo(file).isFile())
        file = TemplatePathOfFile(QFileInfo(file).fileName());
    // Cleared first, so that a run whose template is missing or unreadable cannot go on with the
    // one loaded before.
    m_template.reset();
    m_templateFile.clear();
    m_templateProblem.clear();
    if (QFileInfo(file).isFile()) {
        // Read into a fresh object that becomes m_template only on success; a half-read template
        // is never laid out.
        auto t = std::make_shared<TReportTemplate>();
        QString why;
        if (LoadReportTemplate(file, *t, &why)) {
            m_template = t;
            m_templateFile = file;
        } else {
            m_templateProblem = why;
        }
    }
    // True both for a missing file and for one that could not be read. Only the second case leaves
    // a reason in m_templateProblem, and only then does the status line appear.
    m_generic = !m_template;
    if (m_generic) {
        // The heading is the title, else the name of the first table, else empty when there are no
        // tables either.
        const QString heading = !m_title.isEmpty() ? m_title : (m_tables.empty() ? QString() : m_tables.front().name);
        m_template = GenericReportTemplate(m_tables, heading);
    }
    if (!m_title.isEmpty())
        setWindowTitle(QStringLiteral("报表 - ") + m_title);
    m_status->setText(m_templateProblem.isEmpty() ? QString()
                                                  : m_templateProblem + QStringLiteral("，按通用格式显示。"));
    m_status->setVisible(!m_templateProblem.isEmpty());
    Relayout();
}

// Lays the report out again from the current template, tables and page override, and tries to keep
// the reader on the same page. Called after each Load and after an accepted page setup.
void TReportPreviewForm::Relayout()
{
    const int page = m_view->CurrentPage();
    // The view holds a pointer to m_doc, so it is detached before m_doc is overwritten and
    // attached again when the new layout is complete. Without this it could paint from a document
    // that is being replaced.
    m_view->SetDocument(nullptr);
    m_doc = LayoutReport(m_template, m_tables, m_pageOverride.get());
    m_view->SetDocument(&m_doc);
    if (page > 1)
        m_view->SetCurrentPage(page);
    UpdateZoomBox();
}

// Common end of normal printing and overprinting. The document is a parameter because an overprint
// is not the one on screen. A cancelled dialog returns false silently; a failed print shows its
// reason first.
bool TReportPreviewForm::PrintDocument(const TReportDocument &doc, bool withDialog)
{
    std::unique_ptr<QPrinter> printer = NewPrinter();
    // Both stay 0 unless the user picks a page range in the dialog.
    int from = 0, to = 0;
    if (withDialog) {
        // The dialog stores the chosen printer and range in the printer object it is given, so the
        // same object must be used for the job below.
        QPrintDialog dialog(printer.get(), this);
        dialog.setMinMax(1, doc.PageCount());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        if (RunModal(dialog) != QDialog::Accepted)
            return false;
        if (printer->printRange() == QPrinter::PageRange) {
            from = printer->fromPage();
            to = printer->toPage();
        }
    }
    QString why;
    if (!PrintReportDocument(doc, *printer, from, to, &why)) {
        ErrorBox(why);
        return false;
    }
    // Reached only after the print succeeded. A log entry that cannot be written is reported but
    // leaves the result true, because the paper is already on its way.
    LogPrint();
    return true;
}

bool TReportPreviewForm::Print(bool withDialog)
{
    return PrintDocument(m_doc, withDialog);
}

// Lays the report out a second time into a local document, so the preview and m_doc keep their
// labels and rules. The job goes out without a dialog.
bool TReportPreviewForm::Overprint()
{
    TReportDocument overprint;
    {
        // The scope object covers the layout alone: the inner block ends it before printing, and
        // before any later layout of the preview.
        TOverprintScope scope;
        overprint = LayoutReport(m_template, m_tables, m_pageOverride.get());
    }
    return PrintDocument(overprint, false);
}

void TReportPreviewForm::LogPrint()
{
    // Without an owner, as in a docked preview, without a key field or without tables there is
    // nothing to log, and this counts as normal.
    if (!m_owner || m_logKeyField.isEmpty() || m_tables.empty())
        return;
    QString why;
    if (!WriteRptLog(m_owner->ReportDbOp(), m_owner->LoginName(), m_tables.front(), m_logKeyField, &why))
        ErrorBox(QStringLiteral("已打印，但打印记录没有写入：") + why);
}

bool TReportPreviewForm::ExportTo(int kind, const QString &fileName)
{
    static const char *filters[] = {"Excel 文件 (*.xlsx)", "PDF 文件 (*.pdf)", "Word 文档 (*.odt)"};
    static const char *extensions[] = {"xlsx", "pdf", "odt"};
    // kind indexes both arrays, so it is checked before either is used.
    if (kind < 0 || kind > 2)
        return false;
    QString file = fileName.trimmed();
    // The proposed name comes from the title: with no title and kind 1 it is "报表.pdf". The
    // variable passed to the dialog is the one used for the export, and cancelling ends the export
    // without a message.
    if (file.isEmpty()) {
        file =
            (m_title.isEmpty() ? QStringLiteral("报表") : m_title) + QLatin1Char('.') + QLatin1String(extensions[kind]);
        if (!SelectSaveFile(file, QString::fromUtf8(filters[kind]), QLatin1String(extensions[kind]),
                            QStringLiteral("导出")))
            return false;
    }
    // Only the part after the last dot counts, in any letter case: "list.XLSX" stays as it is for
    // kind 0, while "list.2024" becomes "list.2024.xlsx". This applies to names passed in by a
    // caller as well.
    if (QFileInfo(file).suffix().compare(QLatin1String(extensions[kind]), Qt::CaseInsensitive) != 0)
        file += QLatin1Char('.') + QLatin1String(extensions[kind]);
    QString why;
    bool ok = false;
    if (kind == 0)
        ok = ExportReportTablesXlsx(m_tables, file, &why);
    if (kind == 1)
        ok = WriteReportPdf(m_doc, file, m_title, &why);
    // The template's own title wins; the title given to Load is used when that is empty.
    if (kind == 2)
        ok = ExportReportTablesOdt(m_tables, m_template->title.isEmpty() ? m_title : m_template->title, file, &why);
    if (!ok) {
        ErrorBox(QStringLiteral("导出失败：") + why);
        return false;
    }
    HintBox(QStringLiteral("导出成功！"));
    return true;
}

void TReportPreviewForm::PageSetup()
{
    std::unique_ptr<QPrinter> printer = NewPrinter();
    // Starts from the last accepted setup, or from the template's page if there was none, so
    // repeated changes build on each other.
    const TReportPageSetup page = m_pageOverride ? *m_pageOverride : m_template->page;
    // QPageSize describes the upright sheet and the orientation is given separately. A page of 297
    // x 210 therefore goes in as 210 x 297 with Landscape.
    const double w = std::min(page.width, page.height), h = std::max(page.width, page.height);
    printer->setPageLayout(QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Millimeter),
                                       page.width > page.height ? QPageLayout::Landscape : QPageLayout::Portrait,
                                       QMarginsF(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
                                       QPageLayout::Millimeter));
    QPageSetupDialog dialog(printer.get(), this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    const QPageLayout layout = printer->pageLayout();
    // The full rectangle already follows the orientation: the same landscape sheet comes back as
    // 297 wide and 210 high, which is how the layout expects it.
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    // Starts as a copy, so whatever the page setup holds besides size and margins is kept.
    auto setup = std::make_unique<TReportPageSetup>(page);
    setup->width = full.width();
    setup->height = full.height();
    setup->marginLeft = margins.left();
    setup->marginTop = margins.top();
    setup->marginRight = margins.right();
    setup->marginBottom = margins.bottom();
    m_pageOverride = std::move(setup);
    Relayout();
}

void TReportPreviewForm::UpdatePageBox(int page, int count)
{
    // Without the blocker, setting range and value would fire valueChanged and send the view to
    // another page while it is still reporting this one.
    const QSignalBlocker block(m_pageNo);
    // The range has to come before the value, because a spin box clamps: going from 3 to 12 pages,
    // page 10 would otherwise be cut to 3. With no pages the range is 0 to 0.
    m_pageNo->setRange(count > 0 ? 1 : 0, count);
    m_pageNo->setValue(page);
    m_pageCount->setText(QString::number(count));
}

void TReportPreviewForm::UpdateZoomBox()
{
    const QSignalBlocker block(m_zoom);
    switch (m_view->Mode()) {
    case TReportPageView::ZoomMode::PageWidth: m_zoom->setCurrentText(QStringLiteral("页宽")); break;
    case TReportPageView::ZoomMode::WholePage: m_zoom->setCurrentText(QStringLiteral("页高")); break;
    case TReportPageView::ZoomMode::Factor: {
        const double percent = m_view->ZoomFactor() * 100;
        // Multiplying by 100 leaves rounding noise, so 1.1 gives slightly more than 110; the
        // tolerance still shows it as "110%". A true fraction such as 1.255 is shown as "125.50%".
        m_zoom->setCurrentText(std::fabs(percent - std::round(percent)) < 1e-9
                                   ? QString::number(qRound(percent)) + QLatin1Char('%')
                                   : QString::number(percent, 'f', 2) + QLatin1Char('%'));
        break;
    }
    }
}

// Takes list entries and typed text alike. The two words select a fitting mode; everything else is
// read as a percentage, with or without the sign.
void TReportPreviewForm::ZoomBoxChosen(const QString &text)
{
    if (text == QStringLiteral("页宽")) {
        m_view->SetZoomMode(TReportPageView::ZoomMode::PageWidth);
        return;
    }
    if (text == QStringLiteral("页高")) {
        m_view->SetZoomMode(TReportPageView::ZoomMode::WholePage);
        return;
    }
    QString t = text;
    const int percent = t.indexOf(QLatin1Char('%'));
    // The sign is turned into a blank and all blanks are then dropped: "125 %" becomes "125" and
    // gives the factor 1.25. Only the first sign is replaced, so "50%%" fails to convert.
    if (percent >= 0)
        t[percent] = QLatin1Char(' ');
    t.remove(QLatin1Char(' '));
    bool ok = false;
    const double value = t.toDouble(&ok);
    // Zero, negative numbers and text that is no number, "12,5" with a comma included, leave the
    // zoom alone; the box is then set back to what the view really shows.
    if (ok && value > 0)
        m_view->SetZoomFactor(value / 100);
    else
        UpdateZoomBox();
}

} // namespace senvara::reports
