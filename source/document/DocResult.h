#pragma once
// The outcome of a manager's command that may need the user's word: done, refused (with the system's message),
// failed while writing, or waiting for the answer to a question. The manager never asks: it returns the
// question, and its caller (the form, a test, an import) answers and calls again with the answers so far.
// RunAsking is that caller for the forms: it asks each question with AskBox and shows each refusal.
#include <QHash>
#include <QString>
#include <functional>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::document {

struct TDocResult {
    enum class Kind {
        Done,     // the command ran to its end
        Refused,  // a rule stopped it before anything was written
        Failed,   // the writing failed and was rolled back
        Question, // the command needs the answer to the question `text` (key `id`)
    };
    Kind kind = Kind::Done;
    QString id;               // the question's key
    QString text;             // the refusal's message (empty: the check showed its own) or the question
    bool destructive = false; // a question whose Yes writes off or deletes data: No is its default answer

    static TDocResult Ok() { return {}; }
    static TDocResult Refuse(const QString &message = {}) { return {Kind::Refused, {}, message, false}; }
    static TDocResult Fail(const QString &message = {}) { return {Kind::Failed, {}, message, false}; }
    static TDocResult Ask(const QString &key, const QString &question)
    {
        return {Kind::Question, key, question, false};
    }
    static TDocResult AskDestructive(const QString &key, const QString &question)
    {
        return {Kind::Question, key, question, true};
    }
    bool IsDone() const { return kind == Kind::Done; }
};

// The answers given to the questions of one command, by question key.
class TDocAnswers {
public:
    void Set(const QString &id, bool yes) { m_answers.insert(id, yes); }
    bool Answered(const QString &id) const { return m_answers.contains(id); }
    bool Yes(const QString &id) const { return m_answers.value(id, false); }

private:
    QHash<QString, bool> m_answers;
};

// A question whose Yes lets the command go on and whose No stops it: the question while unanswered, then done
// or refused by the answer.
inline TDocResult AskOnce(const TDocAnswers &answers, const QString &id, const QString &question)
{
    if (!answers.Answered(id))
        return TDocResult::Ask(id, question);
    return answers.Yes(id) ? TDocResult::Ok() : TDocResult::Refuse();
}

// The keys of the questions the document core asks.
namespace question {
inline const QString kSplitBatches = QStringLiteral("split-batches");     // short lines: split over batches?
inline const QString kNegativeBatches = QStringLiteral("negative-batch"); // batches left below 0: go on?
inline const QString kSplitReturns = QStringLiteral("split-returns");     // returns over a batch: split?
} // namespace question

// Thrown by a rule inside a command's transaction (a module's hook of a save or a deletion) to stop it: the
// transaction is rolled back and the command answers with result (a refusal with its message, or a question).
struct EDocStop {
    TDocResult result;
};
[[noreturn]] inline void StopCommand(const TDocResult &result)
{
    throw EDocStop{result};
}

// Runs work in a transaction of db and commits when it returns: a StopCommand rolls back and answers its result,
// a silent abort a refusal, any other error a failure (its text in *error). "Done" once committed.
TDocResult RunDocTransaction(db::TIntfDbOp &db, const std::function<void()> &work, QString *error = nullptr);

// Runs command until it is done, refused or failed: each question is asked with AskBox (AskDestructive for a
// destructive one) and the command is called
// again with the answers so far (Yes, or anything else as No; what No means is the command's rule: most stop,
// some go on another way). A refusal's or failure's message is shown with HintBox. last receives the final
// outcome. True when the command was done.
bool RunAsking(const std::function<TDocResult(const TDocAnswers &)> &command, TDocResult *last = nullptr);

} // namespace senvara::document
