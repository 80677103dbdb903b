// A media player for end-to-end tests: puts one player on the session bus and prints "READY",
// then one line "CALL <method>" for every command it receives.
//   fake_mpris_player <name> <title> <artist> [Playing|Paused]
#include "support/FakeMprisPlayer.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

namespace {
class PrintingPlayer : public FakeMprisPlayer {
public:
    using FakeMprisPlayer::FakeMprisPlayer;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const qsizetype before = calls.size();
        const bool handled = FakeMprisPlayer::handleMessage(message, connection);
        for (qsizetype i = before; i < calls.size(); ++i) {
            std::printf("CALL %s\n", qPrintable(calls.at(i)));
            std::fflush(stdout);
        }
        return handled;
    }
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: fake_mpris_player <name> <title> <artist> [Playing|Paused]\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    PrintingPlayer player(bus, QStringLiteral("org.mpris.MediaPlayer2.") + args.at(1));
    player.title = args.at(2);
    player.artist = args.at(3);
    player.status = args.value(4, QStringLiteral("Playing"));
    if (!bus.isConnected() || !player.publish()) {
        std::fprintf(stderr, "could not publish the player\n");
        return 1;
    }
    std::printf("READY\n");
    std::fflush(stdout);
    return app.exec();
}
