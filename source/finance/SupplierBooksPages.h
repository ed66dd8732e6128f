#pragma once
// The lower pages of the supplier ledger (see SupplierBooksTypes.h).
#include "finance/SupplierBooksTypes.h"

#include <QWidget>
#include <optional>

namespace senvara::finance {

class TFinanceMan;

class TSupplierBooksPages : public QWidget {
    Q_OBJECT
public:
    explicit TSupplierBooksPages(TFinanceMan &hub, QWidget *parent = nullptr);
    ~TSupplierBooksPages() override;

    // After every summary query: the state it ran with.
    void SetQuery(const TSupplierBooksQuery &query);
    // The focused summary row changed or was clicked (nullopt: the grid has no focused row): the active page is
    // reloaded for it in mode 0.
    void ShowSummaryRow(const std::optional<TSupplierBooksKey> &key);
    // Empties every list (a summary grid was cleared).
    void Clear();
    // 按时间 of the header ticked or unticked: each page's own 按时间过滤 box follows it.
    void SetDateFilter(bool on);

private:
    TFinanceMan &m_hub;
};

} // namespace senvara::finance
