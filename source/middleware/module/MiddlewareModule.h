#pragma once
// The middleware's registration with the shell: the builder's component Middleware (the connection to the site's
// node) and the main window's commands "ShowFileTools" ("文件管理") and "ShowOnlineUsers" ("在线用户", shown
// while a node is set up).
namespace senvara::middleware {

void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::middleware
