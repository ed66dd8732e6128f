/*
 * Checks how typed search text becomes SQL and how it is found in a grid. The plain tests compare
 * the built condition text and its parameter list, where values stand as question marks and travel
 * beside the SQL; the database fixture then runs such conditions on each backend against rows
 * chosen to tell a right match from a near one. The later tests walk grids, passing the last hit
 * back in so that each call goes on from there. Dialogs are driven by a modal handler and messages
 * are collected by a scripted presenter, both lasting for their scope. TQuickDoc carries Q_OBJECT
 * in a source file, which is why the moc output is included at the end.
 */
#include "toolkit/SearchFilter.h"

#include "DB/Engine/InstAdoOp.h"
#include "platform/core/ClassName.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "support/TestEnv.h"
#include "toolkit/GridSetup.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;

namespace searchtest {

// A record class as the document lists publish them.
class TQuickDoc : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString RecNo MEMBER RecNo)
    Q_PROPERTY(QString PRONO MEMBER ProNo)
    Q_PROPERTY(QString ResID MEMBER ResID)
    Q_PROPERTY(QString Remark MEMBER Remark)
    Q_PROPERTY(QDateTime InDate MEMBER InDate)
    Q_PROPERTY(int AuditStatus MEMBER AuditStatus)
    Q_PROPERTY(QString Provider MEMBER Provider)
    Q_PROPERTY(QByteArray Picture MEMBER Picture)
    Q_PROPERTY(double Quantity MEMBER Quantity)
public:
    // Five texts, of which only RecNo and Remark yield terms in the quick filter tests. ProNo,
    // ResID and Provider are here to show that a string property is not searched merely for being
    // a string.
    QString RecNo, ProNo, ResID, Remark, Provider;
    QDateTime InDate;
    // Takes no part in a search for ordinary text; it is compared by equality, and only when the
    // text is a status word such as 已审.
    int AuditStatus = 0;
    // Neither the picture nor the quantity yields a term.
    QByteArray Picture;
    double Quantity = 0;
};

} // namespace searchtest

