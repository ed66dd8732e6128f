// Every print of the stock modules through the program: a document entered and saved in its form, printed from
// its print command into a PDF, and the PDF's text read back. The page shows the document's number, project,
// counterpart, every line's material number, name, quantity and amount, the total and who made or printed it,
// and no internal column. What the window hands the report is exactly what the table of print names
// (reports/PrintFields.h) says, so the shipped templates, checked against that table, read only what is sent.
#include "CountSteps.h"
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/organisation/ItemInfoForm.h"
#include "basedata/organisation/LibMan.h"
#include "basedata/organisation/LibManForm.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "flow/AuditTables.h"
#include "flow/ReceiptAuditForm.h"
#include "flow/ReceiptAuditMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "reports/PrintFields.h"
#include "reports/RptDataForm.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "shell/DocumentMan.h"
#include "shell/MainForm.h"
#include "shell/ShellRegistry.h"
#include "stock/count/MatRegisterForm.h"
#include "stock/count/StockCountForm.h"
#include "stock/count/StockRecListForm.h"
#include "stock/direct/DirectInOutForm.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/info/StockMatInfoForm.h"
#include "stock/out/CollarMatForm.h"
#include "stock/out/ReturnMatForm.h"
#include "stock/transfer/AllocationMatForm.h"
#include "stock/transfer/LossMatForm.h"
#include "support/ProgramFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <functional>

using namespace senvara;
using testenv::PrintedPages;
using testenv::ProgramFixture;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

// A line of a document as the test enters it and expects it on paper.
struct Line {
    QString resNo;
    QString name;
    QString qty;    // typed, and printed so
    QString price;  // typed
    QString amount; // as printed ("#,##0.00")
    QString boxes;  // the amount in the boxes of a three-part form, read without blanks ("￥5000000")
};

QString Packed(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// Column names that are the program's own and never belong on paper.
const char *const kInternalNames[] = {"ResID", "RESID", "State", "DetailID", "材料ID", "OtherFeeID"};

class Prints : public ProgramFixture {
protected:
    // Every right but those that hide prices and amounts from a user (held, they hide the grids' price and
    // amount columns), the one that lets a user print only approved stock-ins on A4 ("258-9") and the one that
    // takes an issue's receiver by fingerprint ("279-1"): a clerk who enters and prints documents with their
    // prices.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        QList<organisation::TRightsControlList *> lists;
        app().Builder().CollectRights(lists);
        QStringList hiding{QStringLiteral("258-9"), QStringLiteral("279-1")};
        for (const organisation::TRightsControlList *list : lists)
            for (int i = 0; i < list->Count(); ++i)
                if (const auto &item = list->Items(i);
                    item.Column && (item.Column->Caption().contains(QStringLiteral("单价")) ||
                                    item.Column->Caption().contains(QStringLiteral("金额"))))
                    hiding << item.Code;
        QStringList rights = app().EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        rights.removeIf([&](const QString &code) { return hiding.contains(code); });
        app().SetRights(rights.join(QLatin1Char(';')) + QLatin1Char(';'));
    }

    // The report data form of the program: it keeps the tables of the last print.
    reports::TRptDataForm &DataForm() const
    {
        auto *form = dynamic_cast<reports::TRptDataForm *>(app().Builder().ReportPrinter());
        EXPECT_NE(form, nullptr);
        return *form;
    }
    // A print of the form's command; with SENVARA_PRINT_SHOTS=<folder> its pages are kept there as pictures
    // (name-1.png, name-2.png ...) to be looked at.
    PrintedPages Print(QWidget *form, const QString &command, const QString &name)
    {
        return Kept(app().Print(form, command), name);
    }
    PrintedPages Kept(const PrintedPages &printed, const QString &name) const
    {
        const QString shots = qEnvironmentVariable("SENVARA_PRINT_SHOTS");
        if (!shots.isEmpty() && printed.printed) {
            QDir().mkpath(shots);
            QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("90"), printed.pdf,
                               QDir(shots).filePath(name)});
        }
        return printed;
    }

    // The user printing, as documents name him.
    QString Operator() const
    {
        const organisation::TSysUser *user = app().Workspace().LoggedInUser();
        return user ? user->SysUserName : QString();
    }

    // Who made the stored document (its OPUSER), as the signature line prints it.
    QString Maker(const QString &table, const QString &numberColumn, const QString &number) const
    {
        return QStringLiteral("制单：") +
               app()
                   .Value(QStringLiteral("SELECT OPUSER FROM %1 WHERE %2=?").arg(table, numberColumn), {number})
                   .toString();
    }

    // Picks each line's material in the docked browser and types its quantity and price.
    void EnterLines(QWidget *form, platform::TdxTreeList *grid, const QList<Line> &lines,
                    const QString &qtyCaption = QStringLiteral("数量"))
    {
        for (int i = 0; i < lines.size(); ++i) {
            ASSERT_TRUE(app().Pick(form, lines[i].resNo)) << lines[i].resNo.toStdString();
            ASSERT_EQ(grid->count(), i + 1);
            ASSERT_TRUE(app().TypeCell(grid, i, qtyCaption, lines[i].qty, Qt::Key_Tab));
            if (!lines[i].price.isEmpty()) {
                ASSERT_TRUE(app().TypeCell(grid, i, QStringLiteral("单价"), lines[i].price, Qt::Key_Tab));
            }
        }
    }

    // A bought stock-in of these lines from the seeded supplier into the project's depot, entered and saved in
    // its form; its number.
    QString StockIn(const QList<Line> &lines, const QString &tab = QStringLiteral("材料入库"), const QString &name = {})
    {
        auto *form = app().OpenTab<stockin::TMatStorageForm>(tab);
        if (!form || !app().Click(form, QStringLiteral("新增单据")))
            return {};
        EnterLines(form, form->LineGrid(), lines);
        TestProgram::TypeInto(form->edtName, name);
        app().AnswerPicker(Seed::Supplier);
        TestProgram::Press(form->btnSupplier);
        if (!app().Click(form, QStringLiteral("保存单据")) || !app().Messages().HasText(QStringLiteral("保存成功！")))
            return {};
        app().Messages().Clear();
        return form->DocNo();
    }

    // Saves the shown document the way a clerk does when its lines name no batch: the save finds the batches
    // short and asks to split the lines over the batches in stock (after a hint, on some forms), the clerk says
    // yes and saves the split lines. True when it was saved.
    bool SaveSplitting(QWidget *form)
    {
        const QList<QList<int>> answers = {{platform::mrYes}, {platform::mrOk, platform::mrYes}, {}};
        for (const QList<int> &a : answers) {
            app().Messages().Clear();
            for (int button : a)
                app().Messages().QueueButton(button);
            app().Click(form, QStringLiteral("保存单据"));
            if (app().Messages().HasText(QStringLiteral("保存成功！"))) {
                app().Messages().Clear();
                return true;
            }
        }
        return false;
    }

    // A new issue or return to store of these lines (a return names the batch each line goes back to) to (from)
    // the seeded employee at the site, saved: the save
    // finds the lines' batches short (they name none) and, asked, splits each line over the batches as the stock
    // lies, and the clerk saves the split lines. Its number ("" when it was not saved).
    QString SaveOutDocument(out::TOutLibForm *form, const QList<Line> &lines, const QString &qtyCaption,
                            const QString &site, const QStringList &batches = {}, const QString &name = {})
    {
        if (!app().Click(form, QStringLiteral("新增单据")))
            return {};
        TestProgram::TypeInto(form->edtRecName, name);
        EnterLines(form, form->LineGrid(), lines, qtyCaption);
        for (int i = 0; i < batches.size(); ++i)
            app().TypeCell(form->LineGrid(), i, QStringLiteral("批次编号"), batches[i], Qt::Key_Tab);
        app().AnswerPicker(Seed::Employee);
        TestProgram::Press(form->btnMatStaff);
        TestProgram::TypeInto(form->edtSite, site);
        return SaveSplitting(form) ? form->DocNo() : QString();
    }

    // The depot window, when it opens next, picks this depot.
    void AnswerDepot(const QString &libNo)
    {
        app().AnswerNext<organisation::TLibManForm>([libNo](organisation::TLibManForm &depots) {
            depots.tlLibMan->forEachNode([&](platform::TdxTreeListNode *node) {
                for (int c = 0; c < depots.tlLibMan->columnCount(); ++c)
                    if (node->text(c) == libNo)
                        TestProgram::Choose(depots.tlLibMan, node);
            });
            TestProgram::Press(depots.btnOk);
        });
    }

    // A new count by the seeded employee of the open project's depot, its lines taken from all the stock listed
    // below them ("添加全部到明细"); the project and the depot chosen in their pickers. False when it did not start.
    bool StartCount(count::TStockCountForm *form)
    {
        return testenv::StartCount(app(), form) && app().Click(form, QStringLiteral("addall"));
    }

    // What every print of a document shows: its number, the texts given (project, counterpart, who), every
    // line, the total in figures and capitals; and no internal column name.
    void ExpectDocument(const PrintedPages &printed, const QString &number, const QStringList &texts,
                        const QList<Line> &lines, const QString &total, const QString &capitals)
    {
        ASSERT_TRUE(printed.printed) << app().DialogsSeen().join('|').toStdString() << "\n"
                                     << app().MessageTexts().join('|').toStdString();
        // read without blanks: the layout of pdftotext spreads a label and its value apart
        const QString text = Packed(printed.text);
        QStringList wanted = QStringList{number} + texts;
        for (const Line &l : lines) {
            wanted << l.resNo << l.name << l.qty;
            if (!l.amount.isEmpty())
                wanted << l.amount;
        }
        if (!total.isEmpty())
            wanted << total << capitals;
        for (const QString &w : wanted)
            EXPECT_TRUE(text.contains(Packed(w))) << w.toStdString() << " missing in\n" << printed.text.toStdString();
        for (const char *internal : kInternalNames)
            EXPECT_FALSE(text.contains(QString::fromLatin1(internal))) << internal << " printed in\n"
                                                                       << text.toStdString();
    }

    // The same on a three-part form, whose line amounts stand one digit a box.
    void ExpectThreePart(const PrintedPages &printed, const QString &number, const QStringList &texts,
                         const QList<Line> &lines, const QString &total, const QString &capitals)
    {
        QList<Line> withoutAmounts = lines;
        for (Line &l : withoutAmounts)
            l.amount.clear();
        // every three-part form names the user who printed it under its signatures
        ExpectDocument(printed, number, texts + QStringList{QStringLiteral("打印：") + Operator()}, withoutAmounts,
                       total, capitals);
        const QString packed = Packed(printed.text);
        for (const Line &l : lines)
            EXPECT_TRUE(packed.contains(l.boxes)) << l.boxes.toStdString() << " missing in\n"
                                                  << printed.text.toStdString();
    }

    // The names the window handed its report are those the table of print names gives for the code.
    void ExpectSentAsDeclared(int code, const QString &caller = {})
    {
        QStringList master = DataForm().RecQuery().FieldNames();
        QStringList detail = DataForm().RecDetailQuery().FieldNames();
        bool declared = false;
        for (const reports::TPrintSource &s : reports::PrintSources()) {
            if (s.code != code || (!caller.isEmpty() && s.caller != caller))
                continue;
            declared = true;
            EXPECT_EQ(master, s.master) << "report " << code << " " << s.caller.toStdString();
            EXPECT_EQ(detail, s.detail) << "report " << code << " " << s.caller.toStdString();
        }
        EXPECT_TRUE(declared) << "report " << code;
    }

    // The document print by kind sent what the table gives for the kind.
    void ExpectStoredSentAsDeclared(int kind)
    {
        for (const reports::TPrintSource &s : reports::PrintSources()) {
            if (s.dataKind != kind)
                continue;
            EXPECT_EQ(DataForm().DocumentTarget(kind, 0).FieldNames(), s.master) << kind;
            EXPECT_EQ(DataForm().DocumentTarget(kind, 1).FieldNames(), s.detail) << kind;
        }
    }
};

