/*
 * Holds the keypad's table of keys and the two translations around it. keyForTyped() turns
 * keyboard input into a key's label, and press() turns a label into a call on the engine, so
 * clicks and typing meet at the label. A typed "x", for instance, becomes the times label and then
 * reaches pressOperator(). A new key therefore needs an entry in rows() and a branch in press(),
 * and one in keyForTyped() if it can be typed.
 */
#include "Widgets/Tools/CalculatorKeypad.h"

namespace CalculatorKeypad {
namespace {

// Passes the length along because a string_view need not end in a zero byte.
QString label(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Shared by the table and press(), so the label shown and the label compared cannot drift apart.
const QString kNegate = QStringLiteral("\u00B1");

} // namespace

const std::vector<std::vector<Key>>& rows()
{
    static const std::vector<std::vector<Key>> keypad = [] {
        const auto digit = [](const char* text) { return Key{QString::fromLatin1(text), Style::neutral}; };
        const auto op = [](std::string_view symbol) { return Key{label(symbol), Style::accented}; };
        return std::vector<std::vector<Key>>{
            {{QStringLiteral("C"), Style::clear}, {kNegate, Style::neutral}, {QStringLiteral("%"), Style::neutral},
             op(CalculatorEngine::divide)},
            {digit("7"), digit("8"), digit("9"), op(CalculatorEngine::times)},
            {digit("4"), digit("5"), digit("6"), op(CalculatorEngine::minus)},
            {digit("1"), digit("2"), digit("3"), op(CalculatorEngine::plus)},
            {digit("0"), digit("."), Key{QStringLiteral("="), Style::accented}},
        };
    }();
    return keypad;
}

void press(CalculatorEngine& engine, const QString& key)
{
    // The size test comes first, so an empty label never has its first character read and a longer
    // one such as "10" is not taken for a digit.
    if (key.size() == 1 && key[0] >= u'0' && key[0] <= u'9')
        engine.pressDigit(key.toStdString());
    else if (key == QLatin1String("."))
        engine.pressDecimal();
    else if (key == QLatin1String("="))
        engine.pressEquals();
    else if (key == QLatin1String("C"))
        engine.pressClear();
    else if (key == kNegate)
        engine.pressNegate();
    else if (key == QLatin1String("%"))
        engine.pressPercent();
    else if (key == label(CalculatorEngine::plus) || key == label(CalculatorEngine::minus)
             || key == label(CalculatorEngine::times) || key == label(CalculatorEngine::divide))
        engine.pressOperator(key.toStdString());
}

std::optional<QString> keyForTyped(int qtKey, const QString& text)
{
    // The key code is looked at before the text, since Return, Enter and Delete do not produce the
    // characters matched further down.
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("=");
    case Qt::Key_Delete: return QStringLiteral("C");
    default: break;
    }
    // Keys such as Shift or the arrows carry no text and end here, as does input of several
    // characters at once.
    if (text.size() != 1)
        return std::nullopt;
    const QChar c = text[0];
    if (c >= u'0' && c <= u'9')
        return QString(c);
    switch (c.unicode()) {
    case u'.':
    case u',': return QStringLiteral(".");
    case u'+': return label(CalculatorEngine::plus);
    case u'-':
    case u'\u2212': return label(CalculatorEngine::minus);
    case u'*':
    case u'x':
    case u'X':
    case u'\u00D7': return label(CalculatorEngine::times);
    case u'/':
    case u':':
    case u'\u00F7': return label(CalculatorEngine::divide);
    case u'=': return QStringLiteral("=");
    case u'%': return QStringLiteral("%");
    case u'c':
    case u'C': return QStringLiteral("C");
    default: return std::nullopt;
    }
}

} // namespace CalculatorKeypad
