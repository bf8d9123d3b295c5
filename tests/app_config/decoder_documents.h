/*
 * Holds JSON texts of two shapes as constant C strings: whole documents, which start with a brace
 * or bracket, and fragments, which start with a comma. A fragment is not JSON by itself: it has to
 * be spliced in after a member of an object that is still open, and the closing brace has to
 * follow it. Several texts form near pairs that differ in one detail, such as how a number is
 * written, so editing one can lose the contrast with its partner.
 */
#pragma once

// Configuration documents of the decoder tests (kept out of the test class: moc does not read
// raw string literals).

namespace {

// Neighbouring numbers differ, so a mix-up of two members shows: NetworkParam runs 1001, 1002,
// then 3 to 13, and LimitParam 1 to 6. ProxyUrlList and Porxy are both present, and NetUrlList
// holds the number 7 beside a string. Everything between the parentheses is document text, so a
// C++ comment put there would become part of the JSON.
const char *const kFullDocument = R"({
            "AppVersionString": "2.1.0", "ProjectID": "p1", "ProjectServer": "http://be/v1",
            "AppPackageAndroidUrl": "a.apk", "IOSUrl": "ios", "MacUrl": "mac", "WindowsUrl": "win",
            "OfficialWebsite": "http://site", "ProxyUrlList": ["http://only"], "Porxy": "http://ignored",
            "LumoCoinDayLimit": 5, "IOSAppVersionString": "2.0.1", "VersionExtraContent": "新版本",
            "RandomACSize": 3, "DefaultNetResultSize": 6, "NetUrlList": ["http://net", 7],
            "Announcement": {"Key": "a1", "Value": "公告", "PopTimes": 2, "Platform": "all", "ShowScene": "chat"},
            "MinAppVersionString": "1.7.0", "MinAppVersionContent": "太旧了", "EnableSMS": false,
            "EnableInviteCode": true, "InvitePassCode": "code", "PayUrlWX": "wx", "PayUrlOther": "other",
            "NewFunctionList": [{"Key": "EnableNet", "EnablePercent": 0.5, "EnablePlatform": "android",
                                 "MinAppVersionString": "1.9.0"}],
            "CommentLink": "http://comment", "GPT4Fee": 10, "StreamFee": 1.5, "SystemMessageVersion": 4,
            "StreamUsedMaxTokenLimitGPT35": 100, "StreamUsedMaxTokenLimitGPT4": 200,
            "NewOpenAiConfig": {"Temperature": 0.2, "MaxToken": 1000, "MaxLumoCoinHintSize": 50, "ContextSize": 8},
            "NetworkParam": {"StreamRequestTimeOutMil": 1001, "StreamReceiveTimeOutMil": 1002, "LoadInviteDataMinDuration": 3,
                             "ChatUpdateHourDuration": 4, "RequestLogLength": 5, "ProxyUrlUpdateHourDuration": 6,
                             "ResendDelay": 7, "FullCoinCheckHourDuration": 8, "SecurityModeErrorSize": 9,
                             "SecurityModeDurationSec": 10, "AutoSecurityModeLengthDay": 11,
                             "KeyUpdateHourDuration": 12, "FetchAliOSSDataHourDuration": 13},
            "SecurityProxyUrl": ["http://s1", "http://s2"],
            "LimitParam": {"Gpt35TokenMaxLimit": 1, "Gpt4TokenMaxLimit": 2, "Gpt35TokenMinLimit": 3,
                           "Gpt4TokenMinLimit": 4, "Gpt35BigDivide": 5, "Gpt4BigDivide": 6},
            "Gpt4StreamFee": 2.5, "Gpt35StreamFee": 0.5,
            "AutoCodeParam": {"Gpt4AutoCodeStreamFee": 1.1, "Gpt35AutoCodeStreamFee": 0.3, "MaxToken": 4000,
                              "Temperature": 0.9, "AutoCodeExampleLink": "v", "AutoCodeShareDayLimit": 9,
                              "ShareBottomCopy": "b", "ShareTitleDefaultImageUrl": "t", "LoadAutoCodeExampleMinDuration": 2,
                              "UserFeedBackHintTimes": 3, "ShareBaseUrl": "s/", "EnableUserChange": true,
                              "ChatItemPreviewHeight": 300.0, "EnableGuild": false, "GuildImageUrl": "g",
                              "GuildShowTimes": 4}
        })";
