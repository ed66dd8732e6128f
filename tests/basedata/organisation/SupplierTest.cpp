/*
 * Tests the supplier and buyer managers below their windows, once for each database backend:
 * listing, searching, filing, linking, importing and deleting. The fixture hands the manager a
 * bare tree and list; a test inserts rows with SQL, calls Load, focuses a category and then calls
 * the manager, which acts on the focused or selected nodes. Checks compare three places that must
 * agree: the list on screen, the stored rows and the messages or log entries. Rows inserted after
 * Load are not expected to be seen until the tables are opened. Buyer tests build their own
 * TBuyerMan on the same environment and use the supplier fixture only for its helpers.
 */
#include "basedata/organisation/BuyerMan.h"
#include "basedata/organisation/OrganisationFixture.h"
#include "basedata/organisation/SuppliersDlg.h"
#include "basedata/organisation/SuppliersMan.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "support/FailingWrites.h"
#include "toolkit/SmallDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::organisation;
using namespace senvara::toolkit;

using namespace orgtest;
using testenv::Backend;

namespace {

// tree and list stand in for the window's widgets, so the manager can be tested without a form.
// The inserts are left to each test, because the categories and their order differ from test to
// test.
class Suppliers : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<OrgEnv>(GetParam());
        // man stays null when the backend is not ready; ORG_REQUIRE at the start of each test must
        // come before any use of it.
        if (!env->ready())
            return;
        // The tables must exist before the first Category or Supplier call, as those insert
        // directly and do not go through the manager.
        TSuppliersTable(&env->op).EnsureSchema();
        TSuppliersIndexTable(&env->op).EnsureSchema();
        user = MakeUser(QStringLiteral("管理员"));
        env->hub.user = user.get();
        man = std::make_unique<TSuppliersMan>(&env->hub);
        man->SetDbOp(&env->op);
        // From here on the manager fills these two widgets itself and reads the focus and the
        // selection from them.
        man->SetCategoryTree(&tree);
        man->SetSupplierList(&list);
    }
    // A category stored directly with the given ID.
    void Category(const QString &id, const QString &name, const QString &parent = QStringLiteral("-1"), int seq = 0)
    {
        env->Exec(QStringLiteral("INSERT INTO tbSuppliersIndex (ID, PARENTID, NODEID, NODENAME, SEQ) "
                                 "VALUES (?,?,?,?,?)"),
                  {id, parent, id, name, seq});
    }
    // indexId may name several categories, the own one first, as in "O;L". more maps column names
    // to values for the columns that few tests need.
    QString Supplier(const QString &name, const QString &indexId, int disable = 0, const QVariantMap &more = {})
    {
        const QString id = NewObjectID();
        env->Exec(QStringLiteral("INSERT INTO tbSuppliers (ID, INDEXID, COMPANYNAME, DISABLE, SEX, AGE) "
                                 "VALUES (?,?,?,?,?,?)"),
                  {id, indexId, name, disable, QStringLiteral("男"), 0});
        // One UPDATE for each extra column: the column name has to be part of the SQL text, while
        // the value is bound, so texts with quotes or percent signs arrive unchanged.
        for (auto it = more.begin(); it != more.end(); ++it)
            env->Exec(QStringLiteral("UPDATE tbSuppliers SET ") + it.key() + QStringLiteral("=? WHERE ID=?"),
                      {it.value(), id});
        return id;
    }
    // Call this after the inserts. Both tables are opened before the tree is filled from them. A
    // failed ASSERT leaves only this helper, not the test that called it, so later checks in the
    // test still run.
    void Load()
    {
        ASSERT_TRUE(man->OpenIndexTable());
        ASSERT_TRUE(man->OpenSuppliersTable());
        man->FillCategoryTree();
    }
    // Searches all levels for the exact name and keeps the first match, so category names within
    // one test have to differ. Gives null for an unknown or deleted category.
    TdxTreeListNode *Node(const QString &name) const
    {
        TdxTreeListNode *found = nullptr;
        tree.forEachNode([&](TdxTreeListNode *n) {
            if (!found && n->text(sccName) == name)
                found = n;
        });
        return found;
    }
    // Moving the focus alone is not relied on to refill the list, since no window connects the two
    // widgets here; the manager is told to do it.
    void Focus(const QString &category)
    {
        tree.setFocusedNode(Node(category));
        man->ShowCategorySuppliers();
    }
    // Names in display order, so comparing with a list also checks the sorting and that no company
    // appears twice.
    QStringList Listed() const
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.item(i)->text(spCompanyName);
        return out;
    }
    // The cast to the common base lets this serve suppliers and buyers alike. The records must be
    // companies, because the result of the cast is used without a check.
    static QStringList Names(const TIoObjectArray &records)
    {
        QStringList out;
        for (TIoObject *o : records)
            out << qobject_cast<TCompanyRecord *>(o)->CompanyName;
        return out;
    }
    QVariant Stored(const QString &sql, const QVariantList &params = {}) { return env->op.QueryValue(sql, params); }
    // Reads the stored text rather than the record in memory, so a link that was changed but not
    // saved, or rolled back, shows up.
    QString IndexOf(const QString &id)
    {
        return Stored(QStringLiteral("SELECT INDEXID FROM tbSuppliers WHERE ID=?"), {id}).toString();
    }

    // The manager is given pointers to the hub and the connection in env, so env is declared first
    // and destroyed last.
    std::unique_ptr<OrgEnv> env;
    std::unique_ptr<TSuppliersMan> man;
    std::unique_ptr<TSysUser> user;
    TdxTreeList tree;
    TdxTreeList list;
};

