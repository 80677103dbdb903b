#include "App/RidgelarkApp.h"

#include "App/AppStartup.h"
#include "App/SessionPlatform.h"
#include "Theme/AppStyle.h"
#include "Theme/AppearanceSettings.h"
#include "Debug/DebugFlags.h"
#include "Debug/WidgetRenderHarness.h"
#include "Platform/Media/CaptureBackend.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PlatformServices.h"
#include "Platform/Process/ProcessEnd.h"
#include "Platform/Process/ProcessVariables.h"
#include "Platform/Core/RasterThreads.h"
#include "Platform/Process/SignalChannel.h"

#include "Platform/Process/InstanceLock.h"
#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Platform/WindowSystem/LayerShell.h"
#include "Platform/WindowSystem/ScreenDescriptor.h"
#include "Services/Core/AppPaths.h"

#include <QApplication>
#include <QDir>
#include <QThreadPool>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <utility>

const char* RidgelarkApp::versionString()
{
    static const char* version = RIDGELARK_VERSION_STRING;
    return (version && *version) ? version : "dev";
}

int RidgelarkApp::run(int argc, char** argv)
{
    const bool debugSignals = DebugFlags::enabledBy(ProcessVariables::value(DebugFlags::kVariable));
    setTraceMirroring(debugSignals);
    const bool traceDetails = DebugFlags::enabledBy(ProcessVariables::value(DebugFlags::kDetailsVariable));
    RasterThreads::paintInline();
    // The process's variables as the session gave them, read before anything below sets its own
    // (SessionPlatform, the render harness): the platform services see these, nothing below reads
    // them itself, and every program the panel starts gets them (Platform/Process/Launcher).
    const Environment environment = Environment::process();
    if (WidgetRenderHarness::runIfRequested(argc, argv, environment))
        return 0;

    // One copy per profile: two would stack two panels and overwrite each other's files. Each of
    // the profile's folders is locked by a name every process of the machine's network namespace
    // reaches (a start from another session, cron, ssh or su, whatever its runtime folder) and by
    // files, so one that reaches a folder through another path, and one that shares only the
    // configuration or only the data folder, finds the running copy too, whatever became of the
    // lock files; a start in another network namespace is kept out by the files and asks the
    // running copy at its socket in the runtime folder they share. Only where no lock at all can
    // be made does the copy run without one, and it says so.
    InstanceLock lock(AppPaths::profileFolders(environment), AppPaths::runtimeFolder(environment));
    const InstanceLock::State locked = lock.acquire();
    if (locked == InstanceLock::State::unavailable)
        std::fprintf(stderr, "Ridgelark could not lock its profile; a second start on it will not find this copy.\n");
    if (locked == InstanceLock::State::heldElsewhere) {
        const qint64 pid = lock.holderPid();
        const bool answered = lock.requestActivation();
        const QString who = pid > 0 ? QStringLiteral(" (pid %1)").arg(pid) : QString();
        const QString line = answered
            ? QStringLiteral("Ridgelark is already running on this profile%1; asked it to open its panel.").arg(who)
            : QStringLiteral("Ridgelark is already running on this profile%1.").arg(who);
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        return 0;
    }

    // In a Wayland session the panel is a layer surface where the compositor offers layer shell,
    // and runs on X11 through XWayland elsewhere (see SessionPlatform).
    const SessionPlatform::Environment session{ProcessVariables::value("XDG_SESSION_TYPE"),
                                               ProcessVariables::value("WAYLAND_DISPLAY"),
                                               ProcessVariables::value("DISPLAY"),
                                               ProcessVariables::value("QT_QPA_PLATFORM")};
    const SessionPlatform::Choice choice = SessionPlatform::applyBeforeApplication(session);
    QApplication app(argc, argv);
    if (choice != SessionPlatform::Choice::qtDefault)
        SessionPlatform::restore();
    LayerShell::setInUse(choice == SessionPlatform::Choice::layerShell && onQtWaylandPlatform());
    if (const QString note = SessionPlatform::noteFor(session, QGuiApplication::platformName(), choice); !note.isEmpty())
        std::fprintf(stderr, "%s\n", note.toLocal8Bit().constData());
    QApplication::setApplicationName(QStringLiteral("Ridgelark"));
    QApplication::setOrganizationDomain(QStringLiteral("ridgelark.org"));
    QApplication::setDesktopFileName(QStringLiteral("org.ridgelark.Ridgelark"));
    // An accessory program: no window of its own keeps it alive, and it has no taskbar entry.
    QApplication::setQuitOnLastWindowClosed(false);
    // Menus and dialogs of the panel share the dark look of the glass whatever the desktop theme.
    QApplication::setStyle(new AppStyle);
    QApplication::setPalette(AppearanceSettings::darkPalette());
    // The pool serves the program's few background jobs (cover pictures, system switches): one
    // thread does them one after another instead of waking a thread per core.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // The session ends every program with SIGTERM (a terminal with SIGINT or SIGHUP). Each ends
    // the program through the event loop like a normal quit, so every pending save is written and
    // the web helper ends with it.
    for (const int signalNumber : {SignalChannel::terminate, SignalChannel::interrupt, SignalChannel::hangUp})
        SignalChannel::install(signalNumber, [] { QCoreApplication::quit(); });

    PlatformServices platform = PlatformServices::system(environment);
    // A click on any control that takes text gives the panel the keyboard.
    platform.keyboard->watchClicks();
    AppStartup startup(std::move(platform), debugSignals, traceDetails);
    QObject::connect(&lock, &InstanceLock::activationRequested, &startup, [&startup] { startup.openPanel(); });
    lock.listen();
    // The panel is put on screen before the event loop starts (what it sets going runs from the
    // loop's first turn on), so it does not wait for the loop's start-up events.
    startup.start();
    const int status = app.exec();
    lock.stopListening(); // its socket notifier goes before the application object
    // The multimedia backend's threads may still be dispatching while the application and the static
    // objects are torn down, which crashes now and then on the way out. Once it was loaded, the
    // process leaves here (everything it keeps is saved as it changes).
    if (CaptureBackend::moduleLoaded())
        ProcessEnd::endNow(status);
    return status;
}
