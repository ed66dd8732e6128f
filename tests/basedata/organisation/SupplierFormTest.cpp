/*
 * Drives the company picker and the supplier and buyer windows through their own widgets, against
 * database tables and once for each backend. The fixture stores categories and companies with
 * plain SQL and lets the manager open its tables afterwards, so that the forms show what was
 * stored. The picker is a dialog: a test first registers an AnswerDialogs handler, then calls
 * PickSupplier or PickBuyer, and the handler types, focuses and clicks while that call is running.
 * Message boxes go to env->messages, which takes queued answers and keeps the texts for
 * comparison. Results are checked on the widgets and, where data changes, in the tables.
 */
#include "basedata/organisation/BuyerMan.h"
#include "basedata/organisation/CompanyManForm.h"
#include "basedata/organisation/CompanyPicker.h"
#include "basedata/organisation/OrganisationFixture.h"
#include "basedata/organisation/SuppliersMan.h"
#include "basedata/organisation/SuppliersManForm.h"
#include "platform/grid/TreeList.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::organisation;

using namespace orgtest;
using testenv::Backend;

namespace {

// The tests share two nested categories, 建材 (S1) above 钢材 (S2), and three suppliers, one of them
// disabled. Expected counts and row orders rest on exactly this stock, so another row in SetUp
// changes them.
class CompanyForms : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<OrgEnv>(GetParam());
        // Without a ready backend, user and suppliers stay null, so each test begins with
        // ORG_REQUIRE before it touches them.
        if (!env->ready())
            return;
        // MaintenanceFormAppliesRightsToToolbarAndPopup depends on these four entries: they allow
        // adding but not editing, so a wider string here can break it.
        user = MakeUser(QStringLiteral("管理员"), QStringLiteral("440;441;446;450;"));
        env->hub.user = user.get();
        suppliers = std::make_unique<TSuppliersMan>(&env->hub);
        suppliers->SetDbOp(&env->op);
        ASSERT_TRUE(suppliers->EnsureTables());
        Category(QStringLiteral("tbSuppliersIndex"), QStringLiteral("S1"), QStringLiteral("建材"),
                 QStringLiteral("-1"));
        Category(QStringLiteral("tbSuppliersIndex"), QStringLiteral("S2"), QStringLiteral("钢材"),
                 QStringLiteral("S1"));
        zhonggang = Company(QStringLiteral("tbSuppliers"), QStringLiteral("中国钢铁公司"), QStringLiteral("S2"));
        Company(QStringLiteral("tbSuppliers"), QStringLiteral("建材总公司"), QStringLiteral("S1;S2"));
        Company(QStringLiteral("tbSuppliers"), QStringLiteral("中港停用"), QStringLiteral("S2"), 1);
        // Opened after the inserts: the rows above go in by SQL without the manager's knowledge.
        ASSERT_TRUE(suppliers->OpenSuppliersTable());
        ASSERT_TRUE(suppliers->OpenIndexTable());
    }
    // The ID doubles as NODEID, and a parent of -1 means the top level. The table name is joined
    // into the text because SQL parameters can stand only for values.
    void Category(const QString &table, const QString &id, const QString &name, const QString &parent)
    {
        env->Exec(QStringLiteral("INSERT INTO ") + table +
                      QStringLiteral(" (ID, PARENTID, NODEID, NODENAME, SEQ) VALUES (?,?,?,?,0)"),
                  {id, parent, id, name});
    }
    // INDEXID is a list split by semicolons: with "S1;S2" the company's own category is S1 and S2
    // is a link.
    QString Company(const QString &table, const QString &name, const QString &indexId, int disable = 0)
    {
        const QString id = NewObjectID();
        env->Exec(QStringLiteral("INSERT INTO ") + table +
                      QStringLiteral(" (ID, INDEXID, COMPANYNAME, DISABLE) VALUES (?,?,?,?)"),
                  {id, indexId, name, disable});
        return id;
    }
    // Reads top-level nodes only, since count() leaves out children: the category tree with 钢材
    // below 建材 counts 1.
    static QStringList Rows(TdxTreeList *grid, int column = 0)
    {
        QStringList out;
        for (int i = 0; i < grid->count(); ++i)
            out << grid->item(i)->text(column);
        return out;
    }
    static int TestColumn(TdxTreeList *grid, const QString &caption)
    {
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->column(c)->caption() == caption)
                return c;
        return -1;
    }
    // The walk goes on after a match, so the !found test is what keeps the first one. Gives null
    // when no node has the name.
    static TdxTreeListNode *NodeNamed(TdxTreeList *grid, const QString &name)
    {
        TdxTreeListNode *found = nullptr;
        grid->forEachNode([&](TdxTreeListNode *n) {
            if (!found && n->text(0) == name)
                found = n;
        });
        return found;
    }

    // Declared first and so destroyed last, because the manager is given pointers to the hub and
    // the connection inside it.
    std::unique_ptr<OrgEnv> env;
    std::unique_ptr<TSysUser> user;
    std::unique_ptr<TSuppliersMan> suppliers;
    QString zhonggang;
};