// The IDs are chosen so that one is part of another: "12" ends "112", and "1" begins the rest. A
// search for the bare text would mix up their suppliers; only whole entries between semicolons may
// count.
TEST_P(Suppliers, CategoriesListTheirSuppliersByWholeIDs)
{
    ORG_REQUIRE(*env);
    Category(QStringLiteral("12"), QStringLiteral("钢材"));
    Category(QStringLiteral("112"), QStringLiteral("木材"), QStringLiteral("-1"), 1);
    Category(QStringLiteral("1"), QStringLiteral("建材"), QStringLiteral("-1"), 2);
    Category(QStringLiteral("1A"), QStringLiteral("水泥"), QStringLiteral("1"));
    Category(QStringLiteral("1B"), QStringLiteral("砂石"), QStringLiteral("1"), 1);
    Supplier(QStringLiteral("钢一"), QStringLiteral("12"));
    Supplier(QStringLiteral("木一"), QStringLiteral("112"));
    Supplier(QStringLiteral("木钢"), QStringLiteral("112;12"));    // linked to 12
    Supplier(QStringLiteral("水泥砂石"), QStringLiteral("1A;1B")); // in both children: listed once
    Supplier(QStringLiteral("停用砂石"), QStringLiteral("1B"), 1); // disabled ones are listed too
    Supplier(QStringLiteral("建材总"), QStringLiteral("1"));
    Load();
    struct Case {
        const char *category;
        QStringList names;
    };
    // A parent lists its own suppliers before those of its children: 建材总 was stored last but comes
    // first. 木钢, filed as "112;12", appears under both 木材 and 钢材.
    const Case cases[] = {
        {"钢材", {QStringLiteral("钢一"), QStringLiteral("木钢")}}, // not the suppliers of "112"
        {"木材", {QStringLiteral("木一"), QStringLiteral("木钢")}},
        {"水泥", {QStringLiteral("水泥砂石")}},
        {"建材", {QStringLiteral("建材总"), QStringLiteral("水泥砂石"), QStringLiteral("停用砂石")}},
    };
    for (const Case &c : cases) {
        Focus(QString::fromUtf8(c.category));
        EXPECT_EQ(Listed(), c.names) << c.category;
    }
    Focus(QStringLiteral("建材"));
    // Row 2 of 建材 is 停用砂石: a disabled supplier stays in the category list but is marked there.
    EXPECT_TRUE(list.item(2)->isFlagged());
}

TEST_P(Suppliers, TypedInitialsListEnabledSuppliersOnly)
{
    ORG_REQUIRE(*env);
    Category(QStringLiteral("C1"), QStringLiteral("钢材"));
    const QString zg = Supplier(QStringLiteral("中国钢铁公司"), QStringLiteral("C1"));
    Supplier(QStringLiteral("ABC建材"), QStringLiteral("C1"));
    Supplier(QStringLiteral("中港停用"), QStringLiteral("C1"), 1);
    Supplier(QStringLiteral("a张三建材"), QStringLiteral("C1"));
    Load();
    struct Case {
        const char *typed;
        QStringList names;
    };
    // The initials are zggtgs for 中国钢铁公司, abcjc for ABC建材, zgty for 中港停用 and azsjc for a张三建材. "GT"
    // occurs in zgty as well, so only the disabled state keeps 中港停用 out. Chinese text is looked up
    // in the name, but "a张", which mixes both kinds, finds nothing.
    const Case cases[] = {
        {"",
         {QStringLiteral("中国钢铁公司"), QStringLiteral("ABC建材"), QStringLiteral("中港停用"),
          QStringLiteral("a张三建材")}},
        {"zg", {QStringLiteral("中国钢铁公司")}}, // the disabled 中港 is hidden once typed
        {"ZG", {QStringLiteral("中国钢铁公司")}},
        {"GT", {QStringLiteral("中国钢铁公司")}}, // anywhere in the initials
        {"bcj", {QStringLiteral("ABC建材")}},
        {"建材", {QStringLiteral("ABC建材"), QStringLiteral("a张三建材")}},
        {"a张", {}},
    };
    TIoObjectArray found;
    for (const Case &c : cases) {
        // No category is focused: the whole register is searched. found is used again for each
        // case, and the exact comparison shows that earlier results are replaced, not added to.
        man->ListByInitials(QString::fromUtf8(c.typed), found);
        EXPECT_EQ(Names(found), c.names) << c.typed;
    }
    // A filter left behind by a picker does not hide anything from the look-up by ID.
    man->ListByInitials(QStringLiteral("QQ"), found);
    EXPECT_EQ(man->GetSupplierName(zg), QStringLiteral("中国钢铁公司"));
    // An empty or unknown ID gives an empty name, so a caller can pass on a missing supplier
    // without asking first.
    EXPECT_TRUE(man->GetSupplierName(QString()).isEmpty());
    EXPECT_TRUE(man->GetSupplierName(QStringLiteral("NOSUCH")).isEmpty());
}

