#pragma once

#include <QString>

class BlocWrapper;
class KeySettingModel;

// The screen tour's steps that act on the controllers directly, with demo data for review only:
// "tour-login" registers a demo account, "tour-own-spells" registers two of the recommended spells
// as the user's own, "history-second" and "spell" put finished dialogues into the chat,
// "key-endpoint-set" makes the demo stack's reasoning model the user's own service (through the key
// panel's confirm) and "key-endpoint-cleared" goes back to the service's proxy.
class TourActions {
public:
    TourActions(BlocWrapper &wrapper, KeySettingModel &keySetting);

    // The ms to wait before the step's shot; -1 when Main.qml shows the step (or for any other step).
    int step(const QString &step);

private:
    BlocWrapper &_wrapper;
    KeySettingModel &_keySetting;
};