// ---- stock-in and its owner-supplied twin -------------------------------------------------------------------

struct StockInCase {
    const char *tab;
    int a4, threePart;
    const char *title;
    const char *counterpartLabel;
};

TEST_P(Prints, StockInAndOwnerSuppliedStockInPrintOnTheirForms)
{
    const StockInCase cases[] = {{"材料入库", 312, 313, "材料入库单", "供应商"},
                                 {"甲供材入库", 33, 331, "甲供材入库单", "甲方单位"}};
    for (const StockInCase &c : cases) {
        SCOPED_TRACE(c.tab);
        auto *form = app().OpenTab<stockin::TMatStorageForm>(QString::fromUtf8(c.tab));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(app().Click(form, QStringLiteral("新增单据")));
        const QList<Line> lines = {{Seed::Rebar, QStringLiteral("螺纹钢"), QStringLiteral("12.5"),
                                    QStringLiteral("4000"), QStringLiteral("50,000.00"), QStringLiteral("￥5000000")},
                                   {Seed::Cement, QStringLiteral("水泥"), QStringLiteral("30"), QStringLiteral("450.5"),
                                    QStringLiteral("13,515.00"), QStringLiteral("￥1351500")}};
        EnterLines(form, form->LineGrid(), lines);
        app().AnswerPicker(Seed::Supplier);
        TestProgram::Press(form->btnSupplier);
        TestProgram::TypeInto(form->edtName, QStringLiteral("一层钢筋进场"));
        // a remark of three lines prints whole
        // (its last line names the operator: the print still sends and prints the user who prints)
        TestProgram::TypeInto(form->mmoRemark, QStringLiteral("钢筋按图纸下料\n余料退回仓库\n操作员已签字"));
        ASSERT_TRUE(app().Click(form, QStringLiteral("保存单据")));
        ASSERT_TRUE(app().Messages().HasText(QStringLiteral("保存成功！")))
            << app().MessageTexts().join('|').toStdString();
        const QString number = form->DocNo();
        const QString maker =
            app().Value(QStringLiteral("SELECT OPUSER FROM tbInLib WHERE INLIBNO=?"), {number}).toString();
        const QStringList texts = {QString::fromUtf8(c.title),
                                   QStringLiteral("工程名称：") + Seed::ProName,
                                   QString::fromUtf8(c.counterpartLabel) + QStringLiteral("：") + Seed::Supplier,
                                   QStringLiteral("仓库：") + Seed::DepotName,
                                   QStringLiteral("制单：") + maker,
                                   QStringLiteral("钢筋按图纸下料"),
                                   QStringLiteral("余料退回仓库"),
                                   QStringLiteral("操作员已签字")};

        const PrintedPages a4 = Print(form, QStringLiteral("打印A4"), QString::number(c.a4));
        ExpectDocument(a4, number, texts + QStringList{QStringLiteral("打印：") + Operator()}, lines,
                       QStringLiteral("63,515.00"), QStringLiteral("陆万叁仟伍佰壹拾伍元整"));
        EXPECT_TRUE(a4.templateFile.endsWith(QString::fromUtf8(c.title) == QStringLiteral("材料入库单")
                                                 ? QStringLiteral("/入库表.xml")
                                                 : QStringLiteral("/甲供材入库表.xml")))
            << a4.templateFile.toStdString();
        ExpectSentAsDeclared(c.a4);

        const PrintedPages three = Print(form, QStringLiteral("打印三联"), QString::number(c.threePart));
        ExpectThreePart(three, number, texts, lines, QStringLiteral("63,515.00"),
                        QStringLiteral("陆万叁仟伍佰壹拾伍元整"));
        ExpectSentAsDeclared(c.threePart);
        if (c.a4 == 312) {
            // "批量": the stored document, on the A4 form's template
            const PrintedPages stored = Print(form, QStringLiteral("批量"), QStringLiteral("data-1"));
            ExpectDocument(stored, number, texts, lines, QStringLiteral("63,515.00"),
                           QStringLiteral("陆万叁仟伍佰壹拾伍元整"));
            EXPECT_TRUE(stored.templateFile.endsWith(QStringLiteral("/入库表.xml")))
                << stored.templateFile.toStdString();
            ExpectStoredSentAsDeclared(1);
        }
    }
}

