// The "报表" window: templates found and never written, zoom and pages, exports, the docked preview.
// SENVARA_REPORT_SHOTS=<folder> keeps a picture of the window there.
#include "ReportsTestSupport.h"
#include "platform/report/ReportPageView.h"
#include "platform/sheet/SheetReader.h"
#include "reports/InstReport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>

using namespace reportstest;

namespace {

// A report with a master row and n lines as the data form's targets hold them.
struct SmallReport {
    TDataSet master, detail;
    // The entries point at the two members above, so this object must not be copied or moved and
    // has to outlive the previews that read it.
    TRptDataRecArray sets;
    explicit SmallReport(int lines = 3)
    {
        master.AddField(QStringLiteral("ID"), TFieldType::Integer);
        master.AddField(QStringLiteral("入库单号"), TFieldType::String, 50);
        master.AddField(QStringLiteral("供应商"), TFieldType::String, 50);
        master.CreateDataSet();
        master.AppendRecord({1, QStringLiteral("RK-7"), QStringLiteral("华东建材")});
        detail.AddField(QStringLiteral("ID"), TFieldType::Integer);
        detail.AddField(QStringLiteral("名称"), TFieldType::String, 50);
        detail.AddField(QStringLiteral("数量"), TFieldType::Float);
        detail.AddField(QStringLiteral("金额"), TFieldType::Float);
        detail.CreateDataSet();
        // Every line has the same quantity and amount, so a test can expect 10 in any line; only
        // the number and the name differ.
        for (int i = 0; i < lines; ++i)
            detail.AppendRecord({i + 1, QStringLiteral("材料%1").arg(i + 1), 1.5, 10.0});
        sets = {{QStringLiteral("入库表"), &master}, {QStringLiteral("入库明细表"), &detail}};
    }
};

QByteArray Hash(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class PreviewFormTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so each one starts with its own
    // report folder and an empty message script.
    ReportAppDir app;
    TScriptedPresenterScope msgs;
};

TEST_F(PreviewFormTest, TemplatesAreFoundInTheReportFolderAndNeverWritten)
{
    SmallReport data;
    const QString shipped = app.Report(QStringLiteral("入库表.xml"));
    // Content hash and time stamp are both taken, since a rewrite with identical bytes would
    // change only the stamp.
    const QByteArray before = Hash(shipped);
    const QDateTime stamp = QFileInfo(shipped).lastModified();
    {
        TReportPreviewForm preview;
        // A path whose folder is gone: the file is looked for in the report folder by its name.
        preview.Load(QStringLiteral("/no/such/folder/入库表.xml"), data.sets, nullptr, {}, QStringLiteral("入库单"));
        EXPECT_EQ(preview.TemplateFile(), shipped);
        EXPECT_FALSE(preview.UsesGenericLayout());
        preview.show();
        preview.close();
    }
    EXPECT_EQ(Hash(shipped), before);
    EXPECT_EQ(QFileInfo(shipped).lastModified(), stamp);

    // A broken template: the generic layout, and the window says why.
    QFile bad(app.Report(QStringLiteral("坏.xml")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The expression "[1 +]" lacks its right operand, so the template can't be used even though
    // the XML around it is well formed.
    bad.write("<report><band kind=\"detail\" height=\"7\"><text>[1 +]</text></band></report>");
    bad.close();
    TReportPreviewForm preview;
    preview.Load(bad.fileName(), data.sets, nullptr, {}, QString());
    EXPECT_TRUE(preview.UsesGenericLayout());
    EXPECT_TRUE(preview.TemplateProblem().contains(QStringLiteral("坏.xml")));
    // The generic layout still prints the data, writing a master field as its name, a full-width
    // colon and the value.
    EXPECT_TRUE(preview.Document().PageTexts(0).contains(QStringLiteral("入库单号：RK-7")));
    // No template at all (a key missing from the map names the folder): the generic layout, silently.
    preview.Load(app.Report(QString()), data.sets, nullptr, {}, QString());
    EXPECT_TRUE(preview.UsesGenericLayout());
    EXPECT_TRUE(preview.TemplateProblem().isEmpty());
}

TEST_F(PreviewFormTest, ZoomAndPages)
{
    // 120 lines are enough for more than three pages. The steps below need that: page 3 must not
    // be the last one, or the jump to the last page would show nothing.
    SmallReport data(120);
    TReportPreviewForm preview;
    preview.Load(app.Report(QStringLiteral("入库表.xml")), data.sets, nullptr, {}, QString());
    preview.resize(1000, 700);
    preview.show();
    TReportPageView *view = preview.PageView();
    QComboBox *zoom = preview.ZoomBox();
    auto *pageNo = preview.findChild<QSpinBox *>(QStringLiteral("spePageNo"));
    auto *count = preview.findChild<QLabel *>(QStringLiteral("lblPageCount"));
    ASSERT_GT(view->PageCount(), 3);
    EXPECT_EQ(count->text(), QString::number(view->PageCount()));
    EXPECT_EQ(pageNo->value(), 1);
    // Buttons are found by object name and triggered as actions, so renaming one in the form
    // breaks the lookup and leaves a null pointer here.
    auto click = [&](const char *name) { preview.findChild<QAction *>(QString::fromLatin1(name))->trigger(); };
    click("btnNextPage");
    click("btnNextPage");
    EXPECT_EQ(pageNo->value(), 3);
    click("btnLastPage");
    EXPECT_EQ(view->CurrentPage(), view->PageCount());
    // On the last page a further step must stay put instead of wrapping round or running past the
    // end.
    click("btnNextPage");
    EXPECT_EQ(view->CurrentPage(), view->PageCount());
    pageNo->setValue(2);
    EXPECT_EQ(view->CurrentPage(), 2);
    click("btnFirstPage");
    EXPECT_EQ(view->CurrentPage(), 1);

    EXPECT_EQ(zoom->currentText(), QStringLiteral("100%"));
    click("btnZoomIn");
    EXPECT_EQ(zoom->currentText(), QStringLiteral("125%"));
    // Eight steps down from 125% are more than the zoom levels between there and 25%, so the
    // surplus clicks test the lower limit.
    for (int i = 0; i < 8; ++i)
        click("btnZoomOut");
    EXPECT_EQ(zoom->currentText(), QStringLiteral("25%")); // never below
    // Typed text may have blanks around the number and before the percent sign. Setting the text
    // alone does not apply it; the view follows once Return is signalled from the line edit.
    zoom->setCurrentText(QStringLiteral("  150 %"));
    Q_EMIT zoom->lineEdit()->returnPressed();
    EXPECT_DOUBLE_EQ(view->ZoomFactor(), 1.5);
    // A factor that is not a whole percentage is written back with two decimals, so 33.3% becomes
    // 33.30%.
    zoom->setCurrentText(QStringLiteral("33.3%"));
    Q_EMIT zoom->lineEdit()->returnPressed();
    EXPECT_EQ(zoom->currentText(), QStringLiteral("33.30%"));
    // Setting the combo box from code does not send textActivated, which Qt keeps for a user's
    // choice, so the test emits it itself.
    zoom->textActivated(QStringLiteral("页宽"));
    EXPECT_EQ(view->Mode(), TReportPageView::ZoomMode::PageWidth);

    // A click on the page: 100% -> page width -> whole page -> 100%.
    view->SetZoomFactor(1.0);
    view->CycleZoom();
    EXPECT_EQ(zoom->currentText(), QStringLiteral("页宽"));
    view->CycleZoom();
    EXPECT_EQ(zoom->currentText(), QStringLiteral("页高"));
    view->CycleZoom();
    EXPECT_EQ(zoom->currentText(), QStringLiteral("100%"));
    // Any other factor first returns to 100% and only then enters the cycle, so one click at 50%
    // does not lead to page width.
    view->SetZoomFactor(0.5);
    view->CycleZoom();
    EXPECT_EQ(zoom->currentText(), QStringLiteral("100%"));

    const QString shots = qEnvironmentVariable("SENVARA_REPORT_SHOTS");
    if (!shots.isEmpty()) {
        view->SetZoomMode(TReportPageView::ZoomMode::WholePage);
        // Pending events are handled first so that the new zoom is laid out before the picture is
        // taken.
        QCoreApplication::processEvents();
        QDir().mkpath(shots);
        preview.grab().save(QDir(shots).filePath(QStringLiteral("report-window.png")));
    }
}

TEST_F(PreviewFormTest, ExportsWriteWholeFilesAndSaySo)
{
    SmallReport data;
    TReportPreviewForm preview;
    preview.Load(app.Report(QStringLiteral("入库表.xml")), data.sets, nullptr, {}, QStringLiteral("入库单"));
    QTemporaryDir dir;
    // The queued name answers the file dialog of the first export, which passes no path. The next
    // two pass theirs and open no dialog, so one queued answer is enough.
    msgs->QueueFile(dir.filePath(QStringLiteral("入库单"))); // the extension is added
    EXPECT_TRUE(preview.ExportTo(0));
    EXPECT_TRUE(preview.ExportTo(1, dir.filePath(QStringLiteral("入库单.pdf"))));
    EXPECT_TRUE(preview.ExportTo(2, dir.filePath(QStringLiteral("入库单.odt"))));
    // One hint for each of the three successful exports.
    EXPECT_EQ(msgs->OfKind(TMessageKind::Hint).size(), 3);
    EXPECT_EQ(msgs->Last().text(), QStringLiteral("导出成功！"));
    QString error;
    sheet::Workbook book;
    ASSERT_TRUE(sheet::ReadWorkbook(dir.filePath(QStringLiteral("入库单.xlsx")), book, &error)) << error.toStdString();
    // The workbook has one sheet per dataset, in the order of the sets, so index 1 is the detail
    // table.
    ASSERT_EQ(book.sheets.size(), 2u);
    EXPECT_EQ(book.sheets[1].name, QStringLiteral("入库明细表"));
    EXPECT_EQ(book.sheets[1].text(0, 0), QStringLiteral("名称"));
    // Row 0 holds the captions and the ID column is left out, so row 3, column 2 is the amount of
    // the third line.
    EXPECT_EQ(book.sheets[1].text(3, 2), QStringLiteral("10"));
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("入库单.pdf"))).size(), 1000);
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("入库单.odt"))).size(), 1000);

    // Clearing drops the three earlier hints; without it the check for no message after the cancel
    // would fail.
    msgs->Clear();
    msgs->QueueFileCancel();
    EXPECT_FALSE(preview.ExportTo(0)); // cancelled: no message
    EXPECT_TRUE(msgs->OfKind(TMessageKind::Hint).isEmpty());
    // The folder "missing" does not exist, so the file can't be written: the export returns false
    // and reports exactly one error.
    EXPECT_FALSE(preview.ExportTo(1, dir.filePath(QStringLiteral("missing/x.pdf"))));
    EXPECT_EQ(msgs->OfKind(TMessageKind::Error).size(), 1);
}

TEST_F(PreviewFormTest, DockedPreviewFillsItsTabAndReplacesTheEarlierOne)
{
    SmallReport data;
    QTabWidget tabs;
    auto *sheet = new QWidget;
    tabs.addTab(sheet, QStringLiteral(" 报表"));
    TInstReport runner;
    EXPECT_TRUE(runner.ShowInTab(app.Report(QStringLiteral("入库表.xml")), data.sets, sheet));
    // QPointer becomes null by itself when the window is destroyed, so the test can ask later
    // whether the first window is gone without touching freed memory.
    QPointer<TReportPreviewForm> first = runner.Window();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentWidget(), sheet);
    EXPECT_TRUE(runner.ShowInTab(app.Report(QStringLiteral("入库表.xml")), {}, sheet)); // no datasets: still docked
    // The earlier window must be gone as soon as the second call returns; no events are processed
    // in between, so a deletion put off to the event loop would fail here.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(sheet->findChildren<TReportPreviewForm *>().size(), 1);
    EXPECT_FALSE(runner.ShowReport(QString(), {})); // a modal preview needs datasets
}

} // namespace
