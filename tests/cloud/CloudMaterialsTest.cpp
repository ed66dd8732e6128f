// The cloud material library: kept by the local library's rules on the cloud's database (a used material is not
// deleted, changes and deletions go into the cloud's change log), and its materials brought into the local
// library: categories found by number or made, duplicates left out and listed, numbers that the local library
// uses replaced, progress after every batch, and a stopped or failed import leaving the local library as it was.
#include "CloudFixture.h"
#include "basedata/materials/NewResDlg.h"
#include "basedata/materials/ResourceTable.h"
#include "cloud/CloudImport.h"
#include "cloud/YunMatMan.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "support/LockWait.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <chrono>
#include <future>
#include <thread>

using namespace senvara;
using namespace senvara::cloud;
using namespace senvara::materials;
using cloudtest::CloudTest;
using testenv::Backend;

namespace {

// Adds a filled cloud catalogue and its manager to the common fixture. The tests compare two
// sides: `man` works on the cloud's database, the inherited `library` on the local one, and both
// are also read by SQL past their own tables.
class CloudMaterials : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        // A failed assertion or a skip inside the base SetUp returns only from that function, so
        // it is asked for here; otherwise the lines below would work on a database that is not
        // there.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The cloud: 01 钢材 with 0101 螺纹钢 (three materials) and 0102 圆钢 (one), and 02 水泥 (one).
        steel = cloud.addMaterialCategory(QStringLiteral("01"), QStringLiteral("钢材"));
        // The third argument is the parent's identifier; 钢材 and 水泥 are given none and stand at the
        // top.
        rebar = cloud.addMaterialCategory(QStringLiteral("0101"), QStringLiteral("螺纹钢"), steel);
        round = cloud.addMaterialCategory(QStringLiteral("0102"), QStringLiteral("圆钢"), steel);
        cement = cloud.addMaterialCategory(QStringLiteral("02"), QStringLiteral("水泥"));
        // The tests pick by position: ids[0] to ids[2] are the rebars Φ12, Φ14 and Φ16, the last
        // without a number, ids[3] is the round bar Φ8 and ids[4] the cement.
        ids << cloud.addMaterial(rebar, QStringLiteral("0101-001"), QStringLiteral("螺纹钢"), QStringLiteral("Φ12"),
                                 QStringLiteral("吨"), 4000)
            << cloud.addMaterial(rebar, QStringLiteral("0101-002"), QStringLiteral("螺纹钢"), QStringLiteral("Φ14"),
                                 QStringLiteral("吨"), 4100)
            << cloud.addMaterial(rebar, QString(), QStringLiteral("螺纹钢"), QStringLiteral("Φ16"),
                                 QStringLiteral("吨"), 4200)
            << cloud.addMaterial(round, QStringLiteral("0102-001"), QStringLiteral("圆钢"), QStringLiteral("Φ8"),
                                 QStringLiteral("吨"), 3900)
            << cloud.addMaterial(cement, QStringLiteral("02-001"), QStringLiteral("水泥"), QStringLiteral("P.O 42.5"),
                                 QStringLiteral("吨"), 450);
        // CloudOp() connects the door if it has no connection yet. The catalogue is filled before
        // this, so the manager's first reading finds it complete.
        man.SetDbOp(&CloudOp());
        man.SetIndexTree(&tree);
        man.SetMaterialGrid(&grid);
        ASSERT_TRUE(man.LoadIndexTree());
    }
    // Takes the connection away from the manager while the door still holds it; the door is
    // released only later, in the base class's destructor.
    void TearDown() override { man.SetDbOp(nullptr); }

    // Looks the records up in the manager's table at the time of the call and keeps the order of
    // the identifiers. The tests call it anew for each action instead of keeping the pointers over
    // changes.
    QList<TResource *> Picked(const QStringList &which)
    {
        QList<TResource *> list;
        for (const QString &id : which)
            list << qobject_cast<TResource *>(man.GetResourceTable()->FindByID(id));
        return list;
    }
    // Counts in the database and not in the library's table, so a row that was stored without the
    // table knowing it, or the reverse, shows up.
    int LocalMaterials() { return LocalValue(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE")).toInt(); }
    int LocalCategories() { return LocalValue(QStringLiteral("SELECT COUNT(*) FROM TBRESINDEX")).toInt(); }
    // The local library as stored: "ID|number|name" of each material, then of each category, each part sorted.
    QStringList LocalLibrary()
    {
        // Comparing this list before and after an action shows changed identifiers, numbers and
        // names, which a mere count would miss.
        QStringList library;
        for (const char *sql :
             {"SELECT ID, RESNO, NAME FROM TBRESOURCE", "SELECT ID, NODEID, NODENAME FROM TBRESINDEX"}) {
            QStringList part;
            auto ds = localOp.OpenQuery(QString::fromLatin1(sql));
            for (ds->First(); !ds->Eof(); ds->Next())
                part << QStringList{ds->Value(0).toString().trimmed(), ds->Value(1).toString().trimmed(),
                                    ds->Value(2).toString().trimmed()}
                            .join(QLatin1Char('|'));
            // The queries have no ORDER BY, so the rows may come in another order each time;
            // sorting makes two readings comparable.
            part.sort();
            library << part;
        }
        return library;
    }
    // The materials of the library's own table the same way.
    QStringList LibraryMaterials()
    {
        QStringList materials;
        db::TIoTable *t = library.GetResourceTable();
        // The walk ends at a null record or at the end of the table, whichever comes first, so an
        // empty table gives an empty list.
        for (db::TIoObject *r = t->FirstRecord(true); r && !t->Eof(); r = t->NextRecord(true))
            materials << QStringList{r->Value(QStringLiteral("ID")).toString().trimmed(),
                                     r->Value(QStringLiteral("ResNo")).toString().trimmed(),
                                     r->Value(QStringLiteral("Name")).toString().trimmed()}
                             .join(QLatin1Char('|'));
        materials.sort();
        return materials;
    }
    // A local material of that number in a local category of that number.
    QString LocalCategoryOf(const QString &resNo)
    {
        // The join goes through the category's identifier, so a material whose category is not
        // stored gives an empty string and the comparison in the test fails.
        return LocalValue(QStringLiteral("SELECT C.NODEID FROM TBRESOURCE M, TBRESINDEX C "
                                         "WHERE C.ID=M.RESINDEXID AND M.RESNO=?"),
                          {resNo})
            .toString();
    }

    // A material added through a library's dialog under the category (none when the save refused it).
    TResource *AddThrough(TMatMan &into, const QString &indexId, const QString &resNo, const QString &name,
                          const QString &spec)
    {
        // The answer has to be in place before the call below opens the dialog, and it stays in
        // force until that call has returned.
        auto answer = testenv::AnswerDialogs<TNewResForm>([&](TNewResForm &d) {
            d.edtResNo->setText(resNo);
            d.edtName->setText(name);
            d.edtSpec->setText(spec);
            d.cbUnit->setCurrentText(QStringLiteral("吨"));
            d.btnOKClick();
        });
        // The category is looked up in the table of the library that adds, so a library set on the
        // same database can be given the same identifier.
        return into.AddMaterialUnder(qobject_cast<TResIndex *>(into.GetResIndexTable()->FindByID(indexId)));
    }
    // The category 01 钢材 stored through a library; its identifier.
    static QString SteelCategory(TMatMan &in)
    {
        // The new record gets its identifier here and not from the database, which is why it can
        // be returned after the save.
        auto *c = in.GetResIndexTable()->NewRecordAs<TResIndex>(db::NewObjectID());
        c->SetObjState(db::osNew);
        c->ParentID = QStringLiteral("-1");
        c->NodeID = QStringLiteral("01");
        c->NodeName = QStringLiteral("钢材");
        // ASSERT_TRUE returns without a value and cannot be used in a function with a result, so a
        // failed save is recorded and the identifier is returned all the same.
        EXPECT_TRUE(c->Save());
        return c->ID;
    }
    // The local library with a category 01 钢材 and a material grid; the category's identifier.
    QString LocalSteel()
    {
        // The grid is needed by tests that change a material through its row; it belongs to the
        // fixture and not to the library.
        library.SetMaterialGrid(&localGrid);
        return SteelCategory(library);
    }
    // The local library (category 01 钢材) and the cloud's (水泥), each with its database.
    struct LibraryCase {
        // Both pointers are borrowed from the fixture. `op` is the connection under the library,
        // used to count rows directly and to set up a second library on the same database.
        TMatMan *library;
        QString indexId;
        db::TIntfDbOp *op;
        const char *which;
    };
    QList<LibraryCase> BothLibraries()
    {
        // Calling this has effects: it stores the category 01 in the local database and connects
        // the door if needed. A test calls it once, since a second call would try to store another
        // category 01.
        return {LibraryCase{&library, LocalSteel(), &localOp, "local"}, LibraryCase{&man, cement, &CloudOp(), "cloud"}};
    }
    // A stock-in line of the database naming the material.
    static void UseMaterial(db::TIntfDbOp &op, const QString &id)
    {
        // The table is made only if it is missing, so the helper can be used several times and on
        // either database. It has just the two columns this purpose needs.
        op.ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS TBINLIBDETAIL (ID VARCHAR(16), RESID VARCHAR(16))"));
        op.ExecSQL(QStringLiteral("INSERT INTO TBINLIBDETAIL (ID, RESID) VALUES (?, ?)"),
                   QVariantList{db::NewObjectID(), id});
    }

    // Identifiers of the cloud's records as they were stored in SetUp; the local database knows
    // none of them at the start.
    QString steel, rebar, round, cement;
    QStringList ids;
    platform::TdxTreeList localGrid;
    // The cloud's counterpart of the inherited `library`; its tree and grid are the two declared
    // below.
    TYunMatMan man;
    platform::TdxTreeList tree, grid;
};

TEST_P(CloudMaterials, DeletingAndChangingGoIntoTheCloudsChangeLog)
{
    // A material a stock-in line of the cloud's database names is not deleted.
    cloud.seed().ExecSQL(
        QStringLiteral("CREATE TABLE IF NOT EXISTS TBINLIBDETAIL (ID VARCHAR(16), RESID VARCHAR(16))"));
    // The line is written through the peer's own access to the cloud's database, not through the
    // manager, which has to find it by itself.
    cloud.seed().ExecSQL(QStringLiteral("INSERT INTO TBINLIBDETAIL (ID, RESID) VALUES ('L1', ?)"),
                         QVariantList{ids[0]});
    // One used material is enough to refuse the whole call: ids[1] is not used, yet it stays too
    // and the count remains 5.
    EXPECT_FALSE(man.DeleteMaterialRecords(Picked({ids[0], ids[1]})));
    EXPECT_TRUE(Messages().HasText(QStringLiteral("要删除的材料中存在已使用的，不允许删除！")));
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE")).toInt(), 5);

    ASSERT_TRUE(man.DeleteMaterialRecords(Picked({ids[1]}))) << Messages().Texts().join(u'|').toStdString();
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE")).toInt(), 4);
    // In the change log, state 1 stands for a deletion; the change further down is logged with
    // state 0.
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT STATE FROM TBRESLOG WHERE RESID=?"), {ids[1]}).toInt(), 1);

    // Cement is the only material of its category, so the grid's single row is ids[4].
    man.LoadIndexMaterials(cement);
    ASSERT_EQ(grid.count(), 1);
    {
        // Only the specification is typed in; the dialog's other fields keep what it shows for the
        // material.
        auto answer = testenv::AnswerDialogs<TNewResForm>([](TNewResForm &d) {
            d.edtSpec->setText(QStringLiteral("P.O 52.5"));
            d.btnOKClick();
        });
        ASSERT_TRUE(man.AlterMaterial(grid.item(0)));
    }
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT SPEC FROM TBRESOURCE WHERE ID=?"), {ids[4]}).toString(),
              QStringLiteral("P.O 52.5"));
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT STATE FROM TBRESLOG WHERE RESID=?"), {ids[4]}).toInt(), 0);
    // Two entries in all, one for the deletion and one for the change: the refused deletion has
    // left none.
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT COUNT(*) FROM TBRESLOG")).toInt(), 2);
}

