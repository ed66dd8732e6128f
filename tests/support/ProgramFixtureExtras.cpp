/*
 * Drives the program's windows through the events a user would cause and writes the files some
 * tests feed it. Row actions share one step that turns a grid row into a point on the viewport,
 * which the clicks and the popup then use. Helpers that answer a dialog only register a handler,
 * so they must be called before the step that opens it. The last part runs a whole client inside a
 * race process, which meets the other processes through environment variables and signal files in
 * a shared directory.
 */
#include "support/ProgramFixtureExtras.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/organisation/ItemInfoForm.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocResult.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/XlsxWriter.h"
#include "reports/PrintFields.h"
#include "reports/RptDataForm.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "shell/MainForm.h"
#include "shell/ShellTestSupport.h"
#include "stock/in/MatStorageFrm.h"
#include "support/LockWait.h"
#include "toolkit/ImportExcelDlg.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTreeView>
#include <future>
#include <thread>

using namespace senvara;

namespace testenv {

namespace {

// The centre of the row's first cell on screen in the view's viewport: a grid scrolled sideways (the editor of a
// column at the right opened) shows its first columns cut or not at all, and a click there would miss the row.
bool RowPoint(TestProgram &app, platform::TdxTreeList *grid, int row, QWidget *&viewport, QPoint &at)
{
    platform::TdxTreeListNode *node = grid && row >= 0 && row < grid->count() ? grid->item(row) : nullptr;
    platform::TdxTreeListView *view = grid ? app.ViewOf(grid) : nullptr;
    if (!node || !view) {
        ADD_FAILURE() << "no row " << row << " shown";
        return false;
    }
    // Scrolling comes first and its events are processed before any cell is measured, because the
    // rectangles below depend on the scroll position.
    grid->makeNodeVisible(node);
    TestProgram::ProcessEvents();
    viewport = view->treeView()->viewport();
    for (int column = 0; column < grid->columnCount(); ++column) {
        if (!grid->column(column)->isVisible())
            continue;
        // Only the part of the cell inside the viewport counts. A cell spanning x -30 to 49 is cut
        // to 0 to 49 and clicked at x 24; a cell scrolled out entirely gives an empty rectangle
        // and the next column is tried.
        const QRect cell = view->cellRect(node, column).intersected(viewport->rect());
        if (!cell.isEmpty()) {
            at = cell.center();
            return true;
        }
    }
    ADD_FAILURE() << "row " << row << " is not on screen";
    return false;
}

} // namespace

void ExpectPrintSentAsDeclared(TestProgram &app, int code)
{
    auto *data = dynamic_cast<senvara::reports::TRptDataForm *>(app.Builder().ReportPrinter());
    ASSERT_NE(data, nullptr);
    bool declared = false;
    // The loop runs on after a match, so if several declarations share the code, each is compared;
    // a code with none fails at the end.
    for (const senvara::reports::TPrintSource &s : senvara::reports::PrintSources())
        if (s.code == code) {
            declared = true;
            EXPECT_EQ(data->RecQuery().FieldNames(), s.master) << code;
            EXPECT_EQ(data->RecDetailQuery().FieldNames(), s.detail) << code;
        }
    EXPECT_TRUE(declared) << code;
}

int RowWithText(platform::TdxTreeList *grid, const QString &columnCaption, const QString &text)
{
    // A negative column keeps the loop from starting, so an unknown caption gives -1 just as a
    // missing text does. The text must match exactly, and the first such row wins.
    const int column = TestProgram::Column(grid, columnCaption);
    for (int i = 0; column >= 0 && i < grid->count(); ++i)
        if (grid->item(i)->text(column) == text)
            return i;
    return -1;
}

bool ClickRow(TestProgram &app, platform::TdxTreeList *grid, int row, bool twice)
{
    QWidget *viewport = nullptr;
    QPoint at;
    if (!RowPoint(app, grid, row, viewport, at))
        return false;
    // A double-click is sent after a plain click at the same point, with no event processing of
    // our own in between.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    TestProgram::ProcessEvents();
    return true;
}

QMenu *OpenRowPopup(TestProgram &app, platform::TdxTreeList *grid, int row)
{
    QWidget *viewport = nullptr;
    QPoint at;
    if (row < 0) { // the empty space of the list
        platform::TdxTreeListView *view = grid ? app.ViewOf(grid) : nullptr;
        if (!view)
            return nullptr;
        viewport = view->treeView()->viewport();
        // Halfway across and 4 pixels above the bottom: a 600 by 300 viewport gives (300, 296).
        // The rows must end above that point for it to be empty space.
        at = QPoint(viewport->width() / 2, viewport->height() - 4);
    } else if (!ClickRow(app, grid, row) || !RowPoint(app, grid, row, viewport, at)) {
        // The row is clicked before the menu is asked for, and its point is then worked out
        // afresh, since handling the click may have moved the view.
        return nullptr;
    }
    // sendEvent hands the event straight to the viewport even if something blocks or covers it, so
    // whether a user could get there has to be asked first.
    if (!UserCanReach(viewport, "a right-click"))
        return nullptr;
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    TestProgram::ProcessEvents();
    auto *menu = qobject_cast<QMenu *>(grid->popupMenu());
    return menu && menu->isVisible() ? menu : nullptr;
}

bool ChooseMenuItem(QMenu *menu, const QString &caption)
{
    if (!menu)
        return false;
    for (QAction *a : menu->actions()) {
        // Mnemonic marks and outer spaces are dropped before comparing, so "&Delete " matches
        // "Delete". The first item with the caption decides: if it is hidden or disabled, later
        // ones are not tried.
        if (a->text().remove(QLatin1Char('&')).trimmed() != caption)
            continue;
        if (!a->isVisible() || !a->isEnabled())
            return false;
        // The popup is closed before the action runs, so whatever the action opens does not come
        // up beneath a menu still on screen.
        menu->hide();
        a->trigger();
        TestProgram::ProcessEvents();
        return true;
    }
    return false;
}

void AnswerProjectPicker(TestProgram &app, const QString &projectName)
{
    // The list in its pick mode: a double-click on the project chooses it.
    app.AnswerNext<organisation::TItemInfoForm>([&app, projectName](organisation::TItemInfoForm &list) {
        // The name is looked for column by column until one holds it, so the caller need not know
        // which column shows project names.
        int row = -1;
        for (int c = 0; c < list.tlItemInfo->columnCount() && row < 0; ++c)
            row = RowWithText(list.tlItemInfo, list.tlItemInfo->column(c)->caption().trimmed(), projectName);
        if (row < 0 || !ClickRow(app, list.tlItemInfo, row, true)) {
            ADD_FAILURE() << "the project list shows no " << projectName.toStdString();
            // Without a choice the list would stay open in its pick mode; rejecting it lets the
            // test go on to report the failure.
            list.reject();
        }
    });
}

QString EnterStockIn(TestProgram &app, const QString &resNo, const QString &quantity)
{
    auto *form = app.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    if (!form || !app.Click(form, QStringLiteral("新增单据")) || !app.Pick(form, resNo))
        return {};
    platform::TdxTreeList *lines = form->LineGrid();
    // The picked material is expected in the last line, so the quantity is typed there.
    const int row = lines->count() - 1;
    if (!app.TypeCell(lines, row, QStringLiteral("数量"), quantity))
        return {};
    // The supplier's answer is set up before the button is pressed, because the press is what
    // brings up the picker.
    app.AnswerPicker(TestProgram::Seed::Supplier);
    if (!TestProgram::Press(form->btnSupplier))
        return {};
    // Earlier messages are cleared so that the success text found below can only come from this
    // save.
    app.Messages().Clear();
    if (!app.Click(form, QStringLiteral("保存单据")) || !app.Messages().HasText(QStringLiteral("保存成功！"))) {
        ADD_FAILURE() << "the stock-in was not saved: " << app.MessageTexts().join(QLatin1Char('|')).toStdString();
        return {};
    }
    return form->DocNo();
}

QString WriteSheet(const QString &path, const QList<QVariantList> &rows)
{
    senvara::platform::sheet::Workbook book;
    senvara::platform::sheet::Sheet &s = book.addSheet(QStringLiteral("Sheet1"));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant &v = rows[r][c];
            // The variant's type decides, not how the value looks: 2.0 becomes a number cell, an
            // int 2 becomes the text "2", and an empty string leaves the cell unset.
            if (v.typeId() == QMetaType::Double)
                s.setCell(r, c, senvara::platform::sheet::Cell::fromNumber(v.toDouble()));
            else if (!v.toString().isEmpty())
                s.setCell(r, c, senvara::platform::sheet::Cell::fromText(v.toString()));
        }
    EXPECT_TRUE(senvara::platform::sheet::SaveXlsx(book, path));
    return path;
}

