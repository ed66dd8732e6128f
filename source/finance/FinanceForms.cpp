/*
 * Keeps two registries, list form factories in a list by title and editor openers in a hash by
 * kind, which are queried when a window is needed. Lookups return copies, and an unknown title or
 * kind gives an empty function that the caller must test before calling.
 */
#include "finance/FinanceForms.h"

#include <QHash>

namespace senvara::finance {

namespace {

struct TFormEntry {
    QString title;
    TFinanceFormFactory factory;
};

QList<TFormEntry> &Forms()
{
    static QList<TFormEntry> forms;
    return forms;
}

QHash<int, TPayEditorOpener> &Editors()
{
    static QHash<int, TPayEditorOpener> editors;
    return editors;
}

} // namespace

void RegisterFinanceForm(const QString &title, TFinanceFormFactory factory)
{
    // A title registered again gets the new factory but keeps its old place, so
    // RegisteredFinanceForms does not list it twice.
    for (TFormEntry &e : Forms()) {
        if (e.title == title) {
            e.factory = std::move(factory);
            return;
        }
    }
    Forms().append({title, std::move(factory)});
}

void UnregisterFinanceForm(const QString &title)
{
    Forms().removeIf([&title](const TFormEntry &e) { return e.title == title; });
}

QStringList RegisteredFinanceForms()
{
    QStringList titles;
    for (const TFormEntry &e : Forms())
        titles << e.title;
    return titles;
}

TFinanceFormFactory FinanceFormFactory(const QString &title)
{
    for (const TFormEntry &e : Forms())
        if (e.title == title)
            return e.factory;
    return {};
}

void RegisterPayEditor(int kind, TPayEditorOpener opener)
{
    Editors().insert(kind, std::move(opener));
}

void UnregisterPayEditor(int kind)
{
    Editors().remove(kind);
}

TPayEditorOpener PayEditor(int kind)
{
    return Editors().value(kind);
}

} // namespace senvara::finance
