// The cloud supplier catalogue: a category lists its suppliers and those of every category below it; the details
// dialog checks what it must and never shows or stores a supplier's password in clear; a supplier a stock-in
// document of the cloud names is not deleted; the Excel import adds only new suppliers, in one transaction; new,
// dragged and deleted categories, dragged and disabled suppliers are written to the cloud's database.
#include "CloudFixture.h"
#include "basedata/organisation/PasswordHash.h"
#include "cloud/YunNewSuppliersForm.h"
#include "cloud/YunSuppliers.h"
#include "cloud/YunSuppliersMan.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "support/DialogAnswers.h"
#include "toolkit/SmallDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

using namespace senvara;
using namespace senvara::cloud;
using cloudtest::CloudTest;

namespace {

// Two categories, one below the other, with one supplier each, give every test a parent and a
// child to tell apart. The manager runs on a bare tree and a bare list without its window, so a
// test focuses a node itself and then calls the manager's method.
class CloudSuppliers : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function alone, so without
        // this check the lines below would run against a cloud peer that was not set up.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The returned ID ties the records together: it is the parent of 钢材 and the category of
        // the supplier. The numbers nest as well, 00010001 being 0001 with four more digits.
        builders = cloud.addSupplierCategory(QStringLiteral("0001"), QStringLiteral("建材"));
        steel = cloud.addSupplierCategory(QStringLiteral("00010001"), QStringLiteral("钢材"), builders);
        east = cloud.addSupplier(builders, QStringLiteral("华东建材"), QStringLiteral("张三"), QStringLiteral("021-1"));
        north = cloud.addSupplier(steel, QStringLiteral("北方钢铁"), QStringLiteral("李四"), QStringLiteral("010-2"));
        // The database and both grids are handed over before the tables are opened and the tree is
        // filled. The first root, 建材, is then focused and its suppliers listed, which is the state
        // the tests start from.
        man.SetDbOp(&CloudOp());
        man.SetCategoryTree(&tree);
        man.SetCompanyList(&list);
        ASSERT_TRUE(man.OpenIndexTable());
        ASSERT_TRUE(man.OpenCompanyTable());
        ASSERT_TRUE(man.FillCategoryTree());
        tree.setFocusedNode(tree.item(0));
        man.ShowCategoryCompanies();
    }
    // Finds a column by its exact caption, so the tests do not depend on the order of the columns.
    // A caption that is not there gives -1, which Cell passes on as it is.
    int Column(const char *caption) const
    {
        for (int c = 0; c < list.columnCount(); ++c)
            if (list.column(c)->caption() == QString::fromUtf8(caption))
                return c;
        return -1;
    }
    // The row must exist, as its node is used unchecked; check the list's count first.
    QString Cell(int row, const char *caption) const { return list.item(row)->text(Column(caption)); }

    // IDs given out by the cloud peer. The tests use them to look at the stored records directly,
    // past the manager under test.
    QString builders, steel, east, north;
    TYunSuppliersMan man{nullptr};
    platform::TdxTreeList tree, list;
};

