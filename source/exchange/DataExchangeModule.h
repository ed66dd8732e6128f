#pragma once
// The data exchange's registration with the shell: the commands of the main window's "数据交换" menu,
// "DownloadBasicData" ("更新全部基础数据到本机"), "UploadBasicData" ("上传基础数据到服务器"), "DownloadDocData"
// ("下载业务数据到本机") and "UploadDocData" ("上传业务数据到服务器"), offered while a middleware node is set up.
namespace senvara::exchange {

void RegisterDataExchange();
// Takes the registrations back (tests).
void UnregisterDataExchange();

} // namespace senvara::exchange
