/*
 * Starts a dbus-daemon, reads the address it prints on its standard output, and opens named
 * connections to it. The destructor closes those connections before it kills the daemon.
 */
#pragma once
// A private session bus for one test (empty address when dbus-daemon is not installed).
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

class PrivateBus {
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty())
            return;
        process_.start(daemon, {"--session", "--nofork", "--print-address=1"});
        if (!process_.waitForStarted(3000) || !process_.waitForReadyRead(3000))
            return;
        address = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const auto& name : names_)
            QDBusConnection::disconnectFromBus(name);
        process_.kill();
        process_.waitForFinished(3000);
    }
    QDBusConnection connect(const QString& name)
    {
        // Remembered because Qt keeps connections in a process-wide table by name; without the
        // disconnect in the destructor they would outlive this bus.
        names_ << name;
        return QDBusConnection::connectToBus(address, name);
    }
    QString address;

private:
    QProcess process_;
    QStringList names_;
};
