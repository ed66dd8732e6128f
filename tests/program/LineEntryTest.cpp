// Typing lines the way a store keeper does, with message boxes that are real modal dialogs (an event loop of
// their own, closed by the user's next Enter), as the program shows them.
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/out/OutLibForm.h"
#include "support/GridPaint.h"
#include "support/ProgramFixture.h"
#include "support/ProgramFixtureExtras.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace senvara;
using testenv::ProgramFixture;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

// Every message box shown as a modal QMessageBox that runs its own event loop until the user presses Enter on it;
// what was asked still reaches the fixture's scripted presenter, which gives the answer.
class ModalBoxes : public platform::TMessagePresenter {
public:
    explicit ModalBoxes(platform::TMessagePresenter &record) : m_record(record)
    {
        m_previous = platform::SetMessagePresenter(this);
    }
    ~ModalBoxes() override { platform::SetMessagePresenter(m_previous); }
    int Message(const platform::TMessageRequest &request) override
    {
        QMessageBox box(QMessageBox::Information, request.caption, request.text, QMessageBox::Ok,
                        QApplication::activeWindow());
        int tries = 0;
        QTimer enter;
        QObject::connect(&enter, &QTimer::timeout, &box, [&] {
            if (++tries > 200)
                box.done(QMessageBox::Ok);
            else if (box.isVisible())
                QTest::keyClick(&box, Qt::Key_Return);
        });
        enter.start(5);
        box.exec();
        ++shown;
        return m_record.Message(request);
    }
    std::optional<QString> Input(const platform::TMessageRequest &request) override { return m_record.Input(request); }
    std::optional<QString> SelectFile(const platform::TMessageRequest &request) override
    {
        return m_record.SelectFile(request);
    }
    int shown = 0;

private:
    platform::TMessagePresenter &m_record;
    platform::TMessagePresenter *m_previous = nullptr;
};

QStringList g_warnings;
void CollectWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg && !text.startsWith(QLatin1String("This plugin does not support")))
        g_warnings << text;
}

// Every right but the ones that hide the issue's prices and amounts (a store keeper who prices the lines)
// and the one that takes the receiver by fingerprint.
QString KeeperRights(const QString &every)
{
    QStringList codes = every.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes.removeAll(QStringLiteral("278"));
    codes.removeAll(QStringLiteral("279"));
    codes.removeAll(QStringLiteral("279-1")); // and picks the receiver (no fingerprint reader)
    return codes.join(QLatin1Char(';')) + QLatin1Char(';');
}

class LineEntry : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (!HasFatalFailure())
            app().SetRights(KeeperRights(app().EveryRight()));
    }
    // Stock-ins of rebar in the 材料入库 tab, one per quantity, each a batch of its own; their batch numbers in order.
    QStringList ReceiveRebar(const QStringList &quantities)
    {
        TestProgram &p = app();
        QStringList batches;
        auto *stockIn = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
        EXPECT_NE(stockIn, nullptr);
        for (const QString &qty : quantities) {
            if (!stockIn || !p.Click(stockIn, QStringLiteral("新增单据")) || !p.Pick(stockIn, Seed::Rebar) ||
                !p.TypeCell(stockIn->LineGrid(), 0, QStringLiteral("数量"), qty, Qt::Key_Tab)) {
                ADD_FAILURE() << "stock-in of " << qty.toStdString() << " not entered";
                return batches;
            }
            p.AnswerPicker(Seed::Supplier);
            TestProgram::Press(stockIn->btnSupplier);
            p.Click(stockIn, QStringLiteral("保存单据"));
            EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
            p.Messages().Clear();
            batches << p.Value(QStringLiteral("SELECT BATCHNO FROM tbInLib WHERE INLIBNO=?"), {stockIn->DocNo()})
                           .toString();
        }
        return batches;
    }
};

// 领料出库: a quantity typed with Enter for a material without stock brings "此批次材料库存数量不足！"; the
// keeper's next Enter closes it. The program goes on with the document as typed (it used to die there).
TEST_P(LineEntry, EnterOnAQuantityThatBringsAHintKeepsTheDocument)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<out::TOutLibForm>(QStringLiteral("领料出库"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_GE(lines->count(), 1);
    const int row = lines->count() - 1;

    ModalBoxes boxes(p.Messages());
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
    const bool typed = p.TypeCell(lines, row, QStringLiteral("领出数量"), QStringLiteral("5"));
    TestProgram::ProcessEvents();
    qInstallMessageHandler(previous);

    ASSERT_TRUE(typed);
    EXPECT_EQ(boxes.shown, 1);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("此批次材料库存数量不足！")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();
    // the document is still being typed: the quantity kept, the focus gone on to a new line's number (an issue's
    // Enter walks from the quantity to the next line), no editor left open
    EXPECT_NE(form->EditStatus(), shell::esNone);
    EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("领出数量")).toDouble(), 5);
    EXPECT_EQ(p.ViewOf(lines)->activeEditor(), nullptr);
    ASSERT_EQ(lines->count(), row + 2);
    EXPECT_EQ(lines->focusedNode(), lines->item(row + 1));
    EXPECT_EQ(lines->focusedColumn(), TestProgram::Column(lines, QStringLiteral("材料编号")));
    // and takes the next keys: the price typed into its cell
    ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("单价"), QStringLiteral("4100")));
    EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("单价")).toDouble(), 4100);
}