TEST_P(CompanyForms, SupplierPickerFiltersPicksAndReturnsTheRow)
{
    ORG_REQUIRE(*env);
    TSuppliers *picked = nullptr;
    {
        auto answer = AnswerDialogs<TSearchCompanyForm>([](TSearchCompanyForm &f) {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("查询供应商"));
            EXPECT_EQ(f.tlTree->column(0)->caption(), QStringLiteral("供应商分类"));
            EXPECT_TRUE(f.acRefresh);
            EXPECT_EQ(f.tlList->count(), 3); // every supplier, the disabled one too
            // 中国钢铁公司 has the initials zggtgs, which contain zgg; 建材总公司 (jczgs) and 中港停用 (zgty) do
            // not.
            f.edtFilter->setText(QStringLiteral("zgg"));
            EXPECT_EQ(Rows(f.tlList), QStringList(QStringLiteral("中国钢铁公司")));
            f.edtFilter->setText(QString());
            f.tlTree->setFocusedNode(NodeNamed(f.tlTree, QStringLiteral("建材")));
            // The category's own supplier comes first, then those of its child 钢材. 建材总公司 is filed
            // under both S1 and S2 but appears once.
            EXPECT_EQ(Rows(f.tlList), QStringList({QStringLiteral("建材总公司"), QStringLiteral("中国钢铁公司"),
                                                   QStringLiteral("中港停用")}));
            f.tlList->setFocusedNode(f.tlList->item(1));
            f.tlList->OnDblClick(f.tlList);
        });
        ASSERT_TRUE(PickSupplier(suppliers.get(), picked));
    }
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->ID, zhonggang);

    // "确定" without a row: true and no supplier; "取消": false.
    {
        auto none = AnswerDialogs<TSearchCompanyForm>([](TSearchCompanyForm &f) {
            // No name has the initials QQ, so OK is clicked on an empty list. picked still points
            // to the first round's row, so the call itself must reset it.
            f.edtFilter->setText(QStringLiteral("QQ"));
            f.btnOK->click();
        });
        EXPECT_TRUE(PickSupplier(suppliers.get(), picked));
        EXPECT_FALSE(picked);
    }
    auto cancel = AnswerDialogs<TSearchCompanyForm>([](TSearchCompanyForm &f) { f.btnCancel->click(); });
    EXPECT_FALSE(PickSupplier(suppliers.get(), picked));
}