namespace {

using searchtest::TQuickDoc;
using testenv::Backend;

// The filter is derived from the class's Qt properties, so no record object is needed: the static
// meta-object is enough.
TEST(SearchFilterTest, QuickFilterTermsFollowTheRecordClass)
{
    // The dialect only supplies SQL wording here; no database is opened.
    const TSqlDialect &d = TSqlDialect::For(TSqlBackend::SQLite);
    TSqlFilter f = BuildQuickFilter(&TQuickDoc::staticMetaObject, QStringLiteral("钢"), d);
    // The terms follow the order in which the properties are declared, and the date is compared as
    // text, through the dialect's expression. The leading AND lets the filter be appended to an
    // existing WHERE, and the parentheses keep its ORs from loosening the conditions before it.
    const QString expected = QStringLiteral(" AND (RECNO LIKE ? ESCAPE '\\' OR REMARK LIKE ? ESCAPE '\\' OR ") +
                             d.DateToTextExpr(QStringLiteral("INDATE")) + QStringLiteral(" LIKE ? ESCAPE '\\')");
    EXPECT_EQ(f.Sql, expected);
    // One parameter per question mark, in the same order: three LIKE terms, so the same pattern
    // three times.
    EXPECT_EQ(f.Params, QVariantList(3, QStringLiteral("%钢%")));

    // A status word is still searched as text, and the status comparison comes after those terms.
    // Its parameter is therefore the last one, the integer 2 and not a pattern.
    f = BuildQuickFilter(&TQuickDoc::staticMetaObject, QStringLiteral("已审"), d);
    EXPECT_TRUE(f.Sql.endsWith(QStringLiteral(" OR AUDITSTATUS=?)")));
    EXPECT_EQ(f.Params.last(), QVariant(2));

    // Empty text, no class and a class without searchable properties all give an empty filter,
    // which leaves the statement it is appended to as it was. QObject does have a string property,
    // objectName, and that must not become a column.
    EXPECT_TRUE(BuildQuickFilter(&TQuickDoc::staticMetaObject, QString(), d).IsEmpty());
    EXPECT_TRUE(BuildQuickFilter(nullptr, QStringLiteral("钢"), d).IsEmpty());
    EXPECT_TRUE(BuildQuickFilter(&QObject::staticMetaObject, QStringLiteral("钢"), d).IsEmpty());
}

TEST(SearchFilterTest, AppendConditionBindsValuesAndRefusesForeignNames)
{
    // The number after the value chooses the LIKE pattern: 1 puts a wildcard on both sides, 0 only
    // in front. So 钢% with 1 becomes %钢\%%, its own percent sign escaped, and 12 with 0 becomes
    // %12.
    const TSqlDialect &d = TSqlDialect::For(TSqlBackend::SQLite);
    TSqlFilter w;
    AppendCondition(w, QStringLiteral("NAME"), QStringLiteral("钢%"), 1, QStringLiteral("AND"), QStringLiteral("LIKE"),
                    d);
    AppendCondition(w, QStringLiteral("SPEC"), QStringLiteral("12"), 0, QStringLiteral("or"), QStringLiteral("LIKE"),
                    d);
    // A value of blanks only adds neither text nor parameter, so an edit left empty does not
    // narrow the list.
    AppendCondition(w, QStringLiteral("QTY"), QStringLiteral("   "), 0, QStringLiteral("AND"), QStringLiteral(">"), d);
    AppendCondition(w, QStringLiteral("T.QTY"), 5, 0, QStringLiteral("AND"), QStringLiteral(">="), d);
    // The first condition drops its connective, and the lower-case "or" is written as OR. No
    // parentheses are added, so SQL binds the AND first: the quantity limit applies to the SPEC
    // branch alone, not to the NAME one.
    EXPECT_EQ(w.Sql, QStringLiteral("NAME LIKE ? ESCAPE '\\' OR SPEC LIKE ? ESCAPE '\\' AND T.QTY>=?"));
    EXPECT_EQ(w.Params, QVariantList({QStringLiteral("%钢\\%%"), QStringLiteral("%12"), 5}));

    // Column, operator and connective cannot be bound and go into the SQL text itself, so each is
    // checked and a foreign one throws. The three calls spoil one of them at a time.
    EXPECT_THROW(
        AppendCondition(w, QStringLiteral("NAME;DROP TABLE X"), 1, 0, QStringLiteral("AND"), QStringLiteral("="), d),
        std::invalid_argument);
    EXPECT_THROW(
        AppendCondition(w, QStringLiteral("NAME"), 1, 0, QStringLiteral("AND"), QStringLiteral("= 1 OR 1 ="), d),
        std::invalid_argument);
    EXPECT_THROW(AppendCondition(w, QStringLiteral("NAME"), 1, 0, QStringLiteral("UNION"), QStringLiteral("="), d),
                 std::invalid_argument);
}

// The last member tells a text field from one whose value must be a number or a date. The dialog
// test picks fields by their index in this list: 0 is the name, 1 the quantity.
const QList<TSearchField> kFields = {{QStringLiteral("材料名称"), QStringLiteral("NAME"), true},
                                     {QStringLiteral("数量"), QStringLiteral("QUANTITY"), false}};

// The dialog keeps readable lines for the user and turns them into SQL only for the caller, so
// both forms are compared.
TEST(SearchFilterTest, ConditionDialogComposesLinesAndGivesBoundSql)
{
    TScriptedPresenterScope msgs;
    const TSqlDialect &d = TSqlDialect::For(TSqlBackend::SQLite);
    TSqlFilter where;
    QString memo;
    {
        // Runs while EditSearchCondition is showing its dialog. The results are copied to
        // variables outside, to be checked once the call has returned.
        TModalHandlerScope modal([&](QDialog &dlg) {
            auto *f = qobject_cast<TSearchForm *>(&dlg);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->windowTitle(), QStringLiteral("查询条件设置"));
            EXPECT_EQ(f->cbOperator->currentText(), QStringLiteral("包含"));
            f->cbField->setCurrentIndex(1);
            f->cbOperator->setCurrentText(QStringLiteral("大于等于"));
            f->edtValue->setText(QStringLiteral("5"));
            f->btnAdd->click();
            f->edtValue->setText(QStringLiteral("5 OR 1=1")); // not a number: refused
            f->btnAdd->click();
            f->cbField->setCurrentIndex(0);
            f->cbOperator->setCurrentText(QStringLiteral("不包含"));
            f->edtValue->setText(QStringLiteral("钢"));
            f->btnAdd->click();
            f->cbOperator->setCurrentText(QStringLiteral("等于"));
            f->edtValue->setText(QStringLiteral("STEEL"));
            f->btnAdd->click();
            // Takes away the line added last, the STEEL one, so two lines are left.
            f->btnDelect->click();
            memo = f->mmCondition->toPlainText();
            f->btnOK->click();
        });
        ASSERT_TRUE(EditSearchCondition(&kFields, where, d));
    }
    // The refused value left no line, and the message below is its only trace.
    EXPECT_EQ(memo, QStringLiteral("数量 大于等于 5\n材料名称 不包含 钢"));
    EXPECT_EQ(msgs->Texts(), QStringList({QStringLiteral("“数量”的条件值必须是数字或日期！")}));
    // A "does not contain" line is the ordinary LIKE wrapped in NOT, so its pattern is built the
    // same way as for "contains".
    EXPECT_EQ(where.Sql, QStringLiteral("QUANTITY >= ? AND NOT (NAME LIKE ? ESCAPE '\\')"));
    // The typed 5 is bound as an integer and not as text, so the database compares numbers.
    EXPECT_EQ(where.Params, QVariantList({qlonglong(5), QStringLiteral("%钢%")}));

