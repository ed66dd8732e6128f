// Grid set-up, the shared sort comparison, the grid popup and saved column layouts.
#include "toolkit/GridSetup.h"

#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/ColumnLayout.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::toolkit;

// Stand-ins for module forms: only the class name and the published "EditStatus" matter here.
class TMatStorageForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(TEditStatus EditStatus MEMBER EditStatus)
public:
    enum TEditStatus { esNone, esAdd, esAlter };
    Q_ENUM(TEditStatus)
    TEditStatus EditStatus = esNone;
};
class TStockMatInfoForm : public QWidget {
    Q_OBJECT
};
class TMaterialListForm : public QWidget {
    Q_OBJECT
};

namespace {

TdxTreeListView *gridOn(QWidget *form, int columns, const QString &name = "tlMatInfo")
{
    auto *panel = new QWidget(form);
    panel->setObjectName("pnlClient");
    auto *view = new TdxTreeListView(panel);
    view->setObjectName(name);
    for (int i = 0; i < columns; ++i)
        view->grid()->addColumn(QStringLiteral("列%1").arg(i));
    return view;
}

// A temporary program folder for the layout files.
struct GridAppDir {
    QTemporaryDir dir;
    GridAppDir() { SetAppDir(dir.path()); }
    ~GridAppDir() { SetAppDir(QString()); }
};

int compare(TdxTreeList *g, TdxTreeListNode *a, TdxTreeListNode *b)
{
    int c = 0;
    CompareTreeListNodes(g, a, b, c);
    return c;
}

} // namespace

TEST(GridSetup, WhichGridsKeepTheirDesignedLayout)
{
    TMatStorageForm doc;
    TdxTreeList *narrow = gridOn(&doc, 9)->grid();
    TdxTreeList *wide = gridOn(&doc, 12, "tlMatInfo2")->grid();
    wide->column(3)->setSortState(TdxSortState::csDown);
    EXPECT_EQ(OwningFormClass(wide), "TMATSTORAGEFORM");
    EXPECT_TRUE(UsesSavedLayout(narrow));
    EXPECT_FALSE(UsesSavedLayout(wide));
    PrepareTreeList(narrow);
    PrepareTreeList(wide);
    EXPECT_TRUE(narrow->hasOption(aoAutoSort));
    EXPECT_FALSE(wide->hasOption(aoAutoSort));
    EXPECT_EQ(wide->column(3)->sortState(), TdxSortState::csNone);
    EXPECT_TRUE(IsDocumentGrid(wide));
    doc.EditStatus = TMatStorageForm::esAdd;
    EXPECT_TRUE(UsesSavedLayout(wide));

    TStockMatInfoForm stock;
    TdxTreeList *stockGrid = gridOn(&stock, 12)->grid();
    EXPECT_TRUE(UsesSavedLayout(stockGrid));
    EXPECT_TRUE(IsDocumentGrid(stockGrid));
    // a grid without any form: its outermost parent counts, and it is no document form
    TdxTreeList loose;
    for (int i = 0; i < 12; ++i)
        loose.addColumn("c");
    EXPECT_TRUE(UsesSavedLayout(&loose));
}

