// Every long run the program shows its window for, watched from the user's side (support/LongRunProbe.h): a run
// started from the main window over enough rows to go on for a while, and at each of its steps the user tries what
// a user would: the main window's command pages, another tab, a command of the form shown under the run (a second
// run, 删除单据 in the list's popup, 保存单据), another row of its grid and a key typed into it, and the window the
// command opened under the run (the import's). Nothing of it reaches the program, no event is handled inside the run's
// transactions, nothing but the run writes meanwhile, and the run ends whole: its figures are those the test works out
// from what it seeded. A run cancelled on the way leaves whole documents. A read through the site's middleware node
// too large for one reply is a run too: it comes page by page (the clerks' names of the online users' window).
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "QueryFixture.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/Workbook.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "stock/info/StockMatInfoForm.h"
#include "stock/info/StockMatInfoMan.h"
#include "support/LongRunProbe.h"
#include "support/PeerSite.h"
#include "support/ProgramFixtureExtras.h"
#include "toolkit/ImportExcelDlg.h"
#include "toolkit/LongRun.h"
#include "toolkit/ProcessDialog.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>

using namespace senvara;
using namespace programtest;
using testenv::LongRunProbe;

namespace longrunstest {

// 全部审核 and 全部返审 run over the issues of the project, the cancelled one stopped by the user part way.
enum class Run {
    AuditAll,
    UnauditAll,
    AuditAllCancelled,
    Recalculation,
    LineImport,
    LongListExport,
    Backup,
    PagedRead
};

struct LongRunCase {
    Run run;
    const char *name;  // the case's name
    const char *title; // the title of the run's window the user watches (the first one, where a run brings two)
    // The log rows the run writes itself; every other row written meanwhile is a write beside it.
    QStringList ownLog;
};

const LongRunCase kCases[] = {
    {Run::AuditAll, "AuditAll", "领料出库", {QStringLiteral("设置所有出库单为已审")}},
    {Run::UnauditAll, "UnauditAll", "领料出库", {QStringLiteral("设置所有出库单为原始状态"), QStringLiteral("反审核")}},
    {Run::AuditAllCancelled, "AuditAllCancelled", "领料出库", {QStringLiteral("设置所有出库单为已审")}},
    {Run::Recalculation,
     "Recalculation",
     "重新计算库存",
     {QStringLiteral("重算批次库存"), QStringLiteral("重算库存"), QStringLiteral("重算工程库存")}},
    {Run::LineImport, "LineImport", "导入Excel", {}},
    {Run::LongListExport, "LongListExport", "读取列表", {QStringLiteral("导出Excel")}},
    {Run::Backup, "Backup", "提示", {QStringLiteral("备份数据库")}},
    {Run::PagedRead, "MiddlewarePagedRead", "读取数据进度", {}},
};

// Copies of stock-in lines and of journal rows, rows of a sheet: as many as a long run needs.
constexpr int kImported = 60000;
constexpr int kJournal = 60000;
// Clerks in the node's user table, ten pages of the middleware's reads; the node sends at most kInOneReply at once.
constexpr int kNodeClerks = 40000;
constexpr int kInOneReply = 1000;

void PrintTo(const LongRunCase &c, std::ostream *os)
{
    *os << c.name;
}

class LongRuns : public testenv::ProgramTest<std::tuple<testenv::Backend, LongRunCase>> {
protected:
    const LongRunCase &Case() const { return std::get<1>(GetParam()); }
    // The paged read's program has the site's node set up (Conf/NodeInfo.ini), serving a database of its own.
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options;
        if (Case().run == Run::PagedRead)
            options.beforeStart = [this](TestProgram &) {
                m_nodeDatabase = std::make_unique<testenv::TestDatabase>(testenv::Backend::SQLite);
                m_node = std::make_unique<testpeer::PeerSite>(m_nodeDatabase->connectionString());
                ASSERT_TRUE(m_node->start()) << m_node->error().toStdString();
            };
        return options;
    }
    // Copies of a document's header, of a stock-in's line: enough for a run to go on well past the half second
    // after which its window shows (a state run of 200 documents could end before it on the embedded engine); the
    // server replays faster than the embedded engine, so it takes more lines.
    const int kDocuments = 1000;
    const int kLines = std::get<0>(GetParam()) == testenv::Backend::PostgreSQL ? 10000 : 30000;
    QTabBar *TabBar() const { return app().Builder().TabHost()->PageControl()->tabBar(); }
    int Count(const QString &sql, const QVariantList &params = {}) const { return app().Value(sql, params).toInt(); }
    QString Said(int from) const { return app().MessageTexts().mid(from).join(QLatin1Char('|')); }