TEST_P(CompanyForms, PickerRenamesInPlaceAndDeletesAfterTheQuestion)
{
    ORG_REQUIRE(*env);
    // The delete looks for suppliers in use here. Unquoted names ignore case on both backends, so
    // this is the same table as tbInLib.
    env->Exec(QStringLiteral("CREATE TABLE TBINLIB (ID VARCHAR(16) PRIMARY KEY, SUPPLIERSID VARCHAR(16))"));
    env->Exec(QStringLiteral("INSERT INTO TBINLIB (ID, SUPPLIERSID) VALUES ('1', ?)"), {zhonggang});
    int maintained = 0;
    // Takes the place of the maintenance window that the picker's add command opens.
    suppliers->ShowMaintenanceForm = [&](int mode) {
        EXPECT_EQ(mode, 1);
        ++maintained;
    };
    auto answer = AnswerDialogs<TSearchCompanyForm>([&](TSearchCompanyForm &f) {
        TdxTreeListNode *row = NodeNamed(f.tlList, QStringLiteral("建材总公司"));
        ASSERT_TRUE(row);
        f.tlList->commitEdit(row, 0, QStringLiteral("中国钢铁公司")); // taken: refused
        EXPECT_EQ(row->text(0), QStringLiteral("建材总公司"));
        f.tlList->commitEdit(row, 0, QStringLiteral(" 建材集团 "));
        EXPECT_EQ(row->text(0), QStringLiteral("建材集团"));

        // In use by a stock-in: refused after the question; "No": nothing happens.
        f.tlList->setFocusedNode(NodeNamed(f.tlList, QStringLiteral("中国钢铁公司")));
        // The answer is queued before the trigger because the question comes up inside that call.
        env->messages->QueueButton(mrYes);
        f.mnuDelete->trigger();
        f.tlList->setFocusedNode(NodeNamed(f.tlList, QStringLiteral("中港停用")));
        env->messages->QueueButton(mrNo);
        f.mnuDelete->trigger();
        EXPECT_EQ(f.tlList->count(), 3);
        // The focus is still on 中港停用, so the row spared by "No" is the one deleted now.
        env->messages->QueueButton(mrYes);
        f.mnuDelete->trigger();
        EXPECT_EQ(Rows(f.tlList), QStringList({QStringLiteral("中国钢铁公司"), QStringLiteral("建材集团")}));

        f.acAdd->trigger();
        EXPECT_EQ(f.tlTree->count(), 1); // both lists rebuilt afterwards
        EXPECT_EQ(f.tlList->count(), 2);
        f.btnCancel->click();
    });
    // The dialog ends with "取消", yet the rename and the delete stay: they are written when made,
    // not when the picker is accepted.
    TSuppliers *picked = nullptr;
    EXPECT_FALSE(PickSupplier(suppliers.get(), picked));
    EXPECT_EQ(maintained, 1);
    // One refused rename, then three deletes: question and refusal, question answered "No",
    // question answered "Yes". The accepted rename says nothing.
    EXPECT_EQ(env->messages->Texts(), QStringList({QStringLiteral("单位名称已存在!"), QStringLiteral("确定删除？"),
                                                   QStringLiteral("要删除的供应商中存在已使用的，不允许删除！"),
                                                   QStringLiteral("确定删除？"), QStringLiteral("确定删除？")}));
    EXPECT_EQ(env->op
                  .QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbSuppliers WHERE COMPANYNAME=?"),
                              {QStringLiteral("建材集团")})
                  .toInt(),
              1);
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbSuppliers")).toInt(), 2);
}

TEST_P(CompanyForms, BuyerPickerFiltersAndReturnsTheRow)
{
    ORG_REQUIRE(*env);
    TBuyerMan buyers(&env->hub);
    buyers.SetDbOp(&env->op);
    ASSERT_TRUE(buyers.EnsureTables());
    Category(QStringLiteral("tbBuyerIndex"), QStringLiteral("B1"), QStringLiteral("华东"), QStringLiteral("-1"));
    const QString id = Company(QStringLiteral("tbBuyer"), QStringLiteral("上海建工"), QStringLiteral("B1"));
    Company(QStringLiteral("tbBuyer"), QStringLiteral("南京建设"), QStringLiteral("B1"));
    ASSERT_TRUE(buyers.OpenBuyerTable());
    ASSERT_TRUE(buyers.OpenIndexTable());
    auto answer = AnswerDialogs<TSearchCompanyForm>([](TSearchCompanyForm &f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("查询买家"));
        EXPECT_EQ(f.tlTree->column(0)->caption(), QStringLiteral("买家分类"));
        EXPECT_FALSE(f.acRefresh); // "增加" only
        // 上海建工 gives shjg and matches; 南京建设 gives njjs and does not. OK then returns the remaining
        // row without the handler focusing it.
        f.edtFilter->setText(QStringLiteral("SHJ"));
        EXPECT_EQ(Rows(f.tlList), QStringList(QStringLiteral("上海建工")));
        f.btnOK->click();
    });
    TBuyer *picked = nullptr;
    ASSERT_TRUE(PickBuyer(&buyers, picked));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->ID, id);
}

TEST_P(CompanyForms, MaintenanceFormAppliesRightsToToolbarAndPopup)
{
    ORG_REQUIRE(*env);
    TSuppliersManForm form;
    form.SetSuppliersMan(suppliers.get());
    QString related;
    auto *pane = new QWidget;
    // The callback receives the ID of the supplier whose materials the docked pane should show.
    form.DockMatRelationForm(pane, [&](const QString &id) { related = id; });
    form.show();
    EXPECT_EQ(form.tlCategory->focusedNode(), form.tlCategory->item(0));
    EXPECT_EQ(Rows(form.tlCompany).size(), 3); // 建材 with 钢材 below it
    EXPECT_FALSE(related.isEmpty());           // the focused supplier's materials are shown
    EXPECT_TRUE(form.btnCategoryAdd->isEnabled());
    EXPECT_FALSE(form.acCategoryEdit->isEnabled());
    EXPECT_TRUE(form.acAdd->isEnabled());
    EXPECT_FALSE(form.acEdit->isEnabled());
    EXPECT_FALSE(form.acDisable->isVisible()); // hidden whatever the rights
    EXPECT_TRUE(form.pmCompany->actions().contains(form.acEdit));
    // The user's rights have no 450-1 entry, the one that CanDragCategories accepts in
    // SupplierTest.cpp.
    EXPECT_EQ(form.tlCategory->dragMode(), TdxDragMode::Manual);

    // A guarded action does nothing when triggered without the right (toolbar or pop-up alike).
    int dialogs = 0;
    // Answers any QDialog, so an editor of whatever type would be counted, and rejecting it keeps
    // the test from hanging.
    auto count = AnswerDialogs<QDialog>([&](QDialog &d) {
        ++dialogs;
        d.reject();
    });
    form.acEdit->trigger();
    EXPECT_EQ(dialogs, 0);

    // Showing one supplier keeps that list for the showing.
    form.hide();
    form.ShowSupplier(zhonggang);
    form.show();
    EXPECT_EQ(Rows(form.tlCompany), QStringList(QStringLiteral("中国钢铁公司")));
}

