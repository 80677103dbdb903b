// A stand-in for the desktop's settings portal on the session bus, for scripts/bench.sh: it says
// the desktop wants no animations ("org.gnome.desktop.interface" "enable-animations" is false),
// so the program under test runs with reduced motion. Every other setting is unknown.
//
// `--ready-fd N` writes one line to file descriptor N once the service name is owned.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <unistd.h>

namespace {

class Settings final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.portal.Settings\">"
                              "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                              "<arg type=\"v\" direction=\"out\"/></method>"
                              "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/></signal>"
                              "</interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const QVariantList args = message.arguments();
        if (message.member() == QLatin1String("Read") && args.size() == 2
            && args[0].toString() == QLatin1String("org.gnome.desktop.interface")
            && args[1].toString() == QLatin1String("enable-animations")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(false))))));
        } else {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
        }
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Settings settings;
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        return 1;
    const QStringList arguments = app.arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--ready-fd")); at >= 0 && at + 1 < arguments.size()) {
        const int fd = arguments[at + 1].toInt();
        (void)!::write(fd, "ready\n", 6);
        ::close(fd);
    }
    return app.exec();
}