TEST(GridSetup, PrepareInstallsComparisonAndFitsWidths)
{
    TMaterialListForm form;
    TdxTreeListView *view = gridOn(&form, 0);
    TdxTreeList *g = view->grid();
    g->addColumn("名称");
    g->addColumn("金额", TdxColumnKind::Currency)->setDisplayFormat("0.00");
    g->addColumn("单价", TdxColumnKind::Currency);
    g->setShowBands(true);
    g->band(0)->setCaption("材料信息表头");
    const QFontMetrics cells(view->font());
    const QFontMetrics headers(view->header()->font());
    // Every width is at least the byte rule and shows its header with the sort mark and its values whole.
    const auto fits = [&](int column, const QString &header, const QString &longest, int byteRule) {
        const int w = g->column(column)->width();
        EXPECT_GE(w, byteRule) << column;
        EXPECT_GE(w, headers.horizontalAdvance(header) + kHeaderExtra) << column;
        EXPECT_GE(w, cells.horizontalAdvance(longest) + kCellPadding) << column;
    };
    PrepareTreeList(g);
    EXPECT_TRUE(g->OnCompare != nullptr);
    // empty grid: header texts (the longer band caption wins), currency at least "0.000"
    fits(0, "材料信息表头", "", int(12 * 7.6));
    fits(1, "材料信息表头", "0.000", 8 * 12);
    PrepareTreeList(g, false);
    fits(0, "名称", "", int(4 * 7.6));
    fits(2, "单价", "0.000", 8 * 5);
    for (double v : {1234567.5, 2.0}) {
        TdxTreeListNode *n = g->add();
        n->setValue(0, "螺纹钢筋 HRB400");
        n->setValue(1, v);
        n->setValue(2, v);
    }
    PrepareTreeList(g, false);
    fits(0, "名称", "螺纹钢筋 HRB400", int(15 * 7.6)); // GBK bytes: four characters count two each
    fits(1, "金额", "1234569.500", 8 * 11);            // the total 1234569.500 is longer than 1234567.50
    fits(2, "单价", "1234567.5", 8 * 9);               // general format "1234567.5"; no total for prices

    // A short header over longer values (a four-digit number under "编号", a time of day under "操作时间"),
    // a child row below its parent, a button column, and a remark far longer than any screen.
    TdxTreeListView shortHeaders(&form);
    TdxTreeList *h = shortHeaders.grid();
    h->addColumn("编号");
    h->addColumn("操作时间");
    h->addColumn("浏览权限", TdxColumnKind::Button);
    h->addColumn("备注");
    TdxTreeListNode *parent = h->add();
    parent->setValue(0, "0001");
    parent->setValue(1, QDateTime(QDate(2026, 12, 14), QTime(9, 30, 15)));
    parent->setValue(2, "张三;李四;王五;");
    parent->setValue(3, QString(300, QChar(0x5907)));
    parent->addChild()->setValue(0, "0001-子项目名称");
    PrepareTreeList(h);
    const QFontMetrics otherCells(shortHeaders.font());
    EXPECT_GE(h->column(0)->width(), shortHeaders.treeView()->indentation() * 2 +
                                         otherCells.horizontalAdvance("0001-子项目名称") + kCellPadding);
    EXPECT_GE(h->column(1)->width(), otherCells.horizontalAdvance("2026-12-14 09:30:15") + kCellPadding);
    EXPECT_GE(h->column(2)->width(), otherCells.horizontalAdvance("张三;李四;王五;") + kCellPadding + kButtonWidth);
    EXPECT_EQ(h->column(3)->width(), kMaxFittedColumnWidth);

    // a comparison the designer installed stays
    TdxTreeList other;
    int calls = 0;
    other.OnCompare = [&](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *, int &) { ++calls; };
    PrepareTreeList(&other);
    other.OnCompare(&other, nullptr, nullptr, calls);
    EXPECT_EQ(calls, 1);
}

