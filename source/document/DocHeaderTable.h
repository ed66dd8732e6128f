#pragma once
// A document header table whose finance columns (payments, arrears, the reconciliation flag DZFLAG) are written by
// finance only: a save of a stored header locks its row, reads those columns back into the record and writes the
// row, in one transaction (its own when none is open). A payment or a reconciliation committed before the save is
// kept as stored; one coming later waits for the save's commit.
#include "DB/Engine/IoTable.h"

#include <QStringList>

namespace senvara::document {

class TDocHeaderTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    bool SaveRecord(db::TIoObject *record) override;

protected:
    // The money columns finance writes into this header (DZFLAG, which every header carries, comes along).
    virtual QStringList FinanceColumns() const = 0;
};

} // namespace senvara::document
