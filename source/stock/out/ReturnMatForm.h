#pragma once
// The return-to-store form (返料入库), bought or owner-supplied (甲供材返库) by its module: the common header of
// the family, the issued quantity of each line, and the check of every line against what the project's issues
// issued and its other returns took back, with the split over the issue batches.
#include "stock/out/OutLibForm.h"

namespace senvara::out {

class TReturnMatForm : public TOutLibForm {
    Q_OBJECT
public:
    // module: TDocModule::ReturnToStore or TDocModule::PartyAReturnToStore.
    explicit TReturnMatForm(document::TDocModule module, QWidget *parent = nullptr);

protected:
    QList<document::TDocCommand> Commands() const override;
    bool CheckDocument() override;
    bool RunCommand(const QString &id) override;
    QList<QPair<QString, QString>> PrintVariables() override;
};

} // namespace senvara::out
