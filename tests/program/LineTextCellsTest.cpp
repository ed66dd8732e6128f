// The text cells of the document lines, typed as a clerk types them: no cell takes a text longer than the table
// column it is stored in (SQLite would keep it, PostgreSQL refuses it), in every module's line grid.
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "document/DocModuleMan.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"

using namespace senvara;
using namespace programtest;

namespace {

// Whether a user types text into cells of the column (a button column's text too; a list-only choice is no text).
bool TypedText(const platform::TdxTreeListColumn *col)
{
    using K = platform::TdxColumnKind;
    return col->isVisible() && !col->isReadOnly() &&
           (col->kind() == K::Text || col->kind() == K::Button || (col->kind() == K::Combo && !col->listOnly()));
}

class LineTextCells : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {};

// A text of 600 characters typed into each text cell of a line that its editor opens for stops at the width of
// the column the cell is stored in.
TEST_P(LineTextCells, NoCellTakesMoreThanItsColumnHolds)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(std::get<1>(GetParam()));
    document::TDocModuleForm *form = StartedDocument(p, m);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    int row = -1;
    for (int r = 0; r < lines->count() && row < 0; ++r)
        if (TestProgram::Cell(lines, r, QStringLiteral("材料编号")) == Seed::Rebar)
            row = r;
    ASSERT_GE(row, 0);
    const QString longText(600, QLatin1Char('x'));
    int typed = 0;
    for (int c = 0; c < lines->columnCount(); ++c) {
        const platform::TdxTreeListColumn *col = lines->column(c);
        if (!TypedText(col) || col->caption() == QStringLiteral("材料编号"))
            continue;
        SCOPED_TRACE(col->caption().toStdString());
        p.Messages().Clear();
        if (!p.TypeCell(lines, row, col->caption(), longText, Qt::Key_Tab))
            continue; // the line entry does not open this cell for typing
        ++typed;
        const int kept = int(TestProgram::Cell(lines, row, col->caption()).size());
        EXPECT_GT(col->maxLength, 0) << "the cell takes any length";
        EXPECT_LE(kept, col->maxLength > 0 ? col->maxLength : 599);
        // the cell's value back to a short text, for the next columns' checks of the line
        p.TypeCell(lines, row, col->caption(), QStringLiteral("a"), Qt::Key_Tab);
    }
    EXPECT_GT(typed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, LineTextCells,
    ::testing::Combine(testenv::AllBackends(),
                       ::testing::Values(TDocModule::StockIn, TDocModule::Issue, TDocModule::ReturnToStore,
                                         TDocModule::TransferOut, TDocModule::Loss, TDocModule::DirectInOut,
                                         TDocModule::StockCount, TDocModule::BudgetPlan,
                                         TDocModule::PurchaseRequisition, TDocModule::PurchasePlan,
                                         TDocModule::PurchaseContract)),
    [](const auto &info) { return BackendAndModule(std::get<0>(info.param), std::get<1>(info.param)); });

} // namespace
