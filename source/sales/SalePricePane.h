#pragma once
// "销售价格信息": the pane the material browser docks beside its list for a sales return. It lists the sale lines
// of the material in the open project, newest first (number, date, buyer, quantity, price, batch, depot); a
// returned material is priced at what the buyer paid and goes back into the batch and depot it was sold from,
// also when that batch has been sold out.
#include "ledger/PriceInfoForms.h"

namespace senvara::sales {

class TSalePricePane : public ledger::TPricePane {
    Q_OBJECT
public:
    explicit TSalePricePane(db::TIntfDbOp *db, QWidget *parent = nullptr);
    bool ShowMaterial(const QString &resId, const QString &proNo) override;
    // The focused sale line (the newest one when the list was just shown).
    TReference Reference() override;
    void SetOnInLibPicked(materials::TInLibPricePicked callback) override { m_onPicked = std::move(callback); }

private:
    struct TRow {
        QString RecNo;
        QString DetailID;
        QDateTime Date;
        QString Buyer;
        double Quantity = 0;
        double Price = 0;
        QString BatchNo;
        QString LibNo;
    };
    QString m_resId;
    QList<TRow> m_rows;
    materials::TInLibPricePicked m_onPicked;
};

} // namespace senvara::sales
