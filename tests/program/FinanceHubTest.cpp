// The finance hub in the program: the main window's finance page docks the hub's list forms into their tabs (the
// forms live on, hidden, when their tab closes, and are reloaded when it is activated), a project opened by a user
// holding "17009" brings the payment list along, a located payment is focused in it, and "付款单" reaches the payment
// editor through the payment manager. The list and the editor here are stand-ins registered under the real title
// and kind, so the hub's part is seen on its own.
#include "QueryFixture.h"
#include "basedata/organisation/OrganisationTables.h"
#include "finance/FinanceForms.h"
#include "finance/FinanceMan.h"
#include "finance/InvoiceMan.h"
#include "finance/PayRecMan.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "shell/DocumentMan.h"
#include "shell/ModuleInterfaces.h"
#include "shell/ShellNumbers.h"
#include "shell/WorkspaceModule.h"
#include "support/ProgramFixture.h"

#include <QPointer>
#include <QTabWidget>
#include <QWidget>

using namespace senvara;
using namespace senvara::finance;
using testenv::TestProgram;

namespace {

class StandInList : public QWidget, public TIntfFinanceListForm {
public:
    void ReloadModule() override { ++reloads; }
    bool LocateDocument(const QString &docNo) override
    {
        located << docNo;
        return true;
    }
    int reloads = 0;
    QStringList located;
};

struct EditorCall {
    int mode;
    bool withRecord;
};

// What the stand-ins saw, and the registrations they replaced (given back when the test ends).
struct StandIns {
    QPointer<StandInList> list;
    QList<EditorCall> editorCalls;
    TFinanceFormFactory previousList;
    TPayEditorOpener previousEditor;
};
StandIns &Seen()
{
    static StandIns seen;
    return seen;
}

class FinanceHub : public testenv::ProgramFixture {
protected:
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options;
        options.beforeStart = [](TestProgram &) {
            StandIns &seen = Seen();
            seen = StandIns{};
            seen.previousList = FinanceFormFactory(finance_tab::PayRecList);
            seen.previousEditor = PayEditor(prkPayment);
            RegisterFinanceForm(finance_tab::PayRecList, [](TFinanceMan &) {
                auto *list = new StandInList;
                Seen().list = list;
                return list;
            });
            RegisterPayEditor(prkPayment, [](TPayRecMan &, int mode, TPayRec *record) {
                Seen().editorCalls << EditorCall{mode, record != nullptr};
            });
        };
        return options;
    }
    // Every right except the default tabs of the project workspace ("17001" .. "17008"), with or without the
    // payment list's "17009"; the project opened again under them.
    void ReopenProjectWithDefaultPaymentList(bool payments)
    {
        QStringList rights = app().EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        rights.removeIf([payments](const QString &r) {
            return r.startsWith(QLatin1String("1700")) && r.size() == 5 && (!payments || r != kDefaultPayListRight);
        });
        if (payments && !rights.contains(kDefaultPayListRight))
            rights << kDefaultPayListRight;
        app().SetRights(rights.join(QLatin1Char(';')) + QLatin1Char(';'));
        ASSERT_TRUE(app().OpenProject(TestProgram::Seed::ProName));
    }
    void TearDown() override
    {
        testenv::ProgramFixture::TearDown();
        StandIns &seen = Seen();
        if (seen.previousList)
            RegisterFinanceForm(finance_tab::PayRecList, seen.previousList);
        else
            UnregisterFinanceForm(finance_tab::PayRecList);
        if (seen.previousEditor)
            RegisterPayEditor(prkPayment, seen.previousEditor);
        else
            UnregisterPayEditor(prkPayment);
    }
    bool TabOpen(const QString &title) const
    {
        shell::TDocForm *host = app().Builder().TabHost();
        return host && host->Titles().contains(title);
    }
    void CloseTab(const QString &title)
    {
        ASSERT_TRUE(testenv::ShowTab(app(), title));
        ASSERT_TRUE(app().Builder().TabHost()->CloseActivePage());
        TestProgram::ProcessEvents();
    }
};

