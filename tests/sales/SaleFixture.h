#pragma once
// The sale and sales-return managers of the program (the workspace's two TSaleMatMan) driven the way their forms
// drive them: a document list and a line grid of the modules' layout bound to each manager, a header filled by
// the test (number, date, buyer) and the manager's save, approval, un-audit and deletion with the answers the test
// gives. Stock comes from the core fixture's receipts, so the ledger check replays everything.
#include "DocCoreFixture.h"
#include "document/DocResult.h"
#include "sales/SaleMatMan.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

namespace salestest {

using doccoretest::Line;
using senvara::document::TDocAnswers;
using senvara::document::TDocModule;
using senvara::document::TDocResult;

class SaleFixture : public doccoretest::DocCoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    senvara::sales::TSaleMatMan *Sales(TDocModule module) const;
    senvara::platform::TdxTreeList &Lines(TDocModule module) const;
    QString BuyerId() const;

    // A new document of the module with these lines (a line's price is the sale line's base price at ratio 100,
    // a return line's price at discount 1), for buyerId (the seeded buyer when empty). Its number; empty when the
    // save was refused, asked or failed (result tells which).
    QString New(TDocModule module, const QList<Line> &lines, const TDocAnswers &answers = {},
                TDocResult *result = nullptr, const QString &buyerId = QString());
    // Shows the stored document, lets edit change its lines and saves; the save's result.
    TDocResult Alter(TDocModule module, const QString &docNo,
                     const std::function<void(senvara::platform::TdxTreeList &lines,
                                              const senvara::sales::TSaleLineColumns &c)> &edit,
                     const TDocAnswers &answers = {});
    bool Show(TDocModule module, const QString &docNo);
    TDocResult Delete(TDocModule module, const QString &docNo, const TDocAnswers &answers = {});
    // A row of the module's layout holding the line (the material's cells as the library gives them).
    void FillSaleRow(TDocModule module, senvara::platform::TdxTreeListNode *row, const Line &line);

    QString m_buyerId;
    QString m_docNo;
    QDate m_date{2026, 12, 12};

private:
    std::unique_ptr<senvara::platform::TdxTreeList> m_list[2];
    std::unique_ptr<senvara::platform::TdxTreeList> m_lines[2];
};

} // namespace salestest