TEST_P(Suppliers, CategoryDeleteAndMoves)
{
    ORG_REQUIRE(*env);
    // The numbers start at 4 on purpose, to show further down that a move renumbers the level.
    Category(QStringLiteral("P"), QStringLiteral("父"), QStringLiteral("-1"), 4);
    Category(QStringLiteral("K"), QStringLiteral("子"), QStringLiteral("P"));
    Category(QStringLiteral("O"), QStringLiteral("自有"), QStringLiteral("-1"), 5);
    Category(QStringLiteral("L"), QStringLiteral("引用"), QStringLiteral("-1"), 6);
    Supplier(QStringLiteral("甲"), QStringLiteral("O;L")); // own category O, linked to L
    Load();
    struct Case {
        const char *category;
        const char *message; // empty: deleted
    };
    const Case cases[] = {
        {"父", "请先删除子节点！"}, {"自有", "请先删除该分类的供应商！"}, {"引用", ""}, // only a link: may go
    };
    for (const Case &c : cases) {
        env->messages->Clear();
        tree.setFocusedNode(Node(QString::fromUtf8(c.category)));
        // Only two things hold a category back: a child category, and a supplier whose own
        // category it is, meaning the first entry of INDEXID. 甲 is filed as "O;L", so 自有 is
        // refused while 引用 may go.
        EXPECT_EQ(man->DeleteCategory(), *c.message == 0) << c.category;
        EXPECT_EQ(env->messages->Texts(), *c.message ? QStringList(QString::fromUtf8(c.message)) : QStringList())
            << c.category;
    }
    EXPECT_FALSE(Node(QStringLiteral("引用")));
    EXPECT_TRUE(env->hub.docLogs.contains(QStringLiteral("删除供应商分类|供应商管理")));

    // With 引用 deleted, 自有 is the last category of the top level, which is what the refused move
    // needs.
    tree.setFocusedNode(Node(QStringLiteral("自有")));
    EXPECT_FALSE(man->MoveCategory(false)); // the last moves no lower
    EXPECT_TRUE(man->MoveCategory(true));
    // 父 had 4 and 自有 had 5. Moving up does not just swap these values: the level is numbered again
    // from 0, giving 自有 0 and 父 1.
    EXPECT_EQ(Stored(QStringLiteral("SELECT SEQ FROM tbSuppliersIndex WHERE ID='O'")).toInt(), 0);
    EXPECT_EQ(Stored(QStringLiteral("SELECT SEQ FROM tbSuppliersIndex WHERE ID='P'")).toInt(), 1);

    // A new category is proposed the next number of its level and logged.
    tree.setFocusedNode(Node(QStringLiteral("父")));
    // 父 already has one child, 子, so the proposed serial is 2.
    auto answer = AnswerDialogs<TInputNodeForm>([](TInputNodeForm &d) {
        EXPECT_EQ(d.edtResIndexNo->text(), QStringLiteral("000P0002")); // "P" padded to four, then the serial
        d.edtResIndexName->setText(QStringLiteral("孙"));
        d.btnOK->click();
    });
    // With false the new category becomes a child of the focused one, as the parent check below
    // confirms.
    ASSERT_TRUE(man->AddCategory(false));
    EXPECT_EQ(Node(QStringLiteral("孙"))->parent(), Node(QStringLiteral("父")));
    EXPECT_TRUE(env->hub.docLogs.contains(QStringLiteral("增加供应商分类|供应商管理")));
}

TEST_P(Suppliers, DetailsDialogChecksRequiredFieldsAndTheUniqueName)
{
    ORG_REQUIRE(*env);
    Category(QStringLiteral("C1"), QStringLiteral("钢材"));
    Supplier(QStringLiteral("已有公司"), QStringLiteral("C1"));
    Load();
    Focus(QStringLiteral("钢材"));
    {
        // Six clicks on OK, of which five are refused, each with one message: no name, no contact,
        // no telephone, name taken, age not a number. The name " 已有公司 " is entered before the
        // second click but reported only at the fourth, so required fields are checked before
        // uniqueness, and the blanks around a name do not make it a new one.
        auto dialog = AnswerDialogs<TNewSuppliersForm>([](TNewSuppliersForm &d) {
            EXPECT_EQ(d.edtCategory->text(), QStringLiteral("钢材"));
            d.btnOK->click();
            d.edtCompanyName->setText(QStringLiteral(" 已有公司 "));
            d.btnOK->click();
            d.edtContact->setText(QStringLiteral("王五"));
            d.btnOK->click();
            d.edtTel->setText(QStringLiteral("13800000000"));
            d.btnOK->click();
            d.edtCompanyName->setText(QStringLiteral(" 新公司 "));
            d.edtAge->setText(QStringLiteral("四十")); // not a number: said, not stored as 0
            d.cbTaxKind->setCurrentText(QStringLiteral("一般纳税人"));
            d.btnOK->click();
            d.edtAge->setText(QStringLiteral("40"));
            d.btnOK->click();
        });
        TSuppliers *s = man->AddSupplier();
        ASSERT_TRUE(s);
        // The dialog does not ask for a category; the new supplier takes the one focused before
        // the call.
        EXPECT_EQ(s->IndexID, QStringLiteral("C1"));
    }
    EXPECT_EQ(env->messages->Texts(),
              QStringList({QStringLiteral("请输入供应商单位名称!"), QStringLiteral("请输入供应商联系人姓名!"),
                           QStringLiteral("请输入供应商电话号码!"), QStringLiteral("单位名称已存在!"),
                           QStringLiteral("年龄必须是0到150之间的整数！")}));
    EXPECT_EQ(Stored(QStringLiteral("SELECT TAXKIND FROM tbSuppliers WHERE COMPANYNAME=?"), {QStringLiteral("新公司")})
                  .toString(),
              QStringLiteral("一般纳税人"));
    // The new row has the focus, and the two EditSupplier calls below depend on that.
    EXPECT_EQ(list.focusedNode()->text(spCompanyName), QStringLiteral("新公司"));

    // Changing keeps its own name; a cancelled change writes no log entry.
    env->hub.docLogs.clear();
    env->messages->Clear();
    {
        // OK without any change: the check for a taken name must leave out the record being
        // changed, or no supplier could be saved under its present name.
        auto ok = AnswerDialogs<TNewSuppliersForm>([](TNewSuppliersForm &d) { d.btnOK->click(); });
        EXPECT_TRUE(man->EditSupplier());
    }
    {
        auto cancel = AnswerDialogs<TNewSuppliersForm>([](TNewSuppliersForm &d) { d.btnCancel->click(); });
        EXPECT_FALSE(man->EditSupplier());
    }
    EXPECT_TRUE(env->messages->Texts().isEmpty());
    EXPECT_EQ(env->hub.docLogs, QStringList(QStringLiteral("修改供应商|供应商管理")));
}

