/*
 * Mirrors the login item's status from the backend and switches it on request. After a change the
 * status is read back rather than assumed, so a failed registration is published as the state the
 * backend reports. Each refresh() emits, also when the value is the same.
 */
#include "Services/LoginItemService.h"

#include "Platform/LoginItemBackend.h"
#include "Platform/Log.h"

namespace {

const Logger& loginLog()
{
    static const Logger logger(QStringLiteral("LoginItem"));
    return logger;
}

} // namespace

LoginItemService::LoginItemService(std::shared_ptr<LoginItemBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend))
{
    enabled_ = readStatus();
}

LoginItemService::~LoginItemService() = default;

bool LoginItemService::readStatus() const
{
    return backend_ && backend_->status() == LoginItemStatus::enabled;
}

void LoginItemService::publish(bool enabled)
{
    enabled_ = enabled;
    emit isEnabledChanged(enabled_);
}

void LoginItemService::refresh()
{
    publish(readStatus());
}

void LoginItemService::setEnabled(bool on)
{
    if (!backend_) {
        publish(false);
        return;
    }
    // Turning on skips an item already enabled; turning off goes to the backend whatever the
    // status.
    if (!on || backend_->status() != LoginItemStatus::enabled) {
        QString error;
        const bool ok = on ? backend_->registerItem(&error) : backend_->unregisterItem(&error);
        if (!ok) {
            loginLog().error(QStringLiteral("Login item %1 failed: %2")
                            .arg(on ? QStringLiteral("register") : QStringLiteral("unregister"), error));
        }
    }
    refresh();
}