// The buyer window is the register's window over the buyers: their title, captions and columns (所属项目, no tax
// columns), none of what suppliers alone have, and the buyer's words in refusals and the log.
TEST_P(CompanyForms, BuyerWindowShowsTheBuyersInTheirOwnWords)
{
    ORG_REQUIRE(*env);
    TBuyerMan buyers(&env->hub);
    buyers.SetDbOp(&env->op);
    ASSERT_TRUE(buyers.EnsureTables());
    Category(QStringLiteral("tbBuyerIndex"), QStringLiteral("B1"), QStringLiteral("华东"), QStringLiteral("-1"));
    Category(QStringLiteral("tbBuyerIndex"), QStringLiteral("B2"), QStringLiteral("华南"), QStringLiteral("-1"));
    const QString id = Company(QStringLiteral("tbBuyer"), QStringLiteral("上海建工"), QStringLiteral("B1"));
    env->Exec(QStringLiteral("UPDATE tbBuyer SET PRONO=? WHERE ID=?"), {QStringLiteral("XM-02"), id});
    TBuyerManForm form;
    form.SetCompanyMan(&buyers);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("买家管理"));
    EXPECT_EQ(form.tlCategory->column(0)->caption(), QStringLiteral("买家分类"));
    // Hidden columns are left out, so a tax column that exists but is not shown would pass.
    QStringList captions;
    for (int c = 0; c < form.tlCompany->columnCount(); ++c)
        if (form.tlCompany->column(c)->isVisible())
            captions << form.tlCompany->column(c)->caption();
    EXPECT_TRUE(captions.contains(QStringLiteral("所属项目")));
    EXPECT_FALSE(captions.contains(QStringLiteral("纳税类型")));
    EXPECT_FALSE(captions.contains(QStringLiteral("税率")));
    EXPECT_EQ(Rows(form.tlCompany), QStringList(QStringLiteral("上海建工")));
    // The column is found by its caption, which keeps the check independent of the column order.
    EXPECT_EQ(Rows(form.tlCompany, TestColumn(form.tlCompany, QStringLiteral("所属项目"))),
              QStringList(QStringLiteral("XM-02")));
    // Toolbar and pop-up are joined so that a supplier command left in either one is caught.
    QStringList commands;
    for (QAction *a : form.tbCompany->actions() + form.pmCompany->actions())
        commands << a->text();
    EXPECT_FALSE(commands.contains(QStringLiteral("导入Excel")));
    EXPECT_FALSE(commands.contains(QStringLiteral("引用数据")));

    // the category that files a buyer stays; the empty one goes, logged as the buyers'
    struct Case {
        const char *category;
        const char *message; // empty: deleted
    };
    const Case cases[] = {{"华东", "请先删除该分类的买家！"}, {"华南", ""}};
    for (const Case &c : cases) {
        env->messages->Clear();
        // DeleteCategory works on the focused node of the window's tree. 华东 holds 上海建工 and is
        // refused; 华南 is empty and goes without any message.
        form.tlCategory->setFocusedNode(NodeNamed(form.tlCategory, QString::fromUtf8(c.category)));
        EXPECT_EQ(buyers.DeleteCategory(), *c.message == 0) << c.category;
        EXPECT_EQ(env->messages->Texts(), *c.message ? QStringList(QString::fromUtf8(c.message)) : QStringList())
            << c.category;
    }
    EXPECT_TRUE(env->hub.docLogs.contains(QStringLiteral("删除买家分类|买家管理")));
    form.hide();
}

INSTANTIATE_TEST_SUITE_P(Backends, CompanyForms, testenv::AllBackends(), testenv::BackendName);

} // namespace