TEST(GridSetup, SharedComparison)
{
    TdxTreeList g;
    g.addColumn("数量");
    g.addColumn("名称");
    g.addColumn("日期")->setTag(2);
    g.addColumn("编号")->setTag(1);
    g.addColumn("单价")->setTag(3);
    TdxTreeListNode *a = g.add(), *b = g.add();
    auto sortOn = [&](int col, TdxSortState s) {
        for (int i = 0; i < g.columnCount(); ++i)
            g.column(i)->setSortState(TdxSortState::csNone);
        g.column(col)->setSortState(s);
    };
    auto set = [&](int col, QVariant x, QVariant y) {
        a->setValue(col, x);
        b->setValue(col, y);
    };
    EXPECT_EQ(compare(&g, a, b), 0); // no sorted column: unchanged
    sortOn(0, TdxSortState::csUp);
    set(0, 12.0004, 12.0001);
    EXPECT_EQ(compare(&g, a, b), 0);
    set(0, 3000000, "1");
    EXPECT_EQ(compare(&g, a, b), 1);
    sortOn(0, TdxSortState::csDown);
    EXPECT_EQ(compare(&g, a, b), -1);
    sortOn(4, TdxSortState::csUp); // "单价" is numeric whatever its tag
    set(4, "10", "9");
    EXPECT_EQ(compare(&g, a, b), 1);
    sortOn(3, TdxSortState::csUp); // tag 1 is numeric
    set(3, "10", "9");
    EXPECT_EQ(compare(&g, a, b), 1);
    sortOn(1, TdxSortState::csUp);
    set(1, " Steel ", "STEEL");
    EXPECT_EQ(compare(&g, a, b), 0);
    set(1, "阿", "把"); // GBK order of Chinese texts (pinyin order of common characters)
    EXPECT_EQ(compare(&g, a, b), -1);
    sortOn(2, TdxSortState::csUp);
    set(2, QDateTime(QDate(2024, 1, 1), QTime(8, 0, 0)), QDateTime(QDate(2024, 1, 1), QTime(8, 0, 1)));
    EXPECT_EQ(compare(&g, a, b), 0); // two-second steps
    set(2, "2024-01-02", QDate(2024, 1, 1));
    EXPECT_EQ(compare(&g, a, b), 1);
    set(2, QDate(1975, 1, 1), QDate(1979, 12, 31)); // before 1980 all alike
    EXPECT_EQ(compare(&g, a, b), 0);
}

TEST(GridPopup, StandardItemsAndRegisteredActions)
{
    TdxTreeListEx *ex = TdxTreeListEx::Instance();
    ex->SetExportAction(nullptr);
    ex->SetFindMaterialAction(nullptr);
    TMaterialListForm form;
    TdxTreeList *g1 = gridOn(&form, 3, "tl1")->grid();
    TdxTreeList *g2 = gridOn(&form, 3, "tl2")->grid();
    AttachGridTools(g1);
    EXPECT_EQ(ex->CurrentGrid(), g1);
    AttachGridTools(g2);
    EXPECT_EQ(ex->PreviousGrid(), g1);
    EXPECT_EQ(ex->CurrentGrid(), g2);
    auto captions = [](QMenu *m) {
        QStringList out;
        for (QAction *a : m->actions())
            out << a->text();
        return out;
    };
    // nothing registered: only the column item; the grid gets a menu of its own
    bool handled = false;
    g1->OnContextPopup(g1, QPoint(), handled);
    ASSERT_NE(g1->popupMenu(), nullptr);
    EXPECT_EQ(captions(g1->popupMenu()), QStringList{"列显示隐藏"});

    QList<TdxTreeList *> exported, searched;
    ex->SetExportAction([&](TdxTreeList *g) { exported << g; });
    ex->SetFindMaterialAction([&](TdxTreeList *g) { searched << g; });
    // a shared menu gets the items from the first grid that opens it; they keep that grid
    QMenu shared;
    shared.addAction("导出Excel(&E)");
    g1->setPopupMenu(&shared);
    g2->setPopupMenu(&shared);
    g1->OnContextPopup(g1, QPoint(), handled);
    g2->OnContextPopup(g2, QPoint(), handled);
    // where the grid exports, the export's column settings follow the export item
    EXPECT_EQ(captions(&shared), (QStringList{"导出Excel(&E)", "导出列设置", "列显示隐藏", "查找材料"}));
    shared.actions().at(3)->trigger();
    EXPECT_EQ(searched, QList<TdxTreeList *>{g1});
    EXPECT_TRUE(exported.isEmpty()); // the form's own export item is not ours

    QMenu fresh;
    g2->setPopupMenu(&fresh);
    g2->OnContextPopup(g2, QPoint(), handled);
    EXPECT_EQ(captions(&fresh), (QStringList{"导出Excel", "导出列设置", "列显示隐藏", "查找材料"}));
    fresh.actions().at(0)->trigger();
    EXPECT_EQ(exported, QList<TdxTreeList *>{g2});

    // an item whose grid is gone does nothing
    QMenu orphan;
    {
        TdxTreeList gone;
        gone.setPopupMenu(&orphan);
        AttachGridTools(&gone);
        gone.OnContextPopup(&gone, QPoint(), handled);
    }
    orphan.actions().at(0)->trigger();
    EXPECT_EQ(exported.size(), 1);
    EXPECT_EQ(TdxTreeListEx::GridOfItem(orphan.actions().at(0)), nullptr);

    // wide grids of the stock forms have no column item
    TStockMatInfoForm stock;
    TdxTreeList *wide = gridOn(&stock, 12)->grid();
    QMenu m;
    wide->setPopupMenu(&m);
    AttachGridTools(wide);
    wide->OnContextPopup(wide, QPoint(), handled);
    EXPECT_EQ(captions(&m), (QStringList{"导出Excel", "导出列设置", "查找材料"}));
    ex->SetExportAction(nullptr);
    ex->SetFindMaterialAction(nullptr);
}

