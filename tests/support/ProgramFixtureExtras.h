#pragma once
// What some program tests need beside the program fixture (support/ProgramFixture.h): rows of any grid clicked
// and double-clicked through their view, the popup menu of a grid opened as a right-click opens it, and the
// project picker answered.
#include "support/ProgramFixture.h"

#include <memory>

class QMenu;

namespace senvara::document {
struct TDocResult;
}

namespace testenv {

// The names the last window print handed its template are those the table of print names declares for the code.
void ExpectPrintSentAsDeclared(TestProgram &app, int code);
// The row of the grid whose column of that caption shows text (-1 when none).
int RowWithText(senvara::platform::TdxTreeList *grid, const QString &columnCaption, const QString &text);
// Clicks (twice: double-clicks) the row's first shown cell in its view; false when the row is not on screen.
bool ClickRow(TestProgram &app, senvara::platform::TdxTreeList *grid, int row, bool twice = false);
// Right-clicks the row's first shown cell (row -1: the list's empty space): the grid's popup menu (nullptr when
// none came up).
QMenu *OpenRowPopup(TestProgram &app, senvara::platform::TdxTreeList *grid, int row);
// Triggers the menu's item of that caption; false when it is missing, hidden or disabled.
bool ChooseMenuItem(QMenu *menu, const QString &caption);
// Answers the next project picker ("项目信息" in its pick mode) with the project of that name.
void AnswerProjectPicker(TestProgram &app, const QString &projectName);
// A bought stock-in of the open project entered as a clerk enters it ("材料入库": new, the material picked in the
// browser, the quantity typed, the supplier picked, saved); its number, empty when it failed.
QString EnterStockIn(TestProgram &app, const QString &resNo, const QString &quantity);
// An .xlsx sheet of text and number cells (a QString cell is text, a double cell a number); the path.
QString WriteSheet(const QString &path, const QList<QVariantList> &rows);
// A sheet of document lines under the titles of the line import ("材料编号" ... "备注"); the path.
QString WriteLineSheet(const QString &path, const QList<QVariantList> &lines);
// The sheet of one line: 2 吨 of the seeded rebar at 4000 in the seeded depot.
QString WriteRebarLineSheet(const QString &path);
// Answers the next import dialog "数据导入" as the user works it: the file opened, the columns as its titles map
// them, 导入数据.
void AnswerExcelImport(TestProgram &app, const QString &file);
// Another client works on the program's database at the same moment (a connection of its own, in a thread of its
// own): its transaction does work (true: done) and holds it until what mine does here waits on it (OtherClerk), then
// commits; a mine that never waits for it is a test failure.
void WhileAnotherClientHolds(TestProgram &app, const std::function<bool(senvara::db::TIntfDbOp &)> &work,
                             const std::function<void()> &mine);

// One client of a race of client processes (RunClientRace, TestEnv.h), in the process the race started: the
// program as a clerk starts it on the race's database (SENVARA_RACE_CONNECTION), with its own $APPDIR and the
// scripted presenter, logged in as the account, with the project of that number open. The modules the client
// needs are registered before it is made. Ready() says the client is ready and waits for the race's signal;
// Report() leaves its outcome for the race's driver.
class RaceClientProgram {
public:
    RaceClientProgram(const QString &account, const QString &password, const QString &proNo);
    ~RaceClientProgram();
    // The workspace with the project open; nullptr (and a test failure) when the start failed.
    senvara::shell::TDocumentMan *Workspace() const { return m_workspace; }
    // "ready" written, then true once the signal to go came (false after two minutes).
    bool Ready();
    void Report(const QString &outcome);
    // A save's outcome: "saved", "asked" (a question came) or the text of the refusal or failure.
    void Report(const senvara::document::TDocResult &save);

private:
    struct TParts;
    std::unique_ptr<TParts> m_parts;
    senvara::shell::TDocumentMan *m_workspace = nullptr;
    QString m_dir, m_client;
};

} // namespace testenv