TEST_P(Suppliers, DeleteIsRefusedWhileAStockInUsesOne)
{
    ORG_REQUIRE(*env);
    Category(QStringLiteral("C1"), QStringLiteral("钢材"));
    const QString a = Supplier(QStringLiteral("甲"), QStringLiteral("C1"));
    const QString b = Supplier(QStringLiteral("乙"), QStringLiteral("C1"));
    const QString c = Supplier(QStringLiteral("丙"), QStringLiteral("C1"));
    Load();
    Focus(QStringLiteral("钢材"));
    // Without a stock-in table nothing is in use.
    list.item(0)->setSelected(true);
    EXPECT_TRUE(man->DeleteSuppliers());
    EXPECT_FALSE(Stored(QStringLiteral("SELECT ID FROM tbSuppliers WHERE ID=?"), {a}).isValid());
    EXPECT_EQ(Listed(), QStringList({QStringLiteral("乙"), QStringLiteral("丙")}));

    env->Exec(QStringLiteral("CREATE TABLE tbInLib (ID VARCHAR(16) PRIMARY KEY, INLIBNO VARCHAR(50), "
                             "SUPPLIERSID VARCHAR(16))"));
    env->Exec(QStringLiteral("INSERT INTO tbInLib (ID, INLIBNO, SUPPLIERSID) VALUES ('1', 'RK001', ?)"), {c});
    // 乙 and 丙 are both selected but only 丙 is in use. The refusal covers the whole selection, so 乙
    // stays too and the count remains 2.
    list.selectAll();
    EXPECT_FALSE(man->DeleteSuppliers());
    // The messages were never cleared, so this also shows that DeleteSuppliers itself asks no
    // question before the first delete.
    EXPECT_EQ(env->messages->Texts(), QStringList(QStringLiteral("要删除的供应商中存在已使用的，不允许删除！")));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM tbSuppliers")).toInt(), 2);
    EXPECT_EQ(Listed().size(), 2);
    // With nothing selected the focused row is the one deleted, here 乙.
    list.clearSelection();
    list.setFocusedNode(list.item(0));
    EXPECT_TRUE(man->DeleteSuppliers());
    EXPECT_FALSE(Stored(QStringLiteral("SELECT ID FROM tbSuppliers WHERE ID=?"), {b}).isValid());
    EXPECT_TRUE(env->hub.logs.contains(QStringLiteral("供应商管理|乙")));

    // A delete through the register itself (as the picker makes it) takes the row out of the list as well.
    env->Exec(QStringLiteral("DELETE FROM tbInLib"));
    ASSERT_EQ(list.count(), 1);
    EXPECT_TRUE(man->DeleteCompanies({list.item(0)->recordAs<TCompanyRecord>()}));
    EXPECT_EQ(list.count(), 0);
}

