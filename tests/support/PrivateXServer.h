#pragma once
// A private X server (Xvfb) for one test; `display` is empty when Xvfb is not installed or did not
// start.
#include <QProcess>
#include <QStandardPaths>

class PrivateXServer {
public:
    PrivateXServer()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            return;
        // Xvfb picks a free display number and writes it to its standard output.
        process_.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "64x64x24"});
        if (!process_.waitForStarted(5000))
            return;
        while (!process_.canReadLine() && process_.waitForReadyRead(15000)) {
        }
        const QByteArray number = process_.readLine().trimmed();
        if (!number.isEmpty())
            display = ":" + number;
    }
    ~PrivateXServer()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    QByteArray display;

private:
    QProcess process_;
};