// No proxy is named in this text or the next: here both ProxyUrlList and Porxy are absent, there
// the list is empty.
const char *const kRejected1 = R"({"GPT4Fee": 3})";
const char *const kRejected2 = R"({"ProxyUrlList": []})";
// Differs from kAccepted1 only in EnablePercent, written 1 here and 1.0 there.
const char *const kRejected3 =
    R"(, "NewFunctionList": [{"Key": "K", "EnablePercent": 1, "EnablePlatform": "all", "MinAppVersionString": "1.0.0"}])";
const char *const kRejected4 = R"(, "NewFunctionList": [{"Key": "K", "EnablePercent": 1.0, "EnablePlatform": "all"}])";
const char *const kRejected5 = R"(, "NewFunctionList": ["K"])";
const char *const kRejected6 = R"(, "GPT4Fee": "8")";
// 8.0 here and 8e0 in the next text both equal the integer 8, so only the spelling sets them
// apart; it is lost once a parser keeps just the value.
const char *const kRejected7 = R"(, "GPT4Fee": 8.0)";
const char *const kRejected8 = R"(, "GPT4Fee": 8e0)";
// Larger than 2147483647, the top of a signed 32-bit integer.
const char *const kRejected9 = R"(, "GPT4Fee": 99999999999)";
// The counterpart of kAccepted2, which writes the same value as 1e0.
const char *const kRejected10 = R"(, "StreamFee": 1)";
const char *const kRejected11 = R"(, "NewOpenAiConfig": {"Temperature": 1})";
const char *const kRejected12 = R"(, "AutoCodeParam": {"ChatItemPreviewHeight": 500})";
const char *const kRejected13 = R"(, "EnableSMS": 1)";
const char *const kRejected14 = R"(, "EnableSMS": "true")";
const char *const kRejected15 = R"(, "LimitParam": [])";
// Porxy is a proper string here, so the wrongly typed ProxyUrlList is the only oddity.
const char *const kRejected16 = R"({"ProxyUrlList": "http://p", "Porxy": "x"})";
const char *const kRejected17 = R"(, "NetworkParam": {}, "SecurityProxyUrl": "http://s")";
// JSON allows no comma after the last member.
const char *const kRejected18 = R"({"Porxy": "x",})";
const char *const kRejected19 = R"({"Porxy": "x"} x)";
const char *const kRejected20 = R"(["Porxy"])";
const char *const kAccepted1 =
    R"(, "NewFunctionList": [{"Key": "K", "EnablePercent": 1.0, "EnablePlatform": "all", "MinAppVersionString": "1.0.0"}])";
const char *const kAccepted2 = R"(, "StreamFee": 1e0)";
const char *const kAccepted3 = R"(, "GPT4Fee": null, "NetworkParam": null)";
// SecurityProxyUrl has a wrong type here as in kRejected17, but no NetworkParam stands beside it.
const char *const kAccepted4 = R"(, "SecurityProxyUrl": 5)";
const char *const kAccepted5 = R"(, "Future": {"x": [1, 2.0]})";
// A raw literal keeps the backslashes, so the JSON parser, not the C++ compiler, resolves the
// escapes.
const char *const kEscapedPorxy = R"({"Porxy": "http:\/\/p\u5c7f"})";
const char *const kTwoProxies = R"({"ProxyUrlList": ["http://a", "http://b"]})";
// Differs from the next text only by the empty NetworkParam object there.
const char *const kSecurityProxiesAlone = R"(, "SecurityProxyUrl": ["http://s"])";
const char *const kSecurityProxiesWithNetworkParam = R"(, "NetworkParam": {}, "SecurityProxyUrl": ["http://s"])";
const char *const kNetworkParamWithoutProxies = R"(, "NetworkParam": {"ResendDelay": 9})";
// LimitParam and Announcement carry one member each, leaving their others absent.
const char *const kFirstDocumentMembers = R"(,
            "GPT4Fee": 11, "EnableSMS": false, "NetUrlList": ["http://n"],
            "NewFunctionList": [{"Key": "EnableNet", "EnablePercent": 0.0, "EnablePlatform": "all", "MinAppVersionString": "1.0.0"}],
            "LimitParam": {"Gpt4BigDivide": 1}, "Announcement": {"Key": "a"})";

}  // namespace
