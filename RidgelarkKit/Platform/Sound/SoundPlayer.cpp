/*
 * Plays event sounds through libcanberra, which is loaded on the first play. play() gets the
 * library table, has open() make and connect the context if needed, then starts the sound; a
 * failure at any of these steps ends in a trace line, not in an error to the caller. The connected
 * context is kept for later plays and destroyed with the player.
 */
#include "Platform/Sound/SoundPlayer.h"

#include "Platform/Process/LibraryTable.h"
#include "Platform/Core/Log.h"

#include <canberra.h>

namespace {

// libcanberra, opened on the first sound.
struct Canberra {
    decltype(&::ca_context_create) ca_context_create = nullptr;
    decltype(&::ca_context_destroy) ca_context_destroy = nullptr;
    decltype(&::ca_context_change_props) ca_context_change_props = nullptr;
    decltype(&::ca_context_open) ca_context_open = nullptr;
    decltype(&::ca_context_play) ca_context_play = nullptr;
    decltype(&::ca_strerror) ca_strerror = nullptr;
};

const Canberra* canberra()
{
    static const Canberra* table = LibraryTable::load<Canberra>("libcanberra.so.0", [](LibraryTable& lib, Canberra& t) {
        LIBRARY_FUNCTION(lib, t, ca_context_create);
        LIBRARY_FUNCTION(lib, t, ca_context_destroy);
        LIBRARY_FUNCTION(lib, t, ca_context_change_props);
        LIBRARY_FUNCTION(lib, t, ca_context_open);
        LIBRARY_FUNCTION(lib, t, ca_context_play);
        LIBRARY_FUNCTION(lib, t, ca_strerror);
    });
    return table;
}

class CanberraSoundPlayer final : public SoundPlayer {
public:
    ~CanberraSoundPlayer() override
    {
        // A context exists only if the table was loaded, so canberra() is not null here.
        if (context_)
            canberra()->ca_context_destroy(context_);
    }

    void play(const QString& eventId) override
    {
        const Canberra* ca = canberra();
        if (!ca) {
            trace(QStringLiteral("Sound %1: no sound library").arg(eventId));
            return;
        }
        // Held in a variable so that the bytes passed to ca_context_play() outlive the call.
        const QByteArray id = eventId.toUtf8();
        int rc = open(*ca);
        // The properties are name and value pairs closed by nullptr. The 0 is an id for cancelling
        // the sound, which is not used here. Success means the sound was accepted, not that it has
        // finished.
        if (rc == CA_SUCCESS)
            rc = ca->ca_context_play(context_, 0, CA_PROP_EVENT_ID, id.constData(), nullptr);
        if (rc == CA_SUCCESS)
            trace(QStringLiteral("Sound %1: played").arg(eventId));
        else
            trace(QStringLiteral("Sound %1: %2").arg(eventId, QString::fromUtf8(ca->ca_strerror(rc))));
    }

private:
    // The context is made on the first play. A sound server that was missing then may be
    // running later, so a failed connection is tried again at the next play.
    int open(const Canberra& ca)
    {
        if (!context_) {
            if (int rc = ca.ca_context_create(&context_); rc != CA_SUCCESS) {
                context_ = nullptr;
                return rc;
            }
            // Set before connecting, so the sound server knows the program's name from the start.
            // The result is ignored: a sound can play without these labels.
            ca.ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Ridgelark", CA_PROP_APPLICATION_ID,
                                    Logger::kSubsystem, nullptr);
        }
        if (opened_)
            return CA_SUCCESS;
        const int rc = ca.ca_context_open(context_);
        if (rc == CA_SUCCESS) {
            opened_ = true;
        } else {
            // Dropping the context makes the next play start from a new one.
            ca.ca_context_destroy(context_);
            context_ = nullptr;
        }
        return rc;
    }

    // Between plays there are two states: no context and opened_ false, or a connected context and
    // opened_ true.
    ca_context* context_ = nullptr;
    bool opened_ = false;
};

} // namespace

std::unique_ptr<SoundPlayer> SoundPlayer::system()
{
    return std::make_unique<CanberraSoundPlayer>();
}