TEST_P(Suppliers, LinksToFurtherCategories)
{
    ORG_REQUIRE(*env);
    Category(QStringLiteral("OWN"), QStringLiteral("自有"));
    Category(QStringLiteral("T"), QStringLiteral("目标"), QStringLiteral("-1"), 1);
    Category(QStringLiteral("P"), QStringLiteral("有子"), QStringLiteral("-1"), 2);
    Category(QStringLiteral("PK"), QStringLiteral("子类"), QStringLiteral("P"));
    const QString a = Supplier(QStringLiteral("甲"), QStringLiteral("OWN"));
    const QString b = Supplier(QStringLiteral("乙"), QStringLiteral("OWN"));
    Load();
    // Nothing has been copied yet, which gives the first of the four messages compared below.
    EXPECT_FALSE(man->LinkCopiedSuppliers());
    Focus(QStringLiteral("自有"));
    list.selectAll();
    man->CopySelectedSuppliers();
    man->CopySelectedSuppliers(); // both again: "已引用！" twice
    // The second copy reports each supplier as already taken and adds nothing, so the count is 2
    // and not 4.
    EXPECT_EQ(man->CopiedCount(), 2);
    // Links are made to categories without children only; 有子 has 子类 below it. The copied list
    // survives this refusal, as the next attempt uses it.
    Focus(QStringLiteral("有子"));
    EXPECT_FALSE(man->LinkCopiedSuppliers());
    EXPECT_EQ(env->messages->Texts(),
              QStringList({QStringLiteral("没有可引用的数据！"), QStringLiteral("已引用！"), QStringLiteral("已引用！"),
                           QStringLiteral("当前分类存在子分类，不允许建立引用关系！")}));

    // A save the database refuses rolls every link back and keeps the copied list.
    env->messages->Clear();
    Focus(QStringLiteral("目标"));
    // Refuses any update that would set INDEXID to "OWN;T", exactly the text that linking to 目标
    // produces, so the failure comes from the database and not from the manager's own checks.
    testenv::RefuseWrites(env->op, QStringLiteral("tbSuppliers"), QStringLiteral("INDEXID"), QStringLiteral("OWN;T"),
                          testenv::RefusedWrite::Update);
    EXPECT_FALSE(man->LinkCopiedSuppliers());
    EXPECT_TRUE(env->messages->HasText(QStringLiteral("建立失败！")));
    EXPECT_EQ(IndexOf(a), QStringLiteral("OWN"));
    EXPECT_EQ(man->CopiedCount(), 2);
    // The trigger has to go before the link can be tried again. PostgreSQL wants the table named
    // when a trigger is dropped, SQLite does not accept it.
    env->Exec(env->op.Dialect().IsPostgreSQL()
                  ? QStringLiteral("DROP TRIGGER refuse_tbsuppliers_indexid ON tbSuppliers")
                  : QStringLiteral("DROP TRIGGER refuse_tbsuppliers_indexid"));
    env->messages->Clear();
    EXPECT_TRUE(man->LinkCopiedSuppliers());
    EXPECT_EQ(env->messages->Texts(), QStringList(QStringLiteral("建立成功！")));
    // The link is added at the end, so "OWN" stays first and remains the supplier's own category.
    EXPECT_EQ(IndexOf(a), QStringLiteral("OWN;T"));
    EXPECT_EQ(Listed(), QStringList({QStringLiteral("甲"), QStringLiteral("乙")}));
    // Only a successful link empties the copied list; after the failure above it still held 2.
    EXPECT_EQ(man->CopiedCount(), 0);
    // Linking again leaves the category text unchanged.
    Focus(QStringLiteral("自有"));
    list.selectAll();
    man->CopySelectedSuppliers();
    Focus(QStringLiteral("目标"));
    // Linking to a category already in the list counts as success, but T is not entered twice.
    EXPECT_TRUE(man->LinkCopiedSuppliers());
    EXPECT_EQ(IndexOf(b), QStringLiteral("OWN;T"));

    // Unlinking: not under the own category; a link goes.
    env->messages->Clear();
    Focus(QStringLiteral("自有"));
    list.setFocusedNode(list.item(0));
    // 自有 is the first entry of "OWN;T", and a supplier must keep its own category.
    EXPECT_FALSE(man->UnlinkSupplier());
    Focus(QStringLiteral("目标"));
    list.setFocusedNode(list.item(0));
    EXPECT_TRUE(man->UnlinkSupplier());
    // Only the entry of the focused category is taken out, so "OWN;T" goes back to "OWN". 乙 keeps
    // its link and stays in the list.
    EXPECT_EQ(IndexOf(a), QStringLiteral("OWN"));
    EXPECT_EQ(Listed(), QStringList(QStringLiteral("乙")));
    EXPECT_EQ(env->messages->Texts(), QStringList({QStringLiteral("当前分类是该供应商的所属分类，不能解除引用！"),
                                                   QStringLiteral("解除成功！")}));
}

TEST_P(Suppliers, FindAndQueryUseTheTextLiterally)
{
    ORG_REQUIRE(*env);
    Category(QStringLiteral("C1"), QStringLiteral("钢材"));
    Supplier(QStringLiteral("百分之50%钢材"), QStringLiteral("C1"));
    Supplier(QStringLiteral("500钢材"), QStringLiteral("C1"), 0, {{QStringLiteral("LEGALPEO"), QStringLiteral("91")}});
    Supplier(QStringLiteral("O'Neil建材"), QStringLiteral("C1"), 0,
             {{QStringLiteral("TAXNO"), QStringLiteral("9132")}});
    Supplier(QStringLiteral("联系公司"), QStringLiteral("C1"), 0,
             {{QStringLiteral("CONTACT"), QStringLiteral("steel王")}});
    Load();
    struct Case {
        const char *text;
        QStringList names;
    };
    // In a LIKE pattern "%" and "_" are wildcards: unescaped, "50%" would find 500钢材 as well, and
    // "_" would find every supplier. A bare quote would end the SQL string. "STEEL" matches the
    // contact steel王, so more than the name is searched.
    const Case cases[] = {
        {"50%", {QStringLiteral("百分之50%钢材")}},
        {"'", {QStringLiteral("O'Neil建材")}},
        {"STEEL", {QStringLiteral("联系公司")}}, // any case
        {"_", {}},
    };
    for (const Case &c : cases) {
        man->FindSuppliers(QString::fromUtf8(c.text));
        EXPECT_EQ(Listed(), c.names) << c.text;
    }
    // Blanks alone count as no search text and bring back all four suppliers.
    man->FindSuppliers(QStringLiteral("  "));
    EXPECT_EQ(Listed().size(), 4);

    // "税务登记号" of the condition dialog is the tax number, not the legal representative.
    const QList<TSearchField> fields = TSuppliersMan::SearchFields();
    // The condition names its field by position, so the position is looked up by caption; the
    // ASSERT keeps -1 from being used as an index.
    int taxNo = -1;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].Caption == QStringLiteral("税务登记号"))
            taxNo = i;
    ASSERT_GE(taxNo, 0);
    // Both 500钢材 (legal representative 91) and O'Neil建材 (tax number 9132) contain 91. If the
    // caption led to the wrong column, the other company would be listed.
    man->ShowSuppliersWhere(
        ConditionsToSql(fields, {{taxNo, TSearchOp::Contains, QStringLiteral("91")}}, env->op.Dialect()));
    EXPECT_EQ(Listed(), QStringList(QStringLiteral("O'Neil建材")));
}