// Lines added after the grid was set up widen the columns their values need, and the footer total is shown
// whole (107,534.25 was cut to "07534.2500").
TEST_P(LineEntry, ColumnsFollowTheLinesAndTheirTotal)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<out::TOutLibForm>(QStringLiteral("领料出库"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    platform::TdxTreeList *lines = form->LineGrid();
    const int spec = TestProgram::Column(lines, QStringLiteral("规格"));
    const int amount = TestProgram::Column(lines, QStringLiteral("金额"));
    const int narrow = lines->column(spec)->width();
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    TestProgram::ProcessEvents();
    const QFontMetrics cells(p.ViewOf(lines)->font());
    EXPECT_GT(lines->column(spec)->width(), narrow);
    EXPECT_GE(lines->column(spec)->width(), cells.horizontalAdvance(QStringLiteral("HRB400 Φ12")));
    const int row = lines->count() - 1;
    ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("领出数量"), QStringLiteral("26.8836")));
    ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("单价"), QStringLiteral("4000")));
    TestProgram::ProcessEvents();
    const QString total = lines->footerText(amount);
    ASSERT_FALSE(total.isEmpty());
    EXPECT_DOUBLE_EQ(total.toDouble(), lines->item(row)->number(amount));
    const QFontMetrics footer(p.ViewOf(lines)->footer()->font());
    EXPECT_GE(lines->column(amount)->width(), footer.horizontalAdvance(total) + 8) << total.toStdString();
}

// In every document form the footer shows its total whole as the lines are typed (a budget plan's 167,000 was
// shown "0.0000" until the column was widened by hand).
TEST_P(LineEntry, EveryDocumentFormsFooterFitsItsTotal)
{
    TestProgram &p = app();
    const struct {
        const char *tab, *quantity, *price, *amount;
    } forms[] = {
        {"材料预算计划", "数量", "单价", "金额"},
        {"材料采购计划", "计划数量", "计划单价", "计划金额"},
        {"材料入库", "数量", "单价", "金额"},
        {"领料出库", "领出数量", "单价", "金额"},
    };
    for (const auto &f : forms) {
        SCOPED_TRACE(f.tab);
        ASSERT_TRUE(p.OpenTabWidget(QString::fromUtf8(f.tab)));
        auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QString::fromUtf8(f.tab)));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
        ASSERT_TRUE(p.Pick(form, Seed::Cement));
        platform::TdxTreeList *lines = form->LineGrid();
        const int row = lines->count() - 1;
        ASSERT_GE(row, 0);
        ASSERT_TRUE(p.TypeCell(lines, row, QString::fromUtf8(f.quantity), QStringLiteral("1000")));
        ASSERT_TRUE(p.TypeCell(lines, row, QString::fromUtf8(f.price), QStringLiteral("167"), Qt::Key_Tab));
        TestProgram::ProcessEvents();
        const int amount = TestProgram::Column(lines, QString::fromUtf8(f.amount));
        ASSERT_GE(amount, 0);
        const QString total = lines->footerText(amount);
        EXPECT_DOUBLE_EQ(total.toDouble(), 167000) << total.toStdString();
        const QFontMetrics footer(p.ViewOf(lines)->footer()->font());
        EXPECT_GE(lines->column(amount)->width(), footer.horizontalAdvance(total) + 8) << total.toStdString();
        ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    }
}

