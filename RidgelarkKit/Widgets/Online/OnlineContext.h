#pragma once
// The online tiles' stores; each loads only for a shown tile.
#include "Widgets/Kit/TileContext.h"

class WeatherStore;
class SunMoonStore;
class StocksStore;
class CryptoStore;
class CurrencyStore;

struct OnlineContext {
    WeatherStore* weather = nullptr;
    SunMoonStore* sunMoon = nullptr;
    StocksStore* stocks = nullptr;
    CryptoStore* crypto = nullptr;
    CurrencyStore* currency = nullptr;
};

inline const OnlineContext& onlineOf(const TileContext& context)
{
    return orNone(context.online);
}