TEST_P(CloudMaterials, PagesFollowADeletionAndANewMaterial)
{
    man.LoadIndexMaterials(rebar);
    man.SetPageSize(2);
    // Three rebars at two to a page make two pages, the second with one material.
    ASSERT_EQ(man.PageCount(), 2);
    ASSERT_EQ(grid.count(), 2);
    // The first material of the first page deleted: it leaves the list and the pages at once.
    ASSERT_TRUE(man.DeleteMaterialRecords({TLibraryMan::MaterialOf(grid.item(0))}));
    // Two materials are left and fill one page. The page moves below then have nowhere to go and
    // must stay on page 1.
    EXPECT_EQ(man.PageCount(), 1);
    EXPECT_EQ(man.ListedIDs(), (QStringList{ids[1], ids[2]}));
    man.NextPage();
    man.LastPage();
    man.FirstPage();
    EXPECT_EQ(man.CurrentPage(), 1);
    ASSERT_EQ(grid.count(), 2);
    EXPECT_EQ(TLibraryMan::MaterialOf(grid.item(0))->ID, ids[1]);

    // A new material shown on the page stays in the list over page changes.
    {
        // The number is not filled in here, so the save has to work with whatever the dialog
        // itself offers.
        auto answer = testenv::AnswerDialogs<TNewResForm>([](TNewResForm &d) {
            d.edtName->setText(QStringLiteral("螺纹钢"));
            d.edtSpec->setText(QStringLiteral("Φ20"));
            d.cbUnit->setCurrentText(QStringLiteral("吨"));
            d.btnOKClick();
        });
        ASSERT_NE(man.AddMaterial(man.IndexNode(rebar)), nullptr) << Messages().Texts().join(u'|').toStdString();
    }
    // Two old rows and the new one: it is appended to the page in view although that exceeds the
    // page size of 2. Only the next page change divides the list again.
    ASSERT_EQ(grid.count(), 3);
    const QString added = TLibraryMan::MaterialOf(grid.item(2))->ID;
    man.NextPage();
    // Now 3 materials at 2 to a page: the first page takes the two old ones and the added one
    // moves alone to the second.
    EXPECT_EQ(man.PageCount(), 2);
    EXPECT_EQ(man.CurrentPage(), 2);
    ASSERT_EQ(grid.count(), 1);
    EXPECT_EQ(TLibraryMan::MaterialOf(grid.item(0))->ID, added);
    man.FirstPage();
    EXPECT_EQ(man.ListedIDs(), (QStringList{ids[1], ids[2], added}));
}

