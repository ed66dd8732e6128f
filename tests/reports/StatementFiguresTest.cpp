// What a site's statement shows of the document kinds' figures: each result column read by its name and by what its
// select-list expression reads, worked out here by hand.
#include "reports/StatementFigures.h"

#include <gtest/gtest.h>

using senvara::reports::FigureOfStatementField;
using senvara::reports::TStatementFigure;

namespace {

using F = TStatementFigure;

struct Case {
    const char *statement;
    // the result's fields as the database names them, and what each is
    std::vector<std::pair<const char *, F>> fields;
};

TEST(StatementFigures, EachColumnIsReadByItsNameAndByWhatItsExpressionReads)
{
    const Case cases[] = {
        // names that say nothing: the expression tells
        {"SELECT B.INLIBNO, B.QUANTITY AS QTY, SUM(B.QUANTITY*B.PRICE) AS HJ, MAX(B.PRICE) ZG FROM tbInLibDetail B",
         {{"INLIBNO", F::None}, {"QTY", F::None}, {"HJ", F::Amount}, {"ZG", F::Price}}},
        // a header total under a Chinese name; the number and the date kept
        {"SELECT A.INLIBNO AS 入库单号, A.INLIBDATE AS 日期, A.TOTALMONEY AS 合计 FROM tbInLib A WHERE A.PRONO=?",
         {{"入库单号", F::None}, {"日期", F::None}, {"合计", F::Amount}}},
        // aliases without AS, the database's lower-case names (PostgreSQL) taken by position
        {"SELECT INLIBNO 单号, QUANTITY 数量, PRICE 价格, SUM(QUANTITY*PRICE) 合计 FROM tbInLibDetail GROUP BY 1,2,3",
         {{"单号", F::None}, {"数量", F::None}, {"价格", F::Price}, {"合计", F::Amount}}},
        {"SELECT INLIBNO, TOTALMONEY AS TOTAL FROM tbInLib", {{"inlibno", F::None}, {"total", F::Amount}}},
        // a figure's name over an expression that reads none, and a count of rows
        {"SELECT X.A AS 总价, COUNT(*) AS N, COUNT(PRICE) AS M FROM T X",
         {{"总价", F::Amount}, {"N", F::None}, {"M", F::None}}},
        // an inner select's alias read outside it, and a column that cannot be told
        {"SELECT T.NO, T.X, T.Y FROM (SELECT INLIBNO AS NO, SUM(QUANTITY*PRICE) AS X, SUM(Q) AS Y FROM tbInLibDetail "
         "GROUP BY INLIBNO) T",
         {{"NO", F::None}, {"X", F::Amount}, {"Y", F::Unknown}}},
        // a star brings the tables' own fields: told by their names
        {"SELECT * FROM tbInLibDetail",
         {{"ID", F::None},
          {"INLIBNO", F::None},
          {"QUANTITY", F::None},
          {"PRICE", F::Price},
          {"ORGPRICE", F::Price},
          {"AMOUNT", F::Amount}}},
        // a union: a column is a figure when a branch's is
        {"SELECT INLIBNO, QUANTITY FROM tbInLibDetail UNION ALL SELECT INLIBNO, PRICE FROM tbInLibDetail",
         {{"INLIBNO", F::None}, {"QUANTITY", F::Price}}},
        // a figure turned into text is still the figure; words in strings and comments are no fields
        {"SELECT CAST(PRICE AS VARCHAR(20)) || '元' AS 备注, 'PRICE' AS 说明 /* PRICE */ FROM tbInLibDetail",
         {{"备注", F::Price}, {"说明", F::None}}},
        // a key named after a figure is a key
        {"SELECT PRICEID, 付款单号 FROM tbInLib", {{"PRICEID", F::None}, {"付款单号", F::None}}},
        // a count is passed over and what follows it read on: an average per document, a sum beside a count
        {"SELECT MATNO, CASE WHEN COUNT(*)>0 THEN SUM(TOTALMONEY)/COUNT(*) END AS 平均 FROM tbInLib GROUP BY MATNO",
         {{"MATNO", F::None}, {"平均", F::Amount}}},
        {"SELECT COUNT(DISTINCT INLIBNO) AS N, COUNT(*)+MAX(PRICE) AS X, SUM(QUANTITY*PRICE)/COUNT(INLIBNO) AS AV "
         "FROM tbInLibDetail",
         {{"N", F::None}, {"X", F::Price}, {"AV", F::Amount}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        const QString statement = QString::fromUtf8(c.statement);
        for (int i = 0; i < int(c.fields.size()); ++i)
            EXPECT_EQ(int(FigureOfStatementField(statement, QString::fromUtf8(c.fields[size_t(i)].first), i,
                                                 int(c.fields.size()))),
                      int(c.fields[size_t(i)].second))
                << c.fields[size_t(i)].first;
    }
}

// The stock's journals and batches list every movement with its price: a statement over them is read as every kind
// that moves stock, so the stock-in's price right blanks their price and the amount right their amount, while
// the same columns of a table no kind keeps stay.
TEST(StatementFigures, TheStockJournalsAndBatchesAreEveryMovingKindsFigures)
{
    struct Run {
        const char *statement;
        const char *rights;
        bool priceShown, amountShown;
    };
    const Run runs[] = {
        {"SELECT RECNO, PRICE AS P, QUANTITY*PRICE AS A FROM tbStockRunAccount", "259;", false, true},
        {"SELECT RECNO, PRICE AS P, QUANTITY*PRICE AS A FROM tbProStockRunAccount WHERE RECKIND=1", "279;", true,
         false},
        {"SELECT B.BATCHNO AS RECNO, B.PRICE AS P, B.QUANTITY*B.PRICE AS A FROM tbBatchStock B", "2591;", true, false},
        {"SELECT RECNO, PRICE AS P, QUANTITY*PRICE AS A FROM tbstockrunaccount", "3191;", true, false},
        // rights that hide nothing of the moving kinds, and a table no kind keeps
        {"SELECT RECNO, PRICE AS P, QUANTITY*PRICE AS A FROM tbStockRunAccount", "1698;", true, true},
        {"SELECT RESNO AS RECNO, PRICE AS P, PRICE*2 AS A FROM tbResource", "259;2591;", true, true},
        // a table whose name only begins like a journal's is no journal
        {"SELECT RECNO, PRICE AS P, QUANTITY*PRICE AS A FROM tbStockRunAccountArchive", "259;2591;", true, true},
    };
    for (const Run &run : runs) {
        SCOPED_TRACE(std::string(run.statement) + " / " + run.rights);
        senvara::platform::TDataSet table;
        table.AddField(QStringLiteral("RECNO"), senvara::platform::TFieldType::String, 20);
        table.AddField(QStringLiteral("P"), senvara::platform::TFieldType::Float);
        table.AddField(QStringLiteral("A"), senvara::platform::TFieldType::Float);
        table.CreateDataSet();
        table.AppendRecord({QStringLiteral("RK-1"), 7391.25, 14782.5});
        senvara::reports::WithholdStatementFigures(table, QString::fromLatin1(run.rights),
                                                   QString::fromUtf8(run.statement));
        table.First();
        EXPECT_EQ(table.Value(0).toString(), QStringLiteral("RK-1"));
        EXPECT_EQ(!table.Value(1).isNull() && table.Value(1).toDouble() == 7391.25, run.priceShown);
        EXPECT_EQ(!table.Value(2).isNull() && table.Value(2).toDouble() == 14782.5, run.amountShown);
    }
}

} // namespace