    // no fields at all
    EXPECT_FALSE(EditSearchCondition(nullptr, where, d));
    // The filter still held the two conditions from above; without fields it must be emptied too,
    // or the caller would go on using the old ones.
    EXPECT_TRUE(where.IsEmpty());
    const QList<TSearchField> none;
    // An empty list, unlike a null one, still opens the dialog. Adding then only gives a message,
    // and cancelling makes the call return false.
    TModalHandlerScope modal([](QDialog &dlg) {
        auto *f = qobject_cast<TSearchForm *>(&dlg);
        f->btnAdd->click();
        f->btnCancel->click();
    });
    // The refusal message from the first dialog is still held and would spoil the comparison
    // below.
    msgs->Clear();
    EXPECT_FALSE(EditSearchCondition(&none, where, d));
    EXPECT_EQ(msgs->Texts(), QStringList({QStringLiteral("缺少字段信息！")}));
}

class SearchFilterDbTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        db = std::make_unique<testenv::TestDatabase>(GetParam());
        SENVARA_REQUIRE_DB(*db);
        ASSERT_TRUE(op.ConnectTo(db->connectionString()));
    }
    // Gives the first column of the result as texts in row order, so a count can be compared in
    // the same way as a list of numbers.
    QStringList Column(const QString &sql, const QVariantList &params = {})
    {
        QStringList out;
        std::unique_ptr<TDataSet> ds = op.OpenQuery(sql, params);
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->Fields(0).AsString();
        return out;
    }
    // Declared before op, so op is destroyed first and its connection does not outlive the test
    // database.
    std::unique_ptr<testenv::TestDatabase> db;
    TInstAdoOp op;
};

