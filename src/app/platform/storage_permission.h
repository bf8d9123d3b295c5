#pragma once

#include <QCoroTask>

// The permission to manage the shared storage, which Android asks for before files are written
// outside the app's own folders (backups, the downloaded package). Other systems always have it.
class StoragePermission {
public:
    virtual ~StoragePermission() = default;
    virtual bool granted() const = 0;
    // Asks the user (the system's own screen); whether it was granted.
    virtual QCoro::Task<bool> request() = 0;
};

// Desktops: granted from the start. The phone layouts on a desktop start without it and are
// granted on the first request, so the screens that ask for it can be seen and used there.
class DesktopStoragePermission : public StoragePermission {
public:
    explicit DesktopStoragePermission(bool askFirst = false) : _granted(!askFirst) {}
    bool granted() const override { return _granted; }
    QCoro::Task<bool> request() override;

private:
    bool _granted;
};

// Scripted answers and a count of the requests, for tests.
class RecordingStoragePermission : public StoragePermission {
public:
    explicit RecordingStoragePermission(bool granted, bool grantOnRequest = true)
        : _granted(granted), _grantOnRequest(grantOnRequest) {}
    bool granted() const override { return _granted; }
    QCoro::Task<bool> request() override {
        ++_requests;
        _granted = _grantOnRequest;
        const bool answer = _granted;
        co_return answer;
    }
    void set(bool granted, bool grantOnRequest) {
        _granted = granted;
        _grantOnRequest = grantOnRequest;
    }
    int requests() const { return _requests; }

private:
    bool _granted;
    bool _grantOnRequest;
    int _requests = 0;
};
