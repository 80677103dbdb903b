/*
 * Writes a date and time by a pattern of field letters and literal text, using a locale's names
 * and digits. The pattern is parsed into a list of pieces when it is set, and each format call
 * walks that list, copying text or writing fields. One unsupported field makes the whole pattern
 * invalid, and formatting then gives an empty string until another pattern is set. The digit table
 * depends on the locale alone, so a new pattern leaves it as it is.
 */
#include "Services/Time/DatePatternFormatter.h"

#include <QList>
#include <array>

namespace {

// One piece of a pattern: a run of one field letter, or literal text (letter 0).
struct Piece {
    char16_t letter = 0;
    int count = 0;
    QString text;
};

// Only ASCII letters are fields; other letters, such as é, pass through as text without quotes.
bool isPatternLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The widths of a field this formatter can write; anything else makes the pattern invalid.
bool isSupported(char16_t letter, int count)
{
    // Numeric fields take any width because extra letters just add zeros, while the name forms end
    // at five letters, the narrow one. Each letter accepted here needs a case in appendField,
    // whose default writes nothing.
    switch (letter) {
    case u'y':
    case u'd': case u'D':
    case u'h': case u'H': case u'K': case u'k':
    case u'm': case u's': case u'S': case u'A':
        return true;
    case u'M': case u'L': case u'e':
        return count <= 5;
    case u'c':
        return count == 1 || (count >= 3 && count <= 5);
    case u'E':
        return count <= 5;
    case u'Q': case u'q':
        return count <= 2;
    case u'a':
        return count <= 3;
    default:
        return false;
    }
}

QList<Piece> parse(const QString& pattern, bool& valid)
{
    QList<Piece> pieces;
    valid = true;
    // Adjacent literal characters share one piece, which also keeps the two halves of a surrogate
    // pair together.
    auto literal = [&pieces](QChar c) {
        if (pieces.isEmpty() || pieces.last().letter != 0)
            pieces.append(Piece{});
        pieces.last().text.append(c);
    };
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern.at(i).unicode();
        // For 'o''clock' the first quote opens, the pair adds one quote without closing, and the
        // last closes, giving o'clock. Without a closing quote the rest of the pattern is literal.
        if (c == u'\'') {
            // '' is a quote, inside quotes or out; a single one opens or closes a quoted part.
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('\'')) {
                literal(QLatin1Char('\''));
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (quoted || !isPatternLetter(c)) {
            literal(pattern.at(i));
        } else {
            int count = 1;
            while (i + 1 < pattern.size() && pattern.at(i + 1).unicode() == c) {
                ++count;
                ++i;
            }
            if (!isSupported(c, count))
                valid = false;
            pieces.append(Piece{c, count, QString()});
        }
    }
    return pieces;
}

} // namespace

struct DatePatternFormatter::Impl {
    QLocale locale;
    QString pattern;
    QList<Piece> pieces;
    bool valid = true;
    std::array<QString, 10> digits; // the locale's digits 0-9
    bool asciiDigits = true;

    // ASCII digits written in the locale's digits.
    void appendDigits(QString& out, const QString& ascii) const
    {
        if (asciiDigits) {
            out.append(ascii);
            return;
        }
        // The text must hold only 0 to 9, since the distance from '0' is the index into a table of
        // ten.
        for (const QChar c : ascii)
            out.append(digits[size_t(c.unicode() - u'0')]);
    }

    // `value` with at least `minDigits` digits (padded with the locale's zero), in its digits.
    void appendNumber(QString& out, qint64 value, int minDigits) const
    {
        // The padding is added in ASCII, so it is converted with the other digits, and the sign is
        // not counted in the width: -5 with two digits gives -05.
        QString ascii = QString::number(value < 0 ? -value : value);
        if (ascii.size() < minDigits)
            ascii.prepend(QString(minDigits - ascii.size(), QLatin1Char('0')));
        if (value < 0)
            out.append(locale.negativeSign());
        appendDigits(out, ascii);
    }

    static QLocale::FormatType width(int count)
    {
        return count == 4 ? QLocale::LongFormat : count == 5 ? QLocale::NarrowFormat : QLocale::ShortFormat;
    }

