#include "Platform/MicrophoneMuteSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

TEST(MicrophoneMuteSourceTest, NoSoundServerMeansNoReadingAndNoRetry)
{
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/ridgelark-test/native");
    {
        auto source = MicrophoneMuteSource::system();
        int readings = 0;
        source->start([&](bool) { ++readings; });
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(readings, 0);
    } // tears the connection down cleanly
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}