    // n copies of the row of table found by where, written on the database itself: a column of overrides takes the
    // expression given (N numbers the copies), every other its value.
    void Copy(const QString &table, const QString &where, const QVariantList &params, int n,
              const QMap<QString, QString> &overrides)
    {
        db::TIntfDbOp &db = app().Db();
        auto ds = db.OpenQuery(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + where, params);
        ASSERT_TRUE(ds && !ds->IsEmpty()) << table.toStdString();
        QStringList columns, values;
        for (const QString &name : ds->FieldNames()) {
            columns << name;
            values << overrides.value(name.toUpper(), QStringLiteral("R.") + name);
        }
        ASSERT_TRUE(
            testenv::AddNumberedRows(db, n,
                                     {table + QStringLiteral(" (") + columns.join(',') + QLatin1Char(')'),
                                      values.join(','),
                                      QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + where,
                                      {}},
                                     params))
            << table.toStdString();
    }
    // A stock-in of rebar 5 (and, for issues, an issue of rebar 2 after it) entered as a clerk enters it, and
    // kDocuments copies of its header.
    void SeedDocuments(TDocModule module)
    {
        TestProgram &p = app();
        p.SetRights(ClerkRights(p));
        m_first = EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("5"));
        if (module == TDocModule::Issue)
            m_first = EnterDocument(p, Walk(module), Seed::Rebar, QStringLiteral("2"));
        ASSERT_FALSE(m_first.isEmpty());
        const QString number = module == TDocModule::Issue ? QStringLiteral("OUTLIBNO") : QStringLiteral("INLIBNO");
        ASSERT_NO_FATAL_FAILURE(Copy(Header(module), number + QStringLiteral("=?"), {m_first}, kDocuments,
                                     {{QStringLiteral("ID"), QStringLiteral("'LR' || CAST(N AS VARCHAR(12))")},
                                      {number, QStringLiteral("'LR-' || CAST(N AS VARCHAR(12))")}}));
    }
    static QString Header(TDocModule module)
    {
        return module == TDocModule::Issue ? QStringLiteral("tbOutLib") : QStringLiteral("tbInLib");
    }
    // The documents of the module of the seeded project in that state.
    int Documents(TDocModule module, int state) const
    {
        return Count(QStringLiteral("SELECT COUNT(*) FROM ") + Header(module) +
                         QStringLiteral(" WHERE PRONO=? AND COALESCE(AUDITSTATUS,0)=?"),
                     {Seed::ProNo, state});
    }
    int Logged(const QString &text) const
    {
        return Count(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE OPCONTENT=?"), {text});
    }
    // The log rows by what they say.
    QMap<QString, int> Log() const
    {
        QMap<QString, int> rows;
        for (const QVariantList &r :
             app().Rows(QStringLiteral("SELECT OPCONTENT, COUNT(*) FROM TBSYSLOG GROUP BY OPCONTENT")))
            rows[r[0].toString()] = r[1].toInt();
        return rows;
    }
    // The widget through which the user reaches a command of the form (its tool button, or its button).
    static QWidget *CommandWidget(QWidget *form, const QString &caption)
    {
        for (QAction *a : form->findChildren<QAction *>()) {
            if (a->text().remove(QLatin1Char('&')) != caption)
                continue;
            for (QObject *o : a->associatedObjects()) {
                auto *w = qobject_cast<QWidget *>(o);
                if (auto *bar = qobject_cast<QToolBar *>(o))
                    w = bar->widgetForAction(a);
                if (w && !qobject_cast<QMenu *>(w) && w->isVisible())
                    return w;
            }
        }
        for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
            if (b->text().remove(QLatin1Char('&')) == caption && b->isVisible())
                return b;
        return nullptr;
    }
    static QAbstractItemView *ItemView(platform::TdxTreeListView *view)
    {
        return view ? view->findChild<QAbstractItemView *>() : nullptr;
    }

    // The depot form on its journal page, the journal of the seeded depot asked for.
    stockinfo::TStockMatInfoForm *Journal()
    {
        auto *form = app().OpenTab<stockinfo::TStockMatInfoForm>(QStringLiteral("仓库库存信息"));
        if (!form)
            return nullptr;
        platform::TdxTreeList *left = form->tlLeftList;
        for (int i = 0; i < left->count(); ++i)
            if (left->item(i)->text(stockinfo::lcNumber) == Seed::Depot)
                TestProgram::Choose(left, left->item(i));
        TestProgram::Choose(form->pgcSearch, form->tsSearchRunAccount);
        return form;
    }

    // The form under the run, what the user tries there, and how the run starts; filled by Prepare.
    QWidget *m_form = nullptr;
    QStringList m_commands; // commands of the form the user tries (a second run, a deletion, a save)
    // the grid the user clicks (another row), opens the row's popup on (删除单据, 全部审核 ...) and types into
    QAbstractItemView *m_grid = nullptr;
    std::function<void()> m_start;
    QString m_first;
    QString m_file;
    QTemporaryDir m_dir;
    std::unique_ptr<platform::sheet::Workbook> m_exported;
    mutable std::unique_ptr<testenv::TestDatabase> m_nodeDatabase;
    mutable std::unique_ptr<testpeer::PeerSite> m_node;
    QStringList m_shown; // the online users' window's rows, "account=clerk"

    void Prepare();
    void Check(int said, const LongRunProbe &probe);
};