// ---- issue and its owner-supplied twin, return to store and its twin -------------------------------------------

struct OutCase {
    const char *stockTab, *issueTab, *returnTab;
    int issueA4, issueThree, returnA4, returnThree;
    const char *issueTitle, *returnTitle;
    bool storedPrint; // the bought issue also prints the stored document
};

TEST_P(Prints, IssuesAndReturnsToStorePrintOnTheirForms)
{
    const OutCase cases[] = {{"材料入库", "领料出库", "返料归库", 512, 513, 612, 613, "领料出库单", "返料归库单", true},
                             {"甲供材入库", "甲供材出库", "甲供材返库", 5121, 5131, 6121, 6131, "甲供材领料出库单",
                              "甲供材返料归库单", false}};
    for (const OutCase &c : cases) {
        SCOPED_TRACE(c.issueTab);
        ASSERT_FALSE(StockIn({{Seed::Rebar, {}, QStringLiteral("100"), {}, {}, {}},
                              {Seed::Cement, {}, QStringLiteral("200"), {}, {}, {}}},
                             QString::fromUtf8(c.stockTab))
                         .isEmpty())
            << app().MessageTexts().join('|').toStdString();

        // the issue
        const QList<Line> issued = {{Seed::Rebar,
                                     QStringLiteral("螺纹钢"),
                                     QStringLiteral("10"),
                                     {},
                                     QStringLiteral("40,000.00"),
                                     QStringLiteral("￥4000000")},
                                    {Seed::Cement,
                                     QStringLiteral("水泥"),
                                     QStringLiteral("20.5"),
                                     {},
                                     QStringLiteral("9,225.00"),
                                     QStringLiteral("￥922500")}};
        auto *issue = app().OpenTab<out::TCollarMatForm>(QString::fromUtf8(c.issueTab));
        ASSERT_NE(issue, nullptr);
        const QString issueNo = SaveOutDocument(issue, issued, QStringLiteral("领出数量"), QStringLiteral("三层楼板"));
        ASSERT_FALSE(issueNo.isEmpty()) << app().MessageTexts().join('|').toStdString();
        QStringList texts = {QString::fromUtf8(c.issueTitle),
                             QStringLiteral("工程名称：") + Seed::ProName,
                             QStringLiteral("领料人：") + Seed::Employee,
                             QStringLiteral("施工部位：三层楼板"),
                             QStringLiteral("仓库：") + Seed::DepotName,
                             Maker(QStringLiteral("tbOutLib"), QStringLiteral("OUTLIBNO"), issueNo)};
        ExpectDocument(Print(issue, QStringLiteral("打印A4"), QString::number(c.issueA4)), issueNo,
                       texts + QStringList{QStringLiteral("打印：") + Operator()}, issued, QStringLiteral("49,225.00"),
                       QStringLiteral("肆万玖仟贰佰贰拾伍元整"));
        ExpectSentAsDeclared(c.issueA4);
        ExpectThreePart(Print(issue, QStringLiteral("打印三联"), QString::number(c.issueThree)), issueNo, texts, issued,
                        QStringLiteral("49,225.00"), QStringLiteral("肆万玖仟贰佰贰拾伍元整"));
        ExpectSentAsDeclared(c.issueThree);
        if (c.storedPrint) {
            // the stored document, on the A4 form's template
            const PrintedPages stored = Print(issue, QStringLiteral("打印"), QStringLiteral("data-2"));
            ExpectDocument(stored, issueNo, texts, issued, QStringLiteral("49,225.00"),
                           QStringLiteral("肆万玖仟贰佰贰拾伍元整"));
            EXPECT_TRUE(stored.templateFile.endsWith(QStringLiteral("/领料出库表.xml")))
                << stored.templateFile.toStdString();
            ExpectStoredSentAsDeclared(2);
        } else {
            EXPECT_EQ(app().FormCommand(issue, QStringLiteral("打印")), testenv::CommandState::Missing);
        }

        // part of it back to the store
        const QList<Line> returned = {{Seed::Rebar,
                                       QStringLiteral("螺纹钢"),
                                       QStringLiteral("2.5"),
                                       {},
                                       QStringLiteral("10,000.00"),
                                       QStringLiteral("￥1000000")}};
        auto *back = app().OpenTab<out::TReturnMatForm>(QString::fromUtf8(c.returnTab));
        ASSERT_NE(back, nullptr);
        const QString batch =
            app()
                .Value(QStringLiteral("SELECT BATCHNO FROM tbOutLibDetail WHERE OUTLIBNO=? AND RESID=?"),
                       {issueNo, app().MaterialId(Seed::Rebar)})
                .toString();
        const QString backNo =
            SaveOutDocument(back, returned, QStringLiteral("返库数量"), QStringLiteral("三层楼板"), {batch});
        ASSERT_FALSE(backNo.isEmpty()) << app().MessageTexts().join('|').toStdString();
        texts = {QString::fromUtf8(c.returnTitle), QStringLiteral("工程名称：") + Seed::ProName,
                 QStringLiteral("返料人：") + Seed::Employee,
                 Maker(QStringLiteral("tbOutLib"), QStringLiteral("OUTLIBNO"), backNo)};
        ExpectDocument(Print(back, QStringLiteral("打印A4"), QString::number(c.returnA4)), backNo,
                       texts + QStringList{QStringLiteral("打印：") + Operator()}, returned,
                       QStringLiteral("10,000.00"), QStringLiteral("壹万元整"));
        ExpectSentAsDeclared(c.returnA4);
        ExpectThreePart(Print(back, QStringLiteral("打印三联"), QString::number(c.returnThree)), backNo, texts,
                        returned, QStringLiteral("10,000.00"), QStringLiteral("壹万元整"));
        ExpectSentAsDeclared(c.returnThree);
    }
}

