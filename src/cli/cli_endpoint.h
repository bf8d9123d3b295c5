#pragma once

#include <QStringList>
#include <QCoroTask>

class CliApp;

// The private key and the user's own OpenAI-compatible service on the command line:
//   key set KEY [--base-url URL --model NAME]   tests the key (there, with that model, when an
//                                                address is given) and keeps it; without an address
//                                                the service's proxies test it and a kept address goes
//   models URL [KEY]                             the models that service lists (KEY: the kept key)
// A refused test changes nothing.
namespace CliEndpoint {

QCoro::Task<int> keyCommand(CliApp *app, QStringList args);
QCoro::Task<int> modelsCommand(CliApp *app, QStringList args);
// "接口地址 base url" and "模型 model" lines of status.
void printStatus(CliApp *app);

}  // namespace CliEndpoint
