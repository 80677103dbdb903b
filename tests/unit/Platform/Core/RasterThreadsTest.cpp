#include "Platform/Core/RasterThreads.h"

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>

// Large paints, conversions and scalings must not wait for the thread pool: with the pool's only
// thread held by another job they still finish at once. (Qt hands such pieces to the pool and
// waits for them; here they would wait until the job lets go.)
TEST(RasterThreads, LargePaintsRunOnThePaintingThreadWhileThePoolIsBusy)
{
    if (!RasterThreads::paintInline())
        GTEST_SKIP() << "this Qt keeps a painting pool of its own";
    QThreadPool* pool = QThreadPool::globalInstance();
    ASSERT_NE(pool, nullptr); // the program's own jobs still get Qt's pool
    const int maxThreads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore started, letGo;
    std::atomic<bool> jobEnded{false};
    pool->start([&] {
        started.release();
        letGo.tryAcquire(1, 10000);
        jobEnded = true;
    });
    started.acquire();

    QImage picture(1200, 900, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QImage layer(1200, 900, QImage::Format_ARGB32_Premultiplied);
    layer.fill(QColor(40, 90, 200, 180));
    {
        QPainter p(&picture);
        p.fillRect(picture.rect(), QColor(255, 255, 255, 60));
        p.setOpacity(0.5);
        p.drawImage(QPointF(0, 0), layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QBrush(layer));
        p.drawRoundedRect(QRectF(10.5, 10.5, 1100, 800), 32, 32);
    }
    const QImage converted = picture.convertToFormat(QImage::Format_RGB888);
    const QImage scaled = picture.scaled(700, 500, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const bool waitedForThePool = jobEnded;

    letGo.release();
    pool->waitForDone();
    pool->setMaxThreadCount(maxThreads);
    EXPECT_FALSE(waitedForThePool);
    EXPECT_EQ(converted.size(), picture.size());
    EXPECT_EQ(scaled.size(), QSize(700, 500));
    // The pieces were all drawn: the middle and a corner of the picture carry the layer's colour.
    EXPECT_GT(qBlue(picture.pixel(600, 450)), qRed(picture.pixel(600, 450)));
    EXPECT_GT(qAlpha(picture.pixel(1190, 890)), 0);
}