QString WriteLineSheet(const QString &path, const QList<QVariantList> &lines)
{
    // The ten titles form row 0 and the lines follow from row 1, so each line must give its values
    // in this order, with an empty string holding the place of a blank one.
    QList<QVariantList> rows{{QStringLiteral("材料编号"), QStringLiteral("材料名称"), QStringLiteral("材料规格"),
                              QStringLiteral("材料单位"), QStringLiteral("材料类别"), QStringLiteral("材料品牌"),
                              QStringLiteral("材料仓库号"), QStringLiteral("材料数量"), QStringLiteral("材料单价"),
                              QStringLiteral("备注")}};
    return WriteSheet(path, rows + lines);
}

QString WriteRebarLineSheet(const QString &path)
{
    using Seed = TestProgram::Seed;
    // Quantity and price are written as doubles so that WriteSheet makes number cells of them; the
    // two empty strings leave the brand and the remark blank.
    return WriteLineSheet(path,
                          {{Seed::Rebar, QStringLiteral("螺纹钢"), QStringLiteral("HRB400 Φ12"), QStringLiteral("吨"),
                            QStringLiteral("钢材"), QString(), Seed::Depot, 2.0, 4000.0, QString()}});
}

void AnswerExcelImport(TestProgram &app, const QString &file)
{
    // The file name is captured by value because the handler runs after this function has
    // returned.
    app.AnswerNext<senvara::toolkit::TImportExcelForm>([file](senvara::toolkit::TImportExcelForm &f) {
        ASSERT_TRUE(f.OpenFile(file));
        // The action is found by its object name, so renaming acGet in the dialog breaks this
        // helper.
        f.findChild<QAction *>(QStringLiteral("acGet"))->trigger();
    });
}