TEST_P(Suppliers, DragRightsAndDroppedSuppliersTakeTheTargetCategory)
{
    ORG_REQUIRE(*env);
    Category(QStringLiteral("A"), QStringLiteral("甲类"));
    Category(QStringLiteral("B"), QStringLiteral("乙类"), QStringLiteral("-1"), 1);
    // A second entry besides the own category shows below what a drop does with existing links.
    const QString s = Supplier(QStringLiteral("甲"), QStringLiteral("A;X"));
    Load();
    struct Case {
        const char *rights;
        bool categories, suppliers;
    };
    // Entries are compared whole: "450-10;" begins with 450-1 but grants neither kind of dragging.
    // The two rights are independent of each other.
    const Case cases[] = {{"450-1;", true, false}, {"440;450-2;", false, true}, {"450-10;", false, false}};
    for (const Case &c : cases) {
        // The same manager is asked after each change, so the rights must be read at the time of
        // the question and not kept from an earlier one.
        user->Permission = QString::fromLatin1(c.rights);
        EXPECT_EQ(man->CanDragCategories(), c.categories) << c.rights;
        EXPECT_EQ(man->CanDragSuppliers(), c.suppliers) << c.rights;
    }
    Focus(QStringLiteral("甲类"));
    list.setFocusedNode(list.item(0));
    EXPECT_TRUE(man->DropSuppliers(man->SelectedSuppliers(), Node(QStringLiteral("乙类"))));
    // A drop moves and does not link: the whole text "A;X" is replaced by "B", and the entry X
    // goes with it.
    EXPECT_EQ(IndexOf(s), QStringLiteral("B"));
    // The focus follows the suppliers to the target category, so the moved supplier is in the list
    // shown afterwards.
    EXPECT_EQ(tree.focusedNode(), Node(QStringLiteral("乙类")));
    EXPECT_EQ(Listed(), QStringList(QStringLiteral("甲")));
}

TEST_P(Suppliers, ImportSkipsKnownRowsAndTakenNames)
{
    ORG_REQUIRE(*env);
    Category(QStringLiteral("C1"), QStringLiteral("钢材"));
    Category(QStringLiteral("C2"), QStringLiteral("木材"), QStringLiteral("-1"), 1);
    Supplier(QStringLiteral("别类公司"), QStringLiteral("C2"));
    Load();
    Focus(QStringLiteral("钢材"));
    auto rows = man->NewImportTable();
    // Fills the first nine columns by position, so the order of the values must match the import
    // table. Only name, contact, age and legal representative vary here.
    auto row = [&](const QString &name, const QString &contact, const QString &legal, const QString &age) {
        // columns: 单位名称, 联系人, 年龄, 性别, 电话号码, 纳税类型, 税务登记号, 税率, 法人代表, ...
        rows->AppendRecord({name, contact, age, QString(), QString(), QString(), QString(), QString(), legal});
    };
    row(QStringLiteral("甲公司"), QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("35"));
    row(QStringLiteral(" 甲公司 "), QStringLiteral("王"), QStringLiteral("李 "), QString()); // the same key
    row(QStringLiteral("甲公司"), QStringLiteral("赵"), QStringLiteral("李"), QString());    // the name is taken now
    row(QStringLiteral(" "), QStringLiteral("王"), QString(), QString());                    // no name
    row(QStringLiteral("别类公司"), QString(), QString(), QString());                        // another category has it
    row(QStringLiteral("乙公司"), QString(), QString(), QString()); // no age (a cell that is no number never gets here)
    int skipped = 0;
    // Of six rows only the first 甲公司 and 乙公司 are stored. Four are left out but skipped is 2, so it
    // does not count every row that was passed over.
    EXPECT_EQ(man->ImportRows(*rows, &skipped), 2);
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM tbSuppliers WHERE INDEXID='C1'")).toInt(), 2);
    EXPECT_EQ(
        Stored(QStringLiteral("SELECT AGE FROM tbSuppliers WHERE COMPANYNAME=?"), {QStringLiteral("甲公司")}).toInt(),
        35);
    // The sex cell was empty; the import fills in 男 instead of storing an empty text.
    EXPECT_EQ(Stored(QStringLiteral("SELECT SEX FROM tbSuppliers WHERE COMPANYNAME=?"), {QStringLiteral("乙公司")})
                  .toString(),
              QStringLiteral("男"));
    EXPECT_TRUE(env->hub.logs.contains(QStringLiteral("供应商管理|导入供应商信息")));

    // A row the database refuses: nothing of the sheet is stored.
    testenv::RefuseWrites(env->op, QStringLiteral("tbSuppliers"), QStringLiteral("COMPANYNAME"),
                          QStringLiteral("坏公司"));
    auto more = man->NewImportTable();
    more->AppendRecord({QStringLiteral("好公司")});
    more->AppendRecord({QStringLiteral("坏公司")});
    // A failed import returns -1, which keeps it apart from an import that found nothing to store
    // and would return 0.
    EXPECT_EQ(man->ImportRows(*more), -1);
    // The three are 别类公司, 甲公司 and 乙公司. 好公司 came before the refused row and would have been stored
    // if the sheet were not handled as one unit.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM tbSuppliers")).toInt(), 3);
}

