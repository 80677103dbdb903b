/*
 * Plays desktop event sounds through libcanberra. play() asks open() for a connected context and
 * hands the event's name to the library only when that succeeds; both outcomes end in one trace
 * line, and the caller gets no result. The context and the flag that says it is connected stay in
 * the player and serve later plays.
 */
#include "Platform/SoundPlayer.h"

#include "Platform/Log.h"

#include <canberra.h>

namespace {

class CanberraSoundPlayer final : public SoundPlayer {
public:
    ~CanberraSoundPlayer() override
    {
        if (context_)
            ca_context_destroy(context_);
    }

    void play(const QString& eventId) override
    {
        const QByteArray id = eventId.toUtf8();
        int rc = open();
        // The 0 is the play's id, needed only to cancel or query it later; the property list must
        // end with nullptr.
        if (rc == CA_SUCCESS)
            rc = ca_context_play(context_, 0, CA_PROP_EVENT_ID, id.constData(), nullptr);
        if (rc == CA_SUCCESS)
            trace(QStringLiteral("Sound %1: played").arg(eventId));
        else
            trace(QStringLiteral("Sound %1: %2").arg(eventId, QString::fromUtf8(ca_strerror(rc))));
    }

private:
    // The context is made on the first play. A sound server that was missing then may be
    // running later, so a failed connection is tried again at the next play.
    int open()
    {
        if (!context_) {
            if (int rc = ca_context_create(&context_); rc != CA_SUCCESS) {
                context_ = nullptr;
                return rc;
            }
            ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Ridgelark", CA_PROP_APPLICATION_ID,
                                    Logger::kSubsystem, nullptr);
        }
        if (opened_)
            return CA_SUCCESS;
        const int rc = ca_context_open(context_);
        if (rc == CA_SUCCESS) {
            opened_ = true;
        } else {
            // A context that could not connect is dropped whole, so the next play creates a new
            // one and sets its properties again.
            ca_context_destroy(context_);
            context_ = nullptr;
        }
        return rc;
    }

    ca_context* context_ = nullptr;
    bool opened_ = false;
};

} // namespace

std::unique_ptr<SoundPlayer> SoundPlayer::system()
{
    return std::make_unique<CanberraSoundPlayer>();
}
