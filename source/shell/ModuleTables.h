#pragma once
// The tables of a module whose form has no workspace manager (the form keeps its own), made with the managers'
// tables when the program starts on a database (TDocumentMan::EnsureTables), before any form is made.
#include <QList>
#include <QString>
#include <functional>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::shell {

using TModuleTablesFn = std::function<void(db::TIntfDbOp &db)>;
// Registered under the form's class; a second registration replaces the first.
void RegisterModuleTables(const QString &formClass, TModuleTablesFn fn);
void UnregisterModuleTables(const QString &formClass);
// In the order of the form classes.
QList<TModuleTablesFn> RegisteredModuleTables();

} // namespace senvara::shell