TEST_P(Suppliers, NarrowColumnsOfAnOlderTableAreWidened)
{
    ORG_REQUIRE(*env);
    if (!env->op.Dialect().IsPostgreSQL())
        GTEST_SKIP() << "SQLite keeps any length in a VARCHAR column";
    // The table that SetUp made already has the present widths, so it is replaced by one with
    // narrower and fewer columns.
    env->Exec(QStringLiteral("DROP TABLE tbSuppliers"));
    env->Exec(QStringLiteral("CREATE TABLE tbSuppliers (ID VARCHAR(16) PRIMARY KEY, INDEXID VARCHAR(50), "
                             "COMPANYNAME VARCHAR(100), COMPANYADDR VARCHAR(50), TEL VARCHAR(11))"));
    senvara::db::TInstAdoOp fresh; // a new run of the program opens the table once more
    ASSERT_TRUE(fresh.ConnectTo(env->db.connectionString()));
    auto table = TIoTable::Create<TSuppliersTable>(&fresh);
    ASSERT_TRUE(table->Open());
    // Asks through the first connection, so a change made by the fresh one has to be committed to
    // be seen. PostgreSQL stores unquoted names in lower case, hence the spelling here. A column
    // that does not exist gives 0.
    auto width = [&](const char *column) {
        return env->op
            .QueryValue(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns WHERE "
                                       "table_schema=current_schema() AND table_name='tbsuppliers' AND column_name=?"),
                        {QString::fromLatin1(column)})
            .toInt();
    };
    // This column is wide enough already and keeps its 100. Below, the address goes from 50 to
    // 100, the telephone from 11 to 50 and INDEXID from 50 to 200.
    EXPECT_EQ(width("companyname"), 100);
    EXPECT_EQ(width("companyaddr"), 100);
    EXPECT_EQ(width("tel"), 50);
    EXPECT_EQ(width("indexid"), 200);
    EXPECT_EQ(width("taxrate"), 50); // a missing column is added
}

// ---- buyers -------------------------------------------------------------------------------------------------

TEST_P(Suppliers, BuyerTablesAreMadeOnFirstUseAndListedByInitials)
{
    ORG_REQUIRE(*env);
    TBuyerMan buyers(&env->hub);
    buyers.SetDbOp(&env->op);
    // SetUp makes the supplier tables only, so this shows that EnsureTables is what creates the
    // buyer ones.
    EXPECT_FALSE(env->op.TableExists(QStringLiteral("tbBuyer")));
    ASSERT_TRUE(buyers.EnsureTables());
    EXPECT_TRUE(env->op.TableExists(QStringLiteral("tbBuyer")));
    EXPECT_TRUE(env->op.TableExists(QStringLiteral("tbBuyerIndex")));
    // No category B1 is stored; the listing further down works from the INDEXID text alone.
    for (const auto &[name, disable] :
         {std::pair{QStringLiteral("华东建设"), 0}, std::pair{QStringLiteral("华北停用"), 1}})
        env->Exec(QStringLiteral("INSERT INTO tbBuyer (ID, INDEXID, COMPANYNAME, DISABLE, PRONO) VALUES (?,?,?,?,?)"),
                  {NewObjectID(), QStringLiteral("B1"), name, disable, QStringLiteral("XM01")});
    ASSERT_TRUE(buyers.OpenBuyerTable());
    TIoObjectArray found;
    buyers.ListByInitials(QString(), found);
    EXPECT_EQ(Names(found), QStringList({QStringLiteral("华东建设"), QStringLiteral("华北停用")}));
    // 华东建设 (hdjs) and 华北停用 (hbty) both contain h. As with suppliers, typed text hides the disabled
    // company, while an empty text and a category listing show it.
    buyers.ListByInitials(QStringLiteral("h"), found);
    EXPECT_EQ(Names(found), QStringList(QStringLiteral("华东建设")));
    EXPECT_EQ(qobject_cast<TBuyer *>(found[0])->ProNo, QStringLiteral("XM01"));
    buyers.ListCategoryCompanies({QStringLiteral("B1")}, found);
    EXPECT_EQ(found.size(), 2);
}

