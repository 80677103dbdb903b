/*
 * Picks out sensors whose peaks stand far above the cooler part of the group, and builds the
 * preference key under which such a list is kept. Both functions depend on their arguments alone.
 */
#include "Services/System/HotSpotClassifier.h"

#include <algorithm>
#include <vector>

namespace HotSpotClassifier {

Result classifyWithStats(const QMap<QString, double>& peaks)
{
    Result result;
    const qsizetype n = peaks.size();
    if (n < 4)
        return result;
    std::vector<double> sorted(peaks.begin(), peaks.end());
    std::sort(sorted.begin(), sorted.end());
    // Peaks of 50, 52, 54, 56 and 70 give index 5 * 40 / 100 - 1 = 1, so the baseline is 52, the
    // cutoff 64, and only 70 is flagged. With one or two peaks the index would be -1.
    result.baseline = sorted[std::size_t(n * 40 / 100 - 1)];
    result.cutoff = result.baseline + 12.0;
    for (auto it = peaks.begin(); it != peaks.end(); ++it)
        if (it.value() >= result.cutoff)
            result.denylist.insert(it.key());
    return result;
}

} // namespace HotSpotClassifier

namespace PersistentDenylistStore {

QString storageKey(const QString& chip, const QString& model, const QString& osBuild)
{
    // Dots inside a part are replaced so that the dots between the parts stay unambiguous; with a
    // different mapping, lists already stored would no longer be found.
    auto part = [](QString s) {
        s.replace(u' ', u'_');
        s.replace(u'.', u'_');
        s.replace(u'/', u'_');
        return s;
    };
    return QLatin1String(kKeyPrefix) + part(chip) + u'.' + part(model) + u'.' + part(osBuild);
}

} // namespace PersistentDenylistStore