TEST_P(CloudMaterials, TheSaveRefusesANumberOrAMaterialAnotherWorkstationStoredMeanwhile)
{
    for (const LibraryCase &c : BothLibraries()) {
        SCOPED_TRACE(c.which);
        // Asks the database directly, because the library's table may be behind it, which is the
        // very situation tested here.
        const auto count = [&](const QString &where, const QVariantList &values) {
            return c.op->QueryValue(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE WHERE ") + where, values).toInt();
        };
        c.library->GetResourceTable(); // read before the other workstation stores
        ASSERT_NE(
            AddThrough(*c.library, c.indexId, QStringLiteral("9003"), QStringLiteral("钢板"), QStringLiteral("14mm")),
            nullptr);
        c.library->LoadIndexMaterials(c.indexId);
        // A second library on the same connection plays the other workstation: it has its own
        // table, so what it stores is not in the table of the first.
        TMatMan other;
        other.SetDbOp(c.op);
        ASSERT_NE(AddThrough(other, c.indexId, QStringLiteral("9001"), QStringLiteral("钢板"), QStringLiteral("10mm")),
                  nullptr);
        Messages().Clear();
        // The number 9001 is taken but 12mm is a new specification, so only the check of the
        // number can refuse this one.
        EXPECT_EQ(
            AddThrough(*c.library, c.indexId, QStringLiteral("9001"), QStringLiteral("钢板"), QStringLiteral("12mm")),
            nullptr);
        EXPECT_EQ(Messages().Texts(), QStringList{QStringLiteral("材料编号重复，请修改！")});
        Messages().Clear();
        // The opposite case: 9002 is free, but name, specification and unit are those of the other
        // workstation's 9001.
        EXPECT_EQ(
            AddThrough(*c.library, c.indexId, QStringLiteral("9002"), QStringLiteral("钢板"), QStringLiteral("10mm")),
            nullptr);
        EXPECT_EQ(Messages().Texts(), QStringList{QStringLiteral("存在名称、规格、单位都相同的材料，请修改！")});
        // Of the two numbers only 9001 is stored, once; neither refused material has left a row.
        EXPECT_EQ(count(QStringLiteral("RESNO IN ('9001','9002')"), {}), 1);
        // A change into what the other workstation stored meanwhile.
        ASSERT_NE(AddThrough(other, c.indexId, QStringLiteral("9004"), QStringLiteral("钢板"), QStringLiteral("16mm")),
                  nullptr);
        Messages().Clear();
        platform::TdxTreeList *grid = c.library->MaterialGrid();
        ASSERT_NE(grid, nullptr);
        platform::TdxTreeListNode *row = nullptr;
        // The row is searched by its number, so the test does not depend on where the grid shows
        // it.
        for (int i = 0; i < grid->count(); ++i)
            if (grid->item(i)->text(mcResNo) == QStringLiteral("9003"))
                row = grid->item(i);
        ASSERT_NE(row, nullptr);
        {
            // The change would turn 9003 into a steel plate of 16mm, which is what 9004 already
            // is; its own number stays unchanged and cannot be the reason for the refusal.
            auto answer = testenv::AnswerDialogs<TNewResForm>([](TNewResForm &d) {
                d.edtSpec->setText(QStringLiteral("16mm"));
                d.btnOKClick();
            });
            EXPECT_FALSE(c.library->AlterMaterial(row));
        }
        EXPECT_EQ(Messages().Texts(), QStringList{QStringLiteral("存在名称、规格、单位都相同的材料，请修改！")});
        // A refused change must not reach the database: 9003 is still stored with 14mm.
        EXPECT_EQ(count(QStringLiteral("RESNO=? AND SPEC=?"), {QStringLiteral("9003"), QStringLiteral("14mm")}), 1);
    }
}

TEST_P(CloudMaterials, AUsedMaterialIsNotRestoredInTheCloudButIsInTheLocalLibrary)
{
    const QString localSteel = LocalSteel();
    TResource *local =
        AddThrough(library, localSteel, QStringLiteral("9001"), QStringLiteral("钢板"), QStringLiteral("10mm"));
    ASSERT_NE(local, nullptr);
    // The identifier is copied because the record is looked up again by it after the library has
    // stored a change.
    const QString localId = local->ID;
    TResource *inCloud = Picked({ids[0]}).value(0);
    ASSERT_NE(inCloud, nullptr);
    // Both materials are disabled while nothing uses them, and the stock-in lines are written
    // afterwards; otherwise the disabling itself might be refused and the restoring would not be
    // tested.
    ASSERT_TRUE(library.SetDisabled({local}, true));
    ASSERT_TRUE(man.SetDisabled({inCloud}, true));
    UseMaterial(localOp, localId);
    UseMaterial(cloud.seed(), ids[0]);

    Messages().Clear();
    // `false` asks for the material to be enabled again. The cloud refuses because a line names
    // it, and the stored flag stays 1.
    EXPECT_FALSE(man.SetDisabled(Picked({ids[0]}), false));
    EXPECT_EQ(Messages().Texts(), QStringList{QStringLiteral("此材料已使用，不允许停用！")});
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT DISABLE FROM TBRESOURCE WHERE ID=?"), {ids[0]}).toInt(), 1);

    // The local library restores it as before.
    Messages().Clear();
    // The same call on the same kind of used material succeeds here, without a message, and the
    // flag goes back to 0.
    EXPECT_TRUE(library.SetDisabled({qobject_cast<TResource *>(library.GetResourceTable()->FindByID(localId))}, false));
    EXPECT_EQ(Messages().Texts(), QStringList());
    EXPECT_EQ(LocalValue(QStringLiteral("SELECT DISABLE FROM TBRESOURCE WHERE ID=?"), {localId}).toInt(), 0);
}

TEST_P(CloudMaterials, ImportKeepsTheCategoriesAndLeavesOutWhatTheLibraryHas)
{
    // The local library has 01 钢材 already, the round bar Φ8 (under another number) and the number 0101-002.
    TResIndexTable *categories = library.GetResIndexTable();
    // This category has the cloud's number 01 but another name, so the test can tell that
    // categories are matched by number.
    auto *own = categories->NewRecordAs<TResIndex>(db::NewObjectID());
    own->SetObjState(db::osNew);
    own->NodeID = QStringLiteral("01");
    own->NodeName = QStringLiteral("钢材（本地）");
    ASSERT_TRUE(own->Save());
    // Each of the two meets the cloud in one respect only: R-1 is the same material under another
    // number, a duplicate, while 0101-002 is another material under the same number, which forces
    // a new number.
    for (const auto &[no, name, spec] : {std::tuple{"R-1", "圆钢", "Φ8"}, std::tuple{"0101-002", "盘条", "Φ6.5"}}) {
        TResource *m = library.NewMaterial();
        m->ResIndexID = own->ID;
        m->ResNo = QString::fromUtf8(no);
        m->Name = QString::fromUtf8(name);
        m->Spec = QString::fromUtf8(spec);
        m->Unt = QStringLiteral("吨");
        ASSERT_TRUE(m->Save());
    }
    // Taken after the two local materials are stored, so the differences below count imported rows
    // only.
    const int before = LocalMaterials();

    TCloudLibraryImport importer(man, library);
    // Five materials in batches of 2 make three batches of 2, 2 and 1. With a step of 1 the
    // progress is reported after each material, not just at the end of a batch.
    importer.BatchSize = 2;
    importer.ProgressStep = 1;
    QList<int> progress;
    importer.Progress = [&](int done, int total) {
        progress << done;
        EXPECT_EQ(total, 5);
        return true;
    };
    const TCloudImportResult r = importer.Run(Picked(ids));
    // The duplicate counts as done as well, so the progress runs to 5 although only 4 materials
    // are imported.
    EXPECT_EQ(progress, (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(r.Failed);
    EXPECT_FALSE(r.Cancelled);
    EXPECT_EQ(r.Imported, 4);
    EXPECT_EQ(r.Duplicates, 1);
    EXPECT_EQ(r.CategoriesAdded, 2); // 0101 under the local 01, and 02 (0102 would hold only the duplicate)
    EXPECT_EQ(r.Renumbered, 2);      // 0101-002 is taken, and the blank number
    EXPECT_EQ(LocalMaterials(), before + 4);
    EXPECT_EQ(LocalCategoryOf(QStringLiteral("0101-001")), QStringLiteral("0101"));
    // Two materials need a number in this category. 0101-001 has just been used and 0101-002 is
    // taken, so 0101-003 is the first one free.
    EXPECT_EQ(LocalCategoryOf(QStringLiteral("0101-003")), QStringLiteral("0101")) << "0101-002 is the local's";
    EXPECT_EQ(LocalCategoryOf(QStringLiteral("02-001")), QStringLiteral("02"));
    // The material without a number in the cloud is found by name and specification, since its new
    // number is not assumed here.
    EXPECT_EQ(LocalValue(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE WHERE NAME=? AND SPEC=?"),
                         {QStringLiteral("螺纹钢"), QStringLiteral("Φ16")})
                  .toInt(),
              1);
    // The new category hangs under the local 01 by that record's own identifier; the cloud's
    // identifier of 01 would point nowhere here.
    EXPECT_EQ(LocalValue(QStringLiteral("SELECT PARENTID FROM TBRESINDEX WHERE NODEID='0101'")).toString(), own->ID);
    EXPECT_EQ(LocalValue(QStringLiteral("SELECT PRICE FROM TBRESOURCE WHERE RESNO='0101-001'")).toDouble(), 4000);
    ASSERT_FALSE(r.DuplicatesFile.isEmpty());
    QFile listed(r.DuplicatesFile);
    ASSERT_TRUE(listed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(listed.readAll()).contains(QStringLiteral("0102-001  /  圆钢  /  Φ8  /  吨")));
    const QString text = TCloudLibraryImport::ResultText(r);
    EXPECT_TRUE(text.contains(QStringLiteral("导入成功，共导入4条材料。"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("本地已有的重复材料1条未导入"))) << text.toStdString();

    // Imported again: everything is there already.
    const TCloudImportResult again = TCloudLibraryImport(man, library).Run(Picked(ids));
    // The two renumbered materials are recognised too, although their numbers differ from the
    // cloud's: name, specification and unit decide what is a duplicate.
    EXPECT_EQ(again.Imported, 0);
    EXPECT_EQ(again.Duplicates, 5);
    EXPECT_EQ(LocalMaterials(), before + 4);
} // namespace

// Another workstation stores, after this library was read and before the import runs, the cloud's rebar Φ12 under
// a number of its own, the number 0101-002 for another material and the category 01: the import checks against the
// database, not the library as read, so the rebar is a duplicate (and said to be one), 0101-002 gives way and the
// category is the other workstation's.
TEST_P(CloudMaterials, AnImportFindsWhatAnotherWorkstationStoredAfterTheLibraryWasRead)
{
    library.GetResourceTable(); // read before the other workstation stores
    library.GetResIndexTable();
    // A connection of its own, as another workstation has, instead of sharing the library's.
    db::TInstAdoOp otherOp;
    ASSERT_TRUE(otherOp.ConnectTo(local.connectionString()));
    TMatMan other;
    other.SetDbOp(&otherOp);
    const QString steelThere = SteelCategory(other);
    // The same rebar as ids[0] but numbered W-1, so a search by the number 0101-001 would not find
    // it.
    ASSERT_NE(AddThrough(other, steelThere, QStringLiteral("W-1"), QStringLiteral("螺纹钢"), QStringLiteral("Φ12")),
              nullptr);
    ASSERT_NE(AddThrough(other, steelThere, QStringLiteral("0101-002"), QStringLiteral("盘条"), QStringLiteral("Φ6.5")),
              nullptr);

    const TCloudImportResult r = TCloudLibraryImport(man, library).Run(Picked(ids));
    EXPECT_FALSE(r.Failed) << r.Error.toStdString();
    EXPECT_EQ(r.Imported, 4);
    EXPECT_EQ(r.Duplicates, 1);
    const auto count = [&](const char *sql, const QVariantList &params) {
        return LocalValue(QString::fromUtf8(sql), params).toInt();
    };
    // One row and not two: the import has left out its own Φ12 in favour of the one stored under
    // W-1.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TBRESOURCE WHERE NAME=? AND SPEC=? AND UNT=?",
                    {QStringLiteral("螺纹钢"), QStringLiteral("Φ12"), QStringLiteral("吨")}),
              1);
    // The only 0101-002 is the other workstation's 盘条; the cloud's Φ14 has been stored under
    // another number.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TBRESOURCE WHERE RESNO=?", {QStringLiteral("0101-002")}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TBRESINDEX WHERE NODEID=?", {QStringLiteral("01")}), 1);
    EXPECT_EQ(LocalValue(QStringLiteral("SELECT PARENTID FROM TBRESINDEX WHERE NODEID='0101'")).toString(), steelThere);
    EXPECT_TRUE(TCloudLibraryImport::ResultText(r).contains(QStringLiteral("本地已有的重复材料1条未导入")))
        << TCloudLibraryImport::ResultText(r).toStdString();
}

// On the server, another workstation's save holds the library (as every save of materials does) with the cloud's
// rebar Φ14 stored and not yet committed: the import waits for it (it commits once the import's backend waits on a
// lock held, pg_stat_activity) and then leaves the rebar out.
TEST_P(CloudMaterials, AnImportWaitsForASaveUnderwayAndFindsItsMaterial)
{
    if (GetParam().local != Backend::PostgreSQL)
        GTEST_SKIP() << "the file engine runs one writing transaction at a time";
    // Reads the table before the other save begins, so it cannot contain the Φ14 that the import
    // must find.
    library.GetResourceTable();
    testenv::OtherClerk clerk;
    // The work runs on the clerk's own connection. It first takes the hold on the material keys
    // and then inserts, so the import meets the hold before the row can be seen.
    ASSERT_TRUE(clerk.Start(local.connectionString(), [](db::TIntfDbOp &op) {
        TMatMan other;
        other.SetDbOp(&op);
        other.GetResourceTable();
        other.HoldMaterialKeys();
        // The result tells the clerk whether its write went through; the category '-' matches no
        // category, which does not matter for finding a duplicate.
        return op.ExecSQL(QStringLiteral("INSERT INTO TBRESOURCE (ID, RESNO, NAME, SPEC, UNT, RESINDEXID) "
                                         "VALUES (?, 'W-2', '螺纹钢', 'Φ14', '吨', '-')"),
                          {db::NewObjectID()});
    })) << "the other workstation's save did not start";
    const TCloudImportResult r = TCloudLibraryImport(man, library).Run(Picked({ids[0], ids[1]}));
    // The clerk has to be finished before it is asked whether it waited and committed.
    clerk.Join();
    EXPECT_TRUE(clerk.Waited()) << "the import never waited for the other workstation's save";
    EXPECT_TRUE(clerk.Committed());
    // Φ12 is imported and Φ14 is the clerk's. Without the wait the import would not see the
    // uncommitted row and would store Φ14 a second time.
    EXPECT_EQ(r.Imported, 1);
    EXPECT_EQ(r.Duplicates, 1);
    EXPECT_EQ(LocalValue(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE WHERE NAME=? AND SPEC=?"),
                         {QStringLiteral("螺纹钢"), QStringLiteral("Φ14")})
                  .toInt(),
              1);
}

TEST_P(CloudMaterials, AStoppedImportTakesBackItsCommittedBatches)
{
    const int materialsBefore = LocalMaterials(), categoriesBefore = LocalCategories();
    const QStringList libraryBefore = LocalLibrary();
    const QStringList materialsRead = LibraryMaterials();
    // Makes sure that table and database agree at the start, so the comparison at the end of each
    // round means something.
    ASSERT_EQ(materialsRead.size(), materialsBefore);
    // Stopped after the second batch was written; stopped in the middle of the second batch (which is written
    // all the same, then taken back with the first).
    const struct {
        // A step of 1000 is out of reach for five materials, so the first case hears only of
        // finished batches: the second call comes with 4 committed. The second case is called for
        // each material: its fourth call falls into the second batch, when only the first 3 are
        // committed.
        int batch, step, stopAt, committedThen;
    } cases[] = {{2, 1000, 2, 4}, {3, 1, 4, 3}};
    for (const auto &c : cases) {
        TCloudLibraryImport importer(man, library);
        importer.BatchSize = c.batch;
        importer.ProgressStep = c.step;
        int calls = 0;
        importer.Progress = [&](int, int) {
            // Calls before the chosen one let the import go on; the chosen one returns false,
            // which is the request to stop.
            if (++calls < c.stopAt)
                return true;
            // what is committed so far is seen by another connection
            EXPECT_EQ(local.rawValue(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE")).toInt(),
                      materialsBefore + c.committedThen);
            return false;
        };
        // The materials are looked up anew in each round. The second round starts from the library
        // the first one restored, so an incomplete taking back would show there too.
        const TCloudImportResult r = importer.Run(Picked(ids));
        EXPECT_TRUE(r.Cancelled);
        EXPECT_TRUE(r.Undone);
        // What was written and taken back does not count as imported.
        EXPECT_EQ(r.Imported, 0);
        EXPECT_EQ(LocalMaterials(), materialsBefore);
        EXPECT_EQ(LocalCategories(), categoriesBefore);
        EXPECT_EQ(TCloudLibraryImport::ResultText(r), QStringLiteral("导入已取消。\n本地材料库没有任何改变。"));
        // Equal counts alone could hide a row replaced by another; this compares identifiers,
        // numbers and names.
        EXPECT_EQ(LocalLibrary(), libraryBefore);
        // The library's own tables hold what the database holds.
        EXPECT_EQ(library.GetResourceTable()->RecordCount(), materialsBefore);
        EXPECT_EQ(LibraryMaterials(), materialsRead);
    }
}

TEST_P(CloudMaterials, AMaterialNamedMeanwhileStaysWhenTheImportIsStopped)
{
    const int materialsBefore = LocalMaterials();
    TCloudLibraryImport importer(man, library);
    importer.BatchSize = 2;
    // The first call already stops the import, so this runs once, when the first batch with
    // 0101-001 is committed and can be named by a line.
    importer.Progress = [&](int, int) {
        // a clerk's stock-in line names the first imported material, then the user stops
        const QString id = LocalValue(QStringLiteral("SELECT ID FROM TBRESOURCE WHERE RESNO='0101-001'")).toString();
        localOp.ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS TBINLIBDETAIL (ID VARCHAR(16), RESID VARCHAR(16))"));
        localOp.ExecSQL(QStringLiteral("INSERT INTO TBINLIBDETAIL (ID, RESID) VALUES ('L9', ?)"), QVariantList{id});
        return false;
    };
    const TCloudImportResult r = importer.Run(Picked(ids));
    EXPECT_TRUE(r.Cancelled);
    // The taking back is not complete: one material is in use and stays, and it is reported both
    // as kept and as imported.
    EXPECT_FALSE(r.Undone);
    EXPECT_EQ(r.Kept, 1);
    EXPECT_EQ(r.Imported, 1);
    EXPECT_EQ(LocalMaterials(), materialsBefore + 1);
    EXPECT_EQ(LocalCategoryOf(QStringLiteral("0101-001")), QStringLiteral("0101")) << "its category stays with it";
    EXPECT_TRUE(TCloudLibraryImport::ResultText(r).contains(QStringLiteral("1条已被单据使用")));
}

TEST_P(CloudMaterials, TheTakingBackWaitsForASaveThatNamesAnImportedMaterial)
{
    if (GetParam().local != Backend::PostgreSQL)
        GTEST_SKIP() << "the file engine runs one writing transaction at a time";
    const int materialsBefore = LocalMaterials();
    // The clerk's transaction only inserts into this table, so it has to exist beforehand. The
    // line names '-', which is no material, and so protects nothing.
    UseMaterial(localOp, QStringLiteral("-")); // the line table exists
    TCloudLibraryImport importer(man, library);
    importer.BatchSize = 1;
    importer.ProgressStep = 1;
    // Declared outside the callback because the clerk is still at work when the callback returns
    // and the import begins to take back.
    testenv::OtherClerk clerk;
    QString id;
    importer.Progress = [&](int, int) {
        // A clerk's save holds the imported material (as a document's lines do) and writes its line once the
        // import's work waits for it; the user stops the import meanwhile.
        id = LocalValue(QStringLiteral("SELECT ID FROM TBRESOURCE WHERE RESNO='0101-001'")).toString();
        // The first function takes the lock and the second writes the line once the import waits.
        // Both hold their own copy of the identifier, so they do not touch the test's variable
        // while the import runs.
        EXPECT_TRUE(clerk.Start(
            local.connectionString(),
            [materialId = id](db::TIntfDbOp &op) {
                // In PostgreSQL FOR KEY SHARE lets others read the row and change its non-key
                // columns, but a DELETE of it waits until this transaction ends. That is what
                // makes the taking back wait.
                return op.OpenQuery(QStringLiteral("SELECT ID FROM TBRESOURCE WHERE ID=? FOR KEY SHARE"),
                                    {materialId}) != nullptr;
            },
            [materialId = id](db::TIntfDbOp &op) {
                return op.ExecSQL(QStringLiteral("INSERT INTO TBINLIBDETAIL (ID, RESID) VALUES ('L8', ?)"),
                                  QVariantList{materialId});
            }));
        return false;
    };
    const TCloudImportResult r = importer.Run(Picked({ids[0]}));
    clerk.Join();
    EXPECT_TRUE(clerk.Waited()) << "the import's work never waited for the clerk";
    EXPECT_TRUE(clerk.Committed());
    EXPECT_TRUE(r.Cancelled);
    // After the wait the clerk's line is committed, so the material counts as used and stays. A
    // decision made before the wait would have deleted a material that a document names.
    EXPECT_EQ(r.Kept, 1);
    EXPECT_EQ(LocalMaterials(), materialsBefore + 1);
    EXPECT_EQ(LocalValue(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE WHERE ID=?"), {id}).toInt(), 1)
        << "the material the clerk's line names stays";
}

TEST_P(CloudMaterials, AFailedBatchLeavesTheLibraryAsItWas)
{
    // The local database refuses one material (as a failing write does) in the third batch.
    if (GetParam().local == Backend::SQLite) {
        // SQLite takes the condition and the refusal in the trigger itself, whereas PostgreSQL
        // needs a trigger function first, hence the two ways to the same failure.
        localOp.ExecSQL(QStringLiteral("CREATE TRIGGER REFUSE_CEMENT BEFORE INSERT ON TBRESOURCE "
                                       "WHEN NEW.NAME='水泥' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    } else {
        localOp.ExecSQL(QStringLiteral("CREATE FUNCTION REFUSE_CEMENT() RETURNS trigger AS $$ BEGIN "
                                       "IF NEW.NAME = '水泥' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; "
                                       "END $$ LANGUAGE plpgsql"));
        localOp.ExecSQL(QStringLiteral("CREATE TRIGGER REFUSE_CEMENT BEFORE INSERT ON TBRESOURCE FOR EACH ROW "
                                       "EXECUTE FUNCTION REFUSE_CEMENT()"));
    }
    const int materialsBefore = LocalMaterials(), categoriesBefore = LocalCategories();
    const QStringList libraryBefore = LocalLibrary();
    TCloudLibraryImport importer(man, library);
    // The cement is the fifth material and so alone in the third batch: the four before it are
    // already committed and have to be deleted again, not merely rolled back.
    importer.BatchSize = 2;
    const TCloudImportResult r = importer.Run(Picked(ids));
    EXPECT_TRUE(r.Failed);
    // Failed and undone together: the import did not succeed, and nothing of it is left.
    EXPECT_TRUE(r.Undone);
    EXPECT_EQ(LocalMaterials(), materialsBefore);
    EXPECT_EQ(LocalCategories(), categoriesBefore);
    EXPECT_EQ(LocalLibrary(), libraryBefore);
    EXPECT_TRUE(TCloudLibraryImport::ResultText(r).startsWith(QStringLiteral("导入失败：")));
}

TEST_P(CloudMaterials, ACategoryNumberTooLongForTheLibraryStopsTheImportBeforeAnyWrite)
{
    // PostgreSQL enforces the length of a VARCHAR, so the column has to be widened before the long
    // number can be stored; SQLite does not enforce it and needs no change.
    if (GetParam().cloud == Backend::PostgreSQL) // a cloud whose numbers are wider than this library's
        cloud.seed().ExecSQL(QStringLiteral("ALTER TABLE TBRESINDEX ALTER COLUMN NODEID TYPE VARCHAR(50)"));
    // The number has 16 characters, and its parent 0101 is one the library can take, so only this
    // category is in the way.
    const QString deep = cloud.addMaterialCategory(QStringLiteral("0101000100010001"), QStringLiteral("深层"), rebar);
    const QString id =
        cloud.addMaterial(deep, QStringLiteral("D-1"), QStringLiteral("深层材料"), QString(), QStringLiteral("个"));
    // The category and its material were added past the manager, whose tables were read in SetUp
    // and do not have them.
    man.SetDbOp(&CloudOp()); // read the cloud again
    const int before = LocalMaterials();
    // ids[0] could be imported by itself and comes first, so the unchanged count below shows that
    // the numbers are checked before the first write.
    const TCloudImportResult r = TCloudLibraryImport(man, library).Run(Picked({ids[0], id}));
    EXPECT_TRUE(r.Failed);
    // The message has to name the number, so that the user can find the category in the cloud.
    EXPECT_TRUE(r.Error.contains(QStringLiteral("0101000100010001"))) << r.Error.toStdString();
    EXPECT_EQ(LocalMaterials(), before);
}

TEST_P(CloudMaterials, ASheetFindsWhatAnotherWorkstationStoredAfterTheLibraryWasRead)
{
    for (const LibraryCase &c : BothLibraries()) {
        SCOPED_TRACE(c.which);
        c.library->GetResourceTable(); // read before the other workstation stores
        TMatMan other;
        other.SetDbOp(c.op);
        // This is both a duplicate for the sheet's first row and the highest number from which the
        // second row must be numbered.
        ASSERT_NE(AddThrough(other, c.indexId, QStringLiteral("9001"), QStringLiteral("钢板"), QStringLiteral("10mm")),
                  nullptr);
        platform::TDataSet rows;
        // The fields follow the library's own column list, and the values below are given by
        // position, so a change in the order of that list also changes what the rows mean.
        for (const QString &f : c.library->ImportColumns())
            rows.AddField(f, platform::TFieldType::String, 50);
        rows.CreateDataSet();
        // 10mm is what the other workstation has stored and is reported; 12mm is new. Both leave
        // the number blank and leave it to the import.
        for (const char *spec : {"10mm", "12mm"})
            rows.AppendRecord({QString(), QString(), QStringLiteral("钢板"), QString::fromUtf8(spec),
                               QStringLiteral("吨"), QString(), QString()});
        const TImportResult r = c.library->ImportMaterialRows(rows, c.indexId);
        EXPECT_TRUE(r.Written);
        EXPECT_EQ(r.Imported, 1);
        EXPECT_EQ(r.Duplicates, 1);
        EXPECT_EQ(c.op->QueryValue(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE WHERE NAME=? AND SPEC=?"),
                                   {QStringLiteral("钢板"), QStringLiteral("10mm")})
                      .toInt(),
                  1);
        // The number after the other workstation's 9001 is 9002; numbering from the table as read
        // would not have known of 9001.
        EXPECT_EQ(
            c.op->QueryValue(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE WHERE RESNO=?"), {QStringLiteral("9002")})
                .toInt(),
            1)
            << "the automatic number follows the one stored meanwhile";
    }
}

TEST_P(CloudMaterials, ASheetGoesIntoTheCloudsCategoryOverTheCloudsConnection)
{
    // A cloud category whose numbers are 1, 2 and 3.
    const QString bolts = cloud.addMaterialCategory(QStringLiteral("03"), QStringLiteral("螺栓"));
    // Gives the materials 1, 2 and 3 with the specifications M1, M2 and M3; the sheet's M1 below
    // is to meet the first of them.
    for (const char *n : {"1", "2", "3"})
        cloud.addMaterial(bolts, QString::fromLatin1(n), QStringLiteral("螺栓"), QStringLiteral("M") + n,
                          QStringLiteral("套"));
    man.SetDbOp(&CloudOp()); // read the cloud again
    const int localMaterials = LocalMaterials(), localCategories = LocalCategories();
    platform::TDataSet rows;
    for (const QString &f : man.ImportColumns())
        rows.AddField(f, platform::TFieldType::String, 50);
    rows.CreateDataSet();
    // Fills in the sheet's seven columns: unit and price are the same for all rows, and the second
    // and last columns stay blank.
    const auto row = [&](const char *no, const char *name, const char *spec) {
        rows.AppendRecord({QString::fromUtf8(no), QString(), QString::fromUtf8(name), QString::fromUtf8(spec),
                           QStringLiteral("套"), QStringLiteral("2.5"), QString()});
    };
    row("", "螺栓", "M10");  // numbered 4
    row("", "螺栓", "M12");  // 5
    row("", "螺栓", "M10");  // the same material twice in the sheet: reported
    row("", "螺栓", "M1");   // the cloud has it already: reported
    row("B-7", "垫片", "8"); // its own number
    const TImportResult r = man.ImportMaterialRows(rows, bolts);
    EXPECT_TRUE(r.Written);
    // Five rows less two duplicates. M10 is found within the sheet itself, before it could have
    // been read from the cloud, and M1 in the cloud.
    EXPECT_EQ(r.Imported, 3);
    EXPECT_EQ(r.Duplicates, 2);
    const auto number = [&](const char *spec) {
        return cloud
            .value(QStringLiteral("SELECT RESNO FROM TBRESOURCE WHERE RESINDEXID=? AND SPEC=?"),
                   {bolts, QString::fromUtf8(spec)})
            .toString();
    };
    // The blank numbers go on from 3; the duplicate rows between and after them use up no number.
    EXPECT_EQ(number("M10"), QStringLiteral("4"));
    EXPECT_EQ(number("M12"), QStringLiteral("5"));
    EXPECT_EQ(number("8"), QStringLiteral("B-7"));
    // Three materials from the beginning and three from the sheet.
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE WHERE RESINDEXID=?"), {bolts}).toInt(), 6);
    EXPECT_EQ(LocalMaterials(), localMaterials) << "the sheet went to the cloud, not to this installation's library";
    QFile dups(r.DuplicatesFile);
    ASSERT_TRUE(dups.open(QIODevice::ReadOnly));
    // One line is written for each duplicate, so the file has as many lines as the result counts.
    EXPECT_EQ(QString::fromUtf8(dups.readAll()).split(u'\n', Qt::SkipEmptyParts).size(), 2);

    // The same sheet again: nothing new, and the cloud is left as it is.
    const TImportResult again = man.ImportMaterialRows(rows, bolts);
    EXPECT_EQ(again.Imported, 0);
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE WHERE RESINDEXID=?"), {bolts}).toInt(), 6);

    // A category sheet: top categories of the cloud, a taken number left out.
    platform::TDataSet cats;
    cats.AddField(QStringLiteral("类别编号"), platform::TFieldType::String, 50);
    cats.AddField(QStringLiteral("类别名称"), platform::TFieldType::String, 500);
    cats.CreateDataSet();
    // 04 is free and becomes a category; 02 belongs to 水泥, and the different name does not help
    // it, because the number decides.
    cats.AppendRecord({QStringLiteral("04"), QStringLiteral("木材")});
    cats.AppendRecord({QStringLiteral("02"), QStringLiteral("又一个水泥")});
    const TImportResult c = man.ImportIndexRows(cats);
    EXPECT_EQ(c.Imported, 1);
    EXPECT_EQ(c.Duplicates, 1);
    // A sheet names no parent, so the category is stored at the top, whose parent is written as
    // -1.
    EXPECT_EQ(cloud.value(QStringLiteral("SELECT PARENTID FROM TBRESINDEX WHERE NODEID='04'")).toString(),
              QStringLiteral("-1"));
    EXPECT_EQ(LocalCategories(), localCategories);
}

// Needs neither database nor connection and is therefore a plain test that runs once, not once for
// each pair of backends.
TEST(CloudSearch, NumberEndingOrTextInTheFiveColumns)
{
    // The record stands alone, outside any table; the search looks only at its fields.
    TResource m;
    m.ResNo = QStringLiteral("GJ-0012");
    m.Name = QStringLiteral("螺纹钢");
    m.Spec = QStringLiteral("HRB400");
    m.ResType = QStringLiteral("钢材");
    m.Remark = QStringLiteral("抗震");
    m.Unt = QStringLiteral("吨");
    const struct {
        // The text is found in the number, name, specification, type or remark, whatever the case
        // of the letters: "hrb" finds HRB400. The unit 吨 is not searched, and blank text finds
        // nothing, not everything.
        const char *text;
        bool found;
    } cases[] = {{"0012", true}, {"gj-", true}, {"纹钢", true}, {"hrb", true}, {"钢材", true},
                 {"抗震", true}, {"吨", false}, {"", false},    {"  ", false}, {"GJ-0013", false}};
    for (const auto &c : cases)
        EXPECT_EQ(TYunMatMan::MatchesCatalogueSearch(m, QString::fromUtf8(c.text)), c.found) << c.text;
}

// Runs each test of the fixture on the three pairs of local and cloud backend; the tests of the
// two waits skip themselves where the local side is SQLite.
INSTANTIATE_TEST_SUITE_P(Backends, CloudMaterials, cloudtest::AllBackends(), cloudtest::BackendsName);

} // namespace
