#include "document/DocResult.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"

namespace senvara::document {

TDocResult RunDocTransaction(db::TIntfDbOp &db, const std::function<void()> &work, QString *error)
{
    const auto rollback = [&db](const QString &why, QString *error) {
        if (db.InTransaction())
            db.RollbackTrans();
        if (error)
            *error = why;
    };
    try {
        db.BeginTrans();
        work();
        if (db.TransactionFailed() || !db.CommitTrans())
            platform::RaiseError(QStringLiteral("保存数据失败！"));
        return TDocResult::Ok();
    } catch (const EDocStop &stop) {
        rollback(stop.result.text, error);
        return stop.result;
    } catch (const platform::EAbort &) {
        rollback(QStringLiteral("abort"), error);
        return TDocResult::Refuse();
    } catch (const std::exception &e) {
        rollback(QString::fromUtf8(e.what()), error);
        return TDocResult::Fail();
    }
}

bool RunAsking(const std::function<TDocResult(const TDocAnswers &)> &command, TDocResult *last)
{
    TDocAnswers answers;
    TDocResult result;
    // every round answers one more question, so the number of questions bounds the rounds
    for (int round = 0; round < 64; ++round) {
        result = command(answers);
        if (result.kind != TDocResult::Kind::Question || answers.Answered(result.id))
            break;
        answers.Set(result.id, platform::AskBox(result.text) == platform::mrYes);
    }
    // a question asked again after its answer: the command did not take the answer; it stops
    if (result.kind == TDocResult::Kind::Question)
        result = TDocResult::Refuse();
    if ((result.kind == TDocResult::Kind::Refused || result.kind == TDocResult::Kind::Failed) && !result.text.isEmpty())
        platform::HintBox(result.text);
    if (last)
        *last = result;
    return result.IsDone();
}

} // namespace senvara::document
