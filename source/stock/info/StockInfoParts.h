#pragma once
// What the parts of the stock information manager share (StockMatInfoMan.cpp, StockInfoGrids.cpp,
// StockInfoQueries.cpp); no other module includes it.

namespace senvara::stockinfo::detail {

// The display format of the stock grids' quantity footers.
inline constexpr char kStockFooterFormat[] = "0.000";

// A busy flag held for the duration of one query, released also when the query fails.
class TBusy {
public:
    explicit TBusy(bool &flag) : m_flag(flag) { m_flag = true; }
    ~TBusy() { m_flag = false; }
    TBusy(const TBusy &) = delete;
    TBusy &operator=(const TBusy &) = delete;

private:
    bool &m_flag;
};

} // namespace senvara::stockinfo::detail
