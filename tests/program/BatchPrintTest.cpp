// 批量打印 of the budget plan and the requisition: the documents ticked in the list's last column print together on
// the module's three-part report, each with its own lines; with nothing ticked nothing prints and the clerk is told;
// the command and its tick column are there only for the holders of the module's right.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QRegularExpression>
#include <QTreeView>

using namespace senvara;
using namespace programtest;
using testenv::PrintedPages;

namespace {

class BatchPrint : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {};

// Ticks a list row as a click on its check box does (the cell must take the tick).
bool Tick(document::TDocModuleForm *form, int row)
{
    QAbstractItemModel *model = form->DocumentView()->treeView()->model();
    const QModelIndex cell = model->index(row, form->BatchPrintColumn());
    return (model->flags(cell) & Qt::ItemIsUserCheckable) && model->setData(cell, Qt::Checked, Qt::CheckStateRole);
}

TEST_P(BatchPrint, PrintsTheTickedDocumentsTogether)
{
    TestProgram &p = app();
    const TDocModule module = std::get<1>(GetParam());
    const WalkModule &m = Walk(module);
    const char *right = module == TDocModule::BudgetPlan ? "215-1" : "225-1";
    if (m.before)
        m.before(p);
    const QString first = EnterDocument(p, m, Seed::Rebar, QStringLiteral("2"));
    const QString second = EnterDocument(p, m, Seed::Cement, QStringLiteral("3"));
    const QString third = EnterDocument(p, m, Seed::Rebar, QStringLiteral("4"));
    ASSERT_FALSE(first.isEmpty() || second.isEmpty() || third.isEmpty());
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QString::fromUtf8(m.tab)));
    ASSERT_NE(form, nullptr);
    const int tick = form->BatchPrintColumn();
    ASSERT_GE(tick, 0);
    platform::TdxTreeList *list = form->DocumentGrid();
    EXPECT_EQ(tick, list->columnCount() - 1);
    EXPECT_TRUE(list->column(tick)->isVisible());

    // nothing ticked: said, nothing printed
    p.Messages().Clear();
    EXPECT_FALSE(p.Print(form, QStringLiteral("批量打印")).printed);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("请在单据列表中勾选要打印的单据！")))
        << p.MessageTexts().join('|').toStdString();

    // the first and the third ticked: both on one print, each number and its lines, the second not
    for (int i = 0; i < list->count(); ++i) {
        const QString number =
            list->item(i)->recordAs<db::TIoObject>()->Value(document::DocModuleRow(module).DocNoColumn()).toString();
        if (number == first || number == third) {
            ASSERT_TRUE(Tick(form, i)) << number.toStdString();
        }
    }
    const PrintedPages printed = p.Print(form, QStringLiteral("批量打印"));
    ASSERT_TRUE(printed.printed) << p.MessageTexts().join('|').toStdString();
    const QString text = QString(printed.text).remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(text.contains(first)) << printed.text.toStdString();
    EXPECT_TRUE(text.contains(third)) << printed.text.toStdString();
    EXPECT_FALSE(text.contains(second)) << printed.text.toStdString();
    EXPECT_TRUE(text.contains(Seed::Rebar));
    EXPECT_FALSE(text.contains(Seed::Cement)) << "the second document's line";
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE OPCONTENT=?"), {QStringLiteral("打印报表")})
                  .toInt(),
              1);

    // without the right neither the command nor the tick column is there
    QStringList rights = p.EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    rights.removeAll(QString::fromLatin1(right));
    p.SetRights(rights.join(QLatin1Char(';')) + QLatin1Char(';'));
    EXPECT_FALSE(list->column(tick)->isVisible());
    QAction *command = nullptr;
    for (QAction *a : form->findChildren<QAction *>())
        if (a->text() == QStringLiteral("批量打印"))
            command = a;
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(command->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Modules, BatchPrint,
                         ::testing::Combine(testenv::AllBackends(),
                                            ::testing::Values(TDocModule::BudgetPlan, TDocModule::PurchaseRequisition)),
                         [](const auto &info) {
                             return BackendAndModule(std::get<0>(info.param), std::get<1>(info.param));
                         });

} // namespace
