/*
 * Connects the cloud door to the shell by registering a factory for the door and two commands that
 * open its windows. The factory fills a host with callbacks into the builder, and these fetch the
 * user, the local library or the picture hub anew at each call. A command keeps no door of its
 * own: it asks the builder for the component each time and calls the stored entry on it.
 */
#include "cloud/CloudModule.h"

#include "basedata/materials/LibraryMan.h"
#include "cloud/MatCloudMan.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "shell/ShellHub.h"
#include "shell/ShellRegistry.h"

using namespace senvara::shell;

namespace senvara::cloud {

namespace {

TMatCloudMan *CloudOf(const TAppBuilder &builder)
{
    return qobject_cast<TMatCloudMan *>(builder.Component(TBuilderComponent::CloudMan));
}

// The entry is a member pointer, so both commands share this body; with no door in the builder the
// action does nothing and the second function answers false.
TShellCommand CloudCommand(void (TMatCloudMan::*entry)())
{
    return {[entry](TAppBuilder &builder) {
                if (TMatCloudMan *cloud = CloudOf(builder))
                    (cloud->*entry)();
            },
            [](const TAppBuilder &builder) { return CloudOf(builder) != nullptr; }};
}

} // namespace

void RegisterModule()
{
    // The callbacks hold the builder by reference, so it must outlive the door that keeps them.
    RegisterBuilderComponent(TBuilderComponent::CloudMan, [](TAppBuilder &builder, db::TIntfDbOp &) {
        TCloudHost host;
        host.User = [&builder] { return builder.User(); };
        host.WriteLog = [&builder](const QString &docNo, const QString &opType, const QString &content) {
            builder.WriteLog(docNo, opType, content);
        };
        host.StyleForm = [&builder](QWidget *form) { builder.ApplyFormShownHook(form); };
        host.LocalLibrary = [&builder] {
            return ServiceObject<materials::TLibraryMan>(builder.GetBasicService(TBasicService::MatMan));
        };
        host.ShowPictureForm = [&builder] {
            if (TBasicDataMan *hub = builder.BasicDataMan())
                hub->ShowResPictureForm();
        };
        host.ShowPictures = [&builder](const QString &resId) {
            if (TBasicDataMan *hub = builder.BasicDataMan())
                hub->ShowResPictures(resId);
        };
        return std::make_unique<TMatCloudMan>(std::move(host));
    });
    RegisterShellCommand(QStringLiteral("ShowCloudMaterials"), CloudCommand(&TMatCloudMan::ShowCloudMaterials));
    RegisterShellCommand(QStringLiteral("ShowCloudSuppliers"), CloudCommand(&TMatCloudMan::ShowCloudSuppliers));
}

void UnregisterModule()
{
    // Taken back in reverse order: the commands go before the component they look up.
    UnregisterShellCommand(QStringLiteral("ShowCloudSuppliers"));
    UnregisterShellCommand(QStringLiteral("ShowCloudMaterials"));
    UnregisterBuilderComponent(TBuilderComponent::CloudMan);
}

} // namespace senvara::cloud