// ---- return to supplier and its owner-supplied twin ---------------------------------------------------------

TEST_P(Prints, ReturnsToSupplierPrintOnTheirForms)
{
    const struct {
        const char *stockTab, *returnTab;
        int a4, threePart;
        const char *title, *counterpartLabel;
    } cases[] = {{"材料入库", "材料退货", 412, 413, "材料退货单", "供应商"},
                 {"甲供材入库", "甲供材退货", 4121, 4131, "甲供材退货单", "甲方单位"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.returnTab);
        const QString inNo =
            StockIn({{Seed::Rebar, {}, QStringLiteral("100"), {}, {}, {}}}, QString::fromUtf8(c.stockTab));
        ASSERT_FALSE(inNo.isEmpty()) << app().MessageTexts().join('|').toStdString();
        const QString batch =
            app().Value(QStringLiteral("SELECT BATCHNO FROM tbInLibDetail WHERE INLIBNO=?"), {inNo}).toString();
        auto *form = app().OpenTab<stockin::TMatStorageForm>(QString::fromUtf8(c.returnTab));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(app().Click(form, QStringLiteral("新增单据")));
        const QList<Line> lines = {{Seed::Rebar,
                                    QStringLiteral("螺纹钢"),
                                    QStringLiteral("2.5"),
                                    {},
                                    QStringLiteral("10,000.00"),
                                    QStringLiteral("￥1000000")}};
        EnterLines(form, form->LineGrid(), lines);
        ASSERT_TRUE(app().TypeCell(form->LineGrid(), 0, QStringLiteral("批次编号"), batch, Qt::Key_Tab));
        app().AnswerPicker(Seed::Supplier);
        TestProgram::Press(form->btnSupplier);
        ASSERT_TRUE(app().Click(form, QStringLiteral("保存单据")));
        ASSERT_TRUE(app().Messages().HasText(QStringLiteral("保存成功！")))
            << app().MessageTexts().join('|').toStdString();
        const QString number = form->DocNo();
        const QStringList texts = {QString::fromUtf8(c.title), QStringLiteral("工程名称：") + Seed::ProName,
                                   QString::fromUtf8(c.counterpartLabel) + QStringLiteral("：") + Seed::Supplier,
                                   Maker(QStringLiteral("tbInLib"), QStringLiteral("INLIBNO"), number)};
        ExpectDocument(Print(form, QStringLiteral("打印A4"), QString::number(c.a4)), number,
                       texts + QStringList{QStringLiteral("打印：") + Operator()}, lines, QStringLiteral("10,000.00"),
                       QStringLiteral("壹万元整"));
        ExpectSentAsDeclared(c.a4);
        // 材料金额 is the sum of the amounts, not of the discounts
        EXPECT_EQ(DataForm().RecQuery().Value(QStringLiteral("材料金额")).toString(), QStringLiteral("10000.00"));
        ExpectThreePart(Print(form, QStringLiteral("打印三联"), QString::number(c.threePart)), number, texts, lines,
                        QStringLiteral("10,000.00"), QStringLiteral("壹万元整"));
        ExpectSentAsDeclared(c.threePart);
        app().Messages().Clear();
    }
}

// ---- transfers out and in ------------------------------------------------------------------------------------