// 领料出库 over two batches of 4 and 3: an issue of 6 whose line names no batch is split over them as it is typed,
// and the split lines, numbered 1, 2, are saved. The next issue of 5 finds 1 left: the save asks
// "是 自动分解批次", the split leaves a red line of 4, the save stops with "标记为红色的材料库存不够", and the red
// line is drawn red also while it is the current line.
TEST_P(LineEntry, TheBatchSplitNumbersItsLinesAndShowsItsShortLineRed)
{
    TestProgram &p = app();
    ReceiveRebar({QStringLiteral("4"), QStringLiteral("3")});
    ASSERT_FALSE(HasFailure());

    auto *issue = p.OpenTab<out::TOutLibForm>(QStringLiteral("领料出库"));
    ASSERT_NE(issue, nullptr);
    platform::TdxTreeList *lines = issue->LineGrid();
    const auto enter = [&](const QString &qty) {
        ASSERT_TRUE(p.Click(issue, QStringLiteral("新增单据")));
        ASSERT_TRUE(p.Pick(issue, Seed::Rebar));
        ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("领出数量"), qty, Qt::Key_Tab));
        p.AnswerPicker(Seed::Employee);
        TestProgram::Press(issue->btnMatStaff);
        TestProgram::TypeInto(issue->edtSite, QStringLiteral("三层楼板"));
        p.Messages().Clear();
        p.Messages().QueueButton(platform::mrYes);
        ASSERT_TRUE(p.Click(issue, QStringLiteral("保存单据")));
    };
    const auto column = [&](const QString &caption) {
        QStringList values;
        for (int i = 0; i < lines->count(); ++i)
            values << TestProgram::Cell(lines, i, caption);
        return values;
    };

    enter(QStringLiteral("6"));
    // the typed quantity was already spread over both batches as it was typed, so the save has nothing to ask
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("是 自动分解批次"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(issue->EditStatus(), shell::esNone);
    EXPECT_EQ(p.Rows(QStringLiteral("SELECT QUANTITY FROM tbOutLibDetail WHERE OUTLIBNO=? ORDER BY QUANTITY DESC"),
                     {issue->DocNo()})
                  .size(),
              2);
    EXPECT_EQ(column(QStringLiteral("序号")), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    enter(QStringLiteral("5"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("是 自动分解批次"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("标记为红色的材料库存不够")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_NE(issue->EditStatus(), shell::esNone);
    ASSERT_EQ(lines->count(), 2);
    EXPECT_EQ(column(QStringLiteral("序号")), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    int red = 0, shortLine = -1;
    for (int i = 0; i < lines->count(); ++i)
        for (const bool current : {false, true}) {
            platform::TdxCellStyle style;
            style.selected = current;
            lines->OnCustomDrawCell(lines, lines->item(i), 0, style);
            if ((current ? style.highlight : style.background) == platform::FlaggedRowColor()) {
                ++red;
                shortLine = i;
            }
        }
    EXPECT_EQ(red, 2) << "the short line, drawn red whether it is the current line or not";
    // on screen: clicked, the short line is the current line and still red; the other line is not
    ASSERT_GE(shortLine, 0);
    platform::TdxTreeListView *view = p.ViewOf(lines);
    for (const int row : {shortLine, 1 - shortLine}) {
        ASSERT_TRUE(testenv::ClickRow(p, lines, row));
        EXPECT_EQ(testenv::IsRed(testenv::CellFill(*view, lines->item(row), 0)), row == shortLine) << row;
    }
}

// 领料出库 over two batches of 4 and 3: rebar picked onto two lines, 2 typed on each. The first line takes 2 of a
// batch; the second line is spread over the batches the document's other lines do not take yet (the other one), not
// onto the first line's batch a second time: the save asks nothing and stores one line per batch.
TEST_P(LineEntry, ATypedQuantityIsSpreadOverBatchesNoOtherLineTakes)
{
    TestProgram &p = app();
    const QStringList received = ReceiveRebar({QStringLiteral("4"), QStringLiteral("3")});
    ASSERT_EQ(received.size(), 2);

    auto *issue = p.OpenTab<out::TOutLibForm>(QStringLiteral("领料出库"));
    ASSERT_NE(issue, nullptr);
    platform::TdxTreeList *lines = issue->LineGrid();
    ASSERT_TRUE(p.Click(issue, QStringLiteral("新增单据")));
    for (int row : {0, 1}) {
        ASSERT_TRUE(p.Pick(issue, Seed::Rebar));
        ASSERT_EQ(lines->count(), row + 1);
        ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("领出数量"), QStringLiteral("2"), Qt::Key_Tab));
    }
    QStringList batches;
    for (int i = 0; i < lines->count(); ++i)
        batches << TestProgram::Cell(lines, i, QStringLiteral("批次编号")) + QLatin1Char('=') +
                       TestProgram::Cell(lines, i, QStringLiteral("领出数量"));
    batches.sort();
    EXPECT_EQ(batches, (QStringList{received[0] + QStringLiteral("=2"), received[1] + QStringLiteral("=2")}));
    p.AnswerPicker(Seed::Employee);
    TestProgram::Press(issue->btnMatStaff);
    TestProgram::TypeInto(issue->edtSite, QStringLiteral("三层楼板"));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(issue, QStringLiteral("保存单据")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("是 自动分解批次"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(p.Rows(QStringLiteral("SELECT BATCHNO, QUANTITY FROM tbOutLibDetail WHERE OUTLIBNO=? ORDER BY BATCHNO"),
                     {issue->DocNo()})
                  .size(),
              2);
    EXPECT_TRUE(p.LedgerConsistent());
}

INSTANTIATE_TEST_SUITE_P(Backends, LineEntry, testenv::AllBackends(), testenv::BackendName);

} // namespace