void WhileAnotherClientHolds(TestProgram &app, const std::function<bool(senvara::db::TIntfDbOp &)> &work,
                             const std::function<void()> &mine)
{
    OtherClerk other;
    // The watch on this program's connection is set before the other client starts, so that a wait
    // caused by mine is not missed.
    other.WatchWaitsOf(app.Db());
    if (!other.Start(app.Database().connectionString(), work)) {
        ADD_FAILURE() << "the other client's transaction did not start";
        return;
    }
    mine();
    // The other thread is joined before its results are read; only then are both the wait and the
    // commit settled.
    other.Join();
    EXPECT_TRUE(other.Waited()) << "what ran here never waited for the other client";
    EXPECT_TRUE(other.Committed());
}

// Member order matters here: members are built from top to bottom and destroyed in reverse. The
// directory must be set before the builder exists, the window needs the builder's address, and the
// project table goes first at the end, while the builder still lives.
struct RaceClientProgram::TParts {
    TempAppDir appDir;
    // The comma expression makes the call part of member initialisation, at exactly this place in
    // the order; the stored true has no other use.
    bool appDirSet = (senvara::platform::SetAppDir(appDir.path()), true); // before anything of the program
    senvara::platform::TScriptedPresenterScope presenter;
    senvara::shell::TAppBuilder builder;
    senvara::shell::TMainForm window{&builder};
    std::unique_ptr<senvara::db::TIoDataTable> projects;
};

// Each failed step records a test failure and returns early, leaving the workspace null. The
// environment is checked before the parts are made, so a process without the race's variables
// builds no program.
RaceClientProgram::RaceClientProgram(const QString &account, const QString &password, const QString &proNo)
    : m_dir(qEnvironmentVariable("SENVARA_RACE_DIR")), m_client(qEnvironmentVariable("SENVARA_RACE_CLIENT"))
{
    const QString connection = qEnvironmentVariable("SENVARA_RACE_CONNECTION");
    if (connection.isEmpty() || m_dir.isEmpty() || m_client.isEmpty()) {
        ADD_FAILURE() << "not started by a race";
        return;
    }
    m_parts = std::make_unique<TParts>();
    // The connection is stored between setting the directory, done while the parts were built, and
    // Initialize, which starts the program on it.
    shelltest::StoreConnection(connection);
    {
        // The login handler is in force only inside this block; dialogs that come up later do not
        // meet it.
        senvara::platform::TModalHandlerScope modal(shelltest::LoginHandler(account, password));
        if (!m_parts->builder.Initialize()) {
            ADD_FAILURE() << "the client's program did not start";
            return;
        }
    }
    m_parts->window.SetBuilder(&m_parts->builder);
    senvara::shell::TDocumentMan *ws = m_parts->builder.Workspace();
    m_parts->projects = senvara::db::TIoTable::Create<senvara::organisation::TProjectInfoTable>(
        m_parts->builder.DbOp(), QStringLiteral("PRONO=?"), QVariantList{proNo});
    // A table that fails to open, a number with no record and a record of another type all end as
    // a null project, caught by the check below.
    auto *project = m_parts->projects->Open()
                        ? qobject_cast<senvara::organisation::TProjectInfo *>(m_parts->projects->FirstRecord())
                        : nullptr;
    if (!project || !ws->OpenProject(senvara::shell::TOpenRequester::ProjectList, project)) {
        ADD_FAILURE() << "the client could not open the project " << proNo.toStdString();
        return;
    }
    // Set last, so a workspace that is not null means login and project opening both succeeded.
    m_workspace = ws;
}

// Defined here because unique_ptr must see the complete TParts to delete it, and the header only
// declares that type.
RaceClientProgram::~RaceClientProgram() = default;

bool RaceClientProgram::Ready()
{
    // Client "2" writes "ready-2" but waits for the plain "go", the same name for every client, so
    // one file releases them all.
    WriteSignalFile(QDir(m_dir).filePath(QStringLiteral("ready-") + m_client), QStringLiteral("ready"));
    return WaitForSignalFile(QDir(m_dir).filePath(QStringLiteral("go")), 120000);
}

void RaceClientProgram::Report(const QString &outcome)
{
    WriteSignalFile(QDir(m_dir).filePath(QStringLiteral("result-") + m_client), outcome);
}

void RaceClientProgram::Report(const senvara::document::TDocResult &save)
{
    using Kind = senvara::document::TDocResult::Kind;
    // Done is tested first, then a question; anything else is passed on as its own text.
    Report(save.IsDone() ? QStringLiteral("saved") : save.kind == Kind::Question ? QStringLiteral("asked") : save.text);
}

} // namespace testenv