TEST(GridPopup, DecimalSettingsOfAWindow)
{
    TdxTreeListEx *ex = TdxTreeListEx::Instance();
    TMaterialListForm form;
    TdxTreeList *g = gridOn(&form, 7)->grid();
    auto *qty = g->addColumn("数量", TdxColumnKind::Currency);
    EXPECT_EQ(ex->GetDecimalModule(g), "TMATERIALLISTFORM");
    TdxTreeListNode *n = g->add();
    n->setValue(qty->index(), 1.23456);
    // no settings plugged in: three places, no dialog, no menu item
    AttachGridTools(g);
    EXPECT_EQ(qty->displayFormat(), "0.000");
    EXPECT_EQ(qty->decimalPlaces(), 4);
    EXPECT_EQ(n->number(qty->index()), 1.235);
    QMenu menu;
    g->setPopupMenu(&menu);
    bool handled = false;
    g->OnContextPopup(g, QPoint(), handled);
    EXPECT_EQ(menu.actions().size(), 1);

    QStringList asked;
    bool cancel = false;
    SetDecimalProvider([&](const QString &name, bool dialog, TDecimalRec &rec) {
        asked << name + (dialog ? ":dialog" : "");
        rec.Name = name;
        rec.Qty = 1;
        return !cancel;
    });
    menu.clear();
    g->OnContextPopup(g, QPoint(), handled);
    ASSERT_EQ(menu.actions().size(), 2);
    QAction *decimals = menu.actions().at(1);
    EXPECT_EQ(decimals->text(), "小数点设置");
    decimals->trigger();
    EXPECT_EQ(asked, QStringList{"TMATERIALLISTFORM:dialog"});
    EXPECT_EQ(qty->displayFormat(), "0.0");
    EXPECT_EQ(n->number(qty->index()), 1.2);
    cancel = true; // cancelling leaves the grid alone (silent abort)
    qty->setDisplayFormat("0.000");
    decimals->trigger();
    EXPECT_EQ(qty->displayFormat(), "0.000");
    SetDecimalProvider(nullptr);
}

