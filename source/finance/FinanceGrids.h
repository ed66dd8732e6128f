#pragma once
// Small pieces the finance forms' grids share: read-only columns from a list of captions, footers that sum money
// columns as shown ("0.000"), and the rows numbered from 1.
#include <QString>
#include <initializer_list>

namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::finance {

struct TGridColumn {
    const char *caption;
    const char *name;
    int decimals = -1; // a money or quantity column with that many decimals; -1 text
    bool visible = true;
};

void AddGridColumns(platform::TdxTreeList *grid, std::initializer_list<TGridColumn> columns);
// The footers of those columns show their sums with three decimals.
void SumColumnFooters(platform::TdxTreeList *grid, const QList<int> &columns);

} // namespace senvara::finance
