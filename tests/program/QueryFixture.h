#pragma once
// What the tests of the query and cost windows share: the program with the test's documents stored, a window
// opened from the main window, a grid read as the user reads it (the texts of a column down its top rows) and a
// figure as the grids show it.
#include "support/ProgramFixture.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class QPushButton;

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace testenv {

// The program fixture with the test's documents stored once the program is up (seed: true when all were stored).
class SeededProgramFixture : public ProgramFixture {
protected:
    explicit SeededProgramFixture(bool (*seed)(TestProgram &)) : m_seed(seed) {}
    void SetUp() override;
    // The window of that tab opened from the main window (a failure where it did not open).
    template <class Form>
    Form *OpenForm(const QString &tab)
    {
        auto *form = app().OpenTab<Form>(tab);
        EXPECT_NE(form, nullptr);
        return form;
    }

private:
    bool (*m_seed)(TestProgram &);
};

// The texts of that column in the grid's top rows, in their order.
QStringList ColumnTexts(senvara::platform::TdxTreeList *grid, int column);
// The names the last window print handed its report are those the table of print names gives for the code.
void ExpectSentAsDeclared(TestProgram &app, int code);
// Clicks the header of the grid's column at index column (a sort, as the user's click does); false when it is not
// shown.
bool ClickHeader(senvara::platform::TdxTreeListView *view, int column);
// The tab of that title is shown and its document module shows the document of that number (a double click that
// opened the tab but not the document fails here).
void ExpectShowsDocument(TestProgram &app, const QString &tab, const QString &docNo);
// Shows the open tab of that title as a click on its tab does; false when it is not open.
bool ShowTab(TestProgram &app, const QString &title);
// Stores the header of the direct in-out document docNo of the project (the one whose stock-in half is docNo + "_IN")
// and, a day later, another one of the project ("ZJ-999"): a module that opens on its newest document shows the wrong
// one. False when a write failed.
bool StoreDirectInOut(TestProgram &app, const QString &docNo, const QString &proNo);
// A figure as the grids show it ("0.000"); with blankZero an empty cell for 0.
QString Shown(double value, bool blankZero = false);
// A search (run: "查询" of the form) over a list longer than the reader takes ahead of the window, then "停止" while
// the rest comes: the first screen is shown and the search button answers meanwhile; what was read stays (序号 in
// seqColumn from 1), the list says it stopped. The rows kept (-1 when a step failed).
int StopWhileStreaming(TestProgram &app, const std::function<void()> &run, senvara::platform::TdxTreeList *grid,
                       QPushButton *search, int seqColumn);

// Rows made on the database itself, as many as a long list needs (tens of thousands in one statement):
//   INSERT INTO <into> SELECT <select> FROM (the numbers 0 .. n-1, as N) X [, (<source>) R] WHERE N < n [AND <where>]
//   ORDER BY N   (written in the order of their numbers)
// select names N and, with a source, the columns of its rows as R.<column>. False when the statement failed.
struct NumberedRows {
    QString into;
    QString select;
    QString source;
    QString where;
};
bool AddNumberedRows(senvara::db::TIntfDbOp &db, int n, const NumberedRows &rows, const QVariantList &params = {});

} // namespace testenv
