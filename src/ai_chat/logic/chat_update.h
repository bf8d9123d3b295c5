#pragma once

#include <QCoroTask>
#include <QString>

#include "app/services.h"

class AppRepositoryImpl;
class AppWriterRepository;
class UserBloc;

// Preference keys of the refresh pass's time windows.
inline constexpr const char *kFullCoinSpKeyUpdateTime = "kFullCoinSpKeyUpdateTime";
inline constexpr const char *kDynamicProxyUrlUpdateTimeSpKey = "dynamicProxyUrlUpdateTimeSpKey";
inline constexpr const char *kDynamicProxyUrlSpKey = "dynamicProxyUrlSpKey";
inline constexpr const char *kAutoEnableSecurityTimeSpKey = "kAutoEnableSecurityTimeSpKey";
inline constexpr const char *kAutoEnableSecuritySpKey = "kAutoEnableSecuritySpKey";
inline constexpr const char *k35KeyUpdateTime = "k35KeyUpdateTime";
inline constexpr const char *k4KeyUpdateTime = "k4KeyUpdateTime";

// The refresh pass, run at every send: each step whose time window has passed refreshes the daily
// coin refill, the configuration, the rotating proxy, the automatic security mode, the two server
// keys, and finally the system messages. A visitor never reaches the backend's configuration call,
// keys or coins. Never throws: a failing step is logged and ends the pass. Started without waiting.
// The windows' times are read from and written to the services' preferences, at their clock's time.
QCoro::Task<> chatUpdate(AppServices services, AppWriterRepository *repository, AppRepositoryImpl *appRepository,
                         UserBloc *userBloc);
