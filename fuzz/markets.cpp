// Stock, crypto and currency answers: each decoder gives back only what was asked for.
#include "FuzzSupport.h"
#include "Services/Online/CryptoStore.h"
#include "Services/Online/CurrencyStore.h"
#include "Services/Online/StocksStore.h"

// Each input is handed unchanged to all three decoders, so a body shaped for one also tests how
// the others take foreign data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body = fuzzBytes(data, size);

    const std::optional<StocksStore::Quote> quote = StocksStore::decodeQuote(body, QStringLiteral("AAPL"));
    // Decoding to no quote passes; only a quote with another symbol aborts.
    FUZZ_CHECK(!quote || quote->symbol == QStringLiteral("AAPL"));

    const QStringList ids{QStringLiteral("bitcoin"), QStringLiteral("ethereum")};
    for (const CryptoStore::Coin& coin : CryptoStore::decode(body, ids))
        FUZZ_CHECK(ids.contains(coin.id));

    const QStringList targets{QStringLiteral("USD"), QStringLiteral("GBP")};
    // An empty result passes, and the match is case-sensitive: a rate coded "usd" would abort.
    for (const CurrencyStore::Rate& rate : CurrencyStore::decode(body, targets))
        FUZZ_CHECK(targets.contains(rate.code));
    return 0;
}
