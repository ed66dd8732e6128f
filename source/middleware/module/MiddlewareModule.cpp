/*
 * Hooks the connection to the node and its two windows into the shell. The builder holds one link
 * object as a component; each command gets that link from the builder it is run with, asks it for
 * a connected operation and opens a modal window on it. When the link is missing or yields no
 * operation, the command ends without a window.
 */
#include "middleware/module/MiddlewareModule.h"

#include "middleware/MiddlewareDbOp.h"
#include "middleware/module/FileToolsForm.h"
#include "middleware/module/MiddlewareLink.h"
#include "middleware/module/OnlineUserForm.h"
#include "platform/core/WindowPlacement.h"
#include "shell/AppBuilder.h"
#include "shell/ShellRegistry.h"

namespace senvara::middleware {

using namespace senvara::shell;

namespace {

// Null when the builder holds no such component or one of another class, so callers test the
// result before use.
TMiddlewareLink *LinkOf(const TAppBuilder &builder)
{
    return dynamic_cast<TMiddlewareLink *>(builder.Component(TBuilderComponent::Middleware));
}

} // namespace

void RegisterModule()
{
    RegisterBuilderComponent(TBuilderComponent::Middleware, [](TAppBuilder &, db::TIntfDbOp &) {
        // Making the link does not connect: the first command that calls RemoteDbOp does.
        return std::unique_ptr<QObject>(std::make_unique<TMiddlewareLink>());
    });
    RegisterShellCommand(QStringLiteral("ShowFileTools"), {[](TAppBuilder &builder) {
                                                               if (TMiddlewareLink *link = LinkOf(builder))
                                                                   if (db::TIntfDbOp *op = link->RemoteDbOp())
                                                                       ShowFileToolsForm(op,
                                                                                         platform::ProgramMainWindow());
                                                           },
                                                           {}});
    RegisterShellCommand(QStringLiteral("ShowOnlineUsers"), {[](TAppBuilder &builder) {
                                                                 if (TMiddlewareLink *link = LinkOf(builder))
                                                                     if (db::TIntfDbOp *op = link->RemoteDbOp())
                                                                         ShowOnlineUsers(op,
                                                                                         platform::ProgramMainWindow());
                                                             },
                                                             [](const TAppBuilder &builder) {
                                                                 // Asks NodeConfigured rather than RemoteDbOp, which
                                                                 // would connect, and might show a message, merely to
                                                                 // decide about the command.
                                                                 const TMiddlewareLink *link = LinkOf(builder);
                                                                 return link && link->NodeConfigured();
                                                             }});
}

void UnregisterModule()
{
    // The commands go before the component they look up.
    UnregisterShellCommand(QStringLiteral("ShowOnlineUsers"));
    UnregisterShellCommand(QStringLiteral("ShowFileTools"));
    UnregisterBuilderComponent(TBuilderComponent::Middleware);
}

} // namespace senvara::middleware
