#pragma once
// Small pieces the finance forms share: read-only grid columns from a list of captions, footers that sum money
// columns as shown ("0.000"), the supplier picker writing into a box, and a command kept busy while it runs.
#include <QString>
#include <initializer_list>

class QAbstractButton;
class QLineEdit;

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

class TFinanceMan;

// The supplier picker of the hub: the chosen company name goes into the box first, then its identifier into id
// (so that a box that forgets the identifier on a change keeps the fresh one); false when none was chosen.
bool PickSupplierInto(TFinanceMan &hub, QLineEdit *box, QString &id);
// The project picker of the hub, the same way: the project's name into the box, then its number into proNo.
bool PickProjectInto(TFinanceMan &hub, QLineEdit *box, QString &proNo);

// While it lives the command is disabled and the cursor busy; both come back however the work ends.
class TBusyCommand {
public:
    explicit TBusyCommand(QAbstractButton *command);
    ~TBusyCommand();
    TBusyCommand(const TBusyCommand &) = delete;
    TBusyCommand &operator=(const TBusyCommand &) = delete;

private:
    QAbstractButton *m_command;
};

} // namespace senvara::finance
