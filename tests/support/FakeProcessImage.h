#pragma once
// The running program for tests: an executable path the test chooses (none by default), and a
// replace() that records the call instead of replacing the test process (and first runs
// `onReplace`, where a test looks at what the real replacement would leave behind).
#include "Platform/Process/ProcessImage.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class FakeProcessImage final : public ProcessImage {
public:
    struct Call {
        QString program;
        QStringList arguments;
    };
    QString executable;
    bool replaceSucceeds = true; // false: replace() fails as execv would
    QList<Call> calls;
    std::function<void()> onReplace;

    QString executablePath() const override { return executable; }
    bool replace(const QString& program, const QStringList& arguments, QString* error) override
    {
        calls.append({program, arguments});
        if (onReplace)
            onReplace();
        if (!replaceSucceeds && error)
            *error = QStringLiteral("No such file or directory");
        return replaceSucceeds;
    }
};
