#pragma once
// The online tiles' stores, each loading only for a shown tile, and the web client of the tiles
// that ask a service themselves.
#include "Widgets/Kit/TileContext.h"

class WeatherStore;
class SunMoonStore;
class StocksStore;
class CryptoStore;
class CurrencyStore;
class WebClient;

struct OnlineContext {
    WeatherStore* weather = nullptr;
    SunMoonStore* sunMoon = nullptr;
    StocksStore* stocks = nullptr;
    CryptoStore* crypto = nullptr;
    CurrencyStore* currency = nullptr;
    WebClient* web = nullptr;
};

inline const OnlineContext& onlineOf(const TileContext& context)
{
    return orNone(context.online);
}
