#pragma once
// The issue form (领料出库), bought or owner-supplied (甲供材出库) by its module: the common header of the
// family, the grid batch check and split before a save, and the prints of the issue.
#include "stock/out/OutLibForm.h"

namespace senvara::out {

class TCollarMatForm : public TOutLibForm {
    Q_OBJECT
public:
    // module: TDocModule::Issue or TDocModule::PartyAIssue.
    explicit TCollarMatForm(document::TDocModule module, QWidget *parent = nullptr);

protected:
    QList<document::TDocCommand> Commands() const override;
    bool CheckDocument() override;
    bool RunCommand(const QString &id) override;
    QList<QPair<QString, QString>> PrintVariables() override;
};

} // namespace senvara::out
