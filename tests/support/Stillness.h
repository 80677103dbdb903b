#pragma once
// Waits for a tile to come to rest: no ring, rolling number or chart in it moves any more, and
// what they last asked to repaint has been painted. A test that expects a change to repaint
// nothing looks after this, so a repaint that comes late (a motion the change set going) still
// shows, where a fixed pause would end before it.
#include "Theme/RingGauge.h"
#include "Theme/RollingNumber.h"
#include "Theme/Sparkline.h"
#include "support/LocalHttpServer.h"

#include <QCoreApplication>
#include <QWidget>
#include <initializer_list>

inline bool isStill(const QWidget& tile)
{
    for (const RingGauge* ring : tile.findChildren<RingGauge*>())
        if (ring->isAnimating())
            return false;
    for (const RollingNumber* number : tile.findChildren<RollingNumber*>())
        if (number->isRolling())
            return false;
    for (const Sparkline* chart : tile.findChildren<Sparkline*>())
        if (!chart->isRevealed())
            return false;
    return true;
}

// False when a tile still moved after the time allowed.
inline bool settle(std::initializer_list<const QWidget*> tiles)
{
    const bool still = waitUntil([&] {
        for (const QWidget* tile : tiles)
            if (!isStill(*tile))
                return false;
        return true;
    });
    QCoreApplication::sendPostedEvents();
    return still;
}
