#pragma once
// The program's connection to the site's middleware node (builder component Middleware): one database
// operation over the node, made and connected the first time a window or command needs it, and kept until the
// program ends (its reconnector brings it back when the network drops).
#include "shell/ModuleInterfaces.h"

#include <QObject>
#include <memory>

namespace senvara::middleware {

class TInstMiddlewareOp;

class TMiddlewareLink : public QObject, public shell::TIntfMiddlewareLink {
    Q_OBJECT
public:
    explicit TMiddlewareLink(QObject *parent = nullptr);
    ~TMiddlewareLink() override;

    // The connected operation; nullptr after telling the user when no node is set up or it cannot be reached.
    db::TIntfDbOp *RemoteDbOp() override;
    bool NodeConfigured() const override;
    TInstMiddlewareOp *Operation() const { return m_op.get(); }

private:
    std::unique_ptr<TInstMiddlewareOp> m_op;
};

} // namespace senvara::middleware