// Here the conditions are judged by the rows they bring back, which shows that escaping and date
// text work in the database itself and not just in the SQL's wording.
TEST_P(SearchFilterDbTest, TypedTextFindsExactlyWhatItSays)
{
    const TSqlDialect &d = op.Dialect();
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE DOCS (RECNO VARCHAR(30), PRONO VARCHAR(30), RESID VARCHAR(30), "
                                          "REMARK VARCHAR(50), INDATE %1, AUDITSTATUS INTEGER, PROVIDER VARCHAR(30))")
                               .arg(d.ColumnType(ckDateTime, 0))));
    // The rows come in telling pairs. RK03 has 钢 only in columns that are not searched; RK05's 500
    // would match 50% if the percent sign were a wildcard; axb would match a_b if the underscore
    // were one.
    struct Row {
        const char *recNo, *proNo, *resId, *remark;
        QDate inDate;
        int audit;
        const char *provider;
    } rows[] = {
        {"RK-钢-01", "", "", "", QDate(2024, 5, 6), 0, ""},     {"RK02", "", "", "螺纹钢", QDate(2024, 6, 1), 2, ""},
        {"RK03", "钢", "钢", "", QDate(2024, 6, 2), 1, "钢厂"}, {"RK04", "", "", "50%折扣", QDate(2024, 6, 3), 3, ""},
        {"RK05", "", "", "500", QDate(2024, 6, 4), 0, ""},      {"a_b", "", "", "", QDate(2024, 6, 5), 0, ""},
        {"axb", "", "", "", QDate(2024, 6, 5), 0, ""},          {"O'Brien", "", "", "", QDate(2024, 6, 5), 0, ""},
    };
    for (const Row &r : rows)
        ASSERT_TRUE(
            op.ExecSQL(QStringLiteral("INSERT INTO DOCS VALUES (?,?,?,?,?,?,?)"),
                       {QString::fromUtf8(r.recNo), QString::fromUtf8(r.proNo), QString::fromUtf8(r.resId),
                        QString::fromUtf8(r.remark), TSqlDialect::DateTimeParam(QDateTime(r.inDate, QTime(8, 30))),
                        r.audit, QString::fromUtf8(r.provider)}));

    // The filter starts with AND, hence the WHERE 1=1 before it. The order by number makes the
    // results comparable as lists.
    auto find = [&](const char *text) {
        const TSqlFilter f = BuildQuickFilter(&TQuickDoc::staticMetaObject, QString::fromUtf8(text), d);
        return Column(QStringLiteral("SELECT RECNO FROM DOCS WHERE 1=1") + f.Sql + QStringLiteral(" ORDER BY RECNO"),
                      f.Params);
    };
    EXPECT_EQ(find("钢"), QStringList({QStringLiteral("RK-钢-01"), QStringLiteral("RK02")}));
    // Found through the date's text: only the first row lies in May 2024.
    EXPECT_EQ(find("2024-05"), QStringList({QStringLiteral("RK-钢-01")}));
    // Status 2 only; RK03 with 1 and RK04 with 3 stay out.
    EXPECT_EQ(find("已审"), QStringList({QStringLiteral("RK02")}));
    EXPECT_EQ(find("50%"), QStringList({QStringLiteral("RK04")}));
    EXPECT_EQ(find("a_b"), QStringList({QStringLiteral("a_b")}));
    EXPECT_EQ(find("O'Brien"), QStringList({QStringLiteral("O'Brien")}));
    // Letter case must not matter on any backend, though SQLite's plain LIKE ignores it for ASCII
    // letters and PostgreSQL's does not.
    EXPECT_EQ(find("rk02"), QStringList({QStringLiteral("RK02")}));
    // Typed SQL is only text to look for, and no row contains it.
    EXPECT_TRUE(find("' OR '1'='1").isEmpty());
    EXPECT_TRUE(find("%'); DROP TABLE DOCS; --").isEmpty());

    // the condition dialog's conversion and the builder run the same way
    TSqlFilter c = ConditionsToSql({{QStringLiteral("单号"), QStringLiteral("RECNO"), true},
                                    {QStringLiteral("状态"), QStringLiteral("AUDITSTATUS"), false}},
                                   {{1, TSearchOp::GreaterEqual, QStringLiteral("2")},
                                    {0, TSearchOp::NotContains, QStringLiteral("'")},
                                    {1, TSearchOp::Equal, QStringLiteral("1; DELETE FROM DOCS")}},
                                   d);
    // Status 2 or more leaves RK02 and RK04, and neither number has a quote in it. The third line,
    // not a number on a numeric field, adds no condition: an equality with 1 would have left no
    // row.
    EXPECT_EQ(
        Column(QStringLiteral("SELECT RECNO FROM DOCS WHERE ") + c.Sql + QStringLiteral(" ORDER BY RECNO"), c.Params),
        QStringList({QStringLiteral("RK02"), QStringLiteral("RK04")}));
    // With 0 the pattern is open only in front, so the remark must end in 0%折扣, as 50%折扣 does. The
    // second condition looks for a number that is literally the quoted text and adds no row.
    TSqlFilter b;
    AppendCondition(b, QStringLiteral("REMARK"), QStringLiteral("0%折扣"), 0, QStringLiteral("AND"),
                    QStringLiteral("LIKE"), d);
    AppendCondition(b, QStringLiteral("RECNO"), QStringLiteral("' OR ''='"), 0, QStringLiteral("OR"),
                    QStringLiteral("="), d);
    EXPECT_EQ(Column(QStringLiteral("SELECT RECNO FROM DOCS WHERE ") + b.Sql, b.Params),
              QStringList({QStringLiteral("RK04")}));
    // All eight rows are still there, so none of the statements typed as values was carried out.
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM DOCS")), QStringList({QStringLiteral("8")}));
}

