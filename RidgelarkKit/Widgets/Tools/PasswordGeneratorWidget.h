#pragma once
// The password generator tile ("password_generator"): a fresh random password with a length
// stepper and a symbols switch, copied to the clipboard marked as a secret. Nothing is stored or
// logged, and a rebuilt tile starts again with a new password.
#include "Platform/Core/SecureRandom.h"
#include "Widgets/Kit/TileTaps.h"
#include "Theme/Spring.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QClipboard;
class QMimeData;
#include "Platform/Time/Scheduler.h"

namespace PasswordGenerator {
inline constexpr const char* kLetters = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
inline constexpr const char* kDigits = "23456789";
inline constexpr const char* kSymbols = "!@#$%&*+-=?";
inline constexpr int kDefaultLength = 18;
inline constexpr int kMinLength = 10;
inline constexpr int kMaxLength = 32;
inline constexpr int kLengthStep = 2;

// 64 random bits per call.
using Words = std::function<std::uint64_t()>;
// Letters and digits, then the symbols when asked for.
QString pool(bool symbols);
// An index below `bound` (> 0) by the multiply-and-reject method on 64-bit words.
std::uint64_t uniform(std::uint64_t bound, const Words& words);
// `length` characters drawn independently from the pool.
QString make(int length, bool symbols, const Words& words);
// "Good" below 18 characters, "Strong" from 18 on.
QString strength(int length);
} // namespace PasswordGenerator

struct PasswordGeneratorWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class PasswordGeneratorView : public TileView {
    Q_OBJECT
public:
    PasswordGeneratorView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                          QWidget* parent = nullptr);
    ~PasswordGeneratorView() override;

    const QString& password() const { return password_; }
    int length() const { return length_; }
    bool symbols() const { return symbols_; }
    bool copied() const { return copied_; }

    void regenerate();
    void copy();
    // Copies, then makes a new password 0.35 s later (the small tile).
    void copyAndRefresh();
    void stepLength(int direction);
    void setSymbols(bool on);
    const TileTaps& taps() const { return taps_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Words from the tile's random source (TileContext::random).
    PasswordGenerator::Words words() const;
    QString password_;
    int length_ = PasswordGenerator::kDefaultLength;
    bool symbols_ = true;
    bool copied_ = false;
    double iconScale_ = 1.0; // the small tile's icon, which springs up when copied
    SpringAnimator iconSpring_{env().appearance};
    TileTaps taps_;
    std::unique_ptr<ScheduledWork> refresh_;
};