// A buyer that a sale or sales return names is not deleted (the whole delete is refused, nothing goes); one that no
// document names is deleted and logged.
TEST_P(Suppliers, ABuyerNamedByASaleIsNotDeleted)
{
    ORG_REQUIRE(*env);
    TBuyerMan buyers(&env->hub);
    buyers.SetDbOp(&env->op);
    ASSERT_TRUE(buyers.EnsureTables());
    const QString used = NewObjectID(), free = NewObjectID();
    for (const auto &[id, name] :
         {std::pair{used, QStringLiteral("城建集团")}, std::pair{free, QStringLiteral("市政公司")}})
        env->Exec(QStringLiteral("INSERT INTO tbBuyer (ID, INDEXID, COMPANYNAME, DISABLE) VALUES (?,?,?,0)"),
                  {id, QStringLiteral("B1"), name});
    // The check for use finds buyers through BUYERID of this table, which has to be created here
    // because the buyer tables do not include it.
    env->Exec(QStringLiteral("CREATE TABLE tbSale (ID VARCHAR(16) PRIMARY KEY, RECNO VARCHAR(50), KIND INT, "
                             "BUYERID VARCHAR(20))"));
    env->Exec(QStringLiteral("INSERT INTO tbSale (ID, RECNO, KIND, BUYERID) VALUES ('1', 'YHXSTH20260101001', 2, ?)"),
              {used});
    ASSERT_TRUE(buyers.OpenBuyerTable());
    // Looks the record up again for each use instead of keeping a pointer across the deletes.
    const auto record = [&buyers](const QString &id) { return buyers.FindCompany(id); };
    ASSERT_NE(record(used), nullptr);
    // One used and one free buyer in the same call: both must still be stored afterwards.
    EXPECT_FALSE(buyers.DeleteCompanies({record(used), record(free)}));
    EXPECT_EQ(env->messages->Texts(), QStringList(QStringLiteral("要删除的买家中存在已使用的，不允许删除！")));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM tbBuyer")).toInt(), 2);
    // The refusal must not leave a transaction open, or the delete that follows would run inside
    // it.
    EXPECT_EQ(env->op.TransLevel(), 0);
    EXPECT_TRUE(buyers.DeleteCompanies({record(free)}));
    EXPECT_FALSE(Stored(QStringLiteral("SELECT ID FROM tbBuyer WHERE ID=?"), {free}).isValid());
    EXPECT_TRUE(Stored(QStringLiteral("SELECT ID FROM tbBuyer WHERE ID=?"), {used}).isValid());
    EXPECT_TRUE(env->hub.logs.contains(QStringLiteral("买家管理|市政公司")));
}

// The details dialog serves buyers too: its title and messages name the buyer, it offers no tax fields (the buyer
// table has none), and the project picked under 所属项目 is the buyer's PRONO; 清除 takes it away on a change.
TEST_P(Suppliers, TheDetailsDialogKeepsABuyersProject)
{
    ORG_REQUIRE(*env);
    TBuyerMan buyers(&env->hub);
    buyers.SetDbOp(&env->op);
    ASSERT_TRUE(buyers.EnsureTables());
    ASSERT_TRUE(buyers.OpenBuyerTable());
    // Takes the place of the project chooser: it returns number and name through the references,
    // and true means that one was picked. The dialog shows the number.
    buyers.PickProject = [](QString &proNo, QString &name) {
        proNo = QStringLiteral("XM02");
        name = QStringLiteral("二号工程");
        return true;
    };
    // A null record asks the editor for a new buyer, which comes back through this same variable.
    // In the second round it is set, so the dialog opens with its values.
    TCompanyRecord *buyer = nullptr;
    {
        auto dialog = AnswerDialogs<TNewSuppliersForm>([](TNewSuppliersForm &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("买家详细信息"));
            EXPECT_FALSE(d.cbTaxKind->isVisibleTo(&d));
            EXPECT_FALSE(d.edtTaxRate->isVisibleTo(&d));
            d.edtCompanyName->setText(QStringLiteral("城建集团"));
            d.btnOK->click();
            // The telephone is entered together with the contact, so the only message expected is
            // the one from the first click on OK.
            d.edtContact->setText(QStringLiteral("王五"));
            d.edtTel->setText(QStringLiteral("13800000000"));
            d.btnProject->click();
            EXPECT_EQ(d.edtProject->text(), QStringLiteral("XM02"));
            // Saves a picture of the filled dialog only if the variable names a folder; an
            // ordinary run writes no file.
            if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty())
                d.grab().save(QDir(folder).filePath(QStringLiteral("买家详细信息.png")));
            d.btnOK->click();
        });
        ASSERT_TRUE(ShowCompanyEditor(&buyers, buyer, QStringLiteral("客户")));
    }
    EXPECT_EQ(env->messages->Texts(), QStringList(QStringLiteral("请输入买家联系人姓名!")));
    ASSERT_NE(qobject_cast<TBuyer *>(buyer), nullptr);
    // The editor is not given a category here, so the test files the buyer itself before saving.
    buyer->IndexID = QStringLiteral("B1");
    ASSERT_TRUE(buyer->Save());
    // The column name is placed in the SQL text and the company name is bound. The row is found by
    // name, so the name must stay the same between the two rounds.
    const auto stored = [this](const char *column) {
        return Stored(QStringLiteral("SELECT %1 FROM tbBuyer WHERE COMPANYNAME=?").arg(QString::fromLatin1(column)),
                      {QStringLiteral("城建集团")})
            .toString()
            .trimmed();
    };
    EXPECT_EQ(stored("PRONO"), QStringLiteral("XM02"));
    EXPECT_EQ(stored("TEL"), QStringLiteral("13800000000"));

    // changed: the dialog shows the project, 清除 removes it
    {
        auto dialog = AnswerDialogs<TNewSuppliersForm>([](TNewSuppliersForm &d) {
            EXPECT_EQ(d.edtProject->text(), QStringLiteral("XM02"));
            EXPECT_EQ(d.edtContact->text(), QStringLiteral("王五"));
            d.btnClearProject->click();
            d.btnOK->click();
        });
        ASSERT_TRUE(ShowCompanyEditor(&buyers, buyer, QStringLiteral("客户")));
    }
    // The cleared project is checked in the table after this Save, so both the dialog and the
    // record must have let go of XM02.
    ASSERT_TRUE(buyer->Save());
    EXPECT_TRUE(stored("PRONO").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, Suppliers, testenv::AllBackends(), testenv::BackendName);

} // namespace