void LongRuns::Prepare()
{
    TestProgram &p = app();
    switch (Case().run) {
    case Run::AuditAll:
    case Run::UnauditAll:
    case Run::AuditAllCancelled: {
        ASSERT_NO_FATAL_FAILURE(SeedDocuments(TDocModule::Issue));
        if (Case().run == Run::UnauditAll) {
            ASSERT_TRUE(
                p.Db().ExecSQL(QStringLiteral("UPDATE tbOutLib SET AUDITSTATUS=2 WHERE PRONO=?"), {Seed::ProNo}));
        }
        auto *form = p.OpenTab<document::TDocModuleForm>(QStringLiteral("领料出库"));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(p.Click(form, QStringLiteral("刷新")));
        ASSERT_EQ(form->DocumentGrid()->count(), kDocuments + 1);
        m_form = form;
        m_commands = {QStringLiteral("新增单据"), QStringLiteral("修改单据")};
        m_grid = ItemView(p.ViewOf(form->DocumentGrid()));
        const QString command = Case().run == Run::UnauditAll ? QStringLiteral("全部返审") : QStringLiteral("全部审核");
        m_start = [this, form, command] {
            app().Messages().QueueButton(platform::mrYes);
            ASSERT_TRUE(app().Click(form, command));
        };
        return;
    }
    case Run::Recalculation: {
        // the seeded stock-in's line kLines times more, each on a batch of its own
        ASSERT_NO_FATAL_FAILURE(SeedDocuments(TDocModule::StockIn));
        ASSERT_NO_FATAL_FAILURE(Copy(QStringLiteral("tbInLibDetail"), QStringLiteral("INLIBNO=?"), {m_first}, kLines,
                                     {{QStringLiteral("ID"), QStringLiteral("'LL' || CAST(N AS VARCHAR(12))")},
                                      {QStringLiteral("BATCHNO"), QStringLiteral("'PC-' || CAST(N AS VARCHAR(12))")}}));
        auto *form = p.OpenTab<stockinfo::TStockMatInfoForm>(QStringLiteral("仓库库存信息"));
        ASSERT_NE(form, nullptr);
        m_form = form;
        m_commands = {QStringLiteral("重算库存"), QStringLiteral("指定重算库存")};
        m_grid = ItemView(p.ViewOf(form->tlLeftList));
        m_start = [this, form] { ASSERT_TRUE(app().Click(form, QStringLiteral("重算库存"))); };
        return;
    }
    case Run::LineImport: {
        QList<QVariantList> lines;
        for (int i = 0; i < kImported; ++i)
            lines << QVariantList{Seed::Rebar,
                                  QStringLiteral("螺纹钢"),
                                  QStringLiteral("HRB400 Φ12"),
                                  QStringLiteral("吨"),
                                  QStringLiteral("钢材"),
                                  QString(),
                                  Seed::Depot,
                                  double(1 + i % 9),
                                  4000.0,
                                  QStringLiteral("第%1行").arg(i + 1)};
        m_file = testenv::WriteLineSheet(m_dir.filePath(QStringLiteral("明细.xlsx")), lines);
        p.SetRights(ClerkRights(p));
        document::TDocModuleForm *form = StartedDocument(p, Walk(TDocModule::StockIn));
        ASSERT_NE(form, nullptr);
        m_form = form;
        m_commands = {QStringLiteral("保存单据"), QStringLiteral("取消单据"), QStringLiteral("删除行")};
        m_grid = ItemView(p.ViewOf(form->LineGrid()));
        m_start = [this, form] {
            testenv::AnswerExcelImport(app(), m_file);
            ASSERT_TRUE(app().Click(form, QStringLiteral("导入Excel")));
        };
        return;
    }
    case Run::LongListExport: {
        ASSERT_NO_FATAL_FAILURE(SeedDocuments(TDocModule::StockIn));
        ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbStockRunAccount WHERE RECNO=?"), {m_first}), 1);
        ASSERT_NO_FATAL_FAILURE(Copy(QStringLiteral("tbStockRunAccount"), QStringLiteral("RECNO=?"), {m_first},
                                     kJournal,
                                     {{QStringLiteral("ID"), QStringLiteral("'JR' || CAST(N AS VARCHAR(12))")}}));
        stockinfo::TStockMatInfoForm *form = Journal();
        ASSERT_NE(form, nullptr);
        m_form = form;
        m_commands = {QStringLiteral("查询"), QStringLiteral("重算库存")};
        m_grid = ItemView(p.ViewOf(form->tlRunAccount));
        m_file = m_dir.filePath(QStringLiteral("流水账.xlsx"));
        m_start = [this, form] {
            ASSERT_TRUE(TestProgram::Press(form->btnRunSearch));
            ASSERT_TRUE(form->tlRunAccount->isStreaming()) << "the journal came whole before the export";
            app().Messages().QueueFile(m_file);
            ASSERT_TRUE(testenv::ChooseMenuItem(testenv::OpenRowPopup(app(), form->tlRunAccount, 0),
                                                QStringLiteral("导出Excel")));
        };
        return;
    }
    case Run::Backup: {
        ASSERT_NO_FATAL_FAILURE(SeedDocuments(TDocModule::StockIn));
        auto *form = p.OpenTab<document::TDocModuleForm>(QStringLiteral("材料入库"));
        ASSERT_NE(form, nullptr);
        m_form = form;
        m_commands = {QStringLiteral("新增单据"), QStringLiteral("修改单据")};
        m_grid = ItemView(p.ViewOf(form->DocumentGrid()));
        m_start = [this] { ASSERT_TRUE(app().RunMain(QStringLiteral("数据库备份"))); };
        return;
    }
    case Run::PagedRead: {
        // "在线用户" names each account's clerk from the node's user table, read whole before the window opens
        ASSERT_NE(m_node, nullptr);
        m_nodeDatabase->rawValue(
            QStringLiteral("CREATE TABLE TBSYSUSER (SYSUSERID VARCHAR(30), SYSUSERNAME VARCHAR(30))"));
        m_nodeDatabase->rawValue(
            QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 0 UNION ALL SELECT I+1 FROM N WHERE I<%1) "
                           "INSERT INTO TBSYSUSER SELECT 'u' || I, '用户' || I FROM N")
                .arg(kNodeClerks - 1));
        ASSERT_EQ(m_nodeDatabase->rawValue(QStringLiteral("SELECT COUNT(*) FROM TBSYSUSER")).toInt(), kNodeClerks);
        m_node->node().setLargeRowLimit(kInOneReply);
        m_node->node().addListedUser(QStringLiteral("u0"), QStringLiteral("10.0.0.7"));
        m_node->node().addListedUser(QStringLiteral("u%1").arg(kNodeClerks - 1), QStringLiteral("10.0.0.8"));
        auto *form = p.OpenTab<document::TDocModuleForm>(QStringLiteral("材料入库"));
        ASSERT_NE(form, nullptr);
        m_form = form;
        m_commands = {QStringLiteral("新增单据"), QStringLiteral("修改单据")};
        m_grid = ItemView(p.ViewOf(form->DocumentGrid()));
        m_start = [this] {
            app().QueueDialog(QStringLiteral("TOnlineUserForm"), [this](QDialog &dlg) {
                if (auto *view = dlg.findChild<platform::TdxTreeListView *>(QStringLiteral("tlUserList")))
                    for (int i = 0; i < view->grid()->count(); ++i)
                        m_shown << view->grid()->item(i)->text(0) + QLatin1Char('=') + view->grid()->item(i)->text(1);
                dlg.reject();
            });
            ASSERT_TRUE(app().RunMain(QStringLiteral("在线用户")));
        };
        return;
    }
    }
}

