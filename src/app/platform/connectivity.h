#pragma once

// Whether the device has a network connection (the entry page refuses to start a login without one).
class Connectivity {
public:
    virtual ~Connectivity() = default;
    virtual bool isConnected() const = 0;
};

// Qt's network information; where the platform offers no backend the answer is "connected", so a
// missing plugin never locks the user out.
class QtConnectivity : public Connectivity {
public:
    QtConnectivity();
    bool isConnected() const override;
};

class FakeConnectivity : public Connectivity {
public:
    bool connected = true;
    bool isConnected() const override { return connected; }
};