TEST_P(Prints, TransfersPrintOnTheirForms)
{
    ASSERT_FALSE(StockIn({{Seed::Rebar, {}, QStringLiteral("100"), {}, {}, {}}}).isEmpty());
    const QList<Line> lines = {{Seed::Rebar,
                                QStringLiteral("螺纹钢"),
                                QStringLiteral("8"),
                                {},
                                QStringLiteral("32,000.00"),
                                QStringLiteral("￥3200000")}};
    const struct {
        const char *tab;
        int a4, threePart;
        const char *title, *numberLabel;
    } cases[] = {{"材料调拨出库", 73, 731, "材料调拨出库单", "调出单号"},
                 {"材料调拨入库", 76, 761, "材料调拨入库单", "调入单号"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        auto *form = app().OpenTab<transfer::TAllocationMatForm>(QString::fromUtf8(c.tab));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(app().Click(form, QStringLiteral("新增单据")));
        // the other side as its project picker sets it; the own side is the open project
        if (form->IsOutForm())
            form->SetInProject(Seed::OtherProNo, Seed::OtherProName, Seed::OtherDepot);
        else
            form->SetOutProject(Seed::OtherProNo, Seed::OtherProName, Seed::OtherDepot);
        TestProgram::TypeInto(form->edtName, QStringLiteral("钢筋调剂"));
        EnterLines(form, form->LineGrid(), lines);
        ASSERT_TRUE(SaveSplitting(form)) << app().MessageTexts().join('|').toStdString();
        const QString number = form->DocNo();
        const QString own = Seed::ProName, other = Seed::OtherProName;
        const QStringList texts = {
            QString::fromUtf8(c.title), QStringLiteral("调出工程：") + (form->IsOutForm() ? own : other),
            QStringLiteral("调入工程：") + (form->IsOutForm() ? other : own),
            QStringLiteral("制单：") +
                app()
                    .Value(QStringLiteral("SELECT OPUSER FROM tbAllocation WHERE ALLOCATIONNO=?"), {number})
                    .toString()};
        ExpectDocument(Print(form, QStringLiteral("打印A4"), QString::number(c.a4)), number,
                       texts + QStringList{QString::fromUtf8(c.numberLabel) + QStringLiteral("：") + number,
                                           QStringLiteral("打印：") + Operator()},
                       lines, QStringLiteral("32,000.00"), QStringLiteral("叁万贰仟元整"));
        ExpectSentAsDeclared(c.a4);
        ExpectThreePart(Print(form, QStringLiteral("打印三联"), QString::number(c.threePart)), number, texts, lines,
                        QStringLiteral("32,000.00"), QStringLiteral("叁万贰仟元整"));
        ExpectSentAsDeclared(c.threePart);
    }
}

// ---- loss ---------------------------------------------------------------------------------------------------

TEST_P(Prints, LossPrintsOnItsForm)
{
    ASSERT_FALSE(StockIn({{Seed::Cement, {}, QStringLiteral("50"), {}, {}, {}}}).isEmpty());
    auto *form = app().OpenTab<transfer::TLossMatForm>(QStringLiteral("材料损耗"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app().Click(form, QStringLiteral("新增单据")));
    const QList<Line> lines = {{Seed::Cement,
                                QStringLiteral("水泥"),
                                QStringLiteral("1.5"),
                                {},
                                QStringLiteral("675.00"),
                                QStringLiteral("￥67500")}};
    TestProgram::TypeInto(form->edtName, QStringLiteral("受潮结块"));
    TestProgram::TypeInto(form->edtRemark, QStringLiteral("雨后仓库漏水"));
    EnterLines(form, form->LineGrid(), lines);
    ASSERT_TRUE(SaveSplitting(form)) << app().MessageTexts().join('|').toStdString();
    const QString number = form->DocNo();
    const QStringList texts = {
        QStringLiteral("材料损耗单"), QStringLiteral("工程名称：") + Seed::ProName,
        QStringLiteral("单据名称：受潮结块"), QStringLiteral("备注：雨后仓库漏水"),
        QStringLiteral("制单：") +
            app().Value(QStringLiteral("SELECT OPUSER FROM tbLoss WHERE RECNO=?"), {number}).toString()};
    ExpectDocument(Print(form, QStringLiteral("打印A4"), QStringLiteral("111")), number,
                   texts + QStringList{QStringLiteral("打印：") + Operator()}, lines, QStringLiteral("675.00"),
                   QStringLiteral("陆佰柒拾伍元整"));
    ExpectSentAsDeclared(111);
    ExpectThreePart(Print(form, QStringLiteral("打印三联"), QStringLiteral("114")), number,
                    texts.mid(0, 2) + QStringList{texts.last()}, lines, QStringLiteral("675.00"),
                    QStringLiteral("陆佰柒拾伍元整"));
    ExpectSentAsDeclared(114);
}

// ---- direct in-out ------------------------------------------------------------------------------------------

TEST_P(Prints, DirectInOutPrintsOnItsForm)
{
    auto *form = app().OpenTab<direct::TDirectInOutForm>(QStringLiteral("直进直出"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app().Click(form, QStringLiteral("新增单据")));
    const QList<Line> lines = {{Seed::Cement, QStringLiteral("水泥"), QStringLiteral("12"), QStringLiteral("410"),
                                QStringLiteral("4,920.00"), QStringLiteral("￥492000")}};
    EnterLines(form, form->LineGrid(), lines);
    app().AnswerPicker(Seed::Supplier);
    TestProgram::Press(form->btnSupplier);
    app().AnswerPicker(Seed::Employee);
    TestProgram::Press(form->btnMatStaff);
    if (form->edtDepartment->text().isEmpty()) {
        app().AnswerPicker(Seed::Department);
        TestProgram::Press(form->btnDepartment);
    }
    TestProgram::TypeInto(form->edtName, QStringLiteral("商砼直进直出"));
    TestProgram::TypeInto(form->edtSite, QStringLiteral("三层楼板"));
    ASSERT_TRUE(SaveSplitting(form)) << app().MessageTexts().join('|').toStdString();
    const QString number = form->DocNo();
    const QStringList texts = {QStringLiteral("直进直出单"),
                               QStringLiteral("工程名称：") + Seed::ProName,
                               QStringLiteral("供应商：") + Seed::Supplier,
                               QStringLiteral("领料人：") + Seed::Employee,
                               QStringLiteral("施工部位：三层楼板"),
                               QStringLiteral("领料部门：") + Seed::Department,
                               QStringLiteral("制单：") + app()
                                                              .Value(QStringLiteral("SELECT OPUSER FROM tbDirectInOut "
                                                                                    "WHERE INOUTNO=?"),
                                                                     {number})
                                                              .toString()};
    ExpectDocument(Print(form, QStringLiteral("打印A4"), QStringLiteral("811")), number,
                   texts + QStringList{QStringLiteral("打印：") + Operator()}, lines, QStringLiteral("4,920.00"),
                   QStringLiteral("肆仟玖佰贰拾元整"));
    ExpectSentAsDeclared(811);
    ExpectThreePart(Print(form, QStringLiteral("打印三联"), QStringLiteral("812")), number, texts, lines,
                    QStringLiteral("4,920.00"), QStringLiteral("肆仟玖佰贰拾元整"));
    ExpectSentAsDeclared(812);
    const PrintedPages stored = Print(form, QStringLiteral("打印"), QStringLiteral("data-7"));
    ExpectDocument(stored, number, texts, lines, QStringLiteral("4,920.00"), QStringLiteral("肆仟玖佰贰拾元整"));
    EXPECT_TRUE(stored.templateFile.endsWith(QStringLiteral("/直进直出表.xml"))) << stored.templateFile.toStdString();
    ExpectStoredSentAsDeclared(7);
}

// ---- stock counts: the count form and the count list ----------------------------------------------------------

TEST_P(Prints, CountsPrintOnTheirForms)
{
    ASSERT_FALSE(StockIn({{Seed::Rebar, {}, QStringLiteral("100"), {}, {}, {}},
                          {Seed::Cement, {}, QStringLiteral("200"), {}, {}, {}}})
                     .isEmpty());
    auto *form = app().OpenTab<count::TStockCountForm>(QStringLiteral("材料盘点单"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(StartCount(form));
    platform::TdxTreeList *grid = form->LineGrid();
    ASSERT_EQ(grid->count(), 2);
    const int rebar = TestProgram::Cell(grid, 0, QStringLiteral("材料编号")) == Seed::Rebar ? 0 : 1;
    ASSERT_TRUE(app().TypeCell(grid, rebar, QStringLiteral("实际数量"), QStringLiteral("98"), Qt::Key_Tab));
    ASSERT_TRUE(app().TypeCell(grid, 1 - rebar, QStringLiteral("实际数量"), QStringLiteral("201"), Qt::Key_Tab));
    TestProgram::TypeInto(form->memRemark, QStringLiteral("月末盘点\n钢筋短少两吨"));
    ASSERT_TRUE(SaveSplitting(form)) << app().MessageTexts().join('|').toStdString();
    const QString number = form->DocNo();
    const QList<Line> lines = {
        {Seed::Rebar, QStringLiteral("螺纹钢"), QStringLiteral("98"), {}, QStringLiteral("392,000.00"), {}},
        {Seed::Cement, QStringLiteral("水泥"), QStringLiteral("201"), {}, QStringLiteral("90,450.00"), {}}};
    const QStringList texts = {QStringLiteral("材料盘点单"),
                               QStringLiteral("项目名称：") + Seed::ProName,
                               QStringLiteral("盘点人：") + Seed::Employee,
                               QStringLiteral("目标仓库：") + Seed::Depot,
                               QStringLiteral("月末盘点"),
                               QStringLiteral("钢筋短少两吨")};
    const QString total = QStringLiteral("482,450.00"), capitals = QStringLiteral("肆拾捌万贰仟肆佰伍拾元整");
    PrintedPages a4 = Print(form, QStringLiteral("打印A4"), QStringLiteral("91"));
    ExpectDocument(a4, number, texts + QStringList{QStringLiteral("打印：") + Operator()}, lines, total, capitals);
    EXPECT_TRUE(Packed(a4.text).contains(QStringLiteral("-2"))) << a4.text.toStdString(); // the shortfall
    ExpectSentAsDeclared(91, QStringLiteral("材料盘点单"));
    ExpectDocument(Print(form, QStringLiteral("打印三联"), QStringLiteral("911")), number, texts.mid(0, 4), lines,
                   total, capitals);
    ExpectSentAsDeclared(911);

    // each print is logged under the count's number with its own words
    for (const char *log : {"打印盘点单", "打印三联盘点单"})
        EXPECT_EQ(app()
                      .Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=? AND OPCONTENT=?"),
                             {number, QString::fromUtf8(log)})
                      .toInt(),
                  1)
            << log;

    // the count list, from the stock menu's 盘点单查询: the count printed from its row, and the list itself
    ASSERT_TRUE(app().RunMain(QStringLiteral("盘点单查询")));
    auto *list = qobject_cast<count::TStockRecListForm *>(app().TabForm(QStringLiteral("材料盘点单列表")));
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->tlStockRec->count(), 1);
    a4 = Print(list, QStringLiteral("盘点单"), QStringLiteral("91-list"));
    ExpectDocument(a4, number, texts.mid(0, 4), lines, total, capitals);
    ExpectSentAsDeclared(91, QStringLiteral("材料盘点单列表 盘点单"));
    const PrintedPages counts = Print(list, QStringLiteral("盘点单列表"), QStringLiteral("92"));
    ExpectDocument(counts, number, {QStringLiteral("材料盘点单列表"), Seed::ProName, Seed::Employee}, {}, {}, {});
    ExpectSentAsDeclared(92);
}

// ---- opening registration ----------------------------------------------------------------------------------

TEST_P(Prints, OpeningRegistrationPrintsOnItsForm)
{
    auto *form = app().OpenTab<count::TMatRegisterForm>(QStringLiteral("材料期初登记"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(testenv::StartRegistration(app(), form));
    const QList<Line> lines = {{Seed::Rebar,
                                QStringLiteral("螺纹钢"),
                                QStringLiteral("5"),
                                QStringLiteral("3900"),
                                QStringLiteral("19,500.00"),
                                {}},
                               {Seed::Cement,
                                QStringLiteral("水泥"),
                                QStringLiteral("10"),
                                QStringLiteral("450"),
                                QStringLiteral("4,500.00"),
                                {}}};
    EnterLines(form, form->LineGrid(), lines);
    TestProgram::TypeInto(form->mmoRemark, QStringLiteral("开工前库存"));
    ASSERT_TRUE(SaveSplitting(form)) << app().MessageTexts().join('|').toStdString();
    ExpectDocument(Print(form, QStringLiteral("打印A4"), QStringLiteral("126")), form->DocNo(),
                   {QStringLiteral("材料期初登记单"), QStringLiteral("工程名称：") + Seed::ProName,
                    QStringLiteral("仓库编号：") + Seed::Depot, QStringLiteral("备注：开工前库存"),
                    QStringLiteral("打印：") + Operator()},
                   lines, QStringLiteral("24,000.00"), QStringLiteral("贰万肆仟元整"));
    ExpectSentAsDeclared(126);
}

// ---- the stock lists of a depot and of a project --------------------------------------------------------------

TEST_P(Prints, StockListsPrintWithoutInternalColumns)
{
    ASSERT_FALSE(StockIn({{Seed::Rebar, {}, QStringLiteral("12.5"), {}, {}, {}},
                          {Seed::Cement, {}, QStringLiteral("30"), {}, {}, {}}})
                     .isEmpty());
    const QList<Line> lines = {
        {Seed::Rebar, QStringLiteral("螺纹钢"), QStringLiteral("12.5"), {}, QStringLiteral("50,000.00"), {}},
        {Seed::Cement, QStringLiteral("水泥"), QStringLiteral("30"), {}, QStringLiteral("13,500.00"), {}}};
    const struct {
        const char *tab;
        int code;
        const char *title;
        QString rowText; // the left list's row the stock is of
        QStringList texts;
    } cases[] = {{"仓库库存信息", 93, "库存列表", Seed::Depot, {QStringLiteral("仓库名称：") + Seed::DepotName}},
                 {"工程库存信息", 94, "工程库存列表", Seed::ProNo, {QStringLiteral("工程名称：") + Seed::ProName}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        auto *form = app().OpenTab<stockinfo::TStockMatInfoForm>(QString::fromUtf8(c.tab));
        ASSERT_NE(form, nullptr);
        form->tlLeftList->forEachNode([&](platform::TdxTreeListNode *node) {
            if (node->text(0) == c.rowText)
                TestProgram::Choose(form->tlLeftList, node);
        });
        ASSERT_TRUE(form->tlLeftList->focusedNode() && form->tlLeftList->focusedNode()->text(0) == c.rowText);
        ASSERT_EQ(form->tlMatInfo->count(), 2);
        const PrintedPages printed = Print(form, QStringLiteral("打印"), QString::number(c.code));
        ExpectDocument(printed, c.rowText, QStringList{QString::fromUtf8(c.title)} + c.texts, lines,
                       QStringLiteral("63,500.00"), QStringLiteral("陆万叁仟伍佰元整"));
        EXPECT_FALSE(printed.text.contains(QStringLiteral("查询条件"))) << printed.text.toStdString();
        EXPECT_FALSE(printed.text.contains(app().MaterialId(Seed::Rebar))) << printed.text.toStdString();
        ExpectSentAsDeclared(c.code);
    }
}

// ---- the material ledger --------------------------------------------------------------------------------------

// Every movement the project's stock went through is in the ledger, whatever its kind, under its document's
// number and name and its maker: after a stock-in, an issue, a return to store, a loss and a count (all of one
// day) each material's last balance is its project stock, and within the day the receipts come before the issues,
// a count's shortage among the issues.
TEST_P(Prints, MaterialLedgerEndsOnTheProjectStock)
{
    const QString inNo = StockIn({{Seed::Rebar, {}, QStringLiteral("100"), QStringLiteral("4000"), {}, {}},
                                  {Seed::Cement, {}, QStringLiteral("200"), QStringLiteral("450"), {}, {}}},
                                 QStringLiteral("材料入库"), QStringLiteral("首批进场"));
    ASSERT_FALSE(inNo.isEmpty()) << app().MessageTexts().join('|').toStdString();
    auto *issue = app().OpenTab<out::TCollarMatForm>(QStringLiteral("领料出库"));
    ASSERT_NE(issue, nullptr);
    const QString issueNo = SaveOutDocument(
        issue,
        {{Seed::Rebar, {}, QStringLiteral("30"), {}, {}, {}}, {Seed::Cement, {}, QStringLiteral("50"), {}, {}, {}}},
        QStringLiteral("领出数量"), QStringLiteral("基础"), {}, QStringLiteral("基础领料"));
    ASSERT_FALSE(issueNo.isEmpty()) << app().MessageTexts().join('|').toStdString();
    auto *back = app().OpenTab<out::TReturnMatForm>(QStringLiteral("返料归库"));
    ASSERT_NE(back, nullptr);
    const auto batchOf = [&](const QString &resNo) {
        return app()
            .Value(QStringLiteral("SELECT BATCHNO FROM tbOutLibDetail WHERE OUTLIBNO=? AND RESID=?"),
                   {issueNo, app().MaterialId(resNo)})
            .toString();
    };
    const QString backNo = SaveOutDocument(
        back,
        {{Seed::Rebar, {}, QStringLiteral("10"), {}, {}, {}}, {Seed::Cement, {}, QStringLiteral("8"), {}, {}, {}}},
        QStringLiteral("返库数量"), QStringLiteral("基础"), {batchOf(Seed::Rebar), batchOf(Seed::Cement)},
        QStringLiteral("基础余料退回"));
    ASSERT_FALSE(backNo.isEmpty()) << app().MessageTexts().join('|').toStdString();
    auto *loss = app().OpenTab<transfer::TLossMatForm>(QStringLiteral("材料损耗"));
    ASSERT_NE(loss, nullptr);
    ASSERT_TRUE(app().Click(loss, QStringLiteral("新增单据")));
    TestProgram::TypeInto(loss->edtName, QStringLiteral("受潮"));
    EnterLines(loss, loss->LineGrid(), {{Seed::Cement, {}, QStringLiteral("2"), {}, {}, {}}});
    ASSERT_TRUE(SaveSplitting(loss)) << app().MessageTexts().join('|').toStdString();
    const QString lossNo = loss->DocNo();
    // the count finds five tonnes of rebar short (80 in stock)
    auto *count = app().OpenTab<count::TStockCountForm>(QStringLiteral("材料盘点单"));
    ASSERT_NE(count, nullptr);
    ASSERT_TRUE(StartCount(count));
    platform::TdxTreeList *grid = count->LineGrid();
    for (int r = 0; r < grid->count(); ++r) {
        const bool rebar = TestProgram::Cell(grid, r, QStringLiteral("材料编号")) == Seed::Rebar;
        ASSERT_TRUE(app().TypeCell(grid, r, QStringLiteral("实际数量"),
                                   rebar ? QStringLiteral("75") : QStringLiteral("156"), Qt::Key_Tab));
    }
    ASSERT_TRUE(SaveSplitting(count)) << app().MessageTexts().join('|').toStdString();
    const QString countNo = count->DocNo();
    ASSERT_TRUE(app().LedgerConsistent());

    const PrintedPages printed =
        Kept(app().Print(&app().Window(), QStringLiteral("材料明细账打印")), QStringLiteral("ledger"));
    ASSERT_TRUE(printed.printed) << app().MessageTexts().join('|').toStdString();
    EXPECT_TRUE(printed.templateFile.endsWith(QStringLiteral("/材料明细账.xml")));
    reports::TRptDataForm &data = DataForm();
    platform::TDataSet &materials = data.DocumentTarget(8, 0), &movements = data.DocumentTarget(8, 1);
    ExpectStoredSentAsDeclared(8);
    EXPECT_EQ(materials.RecordCount(), 2);

    // each material's rows in the order printed: document, its name, the running quantity and amount
    struct Row {
        QString number, summary;
        double quantity, amount;
    };
    QHash<QString, QList<Row>> rows;
    for (movements.First(); !movements.Eof(); movements.Next())
        rows[movements.Value(QStringLiteral("RESID")).toString()].append(
            {movements.Value(QStringLiteral("单号")).toString(), movements.Value(QStringLiteral("摘要")).toString(),
             movements.Value(QStringLiteral("结存数量")).toDouble(),
             movements.Value(QStringLiteral("结存金额")).toDouble()});
    const struct {
        QString resNo;
        QList<Row> expected;
    } cases[] = {
        // receipts first (stock-in, return), then the issues of the day (the count's shortage, the issue)
        {Seed::Rebar,
         {{inNo, QStringLiteral("首批进场"), 100, 400000},
          {backNo, QStringLiteral("基础余料退回"), 110, 440000},
          {countNo, QStringLiteral("盘点"), 105, 420000},
          {issueNo, QStringLiteral("基础领料"), 75, 300000}}},
        {Seed::Cement,
         {{inNo, QStringLiteral("首批进场"), 200, 90000},
          {backNo, QStringLiteral("基础余料退回"), 208, 93600},
          {issueNo, QStringLiteral("基础领料"), 158, 71100},
          {lossNo, QStringLiteral("受潮"), 156, 70200}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.resNo.toStdString());
        const QList<Row> got = rows.value(app().MaterialId(c.resNo));
        ASSERT_EQ(got.size(), c.expected.size());
        for (int i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].number, c.expected[i].number);
            EXPECT_EQ(got[i].summary, c.expected[i].summary);
            EXPECT_DOUBLE_EQ(got[i].quantity, c.expected[i].quantity);
            EXPECT_NEAR(got[i].amount, c.expected[i].amount, 0.005);
        }
        EXPECT_DOUBLE_EQ(got.last().quantity,
                         app()
                             .Value(QStringLiteral("SELECT SUM(QUANTITY) FROM tbProStock WHERE PRONO=? AND RESID=?"),
                                    {Seed::ProNo, app().MaterialId(c.resNo)})
                             .toDouble());
    }

    // on paper: the project, every document's number and name, the balances, the maker and who printed
    const QString text = Packed(printed.text);
    const QString maker = app().Value(QStringLiteral("SELECT OPUSER FROM tbInLib WHERE INLIBNO=?"), {inNo}).toString();
    for (const QString &wanted : QStringList{QStringLiteral("工程名称：") + Seed::ProName,
                                             Seed::Rebar,
                                             Seed::Cement,
                                             inNo,
                                             issueNo,
                                             backNo,
                                             lossNo,
                                             countNo,
                                             QStringLiteral("首批进场"),
                                             QStringLiteral("基础领料"),
                                             QStringLiteral("基础余料退回"),
                                             QStringLiteral("受潮"),
                                             QStringLiteral("440,000.00"),
                                             QStringLiteral("420,000.00"),
                                             QStringLiteral("300,000.00"),
                                             QStringLiteral("93,600.00"),
                                             QStringLiteral("70,200.00"),
                                             QStringLiteral("4,000.00"),
                                             maker,
                                             QStringLiteral("打印：") + Operator()})
        EXPECT_TRUE(text.contains(Packed(wanted))) << wanted.toStdString() << " missing in\n"
                                                   << printed.text.toStdString();
    for (const char *internal : kInternalNames)
        EXPECT_FALSE(text.contains(QString::fromLatin1(internal))) << internal;
}

// ---- prints refused, prints approved -----------------------------------------------------------------------------

// A print the window cannot make is not offered or says why: while a document is entered (the core's forms and
// the count alike) and before any document is chosen the print commands are off; a stock-in not yet approved
// is refused on A4 under the right that allows only approved ones ("258-9"), and prints once approved.
TEST_P(Prints, PrintsAreRefusedWhereTheyCannotBeMade)
{
    auto *loss = app().OpenTab<transfer::TLossMatForm>(QStringLiteral("材料损耗"));
    ASSERT_NE(loss, nullptr);
    ASSERT_EQ(loss->DocNo(), QString()); // no document yet
    for (const char *command : {"打印A4", "打印三联"})
        EXPECT_EQ(app().FormCommand(loss, QString::fromUtf8(command)), testenv::CommandState::Disabled) << command;
    auto *stockIn = app().OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(stockIn, nullptr);

    // only approved stock-ins on A4: refused, the three-part form still prints; approved, both print
    app().SetRights(app().Workspace().LoggedInUser()->Permission + QStringLiteral("258-9;"));
    const QString number = StockIn({{Seed::Rebar, {}, QStringLiteral("5"), QStringLiteral("4000"), {}, {}}});
    ASSERT_FALSE(number.isEmpty()) << app().MessageTexts().join('|').toStdString();
    app().Messages().Clear();
    EXPECT_FALSE(app().Print(stockIn, QStringLiteral("打印A4")).printed);
    EXPECT_TRUE(app().Messages().HasText(QStringLiteral("单据没有审核，不允许打印！")))
        << app().MessageTexts().join('|').toStdString();
    EXPECT_TRUE(app().Print(stockIn, QStringLiteral("打印三联")).printed);

    // approved in one step by the user's role (材料主管), the A4 form prints and shows the approval history
    db::TIntfDbOp &op = app().Db();
    auto roles = db::TIoTable::Create<organisation::TUserTypeTable>(&op, QStringLiteral("1=0"));
    roles->Open();
    auto *role = roles->NewRecordAs<organisation::TUserType>();
    role->Name = QStringLiteral("材料主管");
    ASSERT_TRUE(role->Save());
    app().Workspace().LoggedInUser()->SysUserTypeID = role->ID;
    auto rules = db::TIoTable::Create<flow::TReceiptAuditRuleTable>(&op, QStringLiteral("1=0"));
    rules->Open();
    auto *rule = rules->NewRecordAs<flow::TReceiptAuditRule>();
    rule->ModID = QStringLiteral("10500");
    rule->Name = QStringLiteral("材料入库单");
    flow::TFlowInfoItem *step = rule->Steps().Add();
    step->StepNo = QStringLiteral("1");
    step->RoleID = role->ID;
    step->ReturnNo = QStringLiteral("0");
    step->StepLabel = QStringLiteral("材料主管");
    ASSERT_TRUE(rule->Save());
    bool asked = false;
    app().AnswerNext<flow::TReceiptAuditForm>([&](flow::TReceiptAuditForm &dialog) {
        asked = true;
        TestProgram::Choose(dialog.cbbAuditOpinion, flow::kOpinionAgree);
        TestProgram::Press(dialog.btnOK);
    });
    ASSERT_TRUE(app().Click(stockIn, QStringLiteral("审核")));
    EXPECT_TRUE(asked);
    ASSERT_EQ(app().Value(QStringLiteral("SELECT AUDITSTATUS FROM tbInLib WHERE INLIBNO=?"), {number}).toInt(), 2)
        << app().MessageTexts().join('|').toStdString();
    app().Messages().Clear();
    for (const char *command : {"打印A4", "打印三联"}) {
        SCOPED_TRACE(command);
        const PrintedPages approved = Print(stockIn, QString::fromUtf8(command), QStringLiteral("approved"));
        ExpectDocument(approved, number,
                       {Maker(QStringLiteral("tbInLib"), QStringLiteral("INLIBNO"), number),
                        QStringLiteral("打印：") + Operator(), QStringLiteral("审批信息：材料主管:") + Operator()},
                       {}, {}, {});
    }
    EXPECT_FALSE(app().Messages().HasText(QStringLiteral("单据没有审核，不允许打印！")));

    // while a document is entered: the core's forms offer no print, the count's prints say why they do not print
    QWidget *form = app().OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app().Click(form, QStringLiteral("新增单据")));
    for (const char *command : {"打印A4", "打印三联"})
        EXPECT_EQ(app().FormCommand(form, QString::fromUtf8(command)), testenv::CommandState::Disabled) << command;
    ASSERT_TRUE(app().Click(form, QStringLiteral("取消单据")));
    form = app().OpenTab<count::TStockCountForm>(QStringLiteral("材料盘点单"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app().Click(form, QStringLiteral("新增单据")));
    for (const char *command : {"打印A4", "打印三联"}) {
        app().Messages().Clear();
        ASSERT_TRUE(app().Click(form, QString::fromUtf8(command)));
        EXPECT_EQ(app().MessageTexts(), QStringList{QStringLiteral("编辑状态不允许打印！")}) << command;
    }
    ASSERT_TRUE(app().Click(form, QStringLiteral("取消单据")));
}

// ---- the depot's keeper -------------------------------------------------------------------------------------------

// A document of another depot than the project's names that depot's keeper, on the form's prints and on the
// stored document's; the depot stock list names the listed depot's keeper.
TEST_P(Prints, TheKeeperPrintedIsTheDocumentsDepots)
{
    // the other depot gets a keeper of its own, as the depot window saves it
    organisation::TLibInfo *depot = app().Builder().BasicDataMan()->LibMan()->FindDepot(Seed::OtherDepot);
    ASSERT_NE(depot, nullptr);
    depot->Workers = QStringLiteral("李库管");
    ASSERT_TRUE(depot->Save());
    auto *form = app().OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app().Click(form, QStringLiteral("新增单据")));
    AnswerDepot(Seed::OtherDepot);
    TestProgram::Press(form->btnLibNo);
    ASSERT_EQ(form->edtLibNo->text(), Seed::OtherDepot);
    EnterLines(form, form->LineGrid(), {{Seed::Rebar, {}, QStringLiteral("5"), QStringLiteral("4000"), {}, {}}});
    app().AnswerPicker(Seed::Supplier);
    TestProgram::Press(form->btnSupplier);
    ASSERT_TRUE(app().Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(app().Messages().HasText(QStringLiteral("保存成功！"))) << app().MessageTexts().join('|').toStdString();
    const QString number = form->DocNo();
    for (const char *command : {"打印A4", "打印三联", "批量"}) {
        SCOPED_TRACE(command);
        const PrintedPages printed = Print(form, QString::fromUtf8(command), QStringLiteral("keeper"));
        ExpectDocument(printed, number, {QStringLiteral("仓库负责人：李库管")}, {}, {}, {});
        EXPECT_FALSE(Packed(printed.text).contains(QStringLiteral("仓库负责人：") + Seed::Employee));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Prints, testenv::AllBackends(), testenv::BackendName);

} // namespace