void LongRuns::Check(int said, const LongRunProbe &probe)
{
    TestProgram &p = app();
    const QString words = Said(said);
    switch (Case().run) {
    case Run::AuditAll:
        // every stock-in of the project approved, each with its log row
        EXPECT_EQ(words, QStringLiteral("确认设置所有出库单为已审状态？|完成！"));
        EXPECT_EQ(Documents(TDocModule::Issue, 2), kDocuments + 1);
        EXPECT_EQ(Logged(QStringLiteral("设置所有出库单为已审")), kDocuments + 1);
        break;
    case Run::UnauditAll:
        EXPECT_EQ(words, QStringLiteral("确认设置所有出库单为原始状态？|完成！"));
        EXPECT_EQ(Documents(TDocModule::Issue, 0), kDocuments + 1);
        EXPECT_EQ(Logged(QStringLiteral("设置所有出库单为原始状态")), kDocuments + 1);
        break;
    case Run::AuditAllCancelled: {
        // stopped part way: the documents before the stop approved and logged, the others as they were; none half
        const int approved = Documents(TDocModule::Issue, 2);
        EXPECT_GT(approved, 0);
        EXPECT_LT(approved, kDocuments + 1);
        EXPECT_EQ(approved + Documents(TDocModule::Issue, 0), kDocuments + 1);
        EXPECT_EQ(
            Count(QStringLiteral("SELECT COUNT(*) FROM tbOutLib A WHERE A.AUDITSTATUS=2 AND (SELECT COUNT(*) FROM "
                                 "TBSYSLOG L WHERE L.DOCNO=A.OUTLIBNO AND L.OPCONTENT=?)=1"),
                  {QStringLiteral("设置所有出库单为已审")}),
            approved);
        EXPECT_EQ(Logged(QStringLiteral("设置所有出库单为已审")), approved);
        break;
    }
    case Run::Recalculation: {
        EXPECT_TRUE(words.contains(QStringLiteral("完成!"))) << words.toStdString();
        EXPECT_EQ(words.count(QStringLiteral("成功!")), 2) << words.toStdString();
        // the line kLines + 1 times, 5 each, on as many batches; the header copies carry no line
        const QString rebar = p.MaterialId(Seed::Rebar);
        EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT SUM(QUANTITY) FROM tbBatchStock WHERE PRONO=? AND RESID=?"),
                                 {Seed::ProNo, rebar})
                             .toDouble(),
                         5.0 * (kLines + 1));
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbBatchStock WHERE PRONO=? AND RESID=? AND QUANTITY=5"),
                        {Seed::ProNo, rebar}),
                  kLines + 1);
        EXPECT_DOUBLE_EQ(
            p.Value(QStringLiteral("SELECT SUM(QUANTITY) FROM tbStock WHERE LIBNO=? AND RESID=?"), {Seed::Depot, rebar})
                .toDouble(),
            5.0 * (kLines + 1));
        EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT SUM(QUANTITY) FROM tbProStock WHERE PRONO=? AND RESID=?"),
                                 {Seed::ProNo, rebar})
                             .toDouble(),
                         5.0 * (kLines + 1));
        break;
    }
    case Run::LineImport: {
        // every row of the sheet in the document: the rows of one material merge into its one line, their quantities
        // added up; nothing saved yet
        auto *form = static_cast<document::TDocModuleForm *>(m_form);
        platform::TdxTreeList *lines = form->LineGrid();
        ASSERT_EQ(lines->count(), 1) << words.toStdString();
        EXPECT_EQ(lines->item(0)->text(TestProgram::Column(lines, QStringLiteral("材料编号"))), Seed::Rebar);
        const double total =
            lines->item(0)
                ->value(TestProgram::Column(lines, QString::fromUtf8(Walk(TDocModule::StockIn).quantityColumn)))
                .toDouble();
        double expected = 0;
        for (int i = 0; i < kImported; ++i)
            expected += 1 + i % 9;
        EXPECT_DOUBLE_EQ(total, expected);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 0);
        break;
    }
    case Run::LongListExport: {
        // the journal read whole, then written whole: the title, the header, each row, the totals
        auto *form = static_cast<stockinfo::TStockMatInfoForm *>(m_form);
        EXPECT_FALSE(form->tlRunAccount->isStreaming());
        EXPECT_FALSE(form->tlRunAccount->rowsStopped());
        EXPECT_EQ(form->tlRunAccount->count(), kJournal + 1);
        platform::sheet::Workbook book;
        QString error;
        ASSERT_TRUE(platform::sheet::ReadWorkbook(m_file, book, &error)) << error.toStdString();
        ASSERT_NE(book.active(), nullptr);
        EXPECT_EQ(book.active()->rowCount(), kJournal + 1 + 3);
        EXPECT_EQ(form->tlRunAccount->footerText(stockinfo::jcQuantity), QString::number(5.0 * (kJournal + 1), 'f', 3));
        break;
    }
    case Run::Backup: {
        const QStringList files =
            QDir(QDir(p.AppDir()).filePath(QStringLiteral("BackUp"))).entryList({QStringLiteral("*.bak")}, QDir::Files);
        ASSERT_EQ(files.size(), 1) << words.toStdString();
        EXPECT_TRUE(words.startsWith(QStringLiteral("数据备份成功！"))) << words.toStdString();
        EXPECT_GT(QFileInfo(QDir(p.AppDir()).filePath(QStringLiteral("BackUp/") + files[0])).size(), 0);
        EXPECT_EQ(Documents(TDocModule::StockIn, 0), kDocuments + 1);
        break;
    }
    case Run::PagedRead:
        // the clerks of the first page and of the last came: the table read whole
        EXPECT_EQ(words, QString());
        EXPECT_TRUE(m_shown.contains(QStringLiteral("u0=用户0"))) << m_shown.join(',').toStdString();
        EXPECT_TRUE(m_shown.contains(QStringLiteral("u%1=用户%1").arg(kNodeClerks - 1)))
            << m_shown.join(',').toStdString();
        break;
    }
    (void)probe;
}

