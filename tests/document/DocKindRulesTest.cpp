// The rules other modules register for a document kind: every save of that kind runs them inside its transaction
// before anything is written, with the document's project, number and lines; a refusal rolls the save back; a kind
// without the rule never runs it; a second registration under the same name replaces the first.
#include "document/DocKindRules.h"

#include "DB/Engine/IntfDbOp.h"
#include "DocCoreFixture.h"
#include "document/DocLineEntry.h"
#include "platform/grid/TreeList.h"

using namespace senvara;
using namespace senvara::document;
using namespace doccoretest;
using Seed = testenv::TestProgram::Seed;

namespace {

const QString kRuleName = QStringLiteral("test-rule");
const QString kRefusal = QStringLiteral("测试规则不允许保存！");
constexpr TDocModule kKind = TDocModule::PartyAStockIn;

class KindRules : public DocCoreFixture {
protected:
    void TearDown() override
    {
        UnregisterDocKindRule(kKind, kRuleName);
        DocCoreFixture::TearDown();
    }

    // What the rule saw at each run.
    struct Seen {
        QString proNo, ownNo;
        int lines = 0;
        double firstQty = 0;
        int storedHeaders = -1; // the document's header rows as the rule's statement reads them
    };
    QList<Seen> m_seen;
    bool m_refuse = false;

    void RegisterRule()
    {
        RegisterDocKindRule(kKind, {kRuleName,
                                    [this](const TDocRuleData &d) {
                                        const TDocModuleRow &row = DocModuleRow(kKind);
                                        Seen s{d.proNo, d.ownNo, d.grid->count(),
                                               d.grid->count() ? LineCellNumber(d.grid->item(0), d.quantity) : 0.0};
                                        s.storedHeaders = d.db.QueryValue(QStringLiteral("SELECT COUNT(*) FROM ") +
                                                                              QString::fromLatin1(row.headerTable) +
                                                                              QStringLiteral(" WHERE ") +
                                                                              QString::fromLatin1(row.docNoColumn) +
                                                                              QStringLiteral("=?"),
                                                                          {d.ownNo})
                                                              .toInt();
                                        m_seen << s;
                                        return m_refuse ? TDocResult::Refuse(kRefusal) : TDocResult::Ok();
                                    },
                                    {}});
    }

    double StoredQuantity(const QString &docNo)
    {
        const TDocModuleRow &row = DocModuleRow(kKind);
        return app()
            .Value(QStringLiteral("SELECT SUM(QUANTITY) FROM ") + QString::fromLatin1(row.lineTable) +
                       QStringLiteral(" WHERE ") + QString::fromLatin1(row.docNoColumn) + QStringLiteral("=?"),
                   {docNo})
            .toDouble();
    }
};

TEST_P(KindRules, ARegisteredRuleRunsInEverySaveOfItsKindBeforeAnythingIsWritten)
{
    RegisterRule();
    // another kind never runs it
    ASSERT_FALSE(NewDocument(TDocModule::StockIn, {{Seed::Rebar, Seed::Depot, {}, 5, 4}}).isEmpty());
    EXPECT_TRUE(m_seen.isEmpty());

    // a new document: the rule reads the project, the number and the lines, and nothing of it is stored yet
    const QString docNo =
        NewDocument(kKind, {{Seed::Rebar, Seed::Depot, {}, 5, 4}, {Seed::Cement, Seed::Depot, {}, 2, 3}});
    ASSERT_FALSE(docNo.isEmpty());
    ASSERT_EQ(m_seen.size(), 1);
    EXPECT_EQ(m_seen[0].proNo, Seed::ProNo);
    EXPECT_EQ(m_seen[0].ownNo, docNo);
    EXPECT_EQ(m_seen[0].lines, 2);
    EXPECT_DOUBLE_EQ(m_seen[0].firstQty, 5);
    EXPECT_EQ(m_seen[0].storedHeaders, 0);

    // a refusal of an altered save is the save's: the stored document stays as it was
    m_refuse = true;
    OtherClerk clerk(*Form(kKind), kKind);
    const TDocResult r = clerk.Alter(
        docNo, [](platform::TdxTreeList &lines, const TDocLineColumns &c) { lines.item(0)->setValue(c.Qty, 9); });
    EXPECT_EQ(r.kind, TDocResult::Kind::Refused);
    EXPECT_EQ(r.text, kRefusal);
    ASSERT_EQ(m_seen.size(), 2);
    EXPECT_DOUBLE_EQ(m_seen[1].firstQty, 9);
    EXPECT_EQ(m_seen[1].storedHeaders, 1);
    EXPECT_DOUBLE_EQ(StoredQuantity(docNo), 7);

    // registered again under its name it replaces itself: one run per save
    m_refuse = false;
    RegisterRule();
    const TDocResult again = clerk.Alter(
        docNo, [](platform::TdxTreeList &lines, const TDocLineColumns &c) { lines.item(0)->setValue(c.Qty, 9); });
    EXPECT_TRUE(again.IsDone()) << again.text.toStdString();
    EXPECT_EQ(m_seen.size(), 3);
    EXPECT_DOUBLE_EQ(StoredQuantity(docNo), 11);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, KindRules, testenv::AllBackends(), testenv::BackendName);