TEST(ColumnLayouts, SavedLoadedAndNeverBrokenByBadFiles)
{
    GridAppDir app;
    TMaterialListForm form;
    form.setObjectName("MaterialListForm");
    TdxTreeList *g = gridOn(&form, 4)->grid();
    g->addBand("A");
    g->addBand("B");
    g->column(3)->setBandIndex(1);
    g->column(1)->setVisible(false);
    const QString file = ColumnLayoutFileName(g);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(file.startsWith(QDir(app.dir.path()).filePath("Conf/ColIni/")));
    EXPECT_TRUE(file.endsWith(".ini"));
    ASSERT_TRUE(SaveColumnLayout(g));

    auto fresh = [&](QWidget *owner, int columns) {
        TdxTreeList *x = gridOn(owner, columns)->grid();
        x->addBand("A");
        x->addBand("B");
        if (columns > 3)
            x->column(3)->setBandIndex(1);
        if (columns > 4)
            x->column(4)->setBandIndex(1);
        return x;
    };
    // the same grid on the same form maps to the same file and gets the layout back
    TMaterialListForm form2;
    form2.setObjectName("MaterialListForm");
    TdxTreeList *same = fresh(&form2, 4);
    EXPECT_EQ(ColumnLayoutFileName(same), file);
    EXPECT_TRUE(LoadColumnLayout(same));
    EXPECT_FALSE(same->column(1)->isVisible());
    EXPECT_TRUE(same->column(0)->isVisible() && same->column(3)->isVisible());
    // a grid that gained a column keeps the new one's design, but a band without a saved visible column hides
    g->column(3)->setVisible(false);
    SaveColumnLayout(g);
    TMaterialListForm form3;
    form3.setObjectName("MaterialListForm");
    TdxTreeList *grown = fresh(&form3, 5);
    EXPECT_TRUE(LoadColumnLayout(grown));
    EXPECT_TRUE(grown->column(4)->isVisible());
    EXPECT_FALSE(grown->band(1)->isVisible());
    // a grid that lost columns ignores the surplus flags
    TMaterialListForm form4;
    form4.setObjectName("MaterialListForm");
    TdxTreeList *shrunk = fresh(&form4, 2);
    EXPECT_TRUE(LoadColumnLayout(shrunk));
    EXPECT_FALSE(shrunk->column(1)->isVisible());
    // the same grid name on another form: another file
    TStockMatInfoForm elsewhere;
    elsewhere.setObjectName("StockForm");
    EXPECT_NE(ColumnLayoutFileName(gridOn(&elsewhere, 4)->grid()), file);

    // corrupt or foreign files change nothing
    const QByteArray bad[] = {
        QByteArray("\xff\xfe\x00garbage\n[[[\n", 13),
        "[Other]\nKey=1\n",
        "[Info]\nCount=abc\nFlag0=0\n",
        "[Info]\nCount=4\nFlag0=maybe\n",
        "[Info]\nCount=0\n",
        "[Info]\nCount=4\nFlag0=0\nFlag1=0\nFlag2=0\nFlag3=0\n",
        "[Info]\nCount=-3\n",
    };
    for (const QByteArray &content : bad) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        TMaterialListForm formX;
        formX.setObjectName("MaterialListForm");
        TdxTreeList *x = fresh(&formX, 4);
        EXPECT_FALSE(LoadColumnLayout(x)) << content.constData();
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(x->column(i)->isVisible()) << content.constData();
        EXPECT_TRUE(x->band(0)->isVisible() && x->band(1)->isVisible());
    }
}

TEST(ColumnLayouts, DialogAppliesAndSavesOnlyOnOk)
{
    GridAppDir app;
    TMaterialListForm form;
    form.setObjectName("F");
    TdxTreeList *g = gridOn(&form, 3)->grid();
    g->addBand();
    g->addBand("规格");
    g->column(2)->setBandIndex(1);
    g->column(2)->setCaption("型号");
    const QString file = ColumnLayoutFileName(g);
    QStringList entries;
    {
        TModalHandlerScope scope([&](QDialog &dlg) {
            auto *d = static_cast<TColumnDialog *>(&dlg);
            EXPECT_EQ(d->windowTitle(), "列控制显示");
            for (int i = 0; i < d->ckbColumns->count(); ++i)
                entries << d->ckbColumns->item(i)->text();
            d->ckbColumns->item(0)->setCheckState(Qt::Unchecked);
            dlg.reject();
        });
        ShowColumnDialog(g);
    }
    EXPECT_EQ(entries, (QStringList{"列0", "列1", "规格-型号"}));
    EXPECT_TRUE(g->column(0)->isVisible());
    EXPECT_FALSE(QFile::exists(file));
    {
        TModalHandlerScope scope([&](QDialog &dlg) {
            auto *d = static_cast<TColumnDialog *>(&dlg);
            d->ckbColumns->item(2)->setCheckState(Qt::Unchecked);
            dlg.accept();
        });
        ShowColumnDialog(g);
    }
    EXPECT_FALSE(g->column(2)->isVisible());
    EXPECT_FALSE(g->band(1)->isVisible());
    EXPECT_TRUE(g->band(0)->isVisible());
    EXPECT_TRUE(QFile::exists(file));
}

#include "GridSetupTest.moc"