TEST_P(LongRuns, NothingRunsBesideItAndItEndsWhole)
{
    TestProgram &p = app();
    // another tab to go to
    ASSERT_NE(p.OpenTab<QWidget>(QStringLiteral("材料销售单")), nullptr);
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_TRUE(m_form && m_start);
    const int tab = TabBar()->currentIndex();
    QList<LongRunProbe::Try> tries = LongRunProbe::MainWindowTries();
    for (int i = 0; i < TabBar()->count(); ++i)
        if (i != tab)
            tries << LongRunProbe::Try{TabBar(), TabBar()->tabRect(i).center()};
    for (const QString &command : m_commands) {
        QWidget *w = CommandWidget(m_form, command);
        ASSERT_NE(w, nullptr) << command.toStdString() << " is not shown on " << m_form->metaObject()->className();
        tries << LongRunProbe::Try{w};
    }
    ASSERT_NE(m_grid, nullptr);
    m_grid->setFocus();
    const auto row = [this](int r) {
        const QRect rect = m_grid->visualRect(m_grid->model()->index(r, 0));
        return rect.isValid() ? rect.center() : QPoint(5, 5);
    };
    tries << LongRunProbe::Try{m_grid->viewport(), row(1)}
          << LongRunProbe::Try{m_grid->viewport(), row(0), Qt::RightButton}
          << LongRunProbe::Try{m_grid, {}, Qt::LeftButton, Qt::Key_Down};
    // the cancelling user presses the run's 取消 once it has gone a while
    const bool cancelling = Case().run == Run::AuditAllCancelled;
    int seen = 0;
    QList<QPointer<QWidget>> dialogs;
    const QMap<QString, int> logBefore = Log();
    const int said = int(p.MessageTexts().size());
    {
        LongRunProbe *self = nullptr;
        LongRunProbe probe(tries, [&] {
            toolkit::TLongRun *run = toolkit::TLongRun::Current();
            // a dialog the command opened under the run (the import's own window) is behind it too
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<toolkit::TImportExcelForm *>(top);
                    dialog && dialog->isVisible() && !dialogs.contains(dialog)) {
                    dialogs << dialog;
                    auto *bar = dialog->findChild<QToolBar *>();
                    auto *get = dialog->findChild<QAction *>(QStringLiteral("acGet"));
                    if (bar && get)
                        self->Also({bar->widgetForAction(get)});
                    if (auto *mapping = dialog->findChild<QTableWidget *>())
                        self->Also({mapping->viewport()});
                }
            if (cancelling && ++seen == 20 && run && run->Window())
                LongRunProbe::SystemClick(run->Window()->btnCancel);
        });
        self = &probe;
        ASSERT_NO_FATAL_FAILURE(m_start());
        TestProgram::ProcessEvents();
        EXPECT_GT(probe.Tries(), 0) << "the run did not let the user try";
        EXPECT_EQ(probe.Taken(), 0) << probe.TakenBy().join(',').toStdString();
        EXPECT_EQ(probe.EventsInTransactions(), 0);
        EXPECT_EQ(probe.RunTitle(), QString::fromUtf8(Case().title));
        if (Case().run == Run::LineImport) {
            EXPECT_FALSE(dialogs.isEmpty()) << "the import's window was not tried";
        }
        if (Case().run == Run::Recalculation) {
            EXPECT_GT(probe.TriesInTransactions(), 0) << "the user never tried inside the recalculation";
        }
        ASSERT_NO_FATAL_FAILURE(Check(said, probe));
    }
    // nothing but the run wrote, and the run ended on the tab it began on, the program the user's again
    QMap<QString, int> logAfter = Log();
    for (auto it = logBefore.begin(); it != logBefore.end(); ++it)
        logAfter[it.key()] -= it.value();
    for (auto it = logAfter.begin(); it != logAfter.end(); ++it) {
        if (it.value() != 0) {
            EXPECT_TRUE(Case().ownLog.contains(it.key())) << "written beside the run: " << it.key().toStdString();
        }
    }
    EXPECT_EQ(TabBar()->currentIndex(), tab);
    EXPECT_EQ(toolkit::TLongRun::Current(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Runs, LongRuns, ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kCases)),
                         [](const auto &info) {
                             return testenv::BackendName(::testing::TestParamInfo<testenv::Backend>(
                                        std::get<0>(info.param), info.index)) +
                                    "_" + std::get<1>(info.param).name;
                         });

} // namespace longrunstest
