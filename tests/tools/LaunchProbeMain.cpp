// Starts one program as the panel starts programs, after setting in its own environment what the
// panel sets for itself on a compositor with layer shell (Qt's Wayland platform and the switch
// that leaves its windows without a shell role). The launcher is built, as in the program, from
// the variables read before that.
//
//   launch_probe detached|toEnd|attached|replacement PROGRAM [ARGUMENT...]
//   launch_probe desktopEntry FILE.desktop
//
// Exits 0 once the start was made (and, for toEnd and attached, the program has ended), 1 when it
// failed, 2 on a wrong call.
#include "Platform/Process/Environment.h"
#include "Platform/Process/Launcher.h"
#include "Platform/Process/ProcessVariables.h"
#include "Platform/WindowSystem/LayerShell.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    const Environment session = Environment::process();
    ProcessVariables::set("QT_QPA_PLATFORM", "wayland");
    ProcessVariables::set(LayerShell::kBypassVariable, "1");
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2)
        return 2;
    const QString kind = args[0], program = args[1];
    const QStringList arguments = args.mid(2);
    const auto launcher = Launcher::system(session);
    QString error;
    bool ok = false;
    if (kind == QLatin1String("detached")) {
        ok = launcher->startDetached(program, arguments);
    } else if (kind == QLatin1String("toEnd")) {
        ok = launcher->run(program, arguments).succeeded();
    } else if (kind == QLatin1String("attached")) {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        launcher->start(process, QIODevice::ReadOnly);
        ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    } else if (kind == QLatin1String("desktopEntry")) {
        ok = launcher->launchEntry(program, &error);
    } else if (kind == QLatin1String("replacement")) {
        ok = launcher->replace(program, arguments, &error);
    } else {
        return 2;
    }
    if (!ok)
        std::fprintf(stderr, "launch_probe: %s failed: %s\n", qPrintable(kind), qPrintable(error));
    return ok ? 0 : 1;
}
