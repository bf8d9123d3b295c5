#pragma once

#include <QString>

struct DeploymentSettings;

// The wrapper pages that frame a spell, and their file names in the spell folder.
namespace AutoCodePages {

inline constexpr const char *kEnterPyEmpty = "ZoroDazoreEnterPyEmpty.html";
inline constexpr const char *kEnterEmpty = "ZoroDazoreEnterEmpty.html";
inline constexpr const char *kEnterLocalEmpty = "ZoroDazoreEnterLocalEmpty.html";
inline constexpr const char *kEnter = "ZoroDazoreEnter.html";
inline constexpr const char *kEnterLocal = "ZoroDazoreEnterLocal.html";
inline constexpr const char *kEnterShare = "ZoroDazoreEnterShare.html";

// The titled page: banner with the image, the entry in a frame, the official website below.
QString buildEnterHtml(QString imageUrl, QString frameSrc, QString title);
// The entry in a frame of the whole viewport, nothing else.
QString buildEmptyEnterHtml(QString frameSrc);
// A Python answer run in the browser by the deployment's PyScript runtime.
QString buildPyEmptyEnterHtml(QString code, const DeploymentSettings &deployment);

}  // namespace AutoCodePages
