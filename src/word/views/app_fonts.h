#pragma once

#include <QString>

// The app font "wxwk" (LXGW WenKai, with CJK and colour-emoji fallbacks) and the icon font.
// Returns "" when every family is there, else one line naming what is missing (Chinese would
// show as boxes).
QString installAppFonts();
