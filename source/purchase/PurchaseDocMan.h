#pragma once
// What the documents of the purchase chain share on the document core: they post no stock, are approved through
// the flow, and keep the same rules. A document in approval or approved is neither altered nor deleted (a holder
// of "1696", 单据审核中修改, may alter one in approval); the lines are checked as a buyer enters them (every line
// names a material of the library; a quantity of 0 is asked about; a price of 0 is refused for the holders of
// the module's right); and the quantity per material of a project's documents answers the workspace.
#include "document/DocModuleMan.h"

#include <QHash>

namespace senvara::purchase {

class TPurchaseDocMan : public document::TDocModuleMan {
    Q_OBJECT
public:
    using document::TDocModuleMan::TDocModuleMan;

    document::TDocLineRules LineRules() const override;
    // Material -> the summed quantity of the lines of every document of the project (whatever its approval
    // state); materials whose lines sum to 0 have no entry. Empty for a blank project.
    QHash<QString, double> GetQtyMap(const QString &proNo) override;

protected:
    document::TDocResult CheckAlter(db::TIoObject *header) override;
    document::TDocResult CheckOwnLines(const document::TDocAnswers &answers) override;
    document::TDocResult CheckDelete(db::TIoObject *header, const document::TDocAnswers &answers) override;
    toolkit::TSqlFilter StateCondition(int status, const db::TIoObject *header) const override;
    document::TDocResult CheckSaveRules(db::TIoObject *header, const document::TDocAnswers &answers) override;

    // The check of the lines against the documents upstream of this one (budgets, requisitions: over-quantity
    // and over-price, by the module's rights), run by every save after the line checks; questions allowed. None
    // is checked yet: every save passes.
    virtual document::TDocResult CheckUpstreamQuantities(db::TIoObject *header, const document::TDocAnswers &answers)
    {
        return document::TDocResult::Ok();
    }

    // The question a save asks when a line's quantity is 0, and the right that refuses a price of 0.
    virtual QString ZeroQuantityQuestion() const = 0;
    virtual QString ZeroPriceRight() const = 0;
};

} // namespace senvara::purchase
