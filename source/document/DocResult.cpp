#include "document/DocResult.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"

namespace senvara::document {

TDocResult RunDocTransaction(db::TIntfDbOp &db, const std::function<void()> &work, QString *error)
{
    // a failure is announced by the data layer; a refusal or a question is the command's own answer, reported by
    // its caller (a "保存数据失败！" before a question would be answered in its place)
    const auto rollback = [&db](const QString &why, QString *error, bool failed) {
        if (db.InTransaction()) {
            if (failed) {
                db.RollbackTrans();
            } else {
                // a transaction that can no longer commit is rolled back by its commit, without a word
                db.MarkTransactionFailed();
                try {
                    db.CommitTrans();
                } catch (const std::exception &) {}
            }
        }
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
        rollback(stop.result.text, error, stop.result.kind == TDocResult::Kind::Failed);
        return stop.result;
    } catch (const platform::EAbort &) {
        rollback(QStringLiteral("abort"), error, false);
        return TDocResult::Refuse();
    } catch (const std::exception &e) {
        rollback(QString::fromUtf8(e.what()), error, true);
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
        const int button = result.destructive ? platform::AskDestructive(result.text) : platform::AskBox(result.text);
        answers.Set(result.id, button == platform::mrYes);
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
