#include "finance/SupplierBooksPages.h"

namespace senvara::finance {

TSupplierBooksPages::TSupplierBooksPages(TFinanceMan &hub, QWidget *parent) : QWidget(parent), m_hub(hub)
{
    setObjectName(QStringLiteral("SupplierBooksPages"));
}

TSupplierBooksPages::~TSupplierBooksPages() = default;

void TSupplierBooksPages::SetQuery(const TSupplierBooksQuery &)
{
}

void TSupplierBooksPages::ShowSummaryRow(const std::optional<TSupplierBooksKey> &)
{
}

void TSupplierBooksPages::Clear()
{
}

void TSupplierBooksPages::SetDateFilter(bool)
{
}

} // namespace senvara::finance