TEST_P(CloudSuppliers, ACategoryListsItsSuppliersAndThoseBelowIt)
{
    // Fatal on purpose, since the cells of rows 0 and 1 are read next. Row 0 is the supplier of 建材
    // itself, row 1 comes from 钢材 below it.
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(Cell(0, "单位名称"), QStringLiteral("华东建材"));
    EXPECT_EQ(Cell(1, "单位名称"), QStringLiteral("北方钢铁"));
    EXPECT_EQ(Cell(0, "审核"), QStringLiteral("未审"));
    EXPECT_EQ(Cell(0, "注册资金"), QString()) << "a capital of 1 or less shows nothing";
    // The supplier was added without a founding date, and the cell is expected to show today's.
    EXPECT_EQ(Cell(0, "成立日期"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // The first child of 建材 is 钢材. It has no category below it, so one supplier of the two
    // remains.
    tree.setFocusedNode(tree.item(0)->item(0));
    man.ShowCategoryCompanies();
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(Cell(0, "单位名称"), QStringLiteral("北方钢铁"));
}

TEST_P(CloudSuppliers, ASupplierAStockInNamesIsNotDeleted)
{
    // The document names the supplier of 建材 and not the one of 钢材, so one test sees both a refused
    // and an accepted deletion.
    cloud.addStockInNaming(east);
    Messages().QueueButton(platform::mrYes);
    // The rows are picked by position below, so this makes sure that row 0 is the supplier in use.
    ASSERT_EQ(Cell(0, "单位名称"), QStringLiteral("华东建材"));
    list.setFocusedNode(list.item(0));
    EXPECT_FALSE(man.DeleteSelectedCompanies());
    EXPECT_TRUE(Messages().HasText(QStringLiteral("要删除的供应商中存在已使用的，不允许删除！")));
    list.setFocusedNode(list.item(1));
    EXPECT_TRUE(man.DeleteSelectedCompanies());
    // One of two suppliers is left in the database and in the list: the refused deletion removed
    // nothing, the second one removed its own row.
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT COUNT(*) FROM TBSUPPLIERS")).toInt(), 1);
    EXPECT_EQ(list.count(), 1);
}

TEST_P(CloudSuppliers, TheDetailsDialogChecksAndKeepsThePasswordHashed)
{
    int dialogs = 0;
    // All three attempts are made in one dialog: a refused OK leaves it open, so the same fields
    // are filled in further. The count of dialogs, checked after AddCompany, proves that it was
    // not opened again.
    auto answer = testenv::AnswerDialogs<TYunNewSuppliersForm>([&](TYunNewSuppliersForm &d) {
        ++dialogs;
        EXPECT_EQ(d.edtSupType->text(), QStringLiteral("建材"));
        d.btnOKClick();
        EXPECT_EQ(Messages().Texts().last(), QStringLiteral("请输入供应商单位名称!"));
        d.edtSupUnt->setText(QStringLiteral("北方钢铁")); // another supplier's name
        d.edtSupContact->setText(QStringLiteral("王五"));
        d.edtTel->setText(QStringLiteral("0571-3"));
        d.btnOKClick();
        EXPECT_EQ(Messages().Texts().last(), QStringLiteral("单位名称已存在!"));
        // The name is typed with a space at each end, and the query below finds it without them,
        // so it is trimmed before it is stored.
        d.edtSupUnt->setText(QStringLiteral(" 江南水泥 "));
        d.edtRegCapital->setText(QStringLiteral("500"));
        d.edtUserName->setText(QStringLiteral("jiangnan"));
        d.edtUserPwd->setText(QStringLiteral("s3cret!"));
        d.btnOKClick();
    });
    organisation::TCompanyRecord *added = man.AddCompany();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(dialogs, 1);
    const QString stored =
        cloud.value(QStringLiteral("SELECT USERPWD FROM TBSUPPLIERS WHERE COMPANYNAME=?"), {QStringLiteral("江南水泥")})
            .toString();
    EXPECT_NE(stored, QStringLiteral("s3cret!"));
    // Differing from the clear text would also hold for a damaged value, so the stored text must
    // verify against the password as well.
    EXPECT_TRUE(organisation::VerifyPassword(QStringLiteral("s3cret!"), stored));
    // AUDIT holds 1 for not audited and 0 for passed, as the second half of this test shows; do
    // not read it as a yes/no flag.
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT AUDIT FROM TBSUPPLIERS WHERE ID=?"), {added->ID}).toInt(), 1)
        << "an empty audit box stores not audited";
    // The supplier just added is expected in the last row.
    const int row = list.count() - 1;
    EXPECT_EQ(Cell(row, "密码"), QStringLiteral("******"));
    EXPECT_EQ(Cell(row, "注册资金"), QStringLiteral("500.0"));

    // Changed with the password left empty: the stored one stays; audited.
    list.setFocusedNode(list.item(row));
    auto change = testenv::AnswerDialogs<TYunNewSuppliersForm>([&](TYunNewSuppliersForm &d) {
        // The dialog opens with an empty password although one is stored. An empty field at OK
        // therefore means unchanged, not cleared.
        EXPECT_EQ(d.edtUserPwd->text(), QString());
        d.cbbAudit->setCurrentText(QStringLiteral("通过"));
        d.btnOKClick();
    });
    ASSERT_TRUE(man.EditCompany());
    // Compared with the text read before the edit, so even a new hash of the same password would
    // fail here.
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT USERPWD FROM TBSUPPLIERS WHERE ID=?"), {added->ID}).toString(),
              stored);
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT AUDIT FROM TBSUPPLIERS WHERE ID=?"), {added->ID}).toInt(), 0);
    EXPECT_EQ(Cell(row, "审核"), QStringLiteral("通过"));
}

TEST_P(CloudSuppliers, ANameAnotherWorkstationStoredWhileTheDialogWasOpenIsRefusedByTheSave)
{
    // Counts by name, because a second record of the same name is what the save has to prevent.
    const auto count = [&](const QString &name) {
        return cloud.value(QStringLiteral("SELECT COUNT(*) FROM TBSUPPLIERS WHERE COMPANYNAME=?"), {name}).toInt();
    };
    {
        // The order inside the callback makes the race. At OK the name is still free, so the
        // dialog's own check passes; the other workstation's record is stored before AddCompany
        // goes on to save, and the save is left to find it.
        auto answer = testenv::AnswerDialogs<TYunNewSuppliersForm>([&](TYunNewSuppliersForm &d) {
            d.edtSupUnt->setText(QStringLiteral("江南水泥"));
            d.edtSupContact->setText(QStringLiteral("王五"));
            d.edtTel->setText(QStringLiteral("0571-3"));
            d.btnOKClick();
            cloud.addSupplier(builders, QStringLiteral("江南水泥"), QStringLiteral("赵六"), QStringLiteral("0571-4"));
        });
        EXPECT_EQ(man.AddCompany(), nullptr);
    }
    // The whole list of messages is compared: the refusal is told once, and the dialog's check
    // said nothing before it.
    EXPECT_EQ(Messages().Texts(), QStringList{QStringLiteral("单位名称已存在!")});
    // The one record is the other workstation's. The list stays at two rows, so the refused
    // supplier was not added to it either.
    EXPECT_EQ(count(QStringLiteral("江南水泥")), 1);
    EXPECT_EQ(list.count(), 2);

    // Emptied so that the comparison after the edit sees the edit's messages alone.
    Messages().Clear();
    list.setFocusedNode(list.item(0));
    const QString before = Cell(0, "单位名称");
    {
        // The same race for a change of name. The new name must end up with one record, the other
        // workstation's, and the supplier being edited must still be stored under its old name.
        auto answer = testenv::AnswerDialogs<TYunNewSuppliersForm>([&](TYunNewSuppliersForm &d) {
            d.edtSupUnt->setText(QStringLiteral("西部建材"));
            d.btnOKClick();
            cloud.addSupplier(builders, QStringLiteral("西部建材"), QStringLiteral("赵六"), QStringLiteral("0571-4"));
        });
        EXPECT_FALSE(man.EditCompany());
    }
    EXPECT_EQ(Messages().Texts(), QStringList{QStringLiteral("单位名称已存在!")});
    EXPECT_EQ(count(QStringLiteral("西部建材")), 1);
    EXPECT_EQ(count(before), 1);
}

TEST_P(CloudSuppliers, TheImportAddsOnlyNewSuppliers)
{
    std::unique_ptr<platform::TDataSet> sheet = man.NewImportTable();
    // Fills in name and contact and leaves the other columns of the sheet empty.
    const auto add = [&](const QString &name, const QString &contact) {
        sheet->Append();
        sheet->FieldByName(QStringLiteral("单位名称")).SetValue(name);
        sheet->FieldByName(QStringLiteral("联系人")).SetValue(contact);
        sheet->Post();
    };
    add(QStringLiteral("华东建材"), QStringLiteral("张三"));   // listed already
    add(QString(), QStringLiteral("无名"));                    // no name
    add(QStringLiteral("北方钢铁"), QStringLiteral("另一人")); // another contact, but the name is taken
    add(QStringLiteral("西部石材"), QStringLiteral("赵六"));
    add(QStringLiteral("西部石材"), QStringLiteral("赵六")); // twice in the sheet
    int skipped = 0;
    // One row of five is new, yet skipped is 1 and not 4: rows left out are not all counted there.
    // A caller cannot work out the size of the sheet from the two numbers.
    EXPECT_EQ(man.ImportRows(*sheet, &skipped), 1);
    EXPECT_EQ(skipped, 1);
    // Two suppliers from SetUp and the one imported make 3.
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT COUNT(*) FROM TBSUPPLIERS")).toInt(), 3);
    // The sheet names no category; the new supplier goes to the one focused in the tree, 建材 since
    // SetUp.
    EXPECT_EQ(
        cloud.value(QStringLiteral("SELECT INDEXID FROM TBSUPPLIERS WHERE COMPANYNAME=?"), {QStringLiteral("西部石材")})
            .toString(),
        builders);
}

// Another workstation stores a supplier of a name the sheet holds after this window read the suppliers: the import
// checks the names on the database inside its transaction, so that name is skipped, not stored twice.
TEST_P(CloudSuppliers, TheImportSkipsANameAnotherWorkstationStoredAfterTheListWasRead)
{
    std::unique_ptr<platform::TDataSet> sheet = man.NewImportTable();
    for (const auto &[name, contact] : {std::pair{"西部石材", "赵六"}, std::pair{"南方砂石", "钱七"}}) {
        sheet->Append();
        sheet->FieldByName(QStringLiteral("单位名称")).SetValue(QString::fromUtf8(name));
        sheet->FieldByName(QStringLiteral("联系人")).SetValue(QString::fromUtf8(contact));
        sheet->Post();
    }
    // Stored after SetUp read the suppliers, so the manager's list does not show it. Its contact
    // and category differ from the sheet's row, which leaves the name as the thing that collides.
    cloud.addSupplier(steel, QStringLiteral("西部石材"), QStringLiteral("孙八"), QStringLiteral("0571-5"));
    int skipped = 0;
    EXPECT_EQ(man.ImportRows(*sheet, &skipped), 1);
    EXPECT_EQ(skipped, 1);
    const auto count = [&](const QString &name) {
        return cloud.value(QStringLiteral("SELECT COUNT(*) FROM TBSUPPLIERS WHERE COMPANYNAME=?"), {name}).toInt();
    };
    // This one record is the other workstation's; the rest of the sheet is imported in spite of
    // the skipped row.
    EXPECT_EQ(count(QStringLiteral("西部石材")), 1);
    EXPECT_EQ(count(QStringLiteral("南方砂石")), 1);
}

TEST_P(CloudSuppliers, CategoryChangesAndDragsReachTheCloud)
{
    // Looks a category up by its text each time it is needed, so no node pointer is kept while
    // categories are added, dropped and deleted.
    const auto node = [this](const char *name) {
        const QString wanted = QString::fromUtf8(name);
        // A lambda that calls itself needs a named type, hence std::function; it captures itself
        // by reference. The search goes depth first and ends at the first match.
        std::function<platform::TdxTreeListNode *(platform::TdxTreeListNode *)> find =
            [&](platform::TdxTreeListNode *n) -> platform::TdxTreeListNode * {
            if (n->text(0) == wanted)
                return n;
            for (int i = 0; i < n->count(); ++i)
                if (platform::TdxTreeListNode *f = find(n->item(i)))
                    return f;
            return nullptr;
        };
        for (int i = 0; i < tree.count(); ++i)
            if (platform::TdxTreeListNode *f = find(tree.item(i)))
                return f;
        // The cast gives this return the same type as the one above, which the deduced return type
        // of the lambda requires.
        return static_cast<platform::TdxTreeListNode *>(nullptr);
    };
    const auto parentOf = [this](const QString &id) {
        return cloud.value(QStringLiteral("SELECT PARENTID FROM TBSUPPLIERSINDEX WHERE ID=?"), {id}).toString();
    };

    // A second sub-category of 建材: its number proposed from 建材's, stored in the cloud under it.
    tree.setFocusedNode(node("建材"));
    {
        auto answer = testenv::AnswerDialogs<toolkit::TInputNodeForm>([](toolkit::TInputNodeForm &d) {
            // 建材 is 0001 and its one child 00010001, so the next free number below it is 00010002.
            EXPECT_EQ(d.edtResIndexNo->text(), QStringLiteral("00010002"));
            d.edtResIndexName->setText(QStringLiteral("水泥"));
            d.btnOK->click();
        });
        ASSERT_TRUE(man.AddCategory(false));
    }
    const QString cement =
        cloud.value(QStringLiteral("SELECT ID FROM TBSUPPLIERSINDEX WHERE NODENAME=?"), {QStringLiteral("水泥")})
            .toString();
    // Without an ID the checks below would compare against an empty string, so the test ends here.
    ASSERT_FALSE(cement.isEmpty());
    EXPECT_EQ(parentOf(cement), builders);

    // 建材 dropped onto one of its own sub-categories: refused, the stored tree keeps no cycle.
    EXPECT_FALSE(man.DropCategory(node("建材"), node("水泥")));
    // -1 is the parent stored for a category at the root; 建材 still has it after the refused drop.
    EXPECT_EQ(parentOf(builders), QStringLiteral("-1"));

    // The supplier of 钢材 dragged onto 水泥.
    EXPECT_TRUE(man.DropCompanies({man.FindCompany(north)}, node("水泥")));
    // This move sets up the deletions that follow: it fills 水泥, which must then be refused, and
    // empties 钢材, which can then go.
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT INDEXID FROM TBSUPPLIERS WHERE ID=?"), {north}).toString(), cement);

    // 水泥 holds a supplier now and stays; the emptied 钢材 goes.
    tree.setFocusedNode(node("水泥"));
    EXPECT_FALSE(man.DeleteCategory());
    EXPECT_TRUE(Messages().HasText(QStringLiteral("请先删除该分类的供应商！")));
    tree.setFocusedNode(node("钢材"));
    EXPECT_TRUE(man.DeleteCategory());
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT COUNT(*) FROM TBSUPPLIERSINDEX WHERE ID=?"), {steel}).toInt(), 0);

    // Disabling and restoring the supplier of 水泥.
    tree.setFocusedNode(node("水泥"));
    man.ShowCategoryCompanies();
    ASSERT_EQ(list.count(), 1);
    list.setFocusedNode(list.item(0));
    // A lambda and not a value, so that each call reads the database anew after the flag was
    // changed.
    const auto disabled = [&] {
        return cloud.value(QStringLiteral("SELECT DISABLE FROM TBSUPPLIERS WHERE ID=?"), {north}).toInt();
    };
    ASSERT_TRUE(man.SetCompanyDisabled(true));
    EXPECT_EQ(disabled(), 1);
    ASSERT_TRUE(man.SetCompanyDisabled(false));
    EXPECT_EQ(disabled(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, CloudSuppliers, cloudtest::AllBackends(), cloudtest::BackendsName);

} // namespace
