/*
 * Switches the login registration through a backend and publishes the status read back from it,
 * not the value asked for. The constructor reads that status without signalling, while
 * setEnabled() and refresh() end in publish(), which stores the value before it emits.
 */
#include "Services/Core/AutostartService.h"

#include "Platform/Freedesktop/AutostartBackend.h"
#include "Platform/Core/Log.h"

namespace {

const Logger& loginLog()
{
    static const Logger logger(QStringLiteral("LoginItem"));
    return logger;
}

} // namespace

AutostartService::AutostartService(std::shared_ptr<AutostartBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend))
{
    enabled_ = readStatus();
}

AutostartService::~AutostartService() = default;

bool AutostartService::readStatus() const
{
    // A null backend counts as not enabled, like every status other than enabled.
    return backend_ && backend_->status() == AutostartStatus::enabled;
}

void AutostartService::publish(bool enabled)
{
    enabled_ = enabled;
    emit isEnabledChanged(enabled_);
}

void AutostartService::refresh()
{
    publish(readStatus());
}

void AutostartService::setEnabled(bool on)
{
    if (!backend_) {
        publish(false);
        return;
    }
    // Switching on is skipped when already in force, but switching off reaches the backend
    // whatever the status.
    if (!on || backend_->status() != AutostartStatus::enabled) {
        QString error;
        const bool ok = on ? backend_->registerItem(&error) : backend_->unregisterItem(&error);
        if (!ok) {
            loginLog().error(QStringLiteral("Login item %1 failed: %2")
                            .arg(on ? QStringLiteral("register") : QStringLiteral("unregister"), error));
        }
    }
    refresh();
}
