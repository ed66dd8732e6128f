#pragma once
// What the materials managers need of the master-data hub that owns them: supplier names and the supplier
// picker (the supplier register is another module's), the logged-in user's rights and the operation log. The
// program's hub answers through the materials module's registration; tests use a small one of their own.
#include <QString>

namespace senvara::materials {

class TMaterialsHub {
public:
    virtual ~TMaterialsHub() = default;
    // The company name of a supplier; empty when there is none with that identifier.
    virtual QString SupplierName(const QString &supplierId) = 0;
    // The supplier picker: true with the chosen supplier's identifier and name; false when cancelled or when
    // no supplier register is part of the program.
    virtual bool PickSupplier(QString &supplierId, QString &name) = 0;
    // The logged-in user's rights text; empty without a user.
    virtual QString UserRights() const = 0;
    // One operation-log row under the logged-in user.
    virtual void WriteLog(const QString &documentNo, const QString &operationType, const QString &content) = 0;
};

} // namespace senvara::materials