TEST_P(FinanceHub, ThePaymentListIsDockedKeptAndReloadedAndFocusesALocatedPayment)
{
    TestProgram &p = app();
    // a user holding "17009" and no default tab of the workspace: opening the project brings the payment list
    ReopenProjectWithDefaultPaymentList(true);
    ASSERT_TRUE(TabOpen(finance_tab::PayRecList));
    QPointer<StandInList> list = Seen().list;
    ASSERT_TRUE(list);
    EXPECT_EQ(p.TabForm(finance_tab::PayRecList), list.data());
    EXPECT_GE(list->reloads, 1);

    // closing the tab keeps the form (undocked); the main window's 财务管理 → 付款单列表 docks the same form again
    CloseTab(finance_tab::PayRecList);
    EXPECT_FALSE(TabOpen(finance_tab::PayRecList));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->parentWidget(), nullptr);
    const int reloads = list->reloads;
    ASSERT_TRUE(p.RunMain(QStringLiteral("付款单列表")));
    EXPECT_EQ(p.TabForm(finance_tab::PayRecList), list.data());
    EXPECT_GT(list->reloads, reloads);

    // a payment located from the ledgers: shown and focused; without its second text only shown; a blank number
    // or a kind that is not finance's does nothing
    const struct {
        int kind;
        const char *recordId;
        const char *docNo;
        QStringList located;
    } cases[] = {
        {int(shell::TDocumentKind::FinanceFirst), "id1", "ZF20261215001", {"ZF20261215001"}},
        {int(shell::TDocumentKind::FinanceFirst), "", "ZF20261215002", {}},
        {int(shell::TDocumentKind::FinanceFirst), "id3", "  ", {}},
        {21, "id4", "ZF20261215004", {}},
    };
    for (const auto &c : cases) {
        list->located.clear();
        p.Builder().LocateFinanceDocument(c.kind, QString::fromLatin1(c.recordId), QString::fromLatin1(c.docNo));
        EXPECT_EQ(list->located, c.located) << c.docNo;
    }
    // located while its tab was closed: the tab comes back
    CloseTab(finance_tab::PayRecList);
    p.Builder().LocateFinanceDocument(int(shell::TDocumentKind::FinanceFirst), QStringLiteral("id5"),
                                      QStringLiteral("ZF20261215005"));
    EXPECT_TRUE(TabOpen(finance_tab::PayRecList));
    EXPECT_EQ(list->located.last(), QStringLiteral("ZF20261215005"));
}

TEST_P(FinanceHub, NewPaymentOpensThePaymentEditorToAdd)
{
    TestProgram &p = app();
    ASSERT_TRUE(p.RunMain(QStringLiteral("付款单")));
    ASSERT_EQ(Seen().editorCalls.size(), 1);
    EXPECT_EQ(Seen().editorCalls[0].mode, 1);
    EXPECT_FALSE(Seen().editorCalls[0].withRecord);
    // the stock-in module reaches the hub's one payment manager through its workspace, on the program's database
    // and for the user logged in; and the invoice manager likewise
    shell::TWorkspaceManager *stockIn = p.Workspace().Manager(shell::TManagerId::MatStorage);
    ASSERT_NE(stockIn, nullptr);
    shell::TIntfFinanceHub *hub = p.Builder().FinanceHub();
    ASSERT_NE(hub, nullptr);
    auto *man = qobject_cast<TPayRecMan *>(hub->GetManager(shell::TFinanceManagerKind::PayRec));
    ASSERT_NE(man, nullptr);
    EXPECT_EQ(stockIn->Workspace().GetFinanceManager(shell::TFinanceManagerKind::PayRec), man);
    EXPECT_EQ(&man->DbOp(), &p.Db());
    EXPECT_EQ(man->UserName(), p.Workspace().LoggedInUser()->SysUserName);
    auto *invoices = qobject_cast<finance::TInvoiceMan *>(hub->GetManager(shell::TFinanceManagerKind::Invoice));
    ASSERT_NE(invoices, nullptr);
    EXPECT_NE(static_cast<QObject *>(invoices), static_cast<QObject *>(man));
    EXPECT_EQ(stockIn->Workspace().GetFinanceManager(shell::TFinanceManagerKind::Invoice), invoices);
    EXPECT_EQ(&invoices->DbOp(), &p.Db());
}

TEST_P(FinanceHub, WithoutTheRightTheProjectOpensWithoutThePaymentList)
{
    ReopenProjectWithDefaultPaymentList(false);
    EXPECT_FALSE(TabOpen(finance_tab::PayRecList));
    ASSERT_TRUE(app().RunMain(QStringLiteral("付款单列表")));
    EXPECT_TRUE(TabOpen(finance_tab::PayRecList));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, FinanceHub, testenv::AllBackends(), testenv::BackendName);