INSTANTIATE_TEST_SUITE_P(Backends, SearchFilterDbTest, testenv::AllBackends(), testenv::BackendName);

// ---- find-next ----

struct Grid {
    TdxTreeList grid;
    explicit Grid(const QStringList &captions)
    {
        for (const QString &c : captions)
            grid.addColumn(c);
    }
    // Adds a top-level row, or a child when a parent is given, and fills its cells from the first
    // column on.
    TdxTreeListNode *Row(const QStringList &cells, TdxTreeListNode *parent = nullptr)
    {
        TdxTreeListNode *n = parent ? parent->addChild() : grid.add();
        for (int i = 0; i < cells.size(); ++i)
            n->setText(i, cells[i]);
        return n;
    }
};

// The node is both input and output: the search goes on after it, null starts at the top, and the
// hit is written back. Only top-level rows are looked at, in any column.
TEST(SearchFilterTest, FindNextRowWalksTheRowsThenStartsOver)
{
    TScriptedPresenterScope msgs;
    Grid g({QStringLiteral("A"), QStringLiteral("B")});
    TdxTreeListNode *r0 = g.Row({QStringLiteral("x"), QStringLiteral("钢筋")});
    TdxTreeListNode *r1 = g.Row({QStringLiteral("钢管"), QStringLiteral("y")});
    g.Row({QStringLiteral("z"), QStringLiteral("z")});
    g.Row({QStringLiteral("z"), QStringLiteral("z")}, r1)->setText(0, QStringLiteral("钢")); // a child: not searched
    TdxTreeListNode *r3 = g.Row({QStringLiteral("y"), QStringLiteral("钢板")});

    TdxTreeListNode *node = nullptr;
    QString text = QStringLiteral("钢");
    const struct {
        TdxTreeListNode *row;
        int column;
    } expected[] = {{r0, 1}, {r1, 0}, {r3, 1}};
    for (const auto &e : expected) {
        // A hit also moves the focus and the focused column and becomes the sole selection, so the
        // earlier hit does not stay selected.
        FindNextRow(&g.grid, node, text);
        EXPECT_EQ(node, e.row);
        EXPECT_EQ(g.grid.focusedNode(), e.row);
        EXPECT_EQ(g.grid.focusedColumn(), e.column);
        EXPECT_EQ(g.grid.selectedNodes(), QList<TdxTreeListNode *>({e.row}));
    }
    EXPECT_TRUE(msgs->Messages().isEmpty());
    // Past the last hit the node is reset to null, the text is emptied and the user is told; the
    // caller can then ask for a new text and begin from the top.
    FindNextRow(&g.grid, node, text);
    EXPECT_EQ(node, nullptr);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(msgs->Texts(), QStringList({QStringLiteral("已查找到最后一条记录！")}));

    // blank text, or a node of another grid: nothing at all
    FindNextRow(&g.grid, node, text);
    // Its cell would match, so only the check that the node belongs to the searched grid can stop
    // this call. Node and message count stay as they were.
    Grid other({QStringLiteral("A")});
    TdxTreeListNode *foreign = other.Row({QStringLiteral("钢")});
    text = QStringLiteral("钢");
    FindNextRow(&g.grid, foreign, text);
    EXPECT_EQ(foreign, other.grid.item(0));
    EXPECT_EQ(msgs->Messages().size(), 1);

    // the quiet form fires the change-node event once, with the found row
    QList<TdxTreeListNode *> changes;
    // Set only now, so the focus changes of the searches above are not counted.
    g.grid.OnChangeNode = [&](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *n) { changes << n; };
    node = r0;
    EXPECT_TRUE(FindNextRowQuiet(&g.grid, node, text));
    EXPECT_EQ(changes, QList<TdxTreeListNode *>({r1}));
    // Nothing matches after r3. The quiet form reports that by its result and the emptied text,
    // with no new message.
    node = r3;
    EXPECT_FALSE(FindNextRowQuiet(&g.grid, node, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(msgs->Messages().size(), 1);
}

// Two walks over the same tree. The first goes on from one node and takes a parent before its
// children; the second remembers its hits in a list and takes the children first.
TEST(SearchFilterTest, FindNodesInTrees)
{
    TScriptedPresenterScope msgs;
    Grid g({QStringLiteral("名称")});
    TdxTreeListNode *root1 = g.Row({QStringLiteral("金属")});
    TdxTreeListNode *c1a = g.Row({QStringLiteral("钢材")}, root1);
    g.Row({QStringLiteral("铝材")}, root1);
    TdxTreeListNode *root2 = g.Row({QStringLiteral("钢筋")});
    TdxTreeListNode *c2a = g.Row({QStringLiteral("螺纹钢")}, root2);

    TdxTreeListNode *node = nullptr;
    QString text = QStringLiteral("钢");
    QList<TdxTreeListNode *> seen;
    for (int i = 0; i < 3; ++i) {
        FindNextNode(&g.grid, node, text);
        seen << node;
    }
    // 铝材 does not match and is passed over; the walk then leaves the first branch for root2.
    EXPECT_EQ(seen, QList<TdxTreeListNode *>({c1a, root2, c2a}));
    EXPECT_EQ(g.grid.focusedNode(), c2a);
    EXPECT_TRUE(c2a->isSelected());
    FindNextNode(&g.grid, node, text);
    EXPECT_EQ(node, nullptr);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(msgs->Messages().size(), 1);

    // children before their parent, every match once
    QList<TdxTreeListNode *> found;
    // The end of the first walk emptied the text, so it has to be given again.
    text = QStringLiteral("钢");
    for (int i = 0; i < 3; ++i)
        FindNextUnvisitedNode(&g.grid, found, text);
    EXPECT_EQ(found, QList<TdxTreeListNode *>({c1a, c2a, root2}));
    EXPECT_EQ(g.grid.focusedNode(), root2);
    // With every match already in the list the call adds none, empties the text and shows the
    // second message.
    FindNextUnvisitedNode(&g.grid, found, text);
    EXPECT_EQ(found.size(), 3);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(msgs->Messages().size(), 2);
}

TEST(SearchFilterTest, FindMaterialDialogExactAndByPart)
{
    TScriptedPresenterScope msgs;
    Grid g(
        {QStringLiteral("材料编号"), QStringLiteral("材料名称"), QStringLiteral("规格型号"), QStringLiteral("单位")});
    TdxTreeListNode *r0 =
        g.Row({QStringLiteral("001"), QStringLiteral(" 钢筋 "), QStringLiteral("Φ12"), QStringLiteral("吨")});
    TdxTreeListNode *r1 =
        g.Row({QStringLiteral("002"), QStringLiteral("钢筋网"), QStringLiteral("Φ8"), QStringLiteral("张")});
    TdxTreeListNode *r2 =
        g.Row({QStringLiteral("003"), QStringLiteral("钢筋"), QStringLiteral("Φ16"), QStringLiteral("吨")});
    QList<TdxTreeListNode *> hits;
    TModalHandlerScope modal([&](QDialog &dlg) {
        auto *f = qobject_cast<TSearchMatInfoForm *>(&dlg);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("查找材料"));
        f->edtResName->setText(QStringLiteral("钢筋"));
        // The exact search compares the whole trimmed cell: " 钢筋 " counts as 钢筋, while 钢筋网 in r1
        // does not.
        f->btnSearch->click(); // exact: r0 (trimmed cell), then r2
        hits << g.grid.selectedNodes();
        f->btnSearch->click();
        hits << g.grid.selectedNodes();
        f->btnSearch->click(); // none after r2
        // By part the name alone would match all three rows; the unit narrows it to r1, since
        // every filled edit must match.
        f->edtResUnit->setText(QStringLiteral("张"));
        // r1 lies above r2, the last hit, so the search has to start from the top again.
        g.grid.setFocusedNode(nullptr);
        f->btnLike->click(); // by part with the unit: r1
        hits << g.grid.selectedNodes();
        // The dialog stays open after a hit so that the user can go on searching, and must be
        // closed explicitly.
        EXPECT_TRUE(f->isVisible());
        f->btnCancel->click();
    });
    ShowFindMaterial(&g.grid);
    EXPECT_EQ(hits, QList<TdxTreeListNode *>({r0, r2, r1}));
    EXPECT_EQ(msgs->Texts(), QStringList({QStringLiteral("已查找到最后一条记录！")}));
}

// Search is called on the form directly, without showing it. False asks for a match by part, so 钢
// finds 钢筋.
TEST(SearchFilterTest, FindMaterialIgnoresTextsWithoutTheirColumn)
{
    TScriptedPresenterScope msgs;
    Grid g({QStringLiteral("材料名称"), QStringLiteral("单位")});
    TdxTreeListNode *r0 = g.Row({QStringLiteral("钢筋"), QStringLiteral("吨")});
    TSearchMatInfoForm f(&g.grid);
    f.edtResSpec->setText(QStringLiteral("Φ99")); // no "规格" column: ignored
    f.edtResName->setText(QStringLiteral("钢"));
    EXPECT_EQ(f.Search(false), r0);
    // nothing typed that the grid can match: no search, no message
    f.edtResName->clear();
    // The earlier hit is deselected first, so a selection found below could only come from the new
    // search. The specification is still filled in, but without its column it does not count as
    // something to search for.
    g.grid.clearSelection();
    EXPECT_EQ(f.Search(false), nullptr);
    EXPECT_TRUE(g.grid.selectedNodes().isEmpty());
    EXPECT_TRUE(msgs->Messages().isEmpty());
}

TEST(SearchFilterTest, GridPopupOffersFindMaterial)
{
    Grid g({QStringLiteral("材料名称")});
    // The action is set on the shared grid helper and not on this grid, so it is taken off again
    // below to keep it from reaching other tests.
    InstallFindMaterialAction();
    bool handled = false;
    TdxTreeListEx::Instance()->BuildPopupMenu(&g.grid, QPoint(), handled);
    QAction *find = nullptr;
    for (QAction *a : g.grid.popupMenu()->actions())
        if (a->text() == QStringLiteral("查找材料"))
            find = a;
    ASSERT_TRUE(find);
    QString shown;
    {
        // Triggering the menu entry opens the dialog modally; the handler notes its class name to
        // show that the entry leads to the material search.
        TModalHandlerScope modal([&](QDialog &dlg) { shown = ClassNameOf(&dlg); });
        find->trigger();
    }
    TdxTreeListEx::Instance()->SetFindMaterialAction({});
    EXPECT_EQ(shown, QStringLiteral("TSearchMatInfoForm"));
}

} // namespace

#include "SearchFilterTest.moc"