    void appendField(QString& out, const Piece& p, const QDate& d, const QTime& t) const
    {
        switch (p.letter) {
        case u'y': {
            // QDate has no year 0 and gives years before 1 as negative. Two letters cut 2005 to
            // 05; other widths never shorten the year.
            const int year = d.year() < 0 ? -d.year() : d.year(); // the year of its era, as written
            if (p.count == 2)
                appendNumber(out, year % 100, 2);
            else
                appendNumber(out, year, p.count);
            return;
        }
        // Integer division groups the months by three: August gives (8 - 1) / 3 + 1 = 3.
        case u'Q': case u'q': appendNumber(out, (d.month() - 1) / 3 + 1, p.count); return;
        case u'M':
            if (p.count <= 2)
                appendNumber(out, d.month(), p.count);
            else
                out.append(locale.monthName(d.month(), width(p.count)));
            return;
        case u'L':
            if (p.count <= 2)
                appendNumber(out, d.month(), p.count);
            else
                out.append(locale.standaloneMonthName(d.month(), width(p.count)));
            return;
        case u'd': appendNumber(out, d.day(), p.count); return;
        case u'D': appendNumber(out, d.dayOfYear(), p.count); return;
        case u'E': out.append(locale.dayName(d.dayOfWeek(), width(p.count < 4 ? 3 : p.count))); return;
        case u'e': case u'c':
            // Qt counts Monday as 1 and Sunday as 7. The added 7 keeps the remainder from going
            // negative: in a week starting on Sunday, Monday gives (1 - 7 + 7) % 7 + 1 = 2.
            if (p.count <= 2) {
                // The day's place in the locale's week (1 = the locale's first day).
                appendNumber(out, (d.dayOfWeek() - int(locale.firstDayOfWeek()) + 7) % 7 + 1, p.count);
            } else if (p.letter == u'e') {
                out.append(locale.dayName(d.dayOfWeek(), width(p.count)));
            } else {
                out.append(locale.standaloneDayName(d.dayOfWeek(), width(p.count)));
            }
            return;
        case u'a': out.append(t.hour() < 12 ? locale.amText() : locale.pmText()); return;
        // At midnight h writes 12, H and K write 0 and k writes 24; at 13:00 h and K write 1.
        case u'h': appendNumber(out, t.hour() % 12 == 0 ? 12 : t.hour() % 12, p.count); return;
        case u'H': appendNumber(out, t.hour(), p.count); return;
        case u'K': appendNumber(out, t.hour() % 12, p.count); return;
        case u'k': appendNumber(out, t.hour() == 0 ? 24 : t.hour(), p.count); return;
        case u'm': appendNumber(out, t.minute(), p.count); return;
        case u's': appendNumber(out, t.second(), p.count); return;
        case u'S': {
            // Fractions of the second, cut (not rounded) to the field's width.
            QString ascii = QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
            // For 7 ms the text is 007: S gives 0, SS gives 00 and SSSS gives 0070.
            if (p.count < 3)
                ascii.truncate(p.count);
            else
                ascii.append(QString(p.count - 3, QLatin1Char('0')));
            appendDigits(out, ascii);
            return;
        }
        case u'A': appendNumber(out, t.msecsSinceStartOfDay(), p.count); return;
        default: return;
        }
    }
};

DatePatternFormatter::DatePatternFormatter(const QLocale& locale, const QString& pattern)
    : impl_(std::make_unique<Impl>())
{
    impl_->locale = locale;
    const QString zero = locale.zeroDigit();
    // The zero digit may lie outside the basic plane and then takes two UTF-16 units, joined here
    // into one code point.
    const char32_t zeroCode = zero.size() == 1 ? zero.at(0).unicode()
                              : zero.size() == 2 ? QChar::surrogateToUcs4(zero.at(0), zero.at(1))
                                                 : U'0';
    impl_->asciiDigits = zeroCode == U'0';
    // Unicode keeps a script's ten decimal digits in a row, so counting up from the zero finds the
    // rest: U+0660 + 3 is U+0663.
    for (char32_t i = 0; i < 10; ++i) {
        const char32_t code = zeroCode + i;
        impl_->digits[i] = QString::fromUcs4(&code, 1);
    }
    impl_->pattern = pattern;
    impl_->pieces = parse(pattern, impl_->valid);
}

// Defaulted here, where Impl is a complete type, as its unique_ptr needs for deletion.
DatePatternFormatter::~DatePatternFormatter() = default;

bool DatePatternFormatter::isValid() const
{
    return impl_->valid;
}

void DatePatternFormatter::setPattern(const QString& pattern)
{
    if (impl_->pattern == pattern)
        return;
    impl_->pattern = pattern;
    impl_->pieces = parse(pattern, impl_->valid);
}

QString DatePatternFormatter::format(const QDateTime& date, int offsetSeconds)
{
    if (!impl_->valid || !date.isValid())
        return QString();
    // The instant stays the same and only the clock fields move: 12:00 UTC with an offset of 3600
    // is written as 13:00.
    const QDateTime wall = date.toOffsetFromUtc(offsetSeconds);
    const QDate d = wall.date();
    const QTime t = wall.time();
    QString out;
    for (const Piece& p : std::as_const(impl_->pieces)) {
        if (p.letter == 0)
            out.append(p.text);
        else
            impl_->appendField(out, p, d, t);
    }
    return out;
}
